#pragma once
// Reading a Jet 4.0 file through libmdb into an in-memory SQLite database.
#include <QString>

struct sqlite3;

namespace data::detail {

// Reads every user table of the Jet file at path into a new in-memory database: columns
// in their order with their types (Long Integer and Integer as INTEGER, Text and Memo as
// TEXT), rows in the file's order, the indexes the program's statements use, and the Jet
// function strcomp. Throws DbError naming the file and what is wrong with it.
sqlite3* loadJetFile(const QString& path);

} // namespace data::detail
