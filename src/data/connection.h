#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace data {

// A fully fetched result: every value as text ('' for NULL).
struct ResultSet {
    QStringList columns;                     // names as the statement gives them (aliases kept)
    std::vector<std::vector<QString>> rows;  // rows[r][c]
};

// What a query needs of the connection it runs on.
class Connection {
public:
    virtual ~Connection() = default;
    virtual bool connected() const = 0;
    // Opens the database; on failure throws DbError and stays closed.
    virtual void connect() = 0;
    // Runs one statement (connecting first when closed). Each '?' in sql takes the next value
    // of params; a value written as a plain decimal integer (digits, no leading zero) is bound
    // as an integer, any other as text. A count of values that differs from the '?' is an error.
    virtual ResultSet execute(const QString& sql, const std::vector<QString>& params) = 0;
};

} // namespace data
