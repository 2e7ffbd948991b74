#pragma once
// The pages of a Jet 4.0 file, read with every structure checked before it is used: page
// numbers, row offsets, usage maps, table definitions and long-value chains. A file that breaks
// any of them gives a Fault naming what is wrong; no byte outside the file is ever read and
// every walk has an end.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace data::detail::jet {

// What is wrong with the file, as the end of "Cannot open the Jet database "<path>": <reason>".
struct Fault {
    QString reason;
};

[[noreturn]] void damaged(const char* where);

// The 128 header bytes from 0x18 are scrambled with RC4 under this key; with a database key set,
// every later page is RC4-encrypted too. (The writer uses both to lay out its files.)
inline constexpr uint8_t headerKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
void rc4(const uint8_t* key, size_t keyLen, uint8_t* data, size_t len);

enum Type : uint8_t {
    Bool = 0x01, Byte = 0x02, Integer = 0x03, Long = 0x04, Currency = 0x05, Single = 0x06, Double = 0x07,
    DateTime = 0x08, Binary = 0x09, Text = 0x0A, Ole = 0x0B, Memo = 0x0C, Guid = 0x0F, Decimal = 0x10,
};
// Bytes a value of a fixed-width type takes in a row (Yes/No lives in the null mask); -1 for the
// variable-width types and those this reader does not know.
int fixedSize(uint8_t type);

struct Column {
    QString name;
    uint8_t type = 0;
    uint16_t number = 0;      // position in the row's null mask; columns are ordered by it
    uint16_t varIndex = 0;    // place in the row's variable-offset table
    uint16_t fixedOffset = 0; // from the first byte after the row's column count
    uint16_t size = 0;        // bytes of a fixed column
    bool fixed = false;
    uint16_t fixedOrdinal = 0;  // its place among the fixed columns: absent from rows holding no more fixed columns
    uint8_t precision = 0, scale = 0;  // Decimal
};

struct TableDef {
    QString name;
    uint32_t page = 0;       // the definition's first page: owner of the data pages
    uint32_t rowCount = 0;   // as the definition counts them
    uint16_t varColumns = 0;
    std::vector<Column> columns;
    std::vector<uint32_t> dataPages;  // from the usage map, ascending
};

struct CatalogEntry {
    QString name;
    uint32_t page = 0;
    bool system = false;
};

// One value of a row, in the form the in-memory copy keeps it.
struct Value {
    enum Kind : uint8_t { Null, Int, Real, Text, Blob } kind = Null;
    int64_t number = 0;
    double real = 0;
    uint32_t offset = 0, length = 0;  // bytes in the caller's buffer (Text: WTF-8, Blob: raw)
};

class File {
public:
    // Checks the header (a Jet 4.0 file, whole pages) and undoes page encryption if the file has it.
    explicit File(QByteArray bytes);

    uint32_t pageCount() const { return pages_; }
    std::vector<CatalogEntry> catalog() const;
    TableDef table(const QString& name, uint32_t page) const;

    // Calls row(values) for each row of t in the file's order; values[c] belongs to t.columns[c],
    // its text and bytes appended to buffer. Stops early when row returns false. The count in
    // the definition is not checked: Jackcess and mdbtools read without it, and a file Access is
    // writing or was writing when it stopped need not match it.
    template <typename RowSink>
    void scan(const TableDef& t, std::string& buffer, RowSink&& row) const;

private:
    const uint8_t* page(uint32_t n) const;
    // The bytes of row pageRow (page << 8 | row): its place inside its page.
    std::pair<const uint8_t*, size_t> rowAt(uint32_t pageRow) const;
    std::vector<uint32_t> usedPages(uint32_t mapRow, uint32_t owner) const;
    void longValue(const uint8_t* field, size_t size, std::string& out, size_t& budget) const;
    void decode(const TableDef& t, const uint8_t* r, size_t len, std::vector<Value>& out, std::string& buffer,
                size_t& budget) const;
    void scanPages(const TableDef& t, std::string& buffer, std::vector<Value>& values,
                   bool (*sink)(void*, std::vector<Value>&), void* context) const;

    QByteArray bytes_;
    uint32_t pages_ = 0;
};

template <typename RowSink>
void File::scan(const TableDef& t, std::string& buffer, RowSink&& row) const {
    std::vector<Value> values;
    scanPages(t, buffer, values,
              [](void* c, std::vector<Value>& v) { return (*static_cast<std::remove_reference_t<RowSink>*>(c))(v); },
              &row);
}

// Jet text bytes (UTF-16LE, or the compressed form after FF FE) appended to out as WTF-8:
// UTF-8 in which a lone surrogate keeps its own three-byte form, so the value stays exact.
void appendText(const uint8_t* p, size_t n, std::string& out);

} // namespace data::detail::jet
