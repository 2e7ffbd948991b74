#include "platform/files.h"

#include "core/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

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

[[noreturn]] void cannotRead(const QString& path, const QString& reason) {
    throw core::Error(QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
}

[[noreturn]] void cannotRead(const QString& path, int error) {
    cannotRead(path, QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

std::optional<QByteArray> readFileIfPresent(const QString& name) {
    const QFileInfo info(name);
    if (!info.exists() || info.isDir()) return std::nullopt;
    const QString path = info.absoluteFilePath();

    // Non-blocking, so that a pipe without a writer cannot stall the window.
    const FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) cannotRead(path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) cannotRead(path, errno);
    if (!S_ISREG(st.st_mode)) cannotRead(path, QStringLiteral("Not a regular file"));
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            cannotRead(path, errno);
        }
        bytes.append(buffer, n);
    }
    return bytes;
}

} // namespace platform
