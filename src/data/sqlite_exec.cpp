/*
 * Runs one SQL statement on an open SQLite handle: it prepares from UTF-16, refuses trailing
 * statements and a wrong number of values, binds, steps to the end, and stores every cell in Rows
 * as null, text, real or blob. Integers are stored as their decimal text. prepareEngine applies
 * process-wide settings once, and every engine failure leaves as a DbError carrying the engine's
 * message.
 */
#include "data/sqlite_exec.h"

#include "data/db_error.h"
#include "data/sqlite_handle.h"
#include "data/wtf8.h"

#include <charconv>
#include <mutex>
#include <sqlite3.h>

namespace data::detail {

void prepareEngine() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);  // refused once the engine runs: fine
        // A statement without ORDER BY gives the rows in the table's order (a Jet file's order),
        // not in that of an index that happens to hold every column it reads.
        sqlite3_config(SQLITE_CONFIG_COVERING_INDEX_SCAN, 0);
    });
}

void throwEngineError(sqlite3* db) {
    // A null handle means opening itself found no memory.
    throw DbError(QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory"));
}

bool isCanonicalInteger(const QString& value) {
    // 18 digits are at most 999,999,999,999,999,999, below the 64-bit limit, so toLongLong cannot
    // overflow; "00", "-1", "+5" and "1.0" are bound as text.
    if (value.isEmpty() || value.size() > 18) return false;  // 18 digits always fit
    if (value.size() > 1 && value[0] == QLatin1Char('0')) return false;
    for (QChar c : value)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

Result fetchStatement(sqlite3* db, const QString& sql, const std::vector<QString>& params) {
    sqlite3_stmt* prepared = nullptr;
    const void* tail = nullptr;
    // The length is given in bytes of UTF-16, so no terminator is needed.
    if (sqlite3_prepare16_v2(db, sql.utf16(), int(sql.size() * sizeof(char16_t)), &prepared, &tail) != SQLITE_OK)
        throwEngineError(db);  // nothing was prepared
    const SqliteStatement st(prepared);
    // Text that is empty or only whitespace and comments prepares with no statement.
    if (!st) throw DbError(QStringLiteral("The statement is empty"));
    const auto* rest = static_cast<const char16_t*>(tail);
    const auto* end = reinterpret_cast<const char16_t*>(sql.utf16()) + sql.size();
    while (rest && rest < end && (*rest <= u' ' || *rest == u';')) ++rest;
    if (rest && rest < end) throw DbError(QStringLiteral("Only one statement can run at a time"));
    // Values must match the parameters exactly in number.
    const int wanted = sqlite3_bind_parameter_count(st.get());
    if (wanted != int(params.size()))
        throw DbError(QStringLiteral("The statement takes %1 values, %2 given").arg(wanted).arg(params.size()));
    for (int i = 0; i < wanted; ++i) {
        const QString& v = params[size_t(i)];
        int rc;
        if (isCanonicalInteger(v)) {
            rc = sqlite3_bind_int64(st.get(), i + 1, v.toLongLong());
        } else {
            const QByteArray text = toWtf8(v);
            // text lives until the bind returns, and SQLITE_TRANSIENT makes SQLite take its own
            // copy.
            rc = sqlite3_bind_text(st.get(), i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) throwEngineError(db);
    }

    Result result;
    const int n = sqlite3_column_count(st.get());
    for (int c = 0; c < n; ++c) {
        const void* name = sqlite3_column_name16(st.get(), c);
        result.columns.append(name ? QString::fromUtf16(static_cast<const char16_t*>(name)) : QString());
    }
    // Rows is sized for the column count before any row is read.
    result.rows = Rows(n);
    for (;;) {
        const int rc = sqlite3_step(st.get());
        if (rc == SQLITE_DONE) break;
        // An error while stepping throws; the rows gathered so far are dropped and the statement
        // is finalized by its handle.
        if (rc != SQLITE_ROW) throwEngineError(db);
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(st.get(), c)) {
            case SQLITE_NULL:
                result.rows.addNull();
                break;
            case SQLITE_INTEGER: {
                // 24 characters hold any 64-bit integer with its sign.
                char digits[24];
                const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, sqlite3_column_int64(st.get(), c));
                result.rows.addText(digits, size_t(end - digits));
                break;
            }
            case SQLITE_FLOAT:
                result.rows.addReal(sqlite3_column_double(st.get(), c));
                break;
            case SQLITE_BLOB:
                result.rows.addBlob(sqlite3_column_blob(st.get(), c), size_t(sqlite3_column_bytes(st.get(), c)));
                break;
            // Text; a null pointer from sqlite3_column_text is stored as null.
            default: {
                const unsigned char* text = sqlite3_column_text(st.get(), c);
                if (text) result.rows.addText(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(st.get(), c)));
                else result.rows.addNull();
            }
            }
        }
    }
    return result;
}

} // namespace data::detail
