#include "data/page_connection.h"

#include "data/db_error.h"
#include "data/sqlite_exec.h"

#include <QFileInfo>
#include <sqlite3.h>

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
const QString masked = QStringLiteral("********");

} // namespace

PageConnection::PageConnection() = default;

PageConnection::~PageConnection() {
    if (db_) sqlite3_close(db_);
}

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

bool PageConnection::connected() const { return db_ != nullptr; }

void PageConnection::connect() {
    if (db_) return;
    if (database_.isEmpty()) throw DbError(QStringLiteral("No database is named"));

    const QString algorithm = specificOption(QStringLiteral("EncryptionAlgorithm"));
    const bool encrypted = algorithm.compare(QLatin1String("leAES256"), Qt::CaseInsensitive) == 0;
    if (!encrypted && algorithm.compare(QLatin1String("leDefault"), Qt::CaseInsensitive) != 0)
        throw DbError(QStringLiteral("Encryption algorithm \"%1\" is not supported").arg(algorithm));
    if (isTrue(specificOption(QStringLiteral("ForceCreateDatabase"))))
        throw DbError(QStringLiteral("This connection only reads: it cannot create a database"));
    bool timeoutOk = false;
    const int busyTimeout = specificOption(QStringLiteral("BusyTimeout")).toInt(&timeoutOk);
    if (!timeoutOk || busyTimeout < 0)
        throw DbError(QStringLiteral("BusyTimeout must be a whole number of milliseconds"));

    // Read-only opening never creates the file; check first for the clearer message.
    if (!QFileInfo::exists(database_))
        throw DbError(QStringLiteral("Database \"%1\" does not exist").arg(database_));

    detail::prepareEngine();
    sqlite3* db = nullptr;
    const QByteArray path = QFileInfo(database_).absoluteFilePath().toUtf8();
    int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    auto fail = [&db]() {
        const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        throw DbError(message);
    };
    if (rc != SQLITE_OK) fail();
    if (encrypted) {
        const QByteArray key = specificOption(keyName).toUtf8();
        if (key.isEmpty()) {
            sqlite3_close(db);
            throw DbError(QStringLiteral("No encryption key is set"));
        }
        if (sqlite3_key(db, key.constData(), key.size()) != SQLITE_OK) fail();
    }
    if (busyTimeout > 0) sqlite3_busy_timeout(db, busyTimeout);
    // The key is only tried when a page is read: read the schema now, so a wrong key fails here.
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) fail();
    db_ = db;
}

ResultSet PageConnection::execute(const QString& sql, const std::vector<QString>& params) {
    connect();
    return detail::runStatement(db_, sql, params);
}

} // namespace data
