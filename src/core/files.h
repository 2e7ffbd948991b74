#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace core {

// An open file descriptor, closed when it goes out of scope.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_ = -1;
};

// The named file (links followed) opened for reading without blocking: a pipe, a device or a
// socket is refused rather than waited on or read without end.
struct OpenFile {
    enum Status { Open, Missing, Folder, NotRegular, Unreadable } status = Missing;
    FileDescriptor fd;  // when Open
    int64_t size = 0;   // when Open, as it was opened
    QString path;       // absolute
    int error = 0;      // the system's error number, when Unreadable
};
OpenFile openRegularFile(const QString& name);

// The whole of the named file, read as openRegularFile opens it.
struct FileContents {
    enum Status { Read, Missing, Folder, NotRegular, Unreadable } status = Missing;
    QByteArray bytes;  // when Read
    QString path;      // absolute
    int error = 0;     // the system's error number, when Unreadable
};
FileContents readRegularFile(const QString& name);

} // namespace core
