#include "data/sqlite_exec.h"

#include "data/db_error.h"

#include <mutex>
#include <sqlite3.h>

namespace data::detail {

void prepareEngine() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });  // refused once the engine runs: fine
}

void throwEngineError(sqlite3* db) {
    throw DbError(QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory"));
}

bool isCanonicalInteger(const QString& value) {
    if (value.isEmpty() || value.size() > 18) return false;  // 18 digits always fit
    if (value.size() > 1 && value[0] == QLatin1Char('0')) return false;
    for (QChar c : value)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

namespace {
// Like QString::fromUtf8, but a leading U+FEFF is part of the value, not a signature.
QString fromUtf8(const char* p, int n) {
    if (n >= 3 && p[0] == '\xEF' && p[1] == '\xBB' && p[2] == '\xBF')
        return QChar(0xFEFF) + QString::fromUtf8(p + 3, n - 3);
    return QString::fromUtf8(p, n);
}

struct Statement {
    sqlite3_stmt* s = nullptr;
    ~Statement() { sqlite3_finalize(s); }
};
} // namespace

ResultSet runStatement(sqlite3* db, const QString& sql, const std::vector<QString>& params) {
    Statement st;
    const void* tail = nullptr;
    if (sqlite3_prepare16_v2(db, sql.utf16(), int(sql.size() * sizeof(char16_t)), &st.s, &tail) != SQLITE_OK)
        throwEngineError(db);
    if (!st.s) throw DbError(QStringLiteral("The statement is empty"));
    const auto* rest = static_cast<const char16_t*>(tail);
    const auto* end = reinterpret_cast<const char16_t*>(sql.utf16()) + sql.size();
    while (rest && rest < end && (*rest <= u' ' || *rest == u';')) ++rest;
    if (rest && rest < end) throw DbError(QStringLiteral("Only one statement can run at a time"));
    const int wanted = sqlite3_bind_parameter_count(st.s);
    if (wanted != int(params.size()))
        throw DbError(QStringLiteral("The statement takes %1 values, %2 given").arg(wanted).arg(params.size()));
    for (int i = 0; i < wanted; ++i) {
        const QString& v = params[size_t(i)];
        const int rc = isCanonicalInteger(v)
            ? sqlite3_bind_int64(st.s, i + 1, v.toLongLong())
            : sqlite3_bind_text16(st.s, i + 1, v.utf16(), int(v.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
        if (rc != SQLITE_OK) throwEngineError(db);
    }

    ResultSet result;
    const int n = sqlite3_column_count(st.s);
    for (int c = 0; c < n; ++c) {
        const void* name = sqlite3_column_name16(st.s, c);
        result.columns.append(name ? QString::fromUtf16(static_cast<const char16_t*>(name)) : QString());
    }
    for (;;) {
        const int rc = sqlite3_step(st.s);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) throwEngineError(db);
        std::vector<QString> row;
        row.reserve(size_t(n));
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(st.s, c)) {
            case SQLITE_NULL:
                row.emplace_back();
                break;
            case SQLITE_INTEGER:
                row.push_back(QString::number(sqlite3_column_int64(st.s, c)));
                break;
            default: {
                const unsigned char* text = sqlite3_column_text(st.s, c);
                row.push_back(text ? fromUtf8(reinterpret_cast<const char*>(text), sqlite3_column_bytes(st.s, c)) : QString());
            }
            }
        }
        result.rows.push_back(std::move(row));
    }
    return result;
}

} // namespace data::detail
