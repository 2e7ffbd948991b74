#pragma once
#include "data/connection.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace data {

// The data-set contract the windows rely on: statement text, Open/Close, the current row,
// fields read as text, and an after-scroll callback raised on every move of the current row.
class Query {
public:
    explicit Query(Connection* connection = nullptr);

    void setConnection(Connection* connection);
    Connection* connection() const;

    // The statement as a list of lines; any change closes the query first.
    void clearSql();                       // also forgets the bound values
    void addSql(const QString& line);
    void setSql(const QString& text);
    QString sql() const;                   // lines joined with "\n"
    void setParams(std::vector<QString> values);  // bound in '?' order; closes the query

    // Runs the statement to completion. Rows: first row current, afterScroll raised before
    // returning (an exception from it leaves the query open and passes on). No rows: no
    // afterScroll. Already open: does nothing. Failure: DbError, query closed.
    void open();
    void close();                          // closed: does nothing
    bool active() const;

    int recordCount() const;               // DbError when closed
    QString fieldByName(const QString& name) const;  // '' for NULL / no current row; DbError for unknown name
    void next();                           // at the last row: stays, sets eof
    bool eof() const;

    // Grid access.
    int currentRow() const;                // -1 when closed or empty
    void moveTo(int row);                  // raises afterScroll when the row changes
    const QStringList& columns() const;    // empty when closed
    const std::vector<std::vector<QString>>& rows() const;

    std::function<void()> afterScroll;
    // Raised after open() has fetched (before afterScroll) and after close(), so views can reset.
    std::function<void()> changed;

private:
    Connection* connection_;
    QStringList sql_;
    std::vector<QString> params_;
    bool active_ = false;
    bool eof_ = false;
    int current_ = -1;
    ResultSet result_;
};

} // namespace data
