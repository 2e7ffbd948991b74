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

const char* sqlType(uint8_t type) {
    switch (type) {
    case jet::Bool: case jet::Byte: case jet::Integer: case jet::Long: return "INTEGER";
    case jet::Single: case jet::Double: return "REAL";
    case jet::DateTime: return "DATETIME";
    case jet::Text: case jet::Memo: case jet::Currency: case jet::Decimal: case jet::Guid: return "TEXT";
    default: return "BLOB";
    }
}

QString columnList(const jet::TableDef& t, int rowidAlias) {
    QStringList cols;
    for (size_t c = 0; c < t.columns.size(); ++c)
        cols << quoted(t.columns[c].name) + QLatin1Char(' ')
                    + (int(c) == rowidAlias ? QStringLiteral("INTEGER PRIMARY KEY") : QLatin1String(sqlType(t.columns[c].type)));
    return cols.join(QLatin1Char(','));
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
    TableWriter(sqlite3* db, const jet::TableDef& t, int alias)
        : db_(db), t_(t), alias_(alias) {
        prepare();
    }

    // One row: values in column order, their texts and bytes in buffer.
    void write(const std::vector<Value>& values, const std::string& buffer) {
        if (alias_ >= 0) {
            const Value& key = values[size_t(alias_)];
            if (key.kind != Value::Int || (rows_ > 0 && key.number <= last_)) dropAlias();
            else last_ = key.number;
        }
        for (size_t c = 0; c < values.size(); ++c) {
            const Value& v = values[c];
            const int p = int(c) + 1;
            const char* at = buffer.data() + v.offset;
            switch (v.kind) {
            case Value::Int: sqlite3_bind_int64(insert_.get(), p, v.number); break;
            case Value::Real: sqlite3_bind_double(insert_.get(), p, v.real); break;
            case Value::Text: sqlite3_bind_text(insert_.get(), p, at, int(v.length), SQLITE_STATIC); break;
            case Value::Blob: sqlite3_bind_blob(insert_.get(), p, v.length ? at : "", int(v.length), SQLITE_STATIC); break;
            case Value::Null: sqlite3_bind_null(insert_.get(), p); break;
            }
        }
        const int rc = sqlite3_step(insert_.get());
        sqlite3_reset(insert_.get());
        if (rc != SQLITE_DONE) throw Fault{QString::fromUtf8(sqlite3_errmsg(db_))};
        ++rows_;
    }

    // The rowid column, or -1 once the rows made it a plain column.
    int alias() const { return alias_; }

private:
    void prepare() {
        insert_.reset();
        QString sql = QStringLiteral("INSERT INTO %1 VALUES (").arg(quoted(t_.name));
        for (size_t c = 0; c < t_.columns.size(); ++c) sql += c ? QStringLiteral(",?") : QStringLiteral("?");
        sql += QLatin1Char(')');
        sqlite3_stmt* prepared = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &prepared, nullptr) != SQLITE_OK)
            throw Fault{QString::fromUtf8(sqlite3_errmsg(db_))};
        insert_.reset(prepared);
    }

    void dropAlias() {
        alias_ = -1;
        insert_.reset();
        const QString name = quoted(t_.name);
        const QString moved = quoted(t_.name + QStringLiteral("_rising"));
        exec(db_, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(name, moved));
        exec(db_, QStringLiteral("CREATE TABLE %1 (%2)").arg(name, columnList(t_, -1)));
        exec(db_, QStringLiteral("INSERT INTO %1 SELECT * FROM %2 ORDER BY rowid").arg(name, moved));
        exec(db_, QStringLiteral("DROP TABLE %1").arg(moved));
        prepare();
    }

    sqlite3* db_;
    const jet::TableDef& t_;
    int alias_;
    int64_t last_ = 0;
    size_t rows_ = 0;
    SqliteStatement insert_;
};

// The index ix on the filled table t (whose rowid is column alias, or -1): an index on the rowid
// alone is the table itself; one naming a column t lacks is not made.
void createIndex(sqlite3* db, const jet::TableDef& t, int alias, const JetIndex& ix) {
    if (ix.table.compare(t.name, Qt::CaseInsensitive) != 0) return;
    QStringList cols;
    for (const QString& c : ix.columns) {
        for (size_t k = 0; k < t.columns.size(); ++k)
            if (t.columns[k].name.compare(c, Qt::CaseInsensitive) == 0) {
                if (ix.columns.size() > 1 || int(k) != alias) cols << quoted(t.columns[k].name);  // else the rowid itself
                break;
            }
    }
    if (cols.size() != ix.columns.size()) return;
    exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                 .arg(quoted(t.name + QLatin1Char('_') + ix.columns.join(QLatin1Char('_'))), quoted(t.name),
                      cols.join(QLatin1Char(','))));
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

std::optional<FileStamp> stampOf(const QString& path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileStamp{int64_t(st.st_dev), int64_t(st.st_ino), int64_t(st.st_size), int64_t(st.st_mtim.tv_sec),
                     int64_t(st.st_mtim.tv_nsec)};
}

namespace {

QByteArray readFile(const QString& path) {
    core::FileContents f = core::readRegularFile(path);
    switch (f.status) {
    case core::FileContents::Read: return std::move(f.bytes);
    case core::FileContents::Missing: throw Fault{QStringLiteral("the file does not exist")};
    case core::FileContents::Folder: throw Fault{QStringLiteral("it is a folder, not a file")};
    case core::FileContents::NotRegular: throw Fault{QStringLiteral("it is not a regular file")};
    case core::FileContents::Unreadable:
        throw Fault{QStringLiteral("the file cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(f.error)))};
    }
    throw Fault{QStringLiteral("the file cannot be read")};
}

} // namespace

struct JetMirror::State {
    jet::TableDef def;
    std::string engineName;  // as the engine names it to the authorizer
    enum { Empty, Filled, Failed } state = Empty;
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
        if (!bytes) stamp_ = stampOf(path_);
        file_ = std::make_unique<jet::File>(bytes ? *bytes : readFile(path_));
        const std::vector<jet::CatalogEntry> catalog = file_->catalog();

        prepareEngine();
        sqlite3* db = nullptr;
        // One thread at a time uses the copy (the one that opens it ahead hands it over whole):
        // no lock around each of the engine's calls.
        const int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        db_.reset(db);
        if (rc != SQLITE_OK) throw Fault{QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory")};
        exec(db, QStringLiteral("PRAGMA temp_store=MEMORY; PRAGMA journal_mode=OFF"));
        if (sqlite3_create_function_v2(db, "strcomp", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, strcompFunction,
                                       nullptr, nullptr, nullptr) != SQLITE_OK)
            throw Fault{QString::fromUtf8(sqlite3_errmsg(db))};

        QSet<QString> seen;
        for (const jet::CatalogEntry& e : catalog) {
            // SQLite reserves names beginning with "sqlite_"; the program reads no such table.
            if (e.system || e.name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive) || e.name.startsWith(QLatin1Char('~'))
                || e.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
                continue;
            // A name the catalog repeats (damage: Jet keeps names unique) names its first table.
            if (seen.contains(e.name.toCaseFolded())) continue;
            seen.insert(e.name.toCaseFolded());
            try {
                auto s = std::make_unique<State>();
                s->def = file_->table(e.name, e.page);
                s->engineName = e.name.toUtf8().toStdString();
                exec(db, QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(e.name), columnList(s->def, firstLong(s->def))));
                tables_.push_back(std::move(s));
            } catch (const Fault& f) {
                unreadable_.emplace_back(e.name, f.reason);
            }
        }
    } catch (const Fault& f) {
        fail(f.reason);
    }
}

JetMirror::~JetMirror() = default;

void JetMirror::fail(const QString& reason) const {
    throw DbError(QStringLiteral("Cannot open the Jet database \"%1\": %2").arg(path_, reason));
}

// Before a statement runs, the tables it reads are filled: the engine's authorizer names each
// one while the statement is prepared (also a table read for its rows alone, as by count(*)).
// A table whose definition is damaged is not in the copy; the engine's "no such table" for it
// becomes its damage. A statement text whose tables are all filled, or any once every table is,
// runs without this step.
Result JetMirror::run(const QString& sql, const std::vector<QString>& params) {
    if (!ready_.contains(sql)
        && (!unreadable_.empty() || std::any_of(tables_.begin(), tables_.end(), [](const auto& s) { return s->state != State::Filled; }))) {
        sqlite3* db = db_.get();
        reading_.clear();
        sqlite3_set_authorizer(db, &JetMirror::authorize, this);
        sqlite3_stmt* prepared = nullptr;
        const int rc = sqlite3_prepare16_v2(db, sql.utf16(), int(sql.size() * sizeof(char16_t)), &prepared, nullptr);
        sqlite3_set_authorizer(db, nullptr, nullptr);
        sqlite3_finalize(prepared);  // prepared only for the authorizer's report
        if (rc != SQLITE_OK) {
            QString missing = QString::fromUtf8(sqlite3_errmsg(db));
            if (missing.startsWith(QLatin1String("no such table: "))) {
                missing = missing.mid(15);
                if (missing.startsWith(QLatin1String("main."))) missing = missing.mid(5);
                for (const auto& [name, reason] : unreadable_)
                    if (name.compare(missing, Qt::CaseInsensitive) == 0) fail(QStringLiteral("table \"%1\": %2").arg(name, reason));
            }
        }
        for (State* s : std::exchange(reading_, {})) fill(*s);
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
    for (const auto& s : m->tables_)
        if (s->state != State::Filled && s->engineName == table
            && std::find(m->reading_.begin(), m->reading_.end(), s.get()) == m->reading_.end())
            m->reading_.push_back(s.get());
    return SQLITE_OK;
}

void JetMirror::fill(State& s) {
    if (s.state == State::Filled) return;
    if (s.state == State::Failed) fail(s.failure);
    sqlite3* db = db_.get();
    const jet::TableDef& t = s.def;
    try {
        if (!file_) readAgain();
        exec(db, QStringLiteral("BEGIN"));
        TableWriter writer(db, t, firstLong(t));
        std::string buffer;
        file_->scan(t, buffer, [&](std::vector<Value>& values) {
            writer.write(values, buffer);
            buffer.clear();
            return true;
        });
        exec(db, QStringLiteral("COMMIT"));
        s.alias = writer.alias();
        for (const JetIndex& ix : indexes_)
            if (!ix.onRequest || indexesRequested_) createIndex(db, t, s.alias, ix);
        s.state = State::Filled;
        releaseFileWhenRead();
    } catch (const Fault& f) {
        // Whatever went in goes out again: the table stays empty and reports its damage.
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_exec(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoted(t.name + QStringLiteral("_rising"))).toUtf8().constData(),
                     nullptr, nullptr, nullptr);
        sqlite3_exec(db, QStringLiteral("DELETE FROM %1").arg(quoted(t.name)).toUtf8().constData(), nullptr, nullptr, nullptr);
        s.state = State::Failed;
        s.failure = QStringLiteral("table \"%1\": %2").arg(t.name, f.reason);
        releaseFileWhenRead();
        fail(s.failure);
    }
}

void JetMirror::releaseFile() {
    if (stamp_) file_.reset();
}

void JetMirror::readAgain() {
    if (stampOf(path_) != stamp_) throw Fault{QStringLiteral("the file has changed since it was opened")};
    file_ = std::make_unique<jet::File>(readFile(path_));
}

// Once no table is left to fill, the file's bytes are no longer needed.
void JetMirror::releaseFileWhenRead() {
    for (const auto& s : tables_)
        if (s->state == State::Empty) return;
    file_.reset();
}

void JetMirror::fillTable(const QString& name) {
    for (const auto& [table, reason] : unreadable_)
        if (table.compare(name, Qt::CaseInsensitive) == 0) fail(QStringLiteral("table \"%1\": %2").arg(table, reason));
    for (const auto& s : tables_)
        if (s->def.name.compare(name, Qt::CaseInsensitive) == 0) fill(*s);
}

void JetMirror::buildIndexes() {
    if (indexesRequested_) return;
    indexesRequested_ = true;
    for (const auto& s : tables_) {
        if (s->state != State::Filled) continue;
        try {
            for (const JetIndex& ix : indexes_)
                if (ix.onRequest) createIndex(db_.get(), s->def, s->alias, ix);
        } catch (const Fault& f) {
            fail(QStringLiteral("table \"%1\": %2").arg(s->def.name, f.reason));
        }
    }
}

} // namespace data::detail
