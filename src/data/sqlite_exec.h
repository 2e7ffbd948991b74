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
// else as WTF-8 text, so that it is compared code unit for code unit), steps to the end and
// returns every value; each reads as text: '' for NULL, decimal digits for an integer, the
// shortest text that reads back to the same double for a real, texts exactly as stored (a
// leading U+FEFF and lone surrogates included), bytes as upper-case hex.
Result fetchStatement(sqlite3* db, const QString& sql, const std::vector<QString>& params);

// True for "0" or digits without a leading zero that fit in 64 bits: the values bound as integers.
bool isCanonicalInteger(const QString& value);

} // namespace data::detail
