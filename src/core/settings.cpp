/*
 * Builds the program's INI settings object in the user's scope.
 */
#include "core/settings.h"

namespace core {

QSettings settings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Telvarin"), QStringLiteral("telvarin"));
}

} // namespace core
