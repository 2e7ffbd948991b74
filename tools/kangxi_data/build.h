#pragma once
// Writes the sample data set: kangxi2.dbx (Jet), kangxi.dbx (encrypted page file) and Unicode's notice.
#include "kangxi_data/sample_set.h"

#include <QString>

namespace kxdata {

inline constexpr const char* kDefaultUnicodeDir = "/usr/share/unicode";

// Unicode's copyright and permission notice, with a note on how the data was changed.
QByteArray unicodeLicenseText();

// Builds all three files in outDir. Each is written under a temporary name and renamed into place
// only when all three are complete, so a failure leaves no partial file. Throws Error.
void build(const QString& outDir, const std::string& unicodeDir = kDefaultUnicodeDir);

} // namespace kxdata
