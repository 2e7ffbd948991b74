#pragma once
#include "data/connection.h"
#include "data/page_codec.h"
#include "data/sqlite_handle.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <future>
#include <memory>
#include <optional>

namespace data {

namespace page {
class Vfs;
}

// The page database: an SQLite file whose pages are encrypted (see page_codec.h), read through
// our own file layer beneath the system's SQLite. Opened read-only and never created. The file
// is treated as hostile: SQLite's defensive settings, untrusted schema, no virtual table modules,
// query-only, tight limits, its schema checked before the first statement, and every statement
// stopped after a time limit. A file written in place while it is open is opened anew; a
// statement during which it was written runs again (refused after three tries).
// Options are set by name; names the provider does not declare are an error.
class PageConnection : public Connection {
public:
    PageConnection();
    ~PageConnection() override;
    PageConnection(const PageConnection&) = delete;
    PageConnection& operator=(const PageConnection&) = delete;

    void setProviderName(const QString& name);    // "SQLite"
    void setDatabase(const QString& file);        // "kangxi.dbx": bare name, current folder
    QString database() const;

    // SpecificOptions: entries "SQLite.<Name>=<value>"; a name without prefix is filed under
    // the provider, names match without regard to case. Declared: Direct, UseUnicode,
    // EncryptionAlgorithm (leDefault: no key; leAES256: the page file's AES-256), EncryptionKey,
    // ForceCreateDatabase (True is refused at the connect: nothing is ever created), ReadOnly
    // (always read-only), BusyTimeout (ms), ClientLibrary (unused: the engine is built in).
    // Throws DbError for an undeclared name or another provider's prefix.
    void setSpecificOption(const QString& name, const QString& value);
    QString specificOption(const QString& name) const;  // the value set, or the default
    QStringList specificOptions() const;          // the entries, the key masked as "********"

    // The table the caller's statements read, and the columns they read of it. The connect
    // refuses a file where it is not an ordinary table holding them (it may be missing: the
    // statement then fails as the engine says). Whatever is set, the file may hold only
    // ordinary tables and indexes besides, and no generated columns.
    void setRequiredTable(const QString& table, const QStringList& columns);

    // The slow step of connecting (tens of milliseconds): reads the file's salt and derives
    // the page key from the key setting. The connect runs it when needed; a key already
    // derived for the same salt and key setting is kept, also across close() and failed
    // connects. Throws DbError as the connect would.
    void deriveKey();
    // Starts that work on a worker thread, for the file and key setting as they are now; the
    // connect waits for it and keeps its key when the file's salt and the key setting still
    // match. The worker reports nothing: when it fails, or the file has changed by then, the
    // connect derives the key itself and fails or succeeds exactly as without it.
    void deriveKeyAhead();

    // How long one statement on the file may run before it is stopped with an error.
    static constexpr std::chrono::milliseconds statementTimeLimit{1000};

    bool connected() const override;
    void connect() override;
    void close();
    Result fetch(const QString& sql, const std::vector<QString>& params) override;

private:
    struct Watch {
        std::chrono::steady_clock::time_point deadline;
        bool stopped = false;
    };
    bool encrypted() const;
    void open();
    void checkSchema();
    Result run(const QString& sql, const std::vector<QString>& params);
    [[noreturn]] void refuse(const QString& why) const;
    void takeKeyAhead();
    int busyTimeout() const;
    // Runs read (which opens the connection when closed) until the file stays the same from the
    // opening to the end of read; closes the connection on a failure.
    template <class Read>
    auto oneVersion(Read read) -> decltype(read());

    QString provider_ = QStringLiteral("SQLite");
    QString database_;
    QStringList options_;
    QString requiredTable_;
    QStringList requiredColumns_;

    std::optional<page::Key> key_;
    QByteArray keyFrom_;  // the key setting key_ was derived from
    std::future<std::optional<page::Key>> ahead_;
    QByteArray aheadFrom_;  // the key setting the worker derives from
    bool emptyFile_ = false;
    Watch watch_;
    std::unique_ptr<page::Vfs> vfs_;  // outlives db_
    SqliteHandle db_;
};

} // namespace data
