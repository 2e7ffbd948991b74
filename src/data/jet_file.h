#pragma once
// The pages of a Jet 4.0 file, read as they are needed, with every structure checked before it is
// used: page numbers, row offsets, usage maps, table definitions and long-value chains. A file
// that breaks any of them gives a Fault naming what is wrong; no byte outside the file is ever
// read and every walk has an end.
#include "core/files.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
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
    std::vector<uint32_t> dataPages;  // named by the usage map, ascending; those the table no longer owns are passed over
    // When set, a scan leaves the text of Memo columns in the file: each value is checked as a
    // read would check it, comes back Deferred, and the row's place follows its values (see scan).
    bool deferMemos = false;
    // The longest WTF-8 text a deferred value may have; a longer one is reported by its length.
    uint64_t memoLimit = UINT64_MAX;
};

struct CatalogEntry {
    QString name;
    uint32_t page = 0;
    bool system = false;
};

// One value of a row, in the form the in-memory copy keeps it.
struct Value {
    // Deferred: a Memo value left in the file; length is its text's length when that exceeds the
    // table's memoLimit, else 0.
    enum Kind : uint8_t { Null, Int, Real, Text, Blob, Deferred } kind = Null;
    int64_t number = 0;
    double real = 0;
    uint32_t offset = 0, length = 0;  // bytes in the caller's buffer (Text: WTF-8, Blob: raw)
};

// One page as read; its bytes stay while a PageRef to it lives. Only a named one gives its bytes,
// so that none outlives the page.
class PageRef {
public:
    PageRef(std::shared_ptr<const uint8_t[]> hold, const uint8_t* bytes) : hold_(std::move(hold)), bytes_(bytes) {}
    operator const uint8_t*() const& { return bytes_; }
    operator const uint8_t*() && = delete;

private:
    std::shared_ptr<const uint8_t[]> hold_;  // none for bytes handed in whole
    const uint8_t* bytes_;
};

// One row: its bytes and the page that holds them.
struct RowRef {
    PageRef page;
    const uint8_t* bytes;
    size_t size;
};

// A Jet 4.0 file can be no larger (its page numbers would allow more).
inline constexpr int64_t maxFileSize = int64_t(1) << 31;

class File {
public:
    // Checks the header (a Jet 4.0 file, whole pages, no larger than the format allows) of the
    // file open at fd, size bytes long; pages are read as they are needed and, if the file has
    // page encryption, decrypted then. A page no longer there is a Fault naming the change.
    File(core::FileDescriptor fd, int64_t size);
    // The same over bytes in memory.
    explicit File(QByteArray bytes);

    // The descriptor pages are read from; -1 over bytes.
    int descriptor() const { return fd_.get(); }
    // Lets the pages read so far go (a later read reads them again).
    void forgetPages();

    uint32_t pageCount() const { return pages_; }
    std::vector<CatalogEntry> catalog() const;
    TableDef table(const QString& name, uint32_t page) const;

    // Calls row(values) for each row of t in the file's order; values[c] belongs to t.columns[c],
    // its text and bytes appended to buffer; with t.deferMemos one more value (Int) gives the
    // row's place for column(). Stops early when row returns false. The count in
    // the definition is not checked: Jackcess and mdbtools read without it, and a file Access is
    // writing or was writing when it stopped need not match it.
    template <typename RowSink>
    void scan(const TableDef& t, std::string& buffer, RowSink&& row) const;
    // The value of column c of the row at place (as a scan gave it), its text or bytes appended to
    // buffer; Memo text read whatever t.deferMemos says.
    Value column(const TableDef& t, uint32_t place, size_t c, std::string& buffer) const;

private:
    void checkHeader(int64_t size, const uint8_t* head, size_t headSize);
    PageRef page(uint32_t n) const;
    // Page n's bytes as the file holds them, decrypted into its slot.
    void store(uint32_t n, const uint8_t* bytes) const;
    // Reads page n and up to the pages after it that a scan reads next, in one read, into their
    // slots (those still held elsewhere get new bytes); the number of pages read.
    uint32_t loadRun(uint32_t n) const;
    // The bytes of row pageRow (page << 8 | row): its place inside its page.
    RowRef rowAt(uint32_t pageRow) const;
    std::vector<uint32_t> usedPages(uint32_t mapRow) const;
    void longValue(const uint8_t* field, size_t size, std::string& out, size_t& budget) const;
    enum class Memos { Read, Defer };
    // Every column of the row, or only column `only` when it is given.
    void decode(const TableDef& t, const uint8_t* r, size_t len, std::vector<Value>& out, std::string& buffer,
                size_t& budget, Memos memos, size_t only = SIZE_MAX) const;
    void scanPages(const TableDef& t, std::string& buffer, std::vector<Value>& values,
                   bool (*sink)(void*, std::vector<Value>&), void* context) const;

    QByteArray bytes_;         // the file, when handed in whole
    core::FileDescriptor fd_;  // else where pages are read
    uint32_t pages_ = 0;
    uint32_t key_ = 0;         // of page encryption; 0 without
    struct Slot {
        uint32_t number = UINT32_MAX;
        std::shared_ptr<uint8_t[]> bytes;
    };
    mutable std::vector<Slot> cache_;  // pages read, each in the slot of its number
    mutable std::unique_ptr<uint8_t[]> run_;  // pages read together, before they go to their slots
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
