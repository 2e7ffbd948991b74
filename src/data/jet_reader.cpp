#include "data/jet_reader.h"

#include "data/db_error.h"
#include "data/sqlite_exec.h"

// mdbtools.h wraps <glib.h> in its own extern "C": glib must come first in C++.
#include <glib.h>
#include <mdbtools.h>

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>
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

// One value of a batch; text lives in the batch's buffer.
struct Cell {
    enum Kind : unsigned char { Null, Int, Text } kind = Null;
    qint64 number = 0;
    quint32 offset = 0, length = 0;  // UTF-8 bytes in Batch::text
};

char* putUtf8(char* o, char32_t cp) {
    if (cp < 0x80) {
        *o++ = char(cp);
    } else if (cp < 0x800) {
        *o++ = char(0xC0 | (cp >> 6));
        *o++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *o++ = char(0xE0 | (cp >> 12));
        *o++ = char(0x80 | ((cp >> 6) & 0x3F));
        *o++ = char(0x80 | (cp & 0x3F));
    } else {
        *o++ = char(0xF0 | (cp >> 18));
        *o++ = char(0x80 | ((cp >> 12) & 0x3F));
        *o++ = char(0x80 | ((cp >> 6) & 0x3F));
        *o++ = char(0x80 | (cp & 0x3F));
    }
    return o;
}

// Appends Jet 4.0 text bytes to out as UTF-8. The bytes are UTF-16LE, or after FF FE the
// compressed form, where a 0 byte switches between one byte per character and two (read the
// way libmdb reads it). A lone surrogate becomes U+FFFD.
void appendJetText(const unsigned char* p, size_t n, std::string& out) {
    const size_t old = out.size();
    out.resize(old + 2 * n);  // UTF-8 takes at most two bytes per byte read here
    char* o = out.data() + old;
    bool compressed = false;
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        p += 2;
        n -= 2;
        compressed = true;
    }
    bool switches = compressed;  // only the compressed form knows the 0 switch
    char32_t high = 0;           // a pending high surrogate
    while (n > 0) {
        char32_t u;
        if (switches && *p == 0) {
            compressed = !compressed;
            ++p;
            --n;
            continue;
        }
        if (compressed) {
            u = *p;
            ++p;
            --n;
        } else if (n >= 2) {
            u = char32_t(p[0] | (p[1] << 8));
            p += 2;
            n -= 2;
        } else {
            break;
        }
        if (high) {
            if (u >= 0xDC00 && u < 0xE000) {
                o = putUtf8(o, 0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00));
                high = 0;
                continue;
            }
            o = putUtf8(o, 0xFFFD);
            high = 0;
        }
        if (u >= 0xD800 && u < 0xDC00) high = u;
        else o = putUtf8(o, u >= 0xDC00 && u < 0xE000 ? 0xFFFD : u);
    }
    if (high) o = putUtf8(o, 0xFFFD);
    out.resize(size_t(o - out.data()));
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
    MdbCatalogEntry entry{};  // a copy, so that a second handle can read the table too
    quint32 rowCount = 0;     // as the definition counts them
    std::vector<int> types;   // MDB_* of each column, in column order
    QStringList columns;
    int firstLong = -1;       // the first Long Integer column
};

QString quoted(const QString& id) {
    QString q = id;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// The indexes the program's statements look rows up by: the search (uc, zi), the entry row (id,
// unless it is the rowid) and the syllable pick. A radical pick scans kangxi in about 3 ms; its
// index would cost more than that on every connect.
struct IndexWanted {
    const char* table;
    std::vector<const char*> columns;
};
const IndexWanted indexesWanted[] = {
    {"kangxi", {"uc"}}, {"kangxi", {"zi"}}, {"kangxi", {"id"}}, {"py", {"py", "id"}},
};

QString columnList(const TableInfo& t, int rowidAlias) {
    QStringList cols;
    for (int c = 0; c < t.columns.size(); ++c) {
        const int type = t.types[size_t(c)];
        const bool integer = type == MDB_INT || type == MDB_LONGINT;
        cols << quoted(t.columns[c]) + (c == rowidAlias ? QStringLiteral(" INTEGER PRIMARY KEY")
                                        : integer       ? QStringLiteral(" INTEGER")
                                                        : QStringLiteral(" TEXT"));
    }
    return cols.join(QLatin1Char(','));
}

struct EngineFailure {
    QString message;
};

void exec(sqlite3* db, const QString& sql) {
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw EngineFailure{QString::fromUtf8(sqlite3_errmsg(db))};
}

struct Batch {
    std::vector<Cell> cells;  // rows * columns
    std::string text;         // every text of the batch, UTF-8
    bool last = false;        // the table's last batch
};

// Fills one table of db in the file's order. While the first Long Integer column rises strictly
// from row to row it is the table's rowid (so rowid order stays the file's order, and a lookup
// by it needs no index); at the first row where it does not, the table is rebuilt with plain
// rowids in the same order.
class TableWriter {
public:
    TableWriter(sqlite3* db, const TableInfo& t) : db_(db), t_(t), alias_(t.firstLong) {
        exec(db, QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(t.name), columnList(t, alias_)));
        prepare();
    }
    ~TableWriter() { sqlite3_finalize(insert_); }

    void write(const Batch& b) {
        const size_t n = size_t(t_.columns.size());
        for (size_t i = 0; n && i < b.cells.size(); i += n) {
            if (alias_ >= 0) {
                const Cell& key = b.cells[i + size_t(alias_)];
                if (key.kind != Cell::Int || (rows_ > 0 && key.number <= last_)) dropAlias();
                else last_ = key.number;
            }
            for (size_t c = 0; c < n; ++c) {
                const Cell& cell = b.cells[i + c];
                const int p = int(c) + 1;
                if (cell.kind == Cell::Int) sqlite3_bind_int64(insert_, p, cell.number);
                else if (cell.kind == Cell::Text) sqlite3_bind_text(insert_, p, b.text.data() + cell.offset, int(cell.length), SQLITE_STATIC);
                else sqlite3_bind_null(insert_, p);
            }
            const int rc = sqlite3_step(insert_);
            sqlite3_reset(insert_);
            if (rc != SQLITE_DONE) throw EngineFailure{QString::fromUtf8(sqlite3_errmsg(db_))};
            ++rows_;
        }
        if (b.last) createIndexes();
    }

private:
    void prepare() {
        sqlite3_finalize(insert_);
        insert_ = nullptr;
        QString sql = QStringLiteral("INSERT INTO %1 VALUES (").arg(quoted(t_.name));
        for (int c = 0; c < t_.columns.size(); ++c) sql += c ? QStringLiteral(",?") : QStringLiteral("?");
        sql += QLatin1Char(')');
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &insert_, nullptr) != SQLITE_OK)
            throw EngineFailure{QString::fromUtf8(sqlite3_errmsg(db_))};
    }

    void dropAlias() {
        alias_ = -1;
        sqlite3_finalize(insert_);
        insert_ = nullptr;
        const QString name = quoted(t_.name);
        const QString moved = quoted(t_.name + QStringLiteral("_rising"));
        exec(db_, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(name, moved));
        exec(db_, QStringLiteral("CREATE TABLE %1 (%2)").arg(name, columnList(t_, -1)));
        exec(db_, QStringLiteral("INSERT INTO %1 SELECT * FROM %2 ORDER BY rowid").arg(name, moved));
        exec(db_, QStringLiteral("DROP TABLE %1").arg(moved));
        prepare();
    }

    void createIndexes() {
        for (const IndexWanted& ix : indexesWanted) {
            if (t_.name.compare(QLatin1String(ix.table), Qt::CaseInsensitive) != 0) continue;
            QStringList cols;
            for (const char* c : ix.columns) {
                const int at = int(t_.columns.indexOf(QRegularExpression(QStringLiteral("^%1$").arg(QLatin1String(c)),
                                                                         QRegularExpression::CaseInsensitiveOption)));
                if (at < 0) break;
                cols << quoted(t_.columns[at]);
                if (ix.columns.size() == 1 && at == alias_) cols.clear();  // the rowid itself
            }
            if (cols.size() != int(ix.columns.size())) continue;
            QString indexName = t_.name;
            for (const char* c : ix.columns) indexName += QLatin1Char('_') + QLatin1String(c);
            exec(db_, QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(quoted(indexName), quoted(t_.name), cols.join(QLatin1Char(','))));
        }
    }

    sqlite3* db_;
    const TableInfo& t_;
    int alias_;
    qint64 last_ = 0;
    size_t rows_ = 0;
    sqlite3_stmt* insert_ = nullptr;
};

// SQLite inserts on a thread of its own while libmdb scans on the calling one.
class Inserter {
public:
    explicit Inserter(TableWriter& writer) : writer_(writer), thread_([this] { run(); }) {}
    ~Inserter() { finish(); }

    // False when inserting has failed; the scan should stop.
    bool push(Batch&& b) {
        std::unique_lock lock(m_);
        space_.wait(lock, [this] { return queue_.size() < 64 || stopped_; });
        if (stopped_) return false;
        queue_.push_back(std::move(b));
        ready_.notify_one();
        return true;
    }

    // Waits for every batch; the engine's message on failure ('' when all went in).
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
            try {
                writer_.write(b);
            } catch (const EngineFailure& e) {
                std::lock_guard lock(m_);
                error_ = e.message;
                stopped_ = true;
                queue_.clear();
                space_.notify_all();
                return;
            }
        }
    }

    TableWriter& writer_;
    std::mutex m_;
    std::condition_variable ready_, space_;
    std::deque<Batch> queue_;
    bool closed_ = false;
    bool stopped_ = false;
    QString error_;
    std::thread thread_;  // last: starts once the rest is ready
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

// ---- reading the file ------------------------------------------------------------------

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

// A libmdb handle on the bytes, converting text as UTF-16 (libmdb's "UCS-2LE" turns every
// character beyond the BMP into "??").
struct Mdb {
    MdbHandle* h = nullptr;
    explicit Mdb(QByteArray& bytes) {
        h = mdb_open_buffer(bytes.data(), size_t(bytes.size()), MDB_NOFLAGS);
        if (!h) damaged();
        iconv_close(h->iconv_in);
        h->iconv_in = iconv_open("UTF-8", "UTF-16LE");
        if (h->iconv_in == iconv_t(-1)) throw DbError(QStringLiteral("No converter from UTF-16LE to UTF-8"));
    }
    ~Mdb() { mdb_close(h); }
    Mdb(const Mdb&) = delete;
    Mdb& operator=(const Mdb&) = delete;
};

// A table definition with its columns, freed with the object.
struct TableDef {
    MdbCatalogEntry entry{};  // the table keeps a pointer to it
    MdbTableDef* def = nullptr;
    TableDef(MdbHandle* mdb, const TableInfo& t) : entry(t.entry) {
        entry.mdb = mdb;
        entry.props = nullptr;
        def = mdb_read_table(&entry);
        if (!def) damaged();
        if (!mdb_read_columns(def) || !def->columns || def->columns->len != t.types.size()) damaged();
    }
    ~TableDef() {
        if (def) mdb_free_tabledef(def);
    }
    TableDef(const TableDef&) = delete;
    TableDef& operator=(const TableDef&) = delete;
};

std::vector<TableInfo> readTableInfos(MdbHandle* mdb) {
    GPtrArray* catalog = mdb_read_catalog(mdb, MDB_ANY);
    if (!catalog) damaged();
    // The catalog table's own definition counts its rows: fewer read means pages are lost.
    MdbCatalogEntry catalogEntry{};
    catalogEntry.mdb = mdb;
    catalogEntry.object_type = MDB_TABLE;
    catalogEntry.table_pg = 2;
    std::strcpy(catalogEntry.object_name, "MSysObjects");
    MdbTableDef* catalogDef = mdb_read_table(&catalogEntry);
    if (!catalogDef) damaged();
    const guint32 catalogRows = catalogDef->num_rows;
    mdb_free_tabledef(catalogDef);
    if (catalog->len < catalogRows) damaged();

    std::vector<TableInfo> tables;
    for (guint i = 0; i < catalog->len; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(catalog, i));
        if (entry->object_type != MDB_TABLE) continue;
        const QString name = QString::fromUtf8(entry->object_name);
        // SQLite reserves names beginning with "sqlite_"; the program reads no such table.
        if (mdb_is_system_table(entry) || name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive)
            || name.startsWith(QLatin1Char('~')) || name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            continue;
        TableInfo t;
        t.name = name;
        t.entry = *entry;
        MdbTableDef* def = mdb_read_table(entry);
        if (!def) damaged();
        const bool columnsRead = mdb_read_columns(def) && def->columns;
        for (guint c = 0; columnsRead && c < def->columns->len; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c));
            const QString colName = QString::fromUtf8(col->name);
            switch (col->col_type) {
            case MDB_INT: case MDB_LONGINT: case MDB_TEXT: case MDB_MEMO: break;
            default:
                mdb_free_tabledef(def);
                throw Failure{QStringLiteral("column \"%1\" of table \"%2\" has a type this program does not read (%3)")
                                  .arg(colName, name).arg(col->col_type)};
            }
            if (col->col_type == MDB_LONGINT && t.firstLong < 0) t.firstLong = int(c);
            t.types.push_back(col->col_type);
            t.columns << colName;
        }
        t.rowCount = def->num_rows;
        mdb_free_tabledef(def);
        if (!columnsRead) damaged();
        tables.push_back(std::move(t));
    }
    return tables;
}

// Scans one table's rows in the file's order into batches for sink (which returns false to stop).
template <typename Sink>
void scanTable(MdbHandle* mdb, const TableInfo& t, Sink&& sink) {
    constexpr size_t batchRows = 256;
    TableDef table(mdb, t);
    const size_t ncols = t.types.size();
    std::vector<MdbColumn*> cols;
    for (guint c = 0; c < table.def->columns->len; ++c)
        cols.push_back(static_cast<MdbColumn*>(g_ptr_array_index(table.def->columns, c)));

    Batch batch;
    batch.cells.reserve(batchRows * ncols);
    std::string bytes;
    size_t rows = 0;
    mdb_rewind_table(table.def);
    while (mdb_fetch_row(table.def)) {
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
            case MDB_MEMO:
                cell.kind = Cell::Text;
                cell.offset = quint32(batch.text.size());
                if (t.types[c] == MDB_TEXT) {
                    appendJetText(p, size_t(len), batch.text);
                } else if (len >= MDB_MEMO_OVERHEAD) {
                    if (mdb_get_int32(const_cast<unsigned char*>(p), 0) & 0x80000000L) {  // in the row
                        appendJetText(p + MDB_MEMO_OVERHEAD, size_t(len - MDB_MEMO_OVERHEAD), batch.text);
                    } else {
                        memoBytes(mdb, start, len, bytes);
                        appendJetText(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), batch.text);
                    }
                }
                cell.length = quint32(batch.text.size() - cell.offset);
                break;
            }
            batch.cells.push_back(cell);
        }
        if (batch.cells.size() >= batchRows * ncols) {
            if (!sink(std::move(batch))) return;
            batch = Batch{};
            batch.cells.reserve(batchRows * ncols);
        }
    }
    // Rows the definition counts but the scan did not reach: pages cut off or damaged.
    if (rows < t.rowCount) damaged();
    batch.last = true;
    sink(std::move(batch));
}

// ---- the database ------------------------------------------------------------------------

struct Db {
    sqlite3* h = nullptr;
    explicit Db(const QString& name) {
        const QByteArray n = name.toUtf8();
        if (sqlite3_open_v2(n.constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr)
            != SQLITE_OK)
            throw DbError(QString::fromUtf8(h ? sqlite3_errmsg(h) : "out of memory"));
        try {
            exec(h, QStringLiteral("PRAGMA temp_store=MEMORY; PRAGMA journal_mode=OFF; BEGIN"));
        } catch (const EngineFailure& e) {
            throw DbError(e.message);
        }
    }
    ~Db() { sqlite3_close(h); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    sqlite3* release() { return std::exchange(h, nullptr); }
};

// The outcome of a load step on another thread.
struct Outcome {
    bool failed = false;
    bool damagedFile = false;  // else: message
    QString message;

    template <typename F>
    void run(F&& f) {
        try {
            f();
        } catch (const Failure& e) {
            failed = true;
            damagedFile = true;
            message = e.what;
        } catch (const EngineFailure& e) {
            failed = true;
            message = e.message;
        } catch (const DbError& e) {
            failed = true;
            message = e.message();
        } catch (const std::exception& e) {
            failed = true;
            message = QString::fromLocal8Bit(e.what());
        }
    }
    void rethrow() const {
        if (!failed) return;
        if (damagedFile) throw Failure{message};
        throw DbError(message);
    }
};

std::atomic<unsigned> loads{0};

// The largest table goes into the main database, scanned here and inserted on a second thread;
// the other tables go into a shared in-memory database built on a third, then attached.
sqlite3* load(QByteArray& bytes) {
    Mdb mdb(bytes);
    std::vector<TableInfo> tables = readTableInfos(mdb.h);
    size_t big = 0;
    for (size_t i = 1; i < tables.size(); ++i)
        if (tables[i].rowCount > tables[big].rowCount) big = i;

    prepareEngine();
    Db main(QStringLiteral(":memory:"));
    if (sqlite3_create_function_v2(main.h, "strcomp", 3, SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr, strcompFunction,
                                   nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(main.h)));

    const QString auxName = QStringLiteral("file:telvarin-jet-%1-%2?mode=memory&cache=shared")
                                .arg(QCoreApplication::applicationPid())
                                .arg(loads.fetch_add(1));
    std::unique_ptr<Db> aux;
    Outcome others;
    std::thread otherThread;
    struct Joiner {
        std::thread& t;
        ~Joiner() {
            if (t.joinable()) t.join();
        }
    } joiner{otherThread};
    if (tables.size() > 1) {
        aux = std::make_unique<Db>(auxName);
        otherThread = std::thread([&] {
            others.run([&] {
                Mdb second(bytes);
                for (size_t i = 0; i < tables.size(); ++i) {
                    if (i == big) continue;
                    TableWriter writer(aux->h, tables[i]);
                    scanTable(second.h, tables[i], [&](Batch&& b) {
                        writer.write(b);
                        return true;
                    });
                }
                exec(aux->h, QStringLiteral("COMMIT"));
            });
        });
    }

    Outcome mainTable;
    if (!tables.empty()) {
        mainTable.run([&] {
            TableWriter writer(main.h, tables[big]);
            Inserter inserter(writer);
            Outcome scan;
            scan.run([&] { scanTable(mdb.h, tables[big], [&](Batch&& b) { return inserter.push(std::move(b)); }); });
            const QString error = inserter.finish();
            scan.rethrow();
            if (!error.isEmpty()) throw EngineFailure{error};
        });
    }
    if (otherThread.joinable()) otherThread.join();
    mainTable.rethrow();
    others.rethrow();

    try {
        exec(main.h, QStringLiteral("COMMIT"));
        if (aux) exec(main.h, QStringLiteral("ATTACH '%1' AS jet_others").arg(auxName));
    } catch (const EngineFailure& e) {
        throw DbError(e.message);
    }
    return main.release();  // the attached database lives on while main has it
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
        return load(bytes);
    } catch (const Failure& f) {
        throw DbError(QStringLiteral("Cannot open the Jet database \"%1\": %2").arg(path, f.what));
    } catch (const EngineFailure& e) {
        throw DbError(e.message);
    }
}

} // namespace data::detail
