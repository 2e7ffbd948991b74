#include "data/settings.h"

#include <QSettings>

namespace data {

namespace {
QSettings store() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Telvarin"),
                     QStringLiteral("telvarin"));
}
} // namespace

QString pageKey() {
    return store().value(QStringLiteral("database/key"), QStringLiteral("Kirv2630418Tq")).toString();
}

QString webHost() {
    return store().value(QStringLiteral("links/host"), QStringLiteral("www.example.com")).toString();
}

} // namespace data
