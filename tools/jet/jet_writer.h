#pragma once
// A small Jet 4.0 (Access 2000) file writer: just what libmdb reads back.
// Long Integer, Integer, Text and Memo columns; long values spread over several pages; no indexes.
#include <cstdint>
#include <string>
#include <vector>

namespace jet {

enum class ColumnType { Long, Integer, Text, Memo };

struct Column {
    std::string name;   // ASCII
    ColumnType type;
};

struct Cell {
    bool isNull = false;
    int32_t number = 0;     // Long, Integer
    std::u16string text;    // Text (at most 255 units), Memo (any length)

    static Cell null() { Cell c; c.isNull = true; return c; }
    static Cell of(int32_t n) { Cell c; c.number = n; return c; }
    static Cell of(std::u16string s) { Cell c; c.text = std::move(s); return c; }
};

struct Table {
    std::string name;  // ASCII
    std::vector<Column> columns;
    std::vector<std::vector<Cell>> rows;
};

// Writes the tables to path (replacing the file). Throws std::runtime_error on failure.
void writeFile(const std::string& path, const std::vector<Table>& tables);

} // namespace jet
