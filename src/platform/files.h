#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// The whole named file; none when there is no such entry or it is a folder (links followed).
// Throws core::Error naming the full path and the reason when it can't be read. Anything but a
// regular file (a pipe, a device, a socket) is refused rather than read without end.
std::optional<QByteArray> readFileIfPresent(const QString& name);

} // namespace platform
