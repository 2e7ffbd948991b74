#pragma once
#include "data/connection.h"
#include "data/jet_reader.h"

#include <QString>
#include <future>
#include <memory>
#include <vector>

namespace data {

// The connection to the Jet 4.0 file named by "Data Source=" in the connection string: the file
// is read into an in-memory SQLite copy, each table filled when a statement first reads it
// (rows in the file's order), and statements in the Jet dialect are translated where SQLite
// differs ("TOP n", strcomp(a,b,0) by UTF-16 code units, logical "not").
class JetConnection : public Connection {
public:
    JetConnection();
    ~JetConnection() override;
    JetConnection(JetConnection&&) noexcept;
    JetConnection& operator=(JetConnection&&) noexcept;

    void setConnectionString(const QString& s);   // only while closed
    QString connectionString() const;
    QString dataSource() const;                   // the path after "Data Source="
    // The indexes built on each table once it is filled (the statements' lookups); only while closed.
    void setIndexes(std::vector<JetIndex> indexes);
    // Builds the indexes set to be made on request (now, or once the connection opens).
    void buildIndexes();

    void setConnected(bool on);
    bool connected() const override;
    void connect() override;                      // DbError naming the file and what is wrong
    Result fetch(const QString& sql, const std::vector<QString>& params) override;

    // Starts opening the file named in connectionString on a worker thread, with these indexes,
    // and filling the tables named. The next connect of a connection with the same connection
    // string and indexes takes that copy, waiting for the worker if need be, unless the file has
    // changed since it was read. The worker reports nothing: when it fails, the connect opens
    // the file itself and fails or succeeds exactly as it would have. The result is ready once the
    // worker is done (invalid when none started).
    static std::shared_future<void> openAhead(const QString& connectionString, std::vector<JetIndex> indexes,
                                              QStringList tables);

    // The Jet statement as this connection hands it to SQLite (exposed for tests).
    static QString translate(const QString& jetSql);

    // "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<file>;Persist Security Info=False", the file
    // in double quotes (any inside doubled) when it holds a ';', a quote or blanks at either end.
    static QString connectionStringFor(const QString& file);

private:
    QString connectionString_;
    std::vector<JetIndex> indexes_;
    bool indexesRequested_ = false;
    std::unique_ptr<detail::JetMirror> mirror_;
};

} // namespace data
