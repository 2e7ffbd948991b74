#pragma once
// Owning handles for SQLite objects: closed once, by their owner.
#include <memory>
#include <sqlite3.h>

namespace data {

struct SqliteClose {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteClose>;

struct SqliteFinalize {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteFinalize>;

} // namespace data
