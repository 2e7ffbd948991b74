/*
 * Reads the web host from the core settings, with a placeholder default.
 */
#include "platform/settings.h"

#include "core/settings.h"

namespace platform {

QString webHost() { return core::settings().value(QStringLiteral("links/host"), QStringLiteral("www.example.com")).toString(); }

} // namespace platform
