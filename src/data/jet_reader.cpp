#include "data/jet_reader.h"

#include "data/db_error.h"

// mdbtools.h wraps <glib.h> in its own extern "C": glib must come first in C++.
#include <glib.h>
#include <mdbtools.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iconv.h>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace data::detail {

namespace {

constexpr int pageSize = 4096;

struct Failure {
    QString what;  // what is wrong with the file
};

[[noreturn]] void damaged() { throw Failure{QStringLiteral("the file is damaged or truncated")}; }

// ---- values --------------------------------------------------------------------------

struct Cell {
    enum Kind : unsigned char { Null, Int, Text } kind = Null;
    qint64 number = 0;
    std::string text;  // UTF-8
};

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// UTF-16 code units to UTF-8; a lone surrogate becomes U+FFFD.
void utf16ToUtf8(const std::u16string& units, std::string& out) {
    out.clear();
    out.reserve(units.size() * 3);
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t u = units[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u < 0xE000) {
            u = 0xFFFD;
        }
        appendUtf8(out, u);
    }
}

// Jet 4.0 text bytes: UTF-16LE, or after FF FE the compressed form, where a 0 byte switches
// between one byte per character and two (read the way libmdb reads it).
void jetText(const unsigned char* p, size_t n, std::u16string& units) {
    units.clear();
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        p += 2;
        n -= 2;
        bool compressed = true;
        while (n > 0) {
            if (*p == 0) {
                compressed = !compressed;
                ++p;
                --n;
            } else if (compressed) {
                units += char16_t(*p);
                ++p;
                --n;
            } else if (n >= 2) {
                units += char16_t(p[0] | (p[1] << 8));
                p += 2;
                n -= 2;
            } else {
                break;
            }
        }
        return;
    }
    units.reserve(n / 2);
    for (size_t i = 0; i + 1 < n; i += 2) units += char16_t(p[i] | (p[i + 1] << 8));
}

// The bytes of a memo value whose 12-byte header is at pg_buf[start] (size bytes in the row).
void memoBytes(MdbHandle* mdb, int start, int size, std::string& bytes) {
    bytes.clear();
    const unsigned char* pg = mdb->pg_buf;
    const quint32 memoLen = quint32(mdb_get_int32(const_cast<unsigned char*>(pg), start));
    if (memoLen & 0x80000000u) {  // inline
        bytes.assign(reinterpret_cast<const char*>(pg) + start + MDB_MEMO_OVERHEAD, size_t(size - MDB_MEMO_OVERHEAD));
        return;
    }
    qint32 pgRow = qint32(mdb_get_int32(const_cast<unsigned char*>(pg), start + 4));
    void* buf = nullptr;
    int rowStart = 0;
    size_t len = 0;
    if (memoLen & 0x40000000u) {  // one row on one long-value page
        if (mdb_find_pg_row(mdb, pgRow, &buf, &rowStart, &len) != 0) damaged();
        bytes.assign(static_cast<const char*>(buf) + rowStart, len);
        return;
    }
    if (memoLen & 0xFF000000u) damaged();
    // A chain of long-value rows, each led by the page/row of the next.
    const size_t want = memoLen;
    std::unordered_set<qint32> seen;
    bytes.reserve(want);
    while (pgRow != 0) {
        if (!seen.insert(pgRow).second) damaged();
        if (mdb_find_pg_row(mdb, pgRow, &buf, &rowStart, &len) != 0 || len < 4) damaged();
        const char* row = static_cast<const char*>(buf) + rowStart;
        if (bytes.size() + len - 4 > want) damaged();
        bytes.append(row + 4, len - 4);
        pgRow = qint32(mdb_get_int32(buf, rowStart));
    }
    if (bytes.size() != want) damaged();
}

// ---- tables --------------------------------------------------------------------------

struct TableInfo {
    QString name;
    MdbTableDef* def = nullptr;
    std::vector<int> types;     // MDB_* of each column, in column order
    QStringList columns;
};

QString quoted(const QString& id) {
    QString q = id;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// The indexes the program's statements look rows up by.
struct IndexWanted {
    const char* table;
    std::vector<const char*> columns;
};
const IndexWanted indexesWanted[] = {
    {"kangxi", {"uc"}}, {"kangxi", {"zi"}}, {"kangxi", {"id"}}, {"kangxi", {"bs", "id"}}, {"py", {"py", "id"}},
};

// ---- the pipeline: libmdb scans on the calling thread, SQLite inserts on another -------

struct Batch {
    size_t table = 0;
    std::vector<Cell> cells;  // rows * columns
    bool last = false;        // the table's last batch
};

class Inserter {
public:
    Inserter(sqlite3* db, const std::vector<TableInfo>& tables) : db_(db), tables_(tables) {
        for (const TableInfo& t : tables) {
            QString sql = QStringLiteral("INSERT INTO %1 VALUES (").arg(quoted(t.name));
            for (int c = 0; c < t.columns.size(); ++c) sql += c ? QStringLiteral(",?") : QStringLiteral("?");
            sql += QLatin1Char(')');
            sqlite3_stmt* st = nullptr;
            const QByteArray utf8 = sql.toUtf8();
            if (sqlite3_prepare_v2(db, utf8.constData(), -1, &st, nullptr) != SQLITE_OK) {
                error_ = QString::fromUtf8(sqlite3_errmsg(db));
                stopped_ = true;
                break;
            }
            statements_.push_back(st);
        }
        if (error_.isEmpty()) thread_ = std::thread([this] { run(); });
    }
    ~Inserter() {
        finish();
        for (sqlite3_stmt* st : statements_) sqlite3_finalize(st);
    }

    // False when the inserter has failed; the scan should stop.
    bool push(Batch&& b) {
        std::unique_lock lock(m_);
        space_.wait(lock, [this] { return queue_.size() < 64 || stopped_; });
        if (stopped_) return false;
        queue_.push_back(std::move(b));
        ready_.notify_one();
        return true;
    }

    // Waits for every batch; returns the engine's message on failure ('' when all went in).
    QString finish() {
        {
            std::lock_guard lock(m_);
            closed_ = true;
            ready_.notify_one();
        }
        if (thread_.joinable()) thread_.join();
        return error_;
    }

private:
    void run() {
        for (;;) {
            Batch b;
            {
                std::unique_lock lock(m_);
                ready_.wait(lock, [this] { return !queue_.empty() || closed_; });
                if (queue_.empty()) return;
                b = std::move(queue_.front());
                queue_.pop_front();
                space_.notify_one();
            }
            if (!insert(b)) {
                std::lock_guard lock(m_);
                stopped_ = true;
                queue_.clear();
                space_.notify_all();
                return;
            }
        }
    }

    bool insert(const Batch& b) {
        sqlite3_stmt* st = statements_[b.table];
        const size_t n = size_t(tables_[b.table].columns.size());
        for (size_t i = 0; n && i < b.cells.size(); i += n) {
            for (size_t c = 0; c < n; ++c) {
                const Cell& cell = b.cells[i + c];
                const int p = int(c) + 1;
                if (cell.kind == Cell::Int) sqlite3_bind_int64(st, p, cell.number);
                else if (cell.kind == Cell::Text) sqlite3_bind_text(st, p, cell.text.data(), int(cell.text.size()), SQLITE_STATIC);
                else sqlite3_bind_null(st, p);
            }
            const int rc = sqlite3_step(st);
            sqlite3_reset(st);
            if (rc != SQLITE_DONE) return fail();
        }
        if (b.last) {
            const TableInfo& t = tables_[b.table];
            for (const IndexWanted& ix : indexesWanted) {
                if (t.name.compare(QLatin1String(ix.table), Qt::CaseInsensitive) != 0) continue;
                QStringList cols;
                for (const char* c : ix.columns)
                    if (t.columns.contains(QLatin1String(c), Qt::CaseInsensitive)) cols << quoted(QLatin1String(c));
                if (cols.size() != int(ix.columns.size())) continue;
                const QString sql = QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                                        .arg(quoted(t.name + QLatin1Char('_') + QString(cols.join(QLatin1Char('_'))).remove(QLatin1Char('"'))),
                                             quoted(t.name), cols.join(QLatin1Char(',')));
                if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
            }
        }
        return true;
    }

    bool fail() {
        error_ = QString::fromUtf8(sqlite3_errmsg(db_));
        return false;
    }

    sqlite3* db_;
    const std::vector<TableInfo>& tables_;
    std::vector<sqlite3_stmt*> statements_;
    std::thread thread_;
    std::mutex m_;
    std::condition_variable ready_, space_;
    std::deque<Batch> queue_;
    bool closed_ = false;
    bool stopped_ = false;
    QString error_;
};

// ---- strcomp(a, b, 0): by UTF-16 code units, -1/0/1, NULL when either is NULL ----------

void strcompFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (sqlite3_value_int(argv[2]) != 0) {
        sqlite3_result_error(ctx, "strcomp: only comparison mode 0 (binary) is supported", -1);
        return;
    }
    const auto* a = static_cast<const char16_t*>(sqlite3_value_text16(argv[0]));
    const int an = sqlite3_value_bytes16(argv[0]) / 2;
    const auto* b = static_cast<const char16_t*>(sqlite3_value_text16(argv[1]));
    const int bn = sqlite3_value_bytes16(argv[1]) / 2;
    if (!a || !b) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    const int n = std::min(an, bn);
    for (int i = 0; i < n; ++i) {
        if (a[i] != b[i]) {
            sqlite3_result_int(ctx, a[i] < b[i] ? -1 : 1);
            return;
        }
    }
    sqlite3_result_int(ctx, an == bn ? 0 : (an < bn ? -1 : 1));
}

// ---- the whole load --------------------------------------------------------------------

struct Handles {
    MdbHandle* mdb = nullptr;
    std::vector<TableInfo> tables;
    sqlite3* db = nullptr;
    ~Handles() {
        for (TableInfo& t : tables)
            if (t.def) mdb_free_tabledef(t.def);
        if (mdb) mdb_close(mdb);
        if (db) sqlite3_close(db);
    }
};

// The checks libmdb does not make before trusting the file.
void checkHeader(const QByteArray& bytes) {
    if (bytes.isEmpty()) throw Failure{QStringLiteral("the file is empty")};
    const char* p = bytes.constData();
    if (bytes.size() >= 0x15 && p[0] == 0 && std::memcmp(p + 4, "Standard ACE DB", 16) == 0)
        throw Failure{QStringLiteral("it is an Access 2007 or later database, not a Jet 4.0 database")};
    if (bytes.size() < 0x15 || p[0] != 0 || std::memcmp(p + 4, "Standard Jet DB", 16) != 0)
        throw Failure{QStringLiteral("it is not a Jet 4.0 database")};
    if (p[0x14] == 0) throw Failure{QStringLiteral("it is a Jet 3 database, not a Jet 4.0 database")};
    if (p[0x14] != 1) throw Failure{QStringLiteral("it is not a Jet 4.0 database")};
    // Page 2 holds the definition of the catalog table.
    if (bytes.size() % pageSize != 0 || bytes.size() < 3 * pageSize || p[2 * pageSize] != 0x02) damaged();
}

void readTableDefs(Handles& h) {
    GPtrArray* catalog = mdb_read_catalog(h.mdb, MDB_ANY);
    if (!catalog) damaged();
    // The catalog table's own definition counts its rows: fewer read means pages are lost.
    MdbCatalogEntry catalogEntry{};
    catalogEntry.mdb = h.mdb;
    catalogEntry.object_type = MDB_TABLE;
    catalogEntry.table_pg = 2;
    std::strcpy(catalogEntry.object_name, "MSysObjects");
    MdbTableDef* catalogDef = mdb_read_table(&catalogEntry);
    if (!catalogDef) damaged();
    const guint32 catalogRows = catalogDef->num_rows;
    mdb_free_tabledef(catalogDef);
    if (catalog->len < catalogRows) damaged();
    for (guint i = 0; i < catalog->len; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(catalog, i));
        if (entry->object_type != MDB_TABLE) continue;
        const QString name = QString::fromUtf8(entry->object_name);
        if (mdb_is_system_table(entry) || name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive)
            || name.startsWith(QLatin1Char('~')))
            continue;
        TableInfo t;
        t.name = name;
        t.def = mdb_read_table(entry);
        if (!t.def) damaged();
        h.tables.push_back(t);
        if (!mdb_read_columns(t.def) || !t.def->columns) damaged();
        for (guint c = 0; c < t.def->columns->len; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t.def->columns, c));
            const QString colName = QString::fromUtf8(col->name);
            switch (col->col_type) {
            case MDB_INT: case MDB_LONGINT: case MDB_TEXT: case MDB_MEMO: break;
            default:
                throw Failure{QStringLiteral("column \"%1\" of table \"%2\" has a type this program does not read (%3)")
                                  .arg(colName, name).arg(col->col_type)};
            }
            h.tables.back().types.push_back(col->col_type);
            h.tables.back().columns << colName;
        }
    }
}

void createTables(Handles& h) {
    if (sqlite3_open_v2(":memory:", &h.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(h.db ? sqlite3_errmsg(h.db) : "out of memory"));
    QString ddl = QStringLiteral("PRAGMA temp_store=MEMORY; PRAGMA journal_mode=OFF; BEGIN;");
    for (const TableInfo& t : h.tables) {
        QStringList cols;
        for (int c = 0; c < t.columns.size(); ++c) {
            const int type = t.types[size_t(c)];
            cols << quoted(t.columns[c]) + (type == MDB_INT || type == MDB_LONGINT ? QStringLiteral(" INTEGER") : QStringLiteral(" TEXT"));
        }
        ddl += QStringLiteral("CREATE TABLE %1 (%2);").arg(quoted(t.name), cols.join(QLatin1Char(',')));
    }
    if (sqlite3_exec(h.db, ddl.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(h.db)));
    if (sqlite3_create_function_v2(h.db, "strcomp", 3, SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr, strcompFunction,
                                   nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(h.db)));
}

// Scans one table's rows in the file's order into batches.
bool scanTable(MdbHandle* mdb, size_t index, const TableInfo& t, Inserter& inserter) {
    constexpr size_t batchRows = 256;
    const size_t ncols = t.types.size();
    std::vector<MdbColumn*> cols;
    for (guint c = 0; c < t.def->columns->len; ++c) cols.push_back(static_cast<MdbColumn*>(g_ptr_array_index(t.def->columns, c)));

    Batch batch;
    batch.table = index;
    batch.cells.reserve(batchRows * ncols);
    std::u16string units;
    std::string bytes;
    size_t rows = 0;
    mdb_rewind_table(t.def);
    while (mdb_fetch_row(t.def)) {
        ++rows;
        for (size_t c = 0; c < ncols; ++c) {
            const MdbColumn* col = cols[c];
            const int start = col->cur_value_start;
            const int len = col->cur_value_len;
            Cell cell;
            if (len < 0 || start < 0 || start + len > pageSize) damaged();
            const unsigned char* p = mdb->pg_buf + start;
            switch (t.types[c]) {
            case MDB_LONGINT:
                if (len == 0) break;
                if (len != 4) damaged();
                cell.kind = Cell::Int;
                cell.number = qint32(quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
                break;
            case MDB_INT:
                if (len == 0) break;
                if (len != 2) damaged();
                cell.kind = Cell::Int;
                cell.number = qint16(quint16(p[0] | p[1] << 8));
                break;
            case MDB_TEXT:
                cell.kind = Cell::Text;
                jetText(p, size_t(len), units);
                utf16ToUtf8(units, cell.text);
                break;
            case MDB_MEMO:
                cell.kind = Cell::Text;
                if (len < MDB_MEMO_OVERHEAD) break;
                memoBytes(mdb, start, len, bytes);
                jetText(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), units);
                utf16ToUtf8(units, cell.text);
                break;
            }
            batch.cells.push_back(std::move(cell));
        }
        if (batch.cells.size() >= batchRows * ncols) {
            if (!inserter.push(std::move(batch))) return false;
            batch = Batch{};
            batch.table = index;
            batch.cells.reserve(batchRows * ncols);
        }
    }
    // Rows the definition counts but the scan did not reach: pages cut off or damaged.
    if (rows < t.def->num_rows) damaged();
    batch.last = true;
    return inserter.push(std::move(batch));
}

} // namespace

sqlite3* loadJetFile(const QString& path) {
    try {
        const QFileInfo info(path);
        if (!info.exists()) throw Failure{QStringLiteral("the file does not exist")};
        if (info.isDir()) throw Failure{QStringLiteral("it is a folder, not a file")};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Failure{QStringLiteral("the file cannot be read (%1)").arg(file.errorString())};
        QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw Failure{QStringLiteral("the file cannot be read (%1)").arg(file.errorString())};
        file.close();
        checkHeader(bytes);

        Handles h;
        h.mdb = mdb_open_buffer(bytes.data(), size_t(bytes.size()), MDB_NOFLAGS);
        if (!h.mdb) damaged();
        // libmdb converts with "UCS-2LE", which turns every character beyond the BMP into "??".
        iconv_close(h.mdb->iconv_in);
        h.mdb->iconv_in = iconv_open("UTF-8", "UTF-16LE");
        if (h.mdb->iconv_in == iconv_t(-1)) throw DbError(QStringLiteral("No converter from UTF-16LE to UTF-8"));
        readTableDefs(h);
        createTables(h);
        {
            Inserter inserter(h.db, h.tables);
            bool ok = true;
            try {
                for (size_t i = 0; ok && i < h.tables.size(); ++i) ok = scanTable(h.mdb, i, h.tables[i], inserter);
            } catch (...) {
                inserter.finish();
                throw;
            }
            const QString error = inserter.finish();
            if (!error.isEmpty()) throw DbError(error);
        }
        if (sqlite3_exec(h.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(h.db)));
        sqlite3* db = h.db;
        h.db = nullptr;
        return db;
    } catch (const Failure& f) {
        throw DbError(QStringLiteral("Cannot open the Jet database \"%1\": %2").arg(path, f.what));
    }
}

} // namespace data::detail
