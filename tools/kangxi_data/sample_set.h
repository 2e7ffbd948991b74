#pragma once
// The rows of the sample data set, composed from Unihan.
#include "kangxi_data/files.h"
#include "kangxi_data/unihan.h"

#include <QString>
#include <vector>

namespace kxdata {

struct Entry : CharRow {  // one row of kangxi (Jet) and its row of kangxi (page file)
    QString a, b, d;       // page file: "75.03", "2", "05"; "0" where the dictionary lacks it
};

struct SampleSet {
    std::vector<Entry> entries;     // in id order
    std::vector<RadicalRow> radicals;
    std::vector<PyRow> py;
};

// Throws Error when a selected character lacks its radical/stroke data.
SampleSet compose(const Unihan& unihan);

// Lower case without tone marks (NFD, U+0300 U+0301 U+0304 U+030C dropped, NFC).
QString toneless(const QString& reading);

// Stroke count of a Kangxi radical, from its number (1..214); 14 stands for 14 or more.
int radicalStrokes(int number);

} // namespace kxdata
