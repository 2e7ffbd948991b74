#pragma once
// A small Jet 4.0 (Access 2000) file writer: every column type of Jet 4.0, long values in the
// row, on one long-value page or spread over several; deleted and moved rows as an Access user's
// edits leave them; a catalog as Access starts one; no indexes.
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

// Rows deleted where they lay: the offset flag 0x8000 as Access sets it (0xC000 as Jackcess does).
struct DeletedRows {
    size_t before = 0;  // written just before rows[before]; rows.size(): after the last row
    std::vector<std::vector<Cell>> rows;
    bool ownPage = false;  // on a data page of their own that holds nothing else
    uint16_t flags = 0x8000;
};

struct Table {
    std::string name;  // ASCII
    std::vector<Column> columns;
    std::vector<std::vector<Cell>> rows;
    // Rows (indexes into rows) that an update made grow: each keeps its place as a pointer (flag
    // 0x4000) to its data, which lie on a data page after all the others, flagged deleted.
    std::vector<size_t> moved = {};
    std::vector<DeletedRows> deleted = {};
};

// A catalog row beyond those of the tables, naming a table whose definition is another's (files
// that stress the catalog): name in any characters, sharing the definition of the table named.
struct CatalogRow {
    std::u16string name;
    std::string definitionOf;
};

// Writes the tables to path (replacing the file), their catalog rows followed by extraRows.
// Throws std::runtime_error on failure.
void writeFile(const std::string& path, const std::vector<Table>& tables, const std::vector<CatalogRow>& extraRows = {});

} // namespace jet
