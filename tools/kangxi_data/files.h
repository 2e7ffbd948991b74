#pragma once
// The two database files' formats, in one place: the Jet tables kangxi, kxbs and py, and the
// encrypted page file. The sample-data builder and the test fixtures both write through these.
#include <QByteArray>
#include <QString>
#include <jet/jet_writer.h>
#include <vector>

namespace kxdata {

struct CharRow {         // one row of Jet table kangxi
    int id = 0;
    QString zi, uc, yin, lu, shu, bs;
};

struct RadicalRow {      // one row of kxbs
    QString bs;
    int bhs = 0;
};

struct PyRow {           // one row of py
    int id = 0;
    QString zi, py;
};

struct PageRow {         // one row of the page file's table kangxi: "75.03", "2", "05"; "0" where lacking
    int id = 0;
    QString a, b, d;
};

// The tables kangxi (id Long, zi Text, uc Text, yin Text, lu Memo, shu Memo, bs Text),
// kxbs (bs Text, bhs Integer) and py (id Long, zi Text, py Text), rows in the order given.
std::vector<jet::Table> jetTables(const std::vector<CharRow>& kangxi, const std::vector<RadicalRow>& kxbs,
                                  const std::vector<PyRow>& py);

// Creates the file path (which must not exist yet) holding an SQLite database with the page table
// kangxi (id INTEGER PRIMARY KEY, a, b, d TEXT NOT NULL: as numbers "05" would lose its zero),
// encrypted in the page file's format under key (data/page_codec.h), or plain when key is empty.
// Throws Error.
void writePageFile(const QString& path, const std::vector<PageRow>& rows, const QString& key);

// The plaintext image of a database in the page file's layout, made by running sql (any number
// of statements, PRAGMA writable_schema included) on an empty one: for files that are not ours.
QByteArray pageImage(const QByteArray& sql);

} // namespace kxdata
