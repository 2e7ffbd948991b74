/*
 * Holds the statement as lines plus its bound values, runs it through the connection's fetch into
 * an in-memory Result, and keeps a cursor over the rows in current_ and eof_. Every change to
 * text, values or connection closes the query first, so an open result always matches its
 * statement. changed fires on open and on close, and each move of the row goes through scrolled(),
 * which collects listener failures and throws them after the emission.
 */
#include "data/query.h"

#include "data/db_error.h"

#include <utility>

namespace data {

namespace {
const QString closedDataSet = QStringLiteral("Cannot perform this operation on a closed dataset");
}

Query::Query(Connection* connection) : connection_(connection) {}

void Query::setConnection(Connection* connection) {
    close();
    connection_ = connection;
}

Connection* Query::connection() const { return connection_; }

void Query::clearSql() {
    close();
    sql_.clear();
    params_.clear();
}

void Query::addSql(const QString& line) {
    close();
    sql_.append(line);
}

void Query::setSql(const QString& text) {
    close();
    sql_ = text.split(QLatin1Char('\n'));
    // Splitting an empty text gives one empty line; clearing it keeps sql() empty.
    if (text.isEmpty()) sql_.clear();
}

QString Query::sql() const { return sql_.join(QLatin1Char('\n')); }

void Query::setParams(std::vector<QString> values) {
    close();
    params_ = std::move(values);
}

void Query::open() {
    if (active_) return;
    if (!connection_) throw DbError(QStringLiteral("Query has no connection"));
    // Fetch first: a failure leaves the query closed with no rows.
    Result fetched = connection_->fetch(sql(), params_);
    // State changes only after fetch returns, so a throw leaves the query closed and empty.
    result_ = std::move(fetched);
    active_ = true;
    current_ = result_.rows.empty() ? -1 : 0;
    eof_ = result_.rows.empty();
    emit changed();
    // changed comes first so views reset before the first row is shown.
    if (current_ >= 0) scrolled();
}

void Query::close() {
    if (!active_) return;
    active_ = false;
    eof_ = false;
    current_ = -1;
    result_ = Result{};
    emit changed();
}

bool Query::active() const { return active_; }

int Query::recordCount() const {
    if (!active_) throw DbError(closedDataSet);
    return static_cast<int>(result_.rows.size());
}

QString Query::fieldByName(const QString& name) const {
    for (int c = 0; c < result_.columns.size(); ++c) {
        if (result_.columns[c].compare(name, Qt::CaseInsensitive) != 0) continue;
        // A known column with no current row reads as empty; an unknown name throws even on a
        // closed query.
        if (current_ < 0) return QString();
        return result_.rows.value(size_t(current_), c);
    }
    throw DbError(QStringLiteral("Field '%1' not found").arg(name));
}

void Query::next() {
    if (!active_) throw DbError(closedDataSet);
    // At the last row the cursor stays and only eof is set.
    if (current_ + 1 < static_cast<int>(result_.rows.size())) {
        ++current_;
        scrolled();
    } else {
        eof_ = true;
    }
}

bool Query::eof() const { return !active_ || eof_; }

int Query::currentRow() const { return current_; }

void Query::moveTo(int row) {
    if (!active_) throw DbError(closedDataSet);
    if (row < 0 || row >= static_cast<int>(result_.rows.size()))
        throw DbError(QStringLiteral("Row %1 is out of range").arg(row));
    // eof clears even when the row is already current, though no signal is then emitted.
    eof_ = false;
    if (row == current_) return;
    current_ = row;
    scrolled();
}

void Query::failScroll(std::exception_ptr failure) {
    // Only the first failure of an emission is kept.
    if (!scrollFailure_) scrollFailure_ = std::move(failure);
}

void Query::scrolled() {
    // A listener may move the row again: each emission keeps its own failure.
    std::exception_ptr outer = std::exchange(scrollFailure_, nullptr);
    emit afterScroll();
    std::exception_ptr failure = std::exchange(scrollFailure_, std::move(outer));
    if (failure) std::rethrow_exception(failure);
}

const QStringList& Query::columns() const { return result_.columns; }

const Rows& Query::rows() const { return result_.rows; }

} // namespace data
