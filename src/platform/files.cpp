/*
 * Turns the status from core::readRegularFile into a result: the bytes when read, none for a
 * missing entry or a folder, and a core::Error otherwise.
 */
#include "platform/files.h"

#include "core/error.h"
#include "core/files.h"

#include <QDir>

#include <cstring>

namespace platform {

namespace {

[[noreturn]] void cannotRead(const QString& path, const QString& reason) {
    throw core::Error(QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
}

} // namespace

std::optional<QByteArray> readFileIfPresent(const QString& name) {
    core::FileContents f = core::readRegularFile(name);
    switch (f.status) {
    case core::FileContents::Read: return std::move(f.bytes);
    case core::FileContents::Missing:
    case core::FileContents::Folder: return std::nullopt;
    // cannotRead never returns, so these cases do not fall through.
    case core::FileContents::NotRegular: cannotRead(f.path, QStringLiteral("Not a regular file"));
    case core::FileContents::Unreadable: cannotRead(f.path, QString::fromLocal8Bit(std::strerror(f.error)));
    }
    return std::nullopt;
}

} // namespace platform
