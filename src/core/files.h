#pragma once
#include <QByteArray>
#include <QString>

namespace core {

// The whole of the named file (links followed), read without blocking: a pipe, a device or a
// socket is refused rather than waited on or read without end.
struct FileContents {
    enum Status { Read, Missing, Folder, NotRegular, Unreadable } status = Missing;
    QByteArray bytes;  // when Read
    QString path;      // absolute
    int error = 0;     // the system's error number, when Unreadable
};
FileContents readRegularFile(const QString& name);

} // namespace core
