#pragma once
#include "data/connection.h"

#include <QString>
#include <QStringList>

struct sqlite3;

namespace data {

// Stand-in for the encrypting SQLite provider: SQLCipher, opened read-only, never created.
// Options are set by name; names the provider does not declare are an error.
class PageConnection : public Connection {
public:
    PageConnection();
    ~PageConnection() override;

    void setProviderName(const QString& name);    // "SQLite"
    void setDatabase(const QString& file);        // "kangxi.dbx": bare name, current folder
    QString database() const;

    // SpecificOptions: entries "SQLite.<Name>=<value>"; a name without prefix is filed under
    // the provider, names match without regard to case. Declared: Direct, UseUnicode,
    // EncryptionAlgorithm (leDefault: no key; leAES256: SQLCipher's AES-256), EncryptionKey,
    // ForceCreateDatabase (True is refused at the connect: nothing is ever created), ReadOnly
    // (always read-only), BusyTimeout (ms), ClientLibrary (unused: the engine is built in).
    // Throws DbError for an undeclared name or another provider's prefix.
    void setSpecificOption(const QString& name, const QString& value);
    QString specificOption(const QString& name) const;  // the value set, or the default
    QStringList specificOptions() const;          // the entries, the key masked as "********"

    bool connected() const override;
    void connect() override;
    ResultSet execute(const QString& sql, const std::vector<QString>& params) override;

private:
    QString provider_ = QStringLiteral("SQLite");
    QString database_;
    QStringList options_;
    sqlite3* db_ = nullptr;
};

} // namespace data
