#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

namespace data {

// A fully fetched result: every value as text ('' for NULL).
struct ResultSet {
    QStringList columns;                     // names as the statement gives them (aliases kept)
    std::vector<std::vector<QString>> rows;  // rows[r][c]
};

// The rows of a fetched result kept compact: every value's bytes in one buffer, made into text
// only when it is read, so that a listing of every character costs a few allocations, not two
// strings a row. A value reads as ResultSet's does.
class Rows {
public:
    Rows() = default;
    explicit Rows(int columns) : columns_(columns) {}

    size_t size() const { return columns_ ? kinds_.size() / size_t(columns_) : 0; }
    bool empty() const { return kinds_.empty(); }
    int columnCount() const { return columns_; }
    QString value(size_t row, int column) const;   // row and column in range
    std::vector<QString> row(size_t r) const;

    // Building, value by value, row after row.
    void addNull();
    void addText(const char* wtf8, size_t n);       // the engine's text (integers as their digits)
    void addReal(double value);
    void addBlob(const void* bytes, size_t n);

private:
    enum Kind : uint8_t { Null, Text, Real, Blob };
    void add(Kind kind, const void* bytes, size_t n);
    int columns_ = 0;
    std::vector<Kind> kinds_;
    std::vector<uint32_t> ends_;  // where each value's bytes end in bytes_
    std::string bytes_;
};

struct Result {
    QStringList columns;
    Rows rows;
    ResultSet toResultSet() const;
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
    virtual Result fetch(const QString& sql, const std::vector<QString>& params) = 0;
    // The same, every value made into text at once.
    ResultSet execute(const QString& sql, const std::vector<QString>& params) { return fetch(sql, params).toResultSet(); }
};

} // namespace data
