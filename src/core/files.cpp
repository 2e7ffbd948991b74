/*
 * Opens a named path for reading only when it is a regular file, and otherwise reports it as
 * missing, a folder, not regular or unreadable through a status. readRegularFile calls
 * openRegularFile, maps its status one to one, and then reads through the descriptor it owns until
 * the end of the file. FileDescriptor's move rules carry the descriptor from the opening to the
 * result, so it is closed exactly once.
 */
#include "core/files.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

// A default or moved-from descriptor holds -1 and is left alone.
FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Self-assignment is skipped, so the descriptor is not closed while it is still held.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

OpenFile openRegularFile(const QString& name) {
    OpenFile f;
    const QFileInfo info(name);
    f.path = info.absoluteFilePath();
    // A path that does not exist keeps the default status, Missing, with error 0.
    if (!info.exists()) return f;
    if (info.isDir()) {
        f.status = OpenFile::Folder;
        return f;
    }
    // Marks the result Unreadable with the system's error number; the descriptor, if any, closes
    // in its destructor on return.
    auto unreadable = [&f](int error) {
        f.status = OpenFile::Unreadable;
        f.error = error;
        return std::move(f);
    };
    // O_NONBLOCK keeps open from waiting on a FIFO that has no writer, and the type is then
    // checked with fstat on this descriptor, so the check applies to the very file that is read.
    FileDescriptor fd(::open(QFile::encodeName(f.path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return unreadable(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return unreadable(errno);
    if (!S_ISREG(st.st_mode)) {
        f.status = OpenFile::NotRegular;
        return f;
    }
    f.status = OpenFile::Open;
    f.fd = std::move(fd);
    f.size = int64_t(st.st_size);
    return f;
}

FileContents readRegularFile(const QString& name) {
    OpenFile open = openRegularFile(name);
    FileContents f;
    f.path = open.path;
    f.error = open.error;
    // Each failure maps to the FileContents status of the same name; the error number was copied
    // above, so Unreadable keeps it.
    switch (open.status) {
    case OpenFile::Open: break;
    case OpenFile::Missing: f.status = FileContents::Missing; return f;
    case OpenFile::Folder: f.status = FileContents::Folder; return f;
    case OpenFile::NotRegular: f.status = FileContents::NotRegular; return f;
    case OpenFile::Unreadable: f.status = FileContents::Unreadable; return f;
    }
    auto unreadable = [&f](int error) {
        f.status = FileContents::Unreadable;
        f.error = error;
        return f;
    };
    const FileDescriptor& fd = open.fd;
    // Room for the size the file has now and one byte more, so that the end is seen without
    // growing the buffer; a file that grows meanwhile is read on in steps.
    constexpr qsizetype step = 65536;
    // The cap of 2^30 keeps a huge stated size from forcing one vast allocation; a 100-byte file
    // gets 101 bytes, the first read returns 100 and the second returns 0.
    QByteArray bytes(std::clamp<qsizetype>(qsizetype(open.size), 0, qsizetype(1) << 30) + 1, Qt::Uninitialized);
    qsizetype used = 0;
    for (;;) {
        // The buffer is full, which happens only if the file grew or was capped, so it grows by 64
        // KiB.
        if (used == bytes.size()) bytes.resize(used + step);
        const ssize_t n = ::read(fd.get(), bytes.data() + used, size_t(bytes.size() - used));
        if (n == 0) break;
        if (n < 0) {
            // A read interrupted by a signal is retried rather than reported.
            if (errno == EINTR) continue;
            return unreadable(errno);
        }
        used += n;
    }
    // Drops the unused tail, the spare byte included.
    bytes.truncate(used);
    f.status = FileContents::Read;
    f.bytes = std::move(bytes);
    return f;
}

} // namespace core
