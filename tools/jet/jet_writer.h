#pragma once
// A small Jet 4.0 (Access 2000) file writer: every column type of Jet 4.0, long values in the
// row, on one long-value page or spread over several; no indexes.
#include <cstdint>
#include <string>
#include <vector>

namespace jet {

enum class ColumnType {
    Long, Integer, Text, Memo,
    YesNo, Byte, Currency, Single, Double, DateTime, Binary, Ole, Guid, Decimal,
};

struct Column {
    std::string name;   // ASCII
    ColumnType type;
    uint8_t precision = 18, scale = 0;  // Decimal
};

struct Cell {
    bool isNull = false;    // Yes/No has no NULL: it writes false
    int64_t number = 0;     // Yes/No (0/1), Byte, Integer, Long; Currency in ten-thousandths
    double real = 0;        // Single, Double; Date/Time as days since 1899-12-30
    std::u16string text;    // Text (at most 255 units), Memo (any length)
    std::string bytes;      // Binary (at most 255), OLE Object (any length), Replication ID (16)
    bool negative = false;  // Decimal: sign and unscaled magnitude
    unsigned __int128 magnitude = 0;

    static Cell null() { Cell c; c.isNull = true; return c; }
    static Cell of(int64_t n) { Cell c; c.number = n; return c; }
    static Cell of(std::u16string s) { Cell c; c.text = std::move(s); return c; }
    static Cell real64(double d) { Cell c; c.real = d; return c; }
    static Cell raw(std::string b) { Cell c; c.bytes = std::move(b); return c; }
    static Cell decimal(bool negative, unsigned __int128 magnitude) {
        Cell c; c.negative = negative; c.magnitude = magnitude; return c;
    }
};

struct Table {
    std::string name;  // ASCII
    std::vector<Column> columns;
    std::vector<std::vector<Cell>> rows;
};

// Writes the tables to path (replacing the file). Throws std::runtime_error on failure.
void writeFile(const std::string& path, const std::vector<Table>& tables);

} // namespace jet
