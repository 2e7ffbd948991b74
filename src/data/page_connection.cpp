#include "data/page_connection.h"

#include "data/db_error.h"
#include "data/sqlite_exec.h"

#include "data/page_vfs.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace data {

namespace {

// The options this provider declares, with their defaults.
struct Declared {
    const char* name;
    const char* defaultValue;
};
constexpr Declared declaredOptions[] = {
    {"Direct", "False"},
    {"UseUnicode", "False"},
    {"EncryptionAlgorithm", "leDefault"},
    {"EncryptionKey", ""},
    {"ForceCreateDatabase", "False"},
    {"ReadOnly", "False"},
    {"BusyTimeout", "0"},
    {"ClientLibrary", ""},
};

const Declared* findDeclared(const QString& name) {
    for (const Declared& d : declaredOptions)
        if (name.compare(QLatin1String(d.name), Qt::CaseInsensitive) == 0) return &d;
    return nullptr;
}

bool isTrue(const QString& v) { return v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0; }

const QString keyName = QStringLiteral("EncryptionKey");

// The engine's message, except that a file the key does not open is reported as it always has
// been (the system's SQLite says only "file is not a database").
[[noreturn]] void throwEngineError(sqlite3* db) {
    if (db && sqlite3_errcode(db) == SQLITE_NOTADB) throw DbError(QStringLiteral("file is encrypted or is not a database"));
    detail::throwEngineError(db);
}
const QString masked = QStringLiteral("********");

} // namespace

PageConnection::PageConnection() = default;
PageConnection::~PageConnection() = default;

void PageConnection::setProviderName(const QString& name) {
    if (name.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) != 0)
        throw DbError(QStringLiteral("Provider \"%1\" is not available").arg(name));
    provider_ = QStringLiteral("SQLite");
}

void PageConnection::setDatabase(const QString& file) {
    if (db_) throw DbError(QStringLiteral("Cannot change the database of an open connection"));
    database_ = file;
}

QString PageConnection::database() const { return database_; }

// Resolves "SQLite.Name" or "Name" to the declared spelling, or throws.
static QString declaredName(const QString& provider, const QString& name) {
    QString bare = name.trimmed();
    const int dot = bare.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        if (bare.left(dot).compare(provider, Qt::CaseInsensitive) != 0)
            throw DbError(QStringLiteral("Option \"%1\" does not belong to provider \"%2\"").arg(name, provider));
        bare = bare.mid(dot + 1);
    }
    const Declared* d = findDeclared(bare);
    if (!d) throw DbError(QStringLiteral("Provider \"%1\" has no option \"%2\"").arg(provider, name));
    return QLatin1String(d->name);
}

void PageConnection::setSpecificOption(const QString& name, const QString& value) {
    const QString decl = declaredName(provider_, name);
    const QString prefix = provider_ + QLatin1Char('.') + decl + QLatin1Char('=');
    for (QString& entry : options_) {
        if (entry.startsWith(prefix)) {
            entry = prefix + value;
            return;
        }
    }
    options_.append(prefix + value);
}

QString PageConnection::specificOption(const QString& name) const {
    const QString decl = declaredName(provider_, name);
    const QString prefix = provider_ + QLatin1Char('.') + decl + QLatin1Char('=');
    for (const QString& entry : options_)
        if (entry.startsWith(prefix)) return entry.mid(prefix.size());
    return QLatin1String(findDeclared(decl)->defaultValue);
}

QStringList PageConnection::specificOptions() const {
    QStringList out;
    const QString keyPrefix = provider_ + QLatin1Char('.') + keyName + QLatin1Char('=');
    for (const QString& entry : options_)
        out.append(entry.startsWith(keyPrefix) && entry.size() > keyPrefix.size() ? keyPrefix + masked : entry);
    return out;
}

void PageConnection::setRequiredTable(const QString& table, const QStringList& columns) {
    requiredTable_ = table;
    requiredColumns_ = columns;
}

bool PageConnection::connected() const { return db_ != nullptr; }

bool PageConnection::encrypted() const {
    return specificOption(QStringLiteral("EncryptionAlgorithm")).compare(QLatin1String("leAES256"), Qt::CaseInsensitive) == 0;
}

namespace {
struct Salt {
    bool empty = false;  // an empty file: nothing to decrypt
    unsigned char bytes[page::saltSize];
};

// The file's salt, or the error the engine gives for the same file when it opens it itself.
Salt readSalt(const QString& database) {
    const int fd = ::open(QFile::encodeName(database).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) throw DbError(QStringLiteral("Database \"%1\" does not exist").arg(database));
        throw DbError(QStringLiteral("unable to open database file"));
    }
    struct stat st;
    Salt salt;
    ssize_t got = -1;
    const bool statOk = fstat(fd, &st) == 0;
    if (statOk && S_ISREG(st.st_mode)) {
        do got = pread(fd, salt.bytes, sizeof salt.bytes, 0);
        while (got < 0 && errno == EINTR);
    }
    ::close(fd);
    if (!statOk || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) throw DbError(QStringLiteral("unable to open database file"));
    if (S_ISDIR(st.st_mode) || got < 0) throw DbError(QStringLiteral("disk I/O error"));
    salt.empty = got == 0;
    if (!salt.empty && got < page::saltSize) throw DbError(QStringLiteral("file is encrypted or is not a database"));
    return salt;
}
} // namespace

void PageConnection::deriveKey() {
    takeKeyAhead();
    if (!encrypted()) return;
    const QByteArray keyText = specificOption(keyName).toUtf8();
    if (keyText.isEmpty()) throw DbError(QStringLiteral("No encryption key is set"));
    const Salt salt = readSalt(database_);
    emptyFile_ = salt.empty;
    if (emptyFile_) return;
    if (key_ && keyFrom_ == keyText && std::equal(salt.bytes, salt.bytes + page::saltSize, key_->salt.begin())) return;
    key_.reset();
    key_ = page::deriveKey(keyText, salt.bytes);
    keyFrom_ = keyText;
}

void PageConnection::deriveKeyAhead() {
    if (ahead_.valid() || !encrypted() || database_.isEmpty()) return;
    aheadFrom_ = specificOption(keyName).toUtf8();
    if (aheadFrom_.isEmpty()) return;
    // The folder is the current one now: the connect reads the salt again wherever it looks.
    const QString file = QFileInfo(database_).absoluteFilePath();
    try {
        ahead_ = std::async(std::launch::async, [file, keyText = aheadFrom_]() -> std::optional<page::Key> {
            try {
                const Salt salt = readSalt(file);
                if (salt.empty) return std::nullopt;
                return page::deriveKey(keyText, salt.bytes);
            } catch (...) {
                return std::nullopt;
            }
        });
    } catch (const std::exception&) {
        // No thread to be had (process limits, memory): the connect derives the key itself.
    }
}

void PageConnection::takeKeyAhead() {
    if (!ahead_.valid()) return;
    std::optional<page::Key> derived = ahead_.get();
    if (!derived) return;
    key_ = derived;
    keyFrom_ = aheadFrom_;
}

void PageConnection::connect() {
    if (db_) return;
    if (database_.isEmpty()) throw DbError(QStringLiteral("No database is named"));

    const QString algorithm = specificOption(QStringLiteral("EncryptionAlgorithm"));
    if (!encrypted() && algorithm.compare(QLatin1String("leDefault"), Qt::CaseInsensitive) != 0)
        throw DbError(QStringLiteral("Encryption algorithm \"%1\" is not supported").arg(algorithm));
    if (isTrue(specificOption(QStringLiteral("ForceCreateDatabase"))))
        throw DbError(QStringLiteral("This connection only reads: it cannot create a database"));
    busyTimeout();

    if (!QFileInfo::exists(database_))
        throw DbError(QStringLiteral("Database \"%1\" does not exist").arg(database_));
    oneVersion([this] {
        deriveKey();  // again after a change: the salt may be another
        open();
        checkSchema();
    });
}

int PageConnection::busyTimeout() const {
    bool ok = false;
    const int ms = specificOption(QStringLiteral("BusyTimeout")).toInt(&ok);
    if (!ok || ms < 0) throw DbError(QStringLiteral("BusyTimeout must be a whole number of milliseconds"));
    return ms;
}

template <class Read>
auto PageConnection::oneVersion(Read read) -> decltype(read()) {
    constexpr int attempts = 3;
    for (int attempt = 1;; ++attempt) {
        try {
            if constexpr (std::is_void_v<decltype(read())>) {
                read();
                if (!vfs_->changed()) return;
            } else {
                auto result = read();
                if (!vfs_->changed()) return result;
            }
        } catch (const DbError&) {
            if (!vfs_ || !vfs_->changed()) {
                close();
                throw;
            }
        } catch (...) {
            close();
            throw;
        }
        close();
        if (attempt == attempts) refuse(QStringLiteral("it was written to while it was read"));
    }
}

void PageConnection::close() {
    db_.reset();
    vfs_.reset();
}

void PageConnection::open() {
    detail::prepareEngine();
    watch_ = {std::chrono::steady_clock::now() + statementTimeLimit, false};
    vfs_ = std::make_unique<page::Vfs>(encrypted() && !emptyFile_ ? key_ : std::nullopt);
    sqlite3* raw = nullptr;
    const QByteArray path = QFile::encodeName(QFileInfo(database_).absoluteFilePath());
    const int rc = sqlite3_open_v2(path.constData(), &raw, SQLITE_OPEN_READONLY, vfs_->name());
    db_.reset(raw);
    if (rc != SQLITE_OK) throwEngineError(raw);
    sqlite3* db = raw;

    // The file's schema is not ours: nothing in it may run with more than the plainest rights.
    const int settings[][2] = {
        {SQLITE_DBCONFIG_DEFENSIVE, 1},           {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
        {SQLITE_DBCONFIG_ENABLE_VIEW, 0},         {SQLITE_DBCONFIG_ENABLE_TRIGGER, 0},
        {SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0}, {SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0},
        {SQLITE_DBCONFIG_DQS_DDL, 0},             {SQLITE_DBCONFIG_DQS_DML, 0},
    };
    for (const auto& [option, value] : settings)
        if (sqlite3_db_config(db, option, value, nullptr) != SQLITE_OK) throwEngineError(db);
    // No virtual table in it can run a module's code, whatever row it hides under.
    if (sqlite3_drop_modules(db, nullptr) != SQLITE_OK) throwEngineError(db);
    // The page table's values are short texts and numbers; its statements are short.
    const int limits[][2] = {
        {SQLITE_LIMIT_LENGTH, 1000000},  {SQLITE_LIMIT_SQL_LENGTH, 100000}, {SQLITE_LIMIT_COLUMN, 100},
        {SQLITE_LIMIT_EXPR_DEPTH, 100},  {SQLITE_LIMIT_COMPOUND_SELECT, 10}, {SQLITE_LIMIT_VDBE_OP, 25000},
        {SQLITE_LIMIT_FUNCTION_ARG, 8},  {SQLITE_LIMIT_ATTACHED, 0},        {SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 100},
        {SQLITE_LIMIT_VARIABLE_NUMBER, 10}, {SQLITE_LIMIT_TRIGGER_DEPTH, 1}, {SQLITE_LIMIT_WORKER_THREADS, 0},
    };
    for (const auto& [limit, value] : limits) sqlite3_limit(db, limit, value);
    sqlite3_busy_timeout(db, busyTimeout());  // for a writer's commit through SQLite
    sqlite3_progress_handler(
        db, 1000,
        [](void* context) -> int {
            auto* watch = static_cast<Watch*>(context);
            if (std::chrono::steady_clock::now() < watch->deadline) return 0;
            watch->stopped = true;
            return 1;
        },
        &watch_);
    for (const char* pragma : {"PRAGMA query_only=1", "PRAGMA cell_size_check=1", "PRAGMA mmap_size=0",
                               "PRAGMA temp_store=MEMORY"})
        if (sqlite3_exec(db, pragma, nullptr, nullptr, nullptr) != SQLITE_OK) throwEngineError(db);
}

[[noreturn]] void PageConnection::refuse(const QString& why) const {
    throw DbError(QStringLiteral("Database \"%1\" cannot be read: %2").arg(database_, why));
}

Result PageConnection::run(const QString& sql, const std::vector<QString>& params) {
    watch_ = {std::chrono::steady_clock::now() + statementTimeLimit, false};
    try {
        return detail::fetchStatement(db_.get(), sql, params);
    } catch (const DbError&) {
        if (watch_.stopped)
            refuse(QStringLiteral("a statement ran longer than %1 ms and was stopped").arg(statementTimeLimit.count()));
        const int code = sqlite3_errcode(db_.get());
        if (code == SQLITE_NOTADB) throwEngineError(db_.get());
        if (code == SQLITE_BUSY) refuse(QStringLiteral("another program is writing to it"));
        // The engine says "out of memory" also for a statement past its instruction limit.
        if (code == SQLITE_NOMEM)
            refuse(QStringLiteral("reading it needs more memory or more instructions than the program allows"));
        throw;
    }
}

void PageConnection::checkSchema() {
    // Reading the schema is the first read of the file: a wrong key, a foreign file and a folder
    // fail here with the engine's own message; other failures name the file.
    auto query = [this](const QString& sql, const std::vector<QString>& params) {
        try {
            return run(sql, params).toResultSet();
        } catch (const DbError& e) {
            const int code = sqlite3_errcode(db_.get());
            if (watch_.stopped || code == SQLITE_NOTADB || code == SQLITE_IOERR || code == SQLITE_CANTOPEN || code == SQLITE_NOMEM ||
                code == SQLITE_BUSY)
                throw;
            refuse(e.message());
        }
    };
    // Each statement here is the same few instructions however many tables the file holds, and
    // stops at the first thing it refuses. Only ordinary tables and indexes, each with pages of
    // its own: a row without any is a view's or a virtual table's. SQLite makes no view from a
    // row that names pages, but a virtual table it does; that one runs no module code (none is
    // left at the opening), and its text has the keyword VIRTUAL.
    const ResultSet odd = query(QStringLiteral("SELECT type, name FROM sqlite_schema WHERE type NOT IN ('table', 'index') "
                                               "OR typeof(rootpage) <> 'integer' OR rootpage < 1 LIMIT 1"),
                                {});
    const ResultSet virtualTable =
        query(QStringLiteral("SELECT t.name FROM sqlite_schema AS t, pragma_table_list(t.name) AS l "
                             "WHERE t.type = 'table' AND t.sql LIKE '%virtual%' AND l.type = 'virtual' LIMIT 1"),
              {});
    if (!virtualTable.rows.empty()) refuse(QStringLiteral("it holds the virtual table \"%1\"").arg(virtualTable.rows[0][0]));
    if (!odd.rows.empty()) {
        const QString type = odd.rows[0][0], name = odd.rows[0][1];
        if (type != QLatin1String("table") && type != QLatin1String("index"))
            refuse(QStringLiteral("it holds the %1 \"%2\"").arg(type, name));
        refuse(QStringLiteral("the %1 \"%2\" has no pages of its own").arg(type, name));
    }
    // A generated column takes the keyword AS: a table whose text has no "as" has none.
    const ResultSet generated =
        query(QStringLiteral("SELECT t.name, c.name FROM sqlite_schema AS t, pragma_table_xinfo(t.name) AS c "
                             "WHERE t.type = 'table' AND t.sql LIKE '%as%' AND c.hidden <> 0 LIMIT 1"),
              {});
    if (!generated.rows.empty())
        refuse(QStringLiteral("the column \"%1\" of table \"%2\" is generated").arg(generated.rows[0][1], generated.rows[0][0]));

    // The table the statements read, by the name they use. A missing one is left to the
    // statements: they fail with the engine's message.
    if (requiredTable_.isEmpty()) return;
    const ResultSet columns = query(QStringLiteral("SELECT name, hidden FROM pragma_table_xinfo(?)"), {requiredTable_});
    for (const auto& column : columns.rows)
        if (column[1] != QLatin1String("0"))
            refuse(QStringLiteral("the column \"%1\" of table \"%2\" is generated").arg(column[0], requiredTable_));
    if (columns.rows.empty()) return;
    for (const QString& wanted : requiredColumns_) {
        const bool found = std::any_of(columns.rows.begin(), columns.rows.end(), [&](const std::vector<QString>& c) {
            return c[0].compare(wanted, Qt::CaseInsensitive) == 0;
        });
        if (!found) refuse(QStringLiteral("table \"%1\" has no column \"%2\"").arg(requiredTable_, wanted));
    }
}

Result PageConnection::fetch(const QString& sql, const std::vector<QString>& params) {
    // A file written in place while it is open, by a writer that ignores SQLite's locks, is opened
    // anew: the pages SQLite keeps, the schema and the key may belong to the file as it was.
    if (db_ && vfs_->changed()) close();
    return oneVersion([&] {
        connect();
        return run(sql, params);
    });
}

} // namespace data
