#include "core/files.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

// An open file descriptor, closed when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

FileContents readRegularFile(const QString& name) {
    FileContents f;
    const QFileInfo info(name);
    f.path = info.absoluteFilePath();
    if (!info.exists()) return f;
    if (info.isDir()) {
        f.status = FileContents::Folder;
        return f;
    }
    auto unreadable = [&f](int error) {
        f.status = FileContents::Unreadable;
        f.error = error;
        return f;
    };
    const FileDescriptor fd(::open(QFile::encodeName(f.path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return unreadable(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return unreadable(errno);
    if (!S_ISREG(st.st_mode)) {
        f.status = FileContents::NotRegular;
        return f;
    }
    // Room for the size the file has now and one byte more, so that the end is seen without
    // growing the buffer; a file that grows meanwhile is read on in steps.
    constexpr qsizetype step = 65536;
    QByteArray bytes(std::clamp<qsizetype>(qsizetype(st.st_size), 0, qsizetype(1) << 30) + 1, Qt::Uninitialized);
    qsizetype used = 0;
    for (;;) {
        if (used == bytes.size()) bytes.resize(used + step);
        const ssize_t n = ::read(fd.get(), bytes.data() + used, size_t(bytes.size() - used));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return unreadable(errno);
        }
        used += n;
    }
    bytes.truncate(used);
    f.status = FileContents::Read;
    f.bytes = std::move(bytes);
    return f;
}

} // namespace core
