#pragma once
#include <QString>

namespace platform {

// The host of the scan pages and the home page: a setting (links/host) with a placeholder default.
QString webHost();

} // namespace platform
