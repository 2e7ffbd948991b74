#pragma once
#include "data/connection.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <utility>
#include <vector>

namespace data {

// The data-set contract the windows rely on: statement text, Open/Close, the current row,
// fields read as text, and signals on every change of the result and every move of its current row.
// Listeners connect directly (the default within one thread) and run in the order they were
// connected. Qt must not be unwound through an emission, so a listener never throws: it hands its
// failure to failScroll() (failingInto() wraps one that may throw), and the call that moved the row
// throws the first such failure once every listener has run.
class Query : public QObject {
    Q_OBJECT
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

    // Runs the statement to completion. Rows: first row current, afterScroll emitted before
    // returning (a listener's failure leaves the query open and is thrown). No rows: no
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
    void moveTo(int row);                  // emits afterScroll when the row changes
    const QStringList& columns() const;    // empty when closed
    const Rows& rows() const;

    // An afterScroll listener's failure, thrown by the call that moved the row.
    void failScroll(std::exception_ptr failure);
    // An afterScroll listener that may throw: what it throws goes to failScroll().
    template <class F>
    auto failingInto(F listener) {
        return [this, listener = std::move(listener)] {
            try {
                listener();
            } catch (...) {
                failScroll(std::current_exception());
            }
        };
    }

signals:
    // The current row moved (also to the first row of a result just opened).
    void afterScroll();
    // The result was fetched (before its first afterScroll) or dropped by close(): views reset.
    void changed();

private:
    void scrolled();                       // emits afterScroll, then throws a listener's failure

    Connection* connection_;
    QStringList sql_;
    std::vector<QString> params_;
    bool active_ = false;
    bool eof_ = false;
    int current_ = -1;
    Result result_;
    std::exception_ptr scrollFailure_;
};

} // namespace data
