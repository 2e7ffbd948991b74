#pragma once
#include <QString>

namespace data {

// Values once built in, now settings (QSettings, organisation "Telvarin", application "telvarin")
// whose defaults keep the built-in values.
QString pageKey();   // key of kangxi.dbx; never logged or shown
QString webHost();   // host of the scan pages and the home page

} // namespace data
