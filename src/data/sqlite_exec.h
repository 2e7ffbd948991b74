#pragma once
// Shared by both connections: running one statement on an SQLite handle.
#include "data/connection.h"

#include <QString>
#include <vector>

struct sqlite3;

namespace data::detail {

// Process-wide engine settings, before the engine's first use: no memory statistics (their
// global lock serialises the threads that load the Jet file). Later calls do nothing.
void prepareEngine();

// The engine's current message for db, as a DbError.
[[noreturn]] void throwEngineError(sqlite3* db);

// Prepares sql, binds params in '?' order (a canonical decimal integer as an integer, anything
// else as text), steps to the end and returns every value as text ('' for NULL).
ResultSet runStatement(sqlite3* db, const QString& sql, const std::vector<QString>& params);

// True for "0" or digits without a leading zero that fit in 64 bits: the values bound as integers.
bool isCanonicalInteger(const QString& value);

} // namespace data::detail
