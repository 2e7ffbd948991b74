#include "data/settings.h"

#include "core/settings.h"

namespace data {

// Reads the database/key setting, falling back to the built-in default.
QString pageKey() { return core::settings().value(QStringLiteral("database/key"), QStringLiteral("Kirv2630418Tq")).toString(); }

} // namespace data
