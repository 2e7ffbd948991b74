#pragma once
// Prints one table of kangxi2.dbx or kangxi.dbx as TSV, read through the program's own connections.
#include <QByteArray>
#include <QString>

namespace kxdata {

// Backslash, tab, CR and LF as \\ \t \r \n; everything else unchanged.
QString escapeTsv(const QString& value);

// A header line of column names, then one line per row, each line ending in LF; UTF-8.
// A file that starts like a Jet database is read through data::JetConnection, any other through
// data::PageConnection with the page key. Throws Error naming the file.
QByteArray dumpTable(const QString& file, const QString& table);

} // namespace kxdata
