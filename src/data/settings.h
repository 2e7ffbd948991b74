#pragma once
#include <QString>

namespace data {

// Values the original had built in, now settings (QSettings, organisation and application
// "Telvarin") whose defaults keep the original values.
QString pageKey();   // key of kangxi.dbx; never logged or shown
QString webHost();   // host of the scan pages and the home page

} // namespace data
