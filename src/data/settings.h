#pragma once
#include <QString>

namespace data {

// The key of kangxi.dbx: a setting (database/key) whose default keeps the built-in key; never
// logged or shown.
QString pageKey();

} // namespace data
