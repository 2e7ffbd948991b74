#include "data/jet_reader.h"

#include "core/files.h"
#include "data/db_error.h"
#include "data/jet_file.h"
#include "data/sqlite_exec.h"
#include "data/wtf8.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unordered_map>

namespace data::detail {

namespace {

using jet::Fault;
using jet::Value;

void exec(sqlite3* db, const QString& sql) {
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw Fault{QString::fromUtf8(sqlite3_errmsg(db))};
}

QString quoted(const QString& id) {
    QString q = id;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// A name as the engine matches names: ASCII letters in either case, every other character exact.
std::string engineKey(std::string key) {
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return key;
}
std::string engineKey(const QString& name) { return engineKey(name.toUtf8().toStdString()); }

const char* sqlType(uint8_t type) {
    switch (type) {
    case jet::Bool: case jet::Byte: case jet::Integer: case jet::Long: return "INTEGER";
    case jet::Single: case jet::Double: return "REAL";
    case jet::DateTime: return "DATETIME";
    case jet::Text: case jet::Memo: case jet::Currency: case jet::Decimal: case jet::Guid: return "TEXT";
    default: return "BLOB";
    }
}

// A Memo column whose text stays in the file until a statement reads it.
bool deferred(const jet::TableDef& t, size_t c) { return t.deferMemos && t.columns[c].type == jet::Memo; }

// The place of each row in the file, beside its other columns, when its Memo text stays there.
// No Jet column can have this name.
const QString placeColumn = QStringLiteral("jet.place");

QString columnList(const jet::TableDef& t, int rowidAlias) {
    QStringList cols;
    for (size_t c = 0; c < t.columns.size(); ++c)
        if (!deferred(t, c))
            cols << quoted(t.columns[c].name) + QLatin1Char(' ')
                        + (int(c) == rowidAlias ? QStringLiteral("INTEGER PRIMARY KEY") : QLatin1String(sqlType(t.columns[c].type)));
    if (t.deferMemos) cols << quoted(placeColumn) + QStringLiteral(" INTEGER");
    return cols.join(QLatin1Char(','));
}

// The table as statements see it: the stored columns, and each deferred Memo column's text read
// from the file (TEXT affinity, as a stored Memo column has).
QString viewSelect(const jet::TableDef& t, size_t tableIndex, const QString& rows) {
    QStringList cols;
    for (size_t c = 0; c < t.columns.size(); ++c) {
        const QString name = quoted(t.columns[c].name);
        cols << (deferred(t, c) ? QStringLiteral("CAST(jetmemo(%1,%2,%3) AS TEXT) AS %4")
                                      .arg(tableIndex).arg(quoted(placeColumn)).arg(c).arg(name)
                                : name);
    }
    return QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QLatin1Char(',')), quoted(rows));
}

int firstLong(const jet::TableDef& t) {
    for (size_t c = 0; c < t.columns.size(); ++c)
        if (t.columns[c].type == jet::Long) return int(c);
    return -1;
}

// Fills one (empty) table in the file's order. While the first Long Integer column rises
// strictly from row to row it is the table's rowid (rowid order stays the file's order, and a
// lookup by it needs no index); at the first row where it does not, the table is rebuilt with
// plain rowids in the same order.
class TableWriter {
public:
    // aside: a name of the copy's own for the table while it is rebuilt.
    // rows: the table the rows go to; view: the statement that shows them under the table's own
    // name, when its Memo text stays in the file.
    TableWriter(sqlite3* db, const jet::TableDef& t, int alias, QString rows, QString view, QString aside)
        : db_(db), t_(t), alias_(alias), rows_(std::move(rows)), view_(std::move(view)), aside_(std::move(aside)) {
        prepare();
    }

    // One row: values in column order, their texts and bytes in buffer.
    void write(const std::vector<Value>& values, const std::string& buffer) {
        if (alias_ >= 0) {
            const Value& key = values[size_t(alias_)];
            if (key.kind != Value::Int || (count_ > 0 && key.number <= last_)) dropAlias();
            else last_ = key.number;
        }
        int p = 0;
        for (size_t c = 0; c < values.size(); ++c) {
            const Value& v = values[c];
            const char* at = buffer.data() + v.offset;
            int rc = SQLITE_OK;
            if (c < t_.columns.size() && deferred(t_, c)) {
                if (v.kind == Value::Deferred && v.length > t_.memoLimit) rc = SQLITE_TOOBIG;
            } else switch (++p, v.kind) {
            case Value::Int: rc = sqlite3_bind_int64(insert_.get(), p, v.number); break;
            case Value::Real: rc = sqlite3_bind_double(insert_.get(), p, v.real); break;
            case Value::Text: rc = sqlite3_bind_text64(insert_.get(), p, at, v.length, SQLITE_STATIC, SQLITE_UTF8); break;
            case Value::Blob: rc = sqlite3_bind_blob64(insert_.get(), p, v.length ? at : "", v.length, SQLITE_STATIC); break;
            case Value::Null: case Value::Deferred: rc = sqlite3_bind_null(insert_.get(), p); break;
            }
            // A value the engine refuses (longer than its limit) would otherwise go in as NULL.
            if (rc != SQLITE_OK)
                throw Fault{QStringLiteral("a value of column \"%1\" cannot be copied (%2)")
                                .arg(c < t_.columns.size() ? t_.columns[c].name : placeColumn, QString::fromUtf8(sqlite3_errstr(rc)))};
        }
        const int rc = sqlite3_step(insert_.get());
        sqlite3_reset(insert_.get());
        if (rc != SQLITE_DONE) throw Fault{QString::fromUtf8(sqlite3_errmsg(db_))};
        ++count_;
    }

    // The rowid column, or -1 once the rows made it a plain column.
    int alias() const { return alias_; }

private:
    void prepare() {
        insert_.reset();
        QString sql = QStringLiteral("INSERT INTO %1 VALUES (").arg(quoted(rows_));
        size_t stored = t_.deferMemos ? 1 : 0;
        for (size_t c = 0; c < t_.columns.size(); ++c) stored += deferred(t_, c) ? 0 : 1;
        for (size_t c = 0; c < stored; ++c) sql += c ? QStringLiteral(",?") : QStringLiteral("?");
        sql += QLatin1Char(')');
        sqlite3_stmt* prepared = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &prepared, nullptr) != SQLITE_OK)
            throw Fault{QString::fromUtf8(sqlite3_errmsg(db_))};
        insert_.reset(prepared);
    }

    void dropAlias() {
        alias_ = -1;
        insert_.reset();
        const QString name = quoted(rows_);
        const QString moved = quoted(aside_);
        // A rename would carry the view over to the table moved aside.
        if (!view_.isEmpty()) exec(db_, QStringLiteral("DROP VIEW %1").arg(quoted(t_.name)));
        exec(db_, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(name, moved));
        exec(db_, QStringLiteral("CREATE TABLE %1 (%2)").arg(name, columnList(t_, -1)));
        exec(db_, QStringLiteral("INSERT INTO %1 SELECT * FROM %2 ORDER BY rowid").arg(name, moved));
        exec(db_, QStringLiteral("DROP TABLE %1").arg(moved));
        if (!view_.isEmpty()) exec(db_, QStringLiteral("CREATE VIEW %1 AS %2").arg(quoted(t_.name), view_));
        prepare();
    }

    sqlite3* db_;
    const jet::TableDef& t_;
    int alias_;
    QString rows_, view_, aside_;
    int64_t last_ = 0;
    size_t count_ = 0;
    SqliteStatement insert_;
};

// The index ix, named name, on the filled table t (rows in the table named rows, whose rowid is
// column alias, or -1): an index on the rowid alone is the table itself; one naming a column the
// table lacks, or one whose text stays in the file, is not made.
void createIndex(sqlite3* db, const jet::TableDef& t, const QString& rows, int alias, const JetIndex& ix, const QString& name) {
    if (ix.table.compare(t.name, Qt::CaseInsensitive) != 0) return;
    QStringList cols;
    for (const QString& c : ix.columns) {
        for (size_t k = 0; k < t.columns.size(); ++k)
            if (t.columns[k].name.compare(c, Qt::CaseInsensitive) == 0) {
                if (deferred(t, k)) return;
                if (ix.columns.size() > 1 || int(k) != alias) cols << quoted(t.columns[k].name);  // else the rowid itself
                break;
            }
    }
    if (cols.size() != ix.columns.size()) return;
    exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)").arg(quoted(name), quoted(rows), cols.join(QLatin1Char(','))));
}

// strcomp(a, b, 0): by UTF-16 code units, -1/0/1; NULL when either is NULL.
void strcompFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (sqlite3_value_int(argv[2]) != 0) {
        sqlite3_result_error(ctx, "strcomp: only comparison mode 0 (binary) is supported", -1);
        return;
    }
    auto text = [](sqlite3_value* v) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return fromWtf8(p ? p : "", size_t(sqlite3_value_bytes(v)));
    };
    const int c = text(argv[0]).compare(text(argv[1]), Qt::CaseSensitive);
    sqlite3_result_int(ctx, c < 0 ? -1 : c > 0 ? 1 : 0);
}

} // namespace

namespace {

FileStamp stampOf(const struct stat& st) {
    return FileStamp{int64_t(st.st_dev), int64_t(st.st_ino), int64_t(st.st_size), int64_t(st.st_mtim.tv_sec),
                     int64_t(st.st_mtim.tv_nsec)};
}

} // namespace

std::optional<FileStamp> stampOf(const QString& path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return stampOf(st);
}

namespace {

// The file at path opened for its pages to be read as they are needed, and its stamp as opened.
std::unique_ptr<jet::File> openFile(const QString& path, std::optional<FileStamp>& stamp) {
    core::OpenFile f = core::openRegularFile(path);
    switch (f.status) {
    case core::OpenFile::Open: break;
    case core::OpenFile::Missing: throw Fault{QStringLiteral("the file does not exist")};
    case core::OpenFile::Folder: throw Fault{QStringLiteral("it is a folder, not a file")};
    case core::OpenFile::NotRegular: throw Fault{QStringLiteral("it is not a regular file")};
    case core::OpenFile::Unreadable:
        throw Fault{QStringLiteral("the file cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(f.error)))};
    }
    struct stat st;
    if (::fstat(f.fd.get(), &st) != 0)
        throw Fault{QStringLiteral("the file cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)))};
    stamp = stampOf(st);
    return std::make_unique<jet::File>(std::move(f.fd), f.size);
}

} // namespace

struct JetMirror::Table {
    jet::CatalogEntry entry;
    jet::TableDef def;   // once read
    std::string engineName;  // as the engine names it to the authorizer
    QString rows;            // the engine's table of its rows: its own name, or one of the copy's own behind a view
    // Listed: only its catalog row read. Unreadable: its definition is damaged (never created).
    enum { Listed, Unreadable, Created, Filled, Failed } state = Listed;
    QString failure;
    int alias = -1;  // the rowid column once filled
};

JetMirror::JetMirror(const QString& path, std::vector<JetIndex> indexes) : path_(path), indexes_(std::move(indexes)) {
    open(nullptr);
}

JetMirror::JetMirror(const QString& path, const QByteArray& bytes, std::vector<JetIndex> indexes)
    : path_(path), indexes_(std::move(indexes)) {
    open(&bytes);
}

void JetMirror::open(const QByteArray* bytes) {
    try {
        file_ = bytes ? std::make_unique<jet::File>(*bytes) : openFile(path_, stamp_);
        std::vector<jet::CatalogEntry> catalog = file_->catalog();
        checkUnchanged();

        prepareEngine();
        sqlite3* db = nullptr;
        // One thread at a time uses the copy (the one that opens it ahead hands it over whole):
        // no lock around each of the engine's calls.
        const int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        db_.reset(db);
        if (rc != SQLITE_OK) throw Fault{QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory")};
        exec(db, QStringLiteral("PRAGMA temp_store=MEMORY; PRAGMA journal_mode=OFF"));
        if (sqlite3_create_function_v2(db, "strcomp", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, strcompFunction,
                                       nullptr, nullptr, nullptr) != SQLITE_OK
            || sqlite3_create_function_v2(db, "jetmemo", 3, SQLITE_UTF8, this, &JetMirror::memoFunction, nullptr, nullptr,
                                          nullptr) != SQLITE_OK)
            throw Fault{QString::fromUtf8(sqlite3_errmsg(db))};

        QSet<QString> seen;
        tables_.reserve(catalog.size());
        for (jet::CatalogEntry& e : catalog) {
            // SQLite reserves names beginning with "sqlite_"; the program reads no such table.
            if (e.system || e.name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive) || e.name.startsWith(QLatin1Char('~'))
                || e.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
                continue;
            // A name the catalog repeats (damage: Jet keeps names unique) names its first table.
            if (seen.contains(e.name.toCaseFolded())) continue;
            seen.insert(e.name.toCaseFolded());
            Table& t = tables_.emplace_back();
            t.entry = std::move(e);
            t.engineName = t.entry.name.toUtf8().toStdString();
        }
        // Names equal but for case are left out above, so each table has its own key.
        byName_.reserve(tables_.size());
        for (Table& t : tables_) byName_.emplace(engineKey(t.entry.name), &t);
        unfilled_ = toRead_ = tables_.size();
    } catch (const Fault& f) {
        fail(f.reason);
    }
}

JetMirror::~JetMirror() = default;

QString JetMirror::failure(const QString& reason) const {
    return QStringLiteral("Cannot open the Jet database \"%1\": %2").arg(path_, reason);
}

void JetMirror::fail(const QString& reason) const { throw DbError(failure(reason)); }

JetMirror::Table* JetMirror::find(const QString& name) {
    const auto it = byName_.find(engineKey(name));
    return it == byName_.end() ? nullptr : it->second;
}

// A name of the copy's own: one no table of the file has (a '!' more until none has it; only a
// damaged file holds a name with a '.' or '!').
QString JetMirror::ownName(QString name) const {
    while (byName_.count(engineKey(name)) || byRows_.count(engineKey(name))) name += QLatin1Char('!');
    return name;
}

// The table's definition read and the table made, empty; a damaged definition is the table's
// damage from now on.
void JetMirror::create(Table& t) {
    if (t.state != Table::Listed) return;
    try {
        if (!file_) readAgain();
        checkUnchanged();
        t.def = file_->table(t.entry.name, t.entry.page);
        checkUnchanged();
        // Memo text, most of a table's bytes, is read from the file when a statement reads it.
        t.def.deferMemos = std::any_of(t.def.columns.begin(), t.def.columns.end(),
                                       [](const jet::Column& c) { return c.type == jet::Memo; });
        t.rows = t.def.deferMemos ? ownName(t.entry.name + QStringLiteral("!rows")) : t.entry.name;
        exec(db_.get(), QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(t.rows), columnList(t.def, firstLong(t.def))));
        if (t.def.deferMemos) {
            byRows_.emplace(engineKey(t.rows), &t);
            exec(db_.get(), QStringLiteral("CREATE VIEW %1 AS %2").arg(quoted(t.entry.name), viewOf(t)));
        }
        t.state = Table::Created;
    } catch (const Fault& f) {
        t.state = Table::Unreadable;
        --toRead_;
        t.failure = QStringLiteral("table \"%1\": %2").arg(t.entry.name, f.reason);
        releaseFileWhenRead();
        fail(t.failure);
    }
}

// Before a statement runs, the tables it reads are made and filled. Preparing it names, in the
// engine's "no such table", a table not made yet: that one is made and the statement prepared
// again, until it prepares or fails for another reason (or names a table the file lacks, which
// stays the engine's error). Then the engine's authorizer names each table it reads (also a
// table read for its rows alone, as by count(*)). A statement text whose tables are all filled,
// or any once every table is, runs without this step.
Result JetMirror::run(const QString& sql, const std::vector<QString>& params) {
    if (!ready_.contains(sql) && unfilled_ > 0) {
        sqlite3* db = db_.get();
        int rc;
        for (;;) {
            reading_.clear();
            sqlite3_set_authorizer(db, &JetMirror::authorize, this);
            sqlite3_stmt* prepared = nullptr;
            rc = sqlite3_prepare16_v2(db, sql.utf16(), int(sql.size() * sizeof(char16_t)), &prepared, nullptr);
            sqlite3_set_authorizer(db, nullptr, nullptr);
            sqlite3_finalize(prepared);  // prepared only for the authorizer's report
            if (rc == SQLITE_OK) break;
            QString missing = QString::fromUtf8(sqlite3_errmsg(db));
            if (!missing.startsWith(QLatin1String("no such table: "))) break;
            missing = missing.mid(15);
            if (missing.startsWith(QLatin1String("main."))) missing = missing.mid(5);
            Table* t = find(missing);
            if (!t) break;
            if (t->state == Table::Unreadable || t->state == Table::Failed) fail(t->failure);
            if (t->state != Table::Listed) break;
            create(*t);
        }
        for (Table* t : std::exchange(reading_, {})) fill(*t);
        if (rc == SQLITE_OK) {
            if (ready_.size() >= 256) ready_.clear();  // the program sends a handful of texts
            ready_.insert(sql);
        }
    }
    return fetchStatement(db_.get(), sql, params);
}

int JetMirror::authorize(void* self, int action, const char* table, const char*, const char*, const char*) {
    if (action != SQLITE_READ || !table) return SQLITE_OK;
    auto* m = static_cast<JetMirror*>(self);
    const std::string key = engineKey(std::string(table));
    Table* t = nullptr;
    if (const auto it = m->byName_.find(key); it != m->byName_.end() && it->second->engineName == table) {
        t = it->second;
    } else if (const auto rows = m->byRows_.find(key); rows != m->byRows_.end()) {
        t = rows->second;  // read for its rows alone, as by count(*), the view is not named
    }
    if (t && t->state != Table::Filled
        && std::find(m->reading_.begin(), m->reading_.end(), t) == m->reading_.end())
        m->reading_.push_back(t);
    return SQLITE_OK;
}

void JetMirror::fill(Table& t) {
    if (t.state == Table::Filled) return;
    if (t.state == Table::Listed) create(t);
    if (t.state == Table::Failed || t.state == Table::Unreadable) fail(t.failure);
    sqlite3* db = db_.get();
    const jet::TableDef& def = t.def;
    const QString aside = ownName(def.name + QStringLiteral("!rising"));
    try {
        if (!file_) readAgain();
        exec(db, QStringLiteral("BEGIN"));
        t.def.memoLimit = uint64_t(sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1));
        TableWriter writer(db, def, firstLong(def), t.rows, def.deferMemos ? viewOf(t) : QString(), aside);
        std::string buffer;
        checkUnchanged();
        file_->scan(def, buffer, [&](std::vector<Value>& values) {
            writer.write(values, buffer);
            buffer.clear();
            return true;
        });
        checkUnchanged();  // else the rows may mix two versions of the file
        exec(db, QStringLiteral("COMMIT"));
        t.alias = writer.alias();
        for (const JetIndex& ix : indexes_)
            if (!ix.onRequest || indexesRequested_) createIndex(db, def, t.rows, t.alias, ix, indexName(def, ix));
        t.state = Table::Filled;
        t.def.dataPages = {};  // read once
        if (def.deferMemos) memoInFile_ = true;
        --unfilled_;
        --toRead_;
        releaseFileWhenRead();
    } catch (const Fault& f) {
        // Whatever went in goes out again: the table stays empty and reports its damage.
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_exec(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoted(aside)).toUtf8().constData(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, QStringLiteral("DELETE FROM %1").arg(quoted(t.rows)).toUtf8().constData(), nullptr, nullptr, nullptr);
        t.state = Table::Failed;
        t.failure = QStringLiteral("table \"%1\": %2").arg(def.name, f.reason);
        --toRead_;
        releaseFileWhenRead();
        fail(t.failure);
    }
}

QString JetMirror::indexName(const jet::TableDef& t, const JetIndex& ix) const {
    return ownName(t.name + QLatin1Char('.') + ix.columns.join(QLatin1Char('.')));
}

void JetMirror::releaseFile() {
    if (!stamp_) return;
    // Memo text is still read from it: the descriptor stays, so a file put in its place later
    // does not matter.
    if (memoInFile_ && file_) file_->forgetPages();
    else file_.reset();
}

QString JetMirror::viewOf(const Table& t) const {
    return viewSelect(t.def, size_t(&t - tables_.data()), t.rows);
}

// jetmemo(table, place, column): the Memo text of column of the row at place of table (its index
// in tables_), read from the file; an error naming the file when it cannot be read.
void JetMirror::memoFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* m = static_cast<JetMirror*>(sqlite3_user_data(ctx));
    const sqlite3_int64 table = sqlite3_value_int64(argv[0]), place = sqlite3_value_int64(argv[1]),
                        column = sqlite3_value_int64(argv[2]);
    if (table < 0 || size_t(table) >= m->tables_.size() || m->tables_[size_t(table)].state != Table::Filled
        || place < 0 || place > UINT32_MAX || column < 0 || size_t(column) >= m->tables_[size_t(table)].def.columns.size()
        || m->tables_[size_t(table)].def.columns[size_t(column)].type != jet::Memo) {
        sqlite3_result_error(ctx, "jetmemo: no such value", -1);
        return;
    }
    const Table& t = m->tables_[size_t(table)];
    try {
        if (!m->file_) m->readAgain();
        thread_local std::string text;
        text.clear();
        Value v;
        try {
            v = m->file_->column(t.def, uint32_t(place), size_t(column), text);
        } catch (const Fault&) {
            m->checkUnchanged();  // a file written over reads as damaged: name the change
            throw;
        }
        m->checkUnchanged();  // after the read: the bytes read are the file's as first opened
        if (v.kind == Value::Text)
            sqlite3_result_text64(ctx, text.data() + v.offset, v.length, SQLITE_TRANSIENT, SQLITE_UTF8);
        else
            sqlite3_result_null(ctx);
        if (text.capacity() > (size_t(1) << 20)) std::string().swap(text);  // one long value does not stay
    } catch (const Fault& f) {
        const QByteArray message = m->failure(QStringLiteral("table \"%1\": %2").arg(t.def.name, f.reason)).toUtf8();
        sqlite3_result_error(ctx, message.constData(), int(message.size()));
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    } catch (...) {
        sqlite3_result_error(ctx, "jetmemo: the value cannot be read", -1);
    }
}

void JetMirror::readAgain() {
    const std::optional<FileStamp> first = stamp_;
    std::optional<FileStamp> now;
    try {
        file_ = openFile(path_, now);
    } catch (const Fault&) {
        now.reset();
    }
    if (!now || now != first) {
        file_.reset();
        throw Fault{QStringLiteral("the file has changed since it was opened")};
    }
}

// Pages are read from the file as it is now: a file written over in place since it was opened
// fails the read rather than mix two versions. (One replaced by another file is still read
// through the descriptor opened.)
void JetMirror::checkUnchanged() const {
    if (!stamp_ || !file_) return;
    struct stat st;
    if (::fstat(file_->descriptor(), &st) != 0 || stampOf(st) != *stamp_)
        throw Fault{QStringLiteral("the file has changed since it was opened")};
}

// Once no table is left to read, the file is no longer needed; until then only the pages read
// for the table being filled are kept.
void JetMirror::releaseFileWhenRead() {
    if (toRead_ == 0 && !memoInFile_) file_.reset();
    else if (file_) file_->forgetPages();
}

void JetMirror::fillTable(const QString& name) {
    if (Table* t = find(name)) fill(*t);
}

void JetMirror::limitValueLength(int bytes) {
    sqlite3_limit(db_.get(), SQLITE_LIMIT_LENGTH, bytes);
}

void JetMirror::buildIndexes() {
    if (indexesRequested_) return;
    indexesRequested_ = true;
    for (const Table& t : tables_) {
        if (t.state != Table::Filled) continue;
        try {
            for (const JetIndex& ix : indexes_)
                if (ix.onRequest) createIndex(db_.get(), t.def, t.rows, t.alias, ix, indexName(t.def, ix));
        } catch (const Fault& f) {
            fail(QStringLiteral("table \"%1\": %2").arg(t.def.name, f.reason));
        }
    }
}

} // namespace data::detail
