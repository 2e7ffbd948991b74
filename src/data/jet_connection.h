#pragma once
#include "data/connection.h"

#include <QString>
#include <memory>

struct sqlite3;

namespace data {

// Stand-in for the Jet 4.0 provider: on connect, the tables of the file named by
// "Data Source=" are read through libmdb into an in-memory SQLite database (rows in the
// file's order), and statements in the Jet dialect are translated where SQLite differs
// ("TOP n", strcomp(a,b,0) by UTF-16 code units, logical "not").
class JetConnection : public Connection {
public:
    JetConnection();
    ~JetConnection() override;

    void setConnectionString(const QString& s);   // only while closed
    QString connectionString() const;
    QString dataSource() const;                   // the path after "Data Source="

    void setConnected(bool on);
    bool connected() const override;
    void connect() override;                      // DbError naming the file and what is wrong
    ResultSet execute(const QString& sql, const std::vector<QString>& params) override;

    // The Jet statement as this connection hands it to SQLite (exposed for tests).
    static QString translate(const QString& jetSql);

    static QString connectionStringFor(const QString& programFolder);  // "Provider=...;Data Source=<folder>kangxi2.dbx;Persist Security Info=False"

private:
    QString connectionString_;
    sqlite3* db_ = nullptr;
};

} // namespace data
