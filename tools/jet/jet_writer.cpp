// Jet 4.0 file layout written here (4 KB pages, little-endian):
//   page 0      database header; its 128 bytes from 0x18 are RC4-scrambled with the fixed Jet key
//   page 1      usage-map rows (more map pages follow at the end when needed)
//   page 2      table definition of MSysObjects (readers look for the catalog there)
//   then        the table definitions of the user tables, the catalog rows, and per table
//               its data pages interleaved with long-value (LVAL) pages holding memos
// Bytes not written are zero, so the same input gives the same file.
#include "jet/jet_writer.h"

#include "data/jet_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace jet {
namespace {

// Every page number is an index into this page size: page n starts at byte n * 4096 of the file.
constexpr size_t kPageSize = 4096;
constexpr size_t kDataHeader = 14;                       // type, flag, free space, owner, unknown, row count
// With the 14-byte header and one 2-byte offset slot, this is 4096 - 14 - 2 = 4080 bytes; a row of
// exactly this size fills a page by itself.
constexpr size_t kMaxRow = kPageSize - kDataHeader - 2;  // one row alone on a page, with its offset slot
constexpr size_t kMaxRowsPerPage = 255;                  // row numbers are one byte in page/row pointers
// 4080 - 4 = 4076 bytes of value per chained row; the first four bytes hold the page/row reference
// of the next chunk.
constexpr size_t kLvalChunk = kMaxRow - 4;               // chained long-value rows start with the next pointer
constexpr size_t kMemoHeader = 12;
constexpr uint32_t kMaxLongValue = 0x00FFFFFF;           // 24-bit length beside the flag byte
// A bitmap page keeps its first four bytes for the page header, so one map page covers (4096 - 4)
// * 8 = 32736 pages.
constexpr uint32_t kMapBitsPerPage = (kPageSize - 4) * 8;
constexpr size_t kInlineMapBytes = 64;
// addPage refuses to grow once the file has reached 2^31 bytes, so a file has at most 524288
// pages. Their numbers fit in the 24 page bits of a page/row reference.
constexpr size_t kMaxFileBytes = size_t(1) << 31;

// Type codes and widths as the reader knows them.
namespace reader = ::data::detail::jet;
using reader::fixedSize;

// Memo and OLE values are the only ones written through a 12-byte memo field, either inline in the
// row or out in long-value rows.
bool isLong(uint8_t type) { return type == reader::Memo || type == reader::Ole; }

// Written as the owner of every long-value data page, in place of a table definition page.
constexpr uint32_t kOwnerLval = 0x4C41564C;  // the bytes "LVAL"
// Used as the sort order of Text and Memo columns and in the database header.
constexpr uint16_t kSortGeneral = 0x0409;

void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// A row reference puts the page in the upper 24 bits and the row in the low byte. For example,
// page 5, row 3 gives 0x503. A row above 255 would collide with the page bits, which is why pages
// hold at most 255 rows.
uint32_t pageRow(uint32_t page, uint32_t row) { return (page << 8) | row; }

// memcpy that accepts the null data of an empty vector.
void copyBytes(void* to, const void* from, size_t n) {
    if (n) std::memcpy(to, from, n);
}

// Text as Jet 4 stores it: UTF-16LE. Readers take a value opening with the bytes FF FE for
// "compressed unicode", so a text that starts with U+FEFF has to be written in that form.
void encodeText(const std::u16string& s, std::vector<uint8_t>& out) {
    out.clear();
    // The empty text and any text not opening with U+FEFF are stored as plain UTF-16LE, two bytes
    // per unit.
    if (s.empty() || s[0] != 0xFEFF) {
        out.resize(s.size() * 2);
        // On a little-endian host the char16_t buffer already has the stored byte order, so one
        // copy is enough. Other hosts write each unit with put16.
        if constexpr (std::endian::native == std::endian::little) {
            copyBytes(out.data(), s.data(), out.size());
        } else {
            for (size_t i = 0; i < s.size(); ++i) put16(&out[2 * i], s[i]);
        }
        return;
    }
    // Compressed form: single bytes for U+0001..U+00FF, a zero byte switches to two-byte units
    // and back. A unit whose low byte is zero cannot be written in either mode.
    out.push_back(0xFF);
    out.push_back(0xFE);
    // The compressed stream starts in single-byte mode, so a wide unit must be preceded by a
    // switch byte.
    bool narrow = true;
    for (char16_t c : s) {
        if ((c & 0xFF) == 0)
            throw std::runtime_error("a text starting with U+FEFF cannot hold the character U+" +
                                     std::to_string(unsigned(c)));
        // Worked trace for U+FEFF followed by "A". FEFF is wide, so the output gets 00, FF, FE.
        // 'A' is narrow, so it gets 00, 41. Together with the marker, the bytes are FF FE 00 FF FE
        // 00 41.
        const bool wantNarrow = c < 0x100;
        if (wantNarrow != narrow) {
            out.push_back(0);
            narrow = wantNarrow;
        }
        out.push_back(uint8_t(c));
        if (!narrow) out.push_back(uint8_t(c >> 8));
    }
}

// Holds the whole database in memory as zero-filled pages appended one after another.
class File {
public:
    uint32_t addPage() {
        // The check runs before growing, so a failed call leaves the file unchanged.
        if (bytes_.size() >= kMaxFileBytes) throw std::runtime_error("the data exceed the 2 GB limit of a Jet file");
        bytes_.resize(bytes_.size() + kPageSize, 0);
        // Returns the number of the page just added. The first call gives page 0.
        return uint32_t(bytes_.size() / kPageSize - 1);
    }
    // The pointer points into the vector, so the next addPage can invalidate it. Callers take it
    // only after any page they still need has been added.
    uint8_t* page(uint32_t n) { return bytes_.data() + size_t(n) * kPageSize; }
    uint32_t pageCount() const { return uint32_t(bytes_.size() / kPageSize); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Packs rows into data pages (type 0x01) of one owner, from the page end downwards.
class RowPages {
public:
    // The owner is stamped into bytes 4..7 of each page this object starts. For a table this is
    // its first definition page.
    RowPages(File& file, uint32_t owner) : file_(file), owner_(owner) {}

    // Adopts a page that already exists instead of adding one. The page is initialised as an empty
    // data page and recorded in pages().
    void continueOn(uint32_t page) { startPage(page); }

    // flags: the offset's top bits (0x8000 deleted, 0x4000 a pointer to the row's data).
    uint32_t place(const uint8_t* data, size_t len, uint16_t flags = 0) {
        if (len == 0 || len > kMaxRow) throw std::logic_error("jet: row size out of range");
        // A new page is started when none is open (cur_ 0 means none, since page 0 is the header),
        // when 255 rows are reached, or when the row plus its 2-byte offset slot does not fit.
        if (!cur_ || rows_ >= kMaxRowsPerPage || len + 2 > freeBytes()) startPage(file_.addPage());
        uint8_t* p = file_.page(cur_);
        // Row bytes grow down from the page end while the offset slots grow up from byte 14. The
        // page is full when the two meet.
        top_ -= len;
        std::memcpy(p + top_, data, len);
        // The offset stays below 4096, so it needs at most 13 bits, leaving the top three bits
        // free for the flags.
        put16(p + kDataHeader + 2 * rows_, uint32_t(top_) | flags);
        ++rows_;
        // Row count at byte 12 and free space at byte 2 are refreshed after every row. For
        // example, one 100-byte row leaves top_ at 3996, and the free space is 3996 - 14 - 2 =
        // 3980.
        put16(p + 12, rows_);
        put16(p + 2, uint32_t(freeBytes()));
        return pageRow(cur_, rows_ - 1);
    }

    // A page holding a single row of the largest size; the current page stays open.
    uint32_t placeAlone(const uint8_t* data, size_t len) {
        // The fresh page is still recorded in pages(). Once the state is restored, later place
        // calls keep filling the page that was open before (or start one if none was).
        const uint32_t keepPage = cur_;
        const size_t keepRows = rows_, keepTop = top_;
        startPage(file_.addPage());
        const uint32_t ref = place(data, len);
        cur_ = keepPage;
        rows_ = keepRows;
        top_ = keepTop;
        return ref;
    }

    // The next row starts a new page.
    void endPage() { cur_ = 0; }

    // Where row ref lies, to write into it after placing.
    uint8_t* at(uint32_t ref) {
        // The row's slot is read and its top three flag bits are masked off. For example, slot
        // 0x4FF0 gives offset 0x0FF0.
        uint8_t* p = file_.page(ref >> 8);
        return p + (p[kDataHeader + 2 * (ref & 0xFF)] | (p[kDataHeader + 2 * (ref & 0xFF) + 1] & 0x1F) << 8);
    }

    const std::vector<uint32_t>& pages() const { return pages_; }

private:
    // The gap between the end of the offset slots and the lowest row placed so far.
    size_t freeBytes() const { return top_ - kDataHeader - 2 * rows_; }

    // A fresh page has no rows and a free space of 4096 - 14 = 4082 bytes.
    void startPage(uint32_t n) {
        cur_ = n;
        rows_ = 0;
        top_ = kPageSize;
        uint8_t* p = file_.page(n);
        p[0] = 0x01;
        p[1] = 0x01;
        put32(p + 4, owner_);
        put16(p + 2, uint32_t(freeBytes()));
        pages_.push_back(n);
    }

    File& file_;
    uint32_t owner_;
    uint32_t cur_ = 0;
    size_t rows_ = 0;
    size_t top_ = 0;
    std::vector<uint32_t> pages_;
};

struct ColDef {
    std::string name;
    uint8_t type;
    uint8_t precision, scale;
    bool fixed;
    // Text columns get 510 bytes, Binary columns 255, and Memo and OLE 0.
    uint16_t size;         // bytes: fixed width, or the largest text
    // Only meaningful for fixed columns; fixedOffset is 0 for the others.
    uint16_t fixedOffset;  // from the first fixed byte
    // Position among the variable columns only; it selects the column's offset slot in the row
    // trailer.
    uint16_t varIndex;
};

struct Layout {
    std::vector<ColDef> cols;
    size_t fixedBytes = 0;
    size_t varCount = 0;
};

struct ColumnDecl {
    std::string name;
    uint8_t type;
    uint8_t precision = 0, scale = 0;
};

// Column positions follow the declaration order. Fixed columns get cumulative offsets, variable
// ones consecutive indices. Take widths 4 and 2 with a Text between them: the fixed offsets are 0
// and 4, fixedBytes is 6, and the Text gets varIndex 0.
Layout makeLayout(const std::vector<ColumnDecl>& cols) {
    Layout l;
    for (const ColumnDecl& decl : cols) {
        // A negative width from the reader's table marks a variable-length type.
        const int width = fixedSize(decl.type);
        ColDef c{decl.name, decl.type, decl.precision, decl.scale, width >= 0, 0, 0, 0};
        if (c.fixed) {
            c.size = uint16_t(width);
            c.fixedOffset = uint16_t(l.fixedBytes);
            l.fixedBytes += c.size;
        } else {
            // 510 bytes are 255 UTF-16 units, the same limit checkTables enforces on text values.
            c.size = decl.type == reader::Text ? 510 : decl.type == reader::Binary ? 255 : 0;
            c.varIndex = uint16_t(l.varCount++);
        }
        l.cols.push_back(std::move(c));
    }
    return l;
}

// Writes a 2-byte byte count, then each character widened to one UTF-16LE unit. This is exact only
// because checkName admits printable ASCII alone. For example, "Id" becomes 04 00 49 00 64 00.
void appendName(std::vector<uint8_t>& out, const std::string& name) {
    const size_t at = out.size();
    out.resize(at + 2 + 2 * name.size());
    put16(&out[at], uint32_t(2 * name.size()));
    for (size_t i = 0; i < name.size(); ++i) put16(&out[at + 2 + 2 * i], uint8_t(name[i]));
}

// The table definition as one byte stream, page header included; continuation pages repeat
// an 8-byte header and carry on from there.
std::vector<uint8_t> tableDefinition(const Layout& l, uint32_t rows, bool system, uint32_t usageMap,
                                     uint32_t freeMap) {
    // The layout is a 63-byte header, then one 25-byte entry per column, then the names, then FF
    // FF.
    std::vector<uint8_t> d(63, 0);
    d[0] = 0x02;
    d[1] = 0x01;
    put32(&d[16], rows);
    d[40] = system ? 0x53 : 0x4E;
    // The column count is written both at 41 and at 45, with the variable-column count between
    // them.
    put16(&d[41], uint32_t(l.cols.size()));
    put16(&d[43], uint32_t(l.varCount));
    put16(&d[45], uint32_t(l.cols.size()));
    // Page/row references of the table's usage-map row and free-space-map row.
    put32(&d[55], usageMap);
    put32(&d[59], freeMap);
    for (size_t i = 0; i < l.cols.size(); ++i) {
        const ColDef& c = l.cols[i];
        uint8_t e[25] = {};
        e[0] = c.type;
        // The column number is stored twice, at 5 and at 9. The variable index follows at 7.
        put16(e + 5, uint32_t(i));
        put16(e + 7, c.varIndex);
        put16(e + 9, uint32_t(i));
        if (c.type == reader::Text || c.type == reader::Memo) put16(e + 11, kSortGeneral);
        if (c.type == reader::Decimal) {
            e[11] = c.precision;
            e[12] = c.scale;
        }
        e[15] = c.fixed ? 0x03 : 0x02;
        put16(e + 21, c.fixedOffset);
        put16(e + 23, c.size);
        d.insert(d.end(), e, e + 25);
    }
    for (const ColDef& c : l.cols) appendName(d, c.name);
    d.push_back(0xFF);  // end of the (empty) list of per-column usage maps
    d.push_back(0xFF);
    // The length excludes the first 8 bytes. One column named "Id" gives 63 + 25 + 6 + 2 = 96
    // bytes, so 88 is stored.
    put32(&d[8], uint32_t(d.size() - 8));
    return d;
}

// The first page takes 4096 bytes of the stream and each continuation page 4088. For example, 5000
// bytes need 1 + ceil(904 / 4088) = 2 pages.
size_t definitionPages(size_t len) {
    return len <= kPageSize ? 1 : 1 + (len - kPageSize + (kPageSize - 8) - 1) / (kPageSize - 8);
}

// The pages must already exist; their count comes from definitionPages over the same stream.
void storeDefinition(File& f, const std::vector<uint8_t>& d, const std::vector<uint32_t>& pages) {
    size_t pos = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        uint8_t* p = f.page(pages[i]);
        // Page 0 of the definition receives the stream's own header. Continuation pages get their
        // 8-byte header written here.
        const size_t start = i == 0 ? 0 : 8;
        const size_t take = std::min(kPageSize - start, d.size() - pos);
        std::memcpy(p + start, d.data() + pos, take);
        pos += take;
        p[0] = 0x02;
        p[1] = 0x01;
        // Bytes 4..7 of every definition page hold the next definition page, or 0 on the last one.
        // On the first page this overwrites stream bytes that tableDefinition leaves zero.
        put32(p + 4, i + 1 < pages.size() ? pages[i + 1] : 0);
        // Only the last page records free space; the others are filled to the end.
        if (i + 1 == pages.size()) put16(p + 2, uint32_t(kPageSize - start - take));
    }
}

// Long values: short ones share pages, longer ones get a chain of rows whose first four bytes
// point to the next row.
class LongValues {
public:
    // All long values of all tables share one stream of rows owned by "LVAL", placed in the order
    // values are stored.
    explicit LongValues(File& f) : rows_(f, kOwnerLval) {}

    // Writes the 12-byte memo field that points to the value.
    void store(const std::vector<uint8_t>& v, uint8_t* field) {
        std::memset(field, 0, kMemoHeader);
        // A value of up to 4080 bytes becomes one row. The length word carries flag 0x40000000 and
        // the field's next four bytes hold the row's reference.
        if (v.size() <= kMaxRow) {
            put32(field, uint32_t(v.size()) | 0x40000000u);
            put32(field + 4, rows_.place(v.data(), v.size()));
            return;
        }
        if (v.size() > kMaxLongValue)
            throw std::runtime_error("a long value is longer than " + std::to_string(kMaxLongValue) +
                                     " bytes");
        // For example, 10000 bytes give 3 chunks. The tail from byte 8152 (1848 bytes) is placed
        // first with a zero next pointer. Then bytes 4076..8151 are placed pointing to the tail,
        // then bytes 0..4075 pointing to that chunk. The field stores the length without flags and
        // the first chunk's reference.
        const size_t chunks = (v.size() + kLvalChunk - 1) / kLvalChunk;
        // The tail first, so that every full chunk can point to what follows it.
        const size_t tailStart = (chunks - 1) * kLvalChunk;
        // The four zero bytes are the tail's next pointer, which ends the chain.
        buf_.assign(4, 0);
        buf_.insert(buf_.end(), v.begin() + tailStart, v.end());
        uint32_t next = rows_.place(buf_.data(), buf_.size());
        for (size_t c = chunks - 1; c-- > 0;) {
            buf_.resize(4 + kLvalChunk);
            put32(buf_.data(), next);
            std::memcpy(buf_.data() + 4, v.data() + c * kLvalChunk, kLvalChunk);
            // A full chunk row is 4080 bytes, which always fills a page alone. placeAlone keeps
            // the shared page open for later short values.
            next = rows_.placeAlone(buf_.data(), buf_.size());
        }
        put32(field, uint32_t(v.size()));
        put32(field + 4, next);
    }

private:
    RowPages rows_;
    std::vector<uint8_t> buf_;
};

// Writes into a row whose bytes are already zero. Integer types are cut to their width; their
// ranges are checked in checkTables.
void putFixed(uint8_t* p, uint8_t type, const Cell& v) {
    switch (type) {
    case reader::Byte: p[0] = uint8_t(v.number); break;
    case reader::Integer: put16(p, uint32_t(v.number)); break;
    case reader::Long: put32(p, uint32_t(v.number)); break;
    case reader::Currency:
        // The 64-bit value is written low word first.
        put32(p, uint32_t(uint64_t(v.number)));
        put32(p + 4, uint32_t(uint64_t(v.number) >> 32));
        break;
    case reader::Single: {
        const float f = float(v.real);
        std::memcpy(p, &f, 4);
        break;
    }
    // The 8 bytes of the double are copied as they lie in memory.
    case reader::Double: case reader::DateTime: std::memcpy(p, &v.real, 8); break;
    // The length of 16 bytes is checked in checkTables.
    case reader::Guid: std::memcpy(p, v.bytes.data(), 16); break;
    case reader::Decimal:
        // The sign, then four 32-bit little-endian words, the most significant first.
        p[0] = v.negative ? 0x80 : 0;
        // Word 0 takes bits 96..127 of the magnitude and word 3 bits 0..31.
        for (int w = 0; w < 4; ++w) put32(p + 1 + 4 * w, uint32_t(v.magnitude >> (32 * (3 - w))));
        break;
    default: break;
    }
}

// Builds the rows of one table.
class RowBuilder {
public:
    // enc_ and inline_ are per-column scratch buffers reused by every build call.
    explicit RowBuilder(const Layout& l) : l_(l), enc_(l.cols.size()), inline_(l.cols.size()) {}

    // The returned buffer is overwritten by the next call, so it must be placed before building
    // another row. Memos moved out of the row are stored through lv during the call.
    const std::vector<uint8_t>& build(const std::vector<Cell>& cells, LongValues& lv) {
        const size_t n = l_.cols.size();
        size_t varBytes = 0;
        // First pass: encodes each non-null variable value and sums the variable area, counting
        // every long value as inline (12-byte field plus data).
        for (size_t i = 0; i < n; ++i) {
            const ColDef& c = l_.cols[i];
            if (c.fixed || cells[i].isNull) continue;
            if (c.type == reader::Text || c.type == reader::Memo) encodeText(cells[i].text, enc_[i]);
            else enc_[i].assign(cells[i].bytes.begin(), cells[i].bytes.end());
            if (isLong(c.type)) {
                inline_[i] = true;
                varBytes += kMemoHeader + enc_[i].size();
            } else {
                varBytes += enc_[i].size();
            }
        }
        // With variable columns, the trailer holds varCount + 1 offsets (the last marks the end of
        // the data) and a 2-byte count. After that comes a null mask of one bit per column. For 3
        // columns, one of them variable, this is 2 * 2 + 2 + 1 = 7 bytes.
        const size_t trailer = (l_.varCount ? 2 * (l_.varCount + 1) + 2 : 0) + (n + 7) / 8;
        // The 2-byte column count followed by the fixed area.
        const size_t head = 2 + l_.fixedBytes;
        // Memos stay in the row while it fits on a page; the longest ones move out first.
        while (head + varBytes + trailer > kMaxRow) {
            size_t longest = n;
            for (size_t i = 0; i < n; ++i)
                if (isLong(l_.cols[i].type) && !cells[i].isNull && inline_[i] &&
                    (longest == n || enc_[i].size() > enc_[longest].size()))
                    longest = i;
            if (longest == n) throw std::runtime_error("a row is too long for a Jet page");
            inline_[longest] = false;
            // Moving a value out saves its data bytes, but its 12-byte field stays in the row.
            varBytes -= enc_[longest].size();
        }

        row_.assign(head + varBytes + trailer, 0);
        uint8_t* r = row_.data();
        put16(r, uint32_t(n));
        // The null mask occupies the last bytes of the row, bit i % 8 of byte i / 8 for column i.
        uint8_t* mask = r + row_.size() - (n + 7) / 8;
        size_t pos = head;
        size_t trailerAt = head + varBytes;
        for (size_t i = 0; i < n; ++i) {
            const ColDef& c = l_.cols[i];
            const Cell& v = cells[i];
            // A Yes/No value lives only in its mask bit. A false or null one leaves the bit clear
            // and writes nothing else.
            const bool set = c.type == reader::Bool ? !v.isNull && v.number != 0 : !v.isNull;
            if (set) mask[i / 8] |= uint8_t(1u << (i % 8));
            if (c.fixed) {
                if (!v.isNull) putFixed(r + 2 + c.fixedOffset, c.type, v);
                continue;
            }
            // Offsets run backwards from just before the variable-column count.
            put16(r + trailerAt + 2 * (l_.varCount - c.varIndex), uint32_t(pos));
            if (v.isNull) continue;
            if (isLong(c.type)) {
                if (inline_[i]) {
                    // An inline memo sets flag 0x80000000 on its length and puts the data right
                    // after the 12-byte field.
                    put32(r + pos, uint32_t(enc_[i].size()) | 0x80000000u);
                    copyBytes(r + pos + kMemoHeader, enc_[i].data(), enc_[i].size());
                    pos += kMemoHeader + enc_[i].size();
                } else {
                    lv.store(enc_[i], r + pos);
                    pos += kMemoHeader;
                }
            } else {
                copyBytes(r + pos, enc_[i].data(), enc_[i].size());
                pos += enc_[i].size();
            }
        }
        if (l_.varCount) {
            // The end offset lets readers take the last variable column's length as end minus
            // start.
            put16(r + trailerAt, uint32_t(pos));  // end of the variable data
            put16(r + trailerAt + 2 * (l_.varCount + 1), uint32_t(l_.varCount));
        }
        return row_;
    }

private:
    const Layout& l_;
    std::vector<std::vector<uint8_t>> enc_;
    std::vector<bool> inline_;
    std::vector<uint8_t> row_;
};

// Usage-map rows: a bitmap of the pages holding a table's rows. Small ranges fit in the row
// itself (type 0, at most the 64 bytes Jet gives it); larger ones go to bitmap pages
// (type 0x05) that the row lists (type 1).
class UsageMaps {
public:
    // Map rows are placed on page 1, which is page 1 of the file, with owner 0. Further map rows
    // go to new pages added at the end.
    explicit UsageMaps(File& f) : file_(f), rows_(f, 0) { rows_.continueOn(1); }

    uint32_t add(const std::vector<uint32_t>& pages) {
        std::vector<uint8_t> m(5, 0);
        // A table without data pages gets a 5-byte row: type 0, start page 0, no bits.
        if (pages.empty()) return rows_.place(m.data(), m.size());
        // The page lists come from RowPages in the order their pages were added, which is
        // ascending, so front and back are the lowest and highest.
        const uint32_t first = pages.front(), last = pages.back();
        // Inline form: a 5-byte header and a bitmap starting at the first page. For pages 10, 11
        // and 17, (17 - 10) / 8 + 1 = 1 byte with bits 0, 1 and 7, giving 0x83, so the row is 6
        // bytes. This form fits while last - first stays below 472.
        if (5 + (last - first) / 8 + 1 <= kInlineMapBytes) {
            put32(&m[1], first);
            m.resize(5 + (last - first) / 8 + 1, 0);
            for (uint32_t p : pages) m[5 + (p - first) / 8] |= uint8_t(1u << ((p - first) % 8));
            return rows_.place(m.data(), m.size());
        }
        // One 4-byte slot for each 32736-page range up to the last page. A slot stays 0 until a
        // page in its range needs a bitmap.
        m.assign(1 + 4 * (last / kMapBitsPerPage + 1), 0);
        m[0] = 1;
        for (uint32_t p : pages) {
            // For example, page 40000 falls in slot 1 at bit 7264, which sets bit 0 of byte 4 +
            // 908 on that slot's map page.
            const uint32_t slot = p / kMapBitsPerPage, bit = p % kMapBitsPerPage;
            uint32_t mapPage = 0;
            // The slot is read back from the row to see whether its bitmap page exists yet.
            for (int b = 0; b < 4; ++b) mapPage |= uint32_t(m[1 + 4 * slot + b]) << (8 * b);
            if (!mapPage) {
                mapPage = file_.addPage();
                uint8_t* mp = file_.page(mapPage);
                mp[0] = 0x05;
                mp[1] = 0x01;
                put32(&m[1 + 4 * slot], mapPage);
            }
            file_.page(mapPage)[4 + bit / 8] |= uint8_t(1u << (bit % 8));
        }
        if (m.size() > kMaxRow) throw std::runtime_error("the file is too large for a Jet usage map");
        return rows_.place(m.data(), m.size());
    }

    // The free-space map of every table: an inline row with no pages.
    uint32_t addEmpty() {
        const uint8_t m[5] = {};
        return rows_.place(m, sizeof m);
    }

private:
    File& file_;
    RowPages rows_;
};

void writeHeader(File& f) {
    uint8_t* p = f.page(0);
    p[1] = 0x01;
    // The 16 bytes include the literal's terminating zero.
    std::memcpy(p + 4, "Standard Jet DB", 16);
    p[0x14] = 0x01;  // Jet 4
    // The scrambled range runs from 0x18 to 0x97. The code page at 0x3C and the sort order at 0x6E
    // lie inside it, so they must be written before the rc4 call at the end, not after.
    uint8_t* scrambled = p + 0x18;
    put16(p + 0x3C, 1252);          // code page
    put16(p + 0x6E, kSortGeneral);  // sort order; the database key at 0x3E stays 0: pages are plain
    reader::rc4(reader::headerKey, sizeof reader::headerKey, scrambled, 128);
}

// Compares ASCII case-insensitively. Names of different length never match.
bool sameName(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y)); });
}

// Table and column names must be 1 to 64 printable ASCII characters, which appendName relies on.
void checkName(const std::string& name, const char* what) {
    if (name.empty() || name.size() > 64)
        throw std::runtime_error(std::string("a ") + what + " name must have 1 to 64 characters: \"" + name + "\"");
    for (char c : name)
        if (uint8_t(c) < 0x20 || uint8_t(c) > 0x7E)
            throw std::runtime_error(std::string("a ") + what + " name must be printable ASCII: \"" + name + "\"");
}

// All validation runs before any page is built, so a rejected input produces no bytes.
void checkTables(const std::vector<Table>& tables) {
    for (size_t t = 0; t < tables.size(); ++t) {
        const Table& tab = tables[t];
        checkName(tab.name, "table");
        if (sameName(tab.name, "MSysObjects")) throw std::runtime_error("the table name MSysObjects is reserved");
        for (size_t u = 0; u < t; ++u)
            if (sameName(tables[u].name, tab.name)) throw std::runtime_error("two tables are named " + tab.name);
        for (const Column& col : tab.columns)
            if (col.type == ColumnType::Decimal && (col.precision < 1 || col.precision > 28 || col.scale > col.precision))
                throw std::runtime_error("table " + tab.name + ", column " + col.name +
                                         ": a Decimal needs a precision of 1 to 28 and a scale within it");
        if (tab.columns.empty() || tab.columns.size() > 255)
            throw std::runtime_error("table " + tab.name + " must have 1 to 255 columns");
        for (size_t c = 0; c < tab.columns.size(); ++c) {
            checkName(tab.columns[c].name, "column");
            for (size_t d = 0; d < c; ++d)
                if (sameName(tab.columns[d].name, tab.columns[c].name))
                    throw std::runtime_error("table " + tab.name + " has two columns named " + tab.columns[c].name);
        }
        for (size_t i = 0; i < tab.moved.size(); ++i)
            if (tab.moved[i] >= tab.rows.size() || std::count(tab.moved.begin(), tab.moved.begin() + i, tab.moved[i]))
                throw std::runtime_error("table " + tab.name + ": a moved row must be one of its rows, once");
        std::vector<const std::vector<Cell>*> rows;
        for (const auto& row : tab.rows) rows.push_back(&row);
        for (const DeletedRows& d : tab.deleted) {
            // before may equal the row count, meaning after the last row. The flags must include
            // 0x8000 and nothing in 0x3FFF, so only 0x8000 and 0xC000 pass.
            if (d.before > tab.rows.size() || !(d.flags & 0x8000) || (d.flags & 0x3FFF))
                throw std::runtime_error("table " + tab.name + ": deleted rows lie among its rows, flagged 0x8000");
            for (const auto& row : d.rows) rows.push_back(&row);
        }
        // Rows are numbered from 1 in the messages: the live rows first, then the rows of each
        // deleted group in the given order.
        for (size_t r = 0; r < rows.size(); ++r) {
            const auto& row = *rows[r];
            if (row.size() != tab.columns.size())
                throw std::runtime_error("table " + tab.name + ": row " + std::to_string(r + 1) + " has " +
                                         std::to_string(row.size()) + " values for " +
                                         std::to_string(tab.columns.size()) + " columns");
            for (size_t c = 0; c < row.size(); ++c) {
                if (row[c].isNull) continue;
                const ColumnType type = tab.columns[c].type;
                const Cell& v = row[c];
                const std::string where = "table " + tab.name + ", column " + tab.columns[c].name + ": ";
                auto range = [&](int64_t lo, int64_t hi, const char* type) {
                    if (v.number < lo || v.number > hi)
                        throw std::runtime_error(where + std::to_string(v.number) + " does not fit " + type);
                };
                switch (type) {
                case ColumnType::YesNo: range(0, 1, "a Yes/No"); break;
                case ColumnType::Byte: range(0, 255, "a Byte"); break;
                case ColumnType::Integer: range(-32768, 32767, "an Integer"); break;
                case ColumnType::Long: range(INT32_MIN, INT32_MAX, "a Long Integer"); break;
                case ColumnType::Text:
                    // A limit of 255 UTF-16 units, matching the 510-byte column size.
                    if (v.text.size() > 255) throw std::runtime_error(where + "a text of more than 255 characters");
                    break;
                case ColumnType::Binary:
                    if (v.bytes.size() > 255) throw std::runtime_error(where + "more than 255 bytes");
                    break;
                case ColumnType::Guid:
                    if (v.bytes.size() != 16) throw std::runtime_error(where + "a Replication ID has 16 bytes");
                    break;
                case ColumnType::Decimal: {
                    // The limit is 10^precision. Since precision is at most 28, 10^28 fits in 128
                    // bits.
                    unsigned __int128 limit = 1;
                    for (int i = 0; i < tab.columns[c].precision; ++i) limit *= 10;
                    if (v.magnitude >= limit) throw std::runtime_error(where + "more digits than the precision");
                    break;
                }
                default: break;
                }
            }
        }
    }
}

uint8_t typeCode(ColumnType t) {
    switch (t) {
    case ColumnType::Long: return reader::Long;
    case ColumnType::Integer: return reader::Integer;
    case ColumnType::Text: return reader::Text;
    case ColumnType::Memo: return reader::Memo;
    case ColumnType::YesNo: return reader::Bool;
    case ColumnType::Byte: return reader::Byte;
    case ColumnType::Currency: return reader::Currency;
    case ColumnType::Single: return reader::Single;
    case ColumnType::Double: return reader::Double;
    case ColumnType::DateTime: return reader::DateTime;
    case ColumnType::Binary: return reader::Binary;
    case ColumnType::Ole: return reader::Ole;
    case ColumnType::Guid: return reader::Guid;
    case ColumnType::Decimal: return reader::Decimal;
    }
    // Reached only for a value outside the enumerators listed.
    throw std::logic_error("jet: unknown column type");
}

std::vector<uint8_t> build(const std::vector<Table>& tables, const std::vector<CatalogRow>& extraRows) {
    checkTables(tables);
    File f;
    f.addPage();                // header
    f.addPage();                // usage maps
    // The catalog definition must be page 2, right after the header and the first usage-map page.
    const uint32_t catalogDef = f.addPage();

    // The columns of an Access-made MSysObjects, in their order.
    const Layout catalog = makeLayout({{"Id", reader::Long}, {"ParentId", reader::Long}, {"Name", reader::Text},
                                       {"Type", reader::Integer}, {"DateCreate", reader::DateTime},
                                       {"DateUpdate", reader::DateTime}, {"Owner", reader::Binary},
                                       {"Flags", reader::Long}, {"Database", reader::Memo}, {"Connect", reader::Memo},
                                       {"ForeignName", reader::Text}, {"RmtInfoShort", reader::Binary},
                                       {"RmtInfoLong", reader::Ole}, {"Lv", reader::Ole}, {"LvProp", reader::Ole},
                                       {"LvModule", reader::Ole}, {"LvExtra", reader::Ole}});
    std::vector<Layout> layouts;
    std::vector<std::vector<uint32_t>> defPages;
    for (const Table& t : tables) {
        std::vector<ColumnDecl> cols;
        for (const Column& c : t.columns) cols.push_back({c.name, typeCode(c.type), c.precision, c.scale});
        layouts.push_back(makeLayout(cols));
        std::vector<uint32_t> pages;
        // A definition's size depends only on the layout, not on the row count or the map
        // references. Sizing with zeros therefore gives the final page count, and all definitions
        // are reserved before any row page.
        const size_t n = definitionPages(tableDefinition(layouts.back(), 0, false, 0, 0).size());
        for (size_t i = 0; i < n; ++i) pages.push_back(f.addPage());
        defPages.push_back(std::move(pages));
    }

    LongValues longValues(f);
    // The catalog as Access starts it: the containers Tables, Databases and Relationships (type 3,
    // children of the root 0x0F000000), the database object MSysDb, MSysObjects itself among the
    // Tables; then the user tables in the given order. Readers find tables as the Tables' children.
    constexpr int32_t root = 0x0F000000, tablesId = root + 1, databasesId = root + 2;
    std::vector<std::vector<Cell>> catalogRows;
    // All other catalog columns stay null.
    auto object = [&](int32_t id, int32_t parent, const std::u16string& name, int type, uint32_t flags) {
        std::vector<Cell> row(catalog.cols.size(), Cell::null());
        row[0] = Cell::of(id);
        row[1] = Cell::of(parent);
        row[2] = Cell::of(name);
        row[3] = Cell::of(type);
        row[7] = Cell::of(int32_t(flags));
        catalogRows.push_back(std::move(row));
    };
    object(tablesId, root, u"Tables", 3, 0x80000000u);
    object(databasesId, root, u"Databases", 3, 0x80000000u);
    object(root + 3, root, u"Relationships", 3, 0x80000000u);
    object(0x10000000, databasesId, u"MSysDb", 2, 0x80000000u);
    object(int32_t(catalogDef), tablesId, u"MSysObjects", 1, 0x80000000u);
    for (size_t t = 0; t < tables.size(); ++t)
        object(int32_t(defPages[t][0]), tablesId, std::u16string(tables[t].name.begin(), tables[t].name.end()), 1, 0);
    // Each extra row is one more child of Tables that reuses an existing table's definition page
    // as its id. The match is found case-insensitively.
    for (const CatalogRow& row : extraRows) {
        size_t t = 0;
        while (t < tables.size() && !sameName(tables[t].name, row.definitionOf)) ++t;
        if (t == tables.size()) throw std::runtime_error("a catalog row shares the definition of no table: " + row.definitionOf);
        object(int32_t(defPages[t][0]), tablesId, row.name, 1, 0);
    }
    // Catalog data pages are owned by page 2. Memos too long for a catalog row go to the shared
    // long-value rows.
    RowPages catalogPages(f, catalogDef);
    {
        RowBuilder rb(catalog);
        for (const auto& row : catalogRows) {
            const auto& bytes = rb.build(row, longValues);
            catalogPages.place(bytes.data(), bytes.size());
        }
    }

    std::vector<std::vector<uint32_t>> dataPages;
    for (size_t t = 0; t < tables.size(); ++t) {
        const Table& tab = tables[t];
        RowPages pages(f, defPages[t][0]);
        RowBuilder rb(layouts[t]);
        std::vector<const DeletedRows*> deleted;
        for (const DeletedRows& d : tab.deleted) deleted.push_back(&d);
        // A stable sort keeps groups with the same position in their given order.
        std::stable_sort(deleted.begin(), deleted.end(),
                         [](const DeletedRows* a, const DeletedRows* b) { return a->before < b->before; });
        auto next = deleted.begin();
        // Places every group due before row index `before`. A group marked ownPage closes the open
        // page before and after, so its rows share a page with no other rows.
        auto placeDeleted = [&](size_t before) {
            for (; next != deleted.end() && (*next)->before == before; ++next) {
                if ((*next)->ownPage) pages.endPage();
                for (const auto& row : (*next)->rows) {
                    const auto& bytes = rb.build(row, longValues);
                    pages.place(bytes.data(), bytes.size(), (*next)->flags);
                }
                if ((*next)->ownPage) pages.endPage();
            }
        };
        std::vector<std::pair<uint32_t, size_t>> pointers;  // a moved row's place, its index
        for (size_t r = 0; r < tab.rows.size(); ++r) {
            placeDeleted(r);
            if (std::find(tab.moved.begin(), tab.moved.end(), r) != tab.moved.end()) {
                const uint8_t none[4] = {};
                // A moved row first gets a 4-byte placeholder flagged 0x4000. It is filled with
                // the real row's reference once that row has been placed.
                pointers.emplace_back(pages.place(none, sizeof none, 0x4000), r);
                continue;
            }
            const auto& bytes = rb.build(tab.rows[r], longValues);
            pages.place(bytes.data(), bytes.size());
        }
        // Groups whose position equals the row count come after the last live row.
        placeDeleted(tab.rows.size());
        // The moved rows' data start on a fresh page.
        if (!pointers.empty()) pages.endPage();
        for (const auto& [place, r] : pointers) {
            const auto& bytes = rb.build(tab.rows[r], longValues);
            const uint32_t data = pages.place(bytes.data(), bytes.size(), 0x8000);
            put32(pages.at(place), data);  // row number in the low byte, the page above it
        }
        // Holds every data page of the table, including those opened by placeAlone on its behalf.
        dataPages.push_back(pages.pages());
    }

    // Usage maps are built only now, when every data page number is known.
    UsageMaps maps(f);
    {
        // The catalog's map rows come first, then one used map and one empty free map per table in
        // table order.
        const uint32_t used = maps.add(catalogPages.pages()), free = maps.addEmpty();
        // The catalog's row count includes the extra rows.
        const auto def = tableDefinition(catalog, uint32_t(catalogRows.size()), true, used, free);
        if (def.size() > kPageSize) throw std::logic_error("jet: catalog definition exceeds a page");
        storeDefinition(f, def, {catalogDef});
    }
    for (size_t t = 0; t < tables.size(); ++t) {
        const uint32_t used = maps.add(dataPages[t]), free = maps.addEmpty();
        // Only the live rows are counted; deleted groups are left out.
        storeDefinition(f, tableDefinition(layouts[t], uint32_t(tables[t].rows.size()), false, used, free),
                        defPages[t]);
    }
    // The header is scrambled last, after everything else is in place.
    writeHeader(f);
    return f.bytes();
}

} // namespace

void writeFile(const std::string& path, const std::vector<Table>& tables, const std::vector<CatalogRow>& extraRows) {
    // The whole file is built and validated in memory before anything is written to disk.
    const std::vector<uint8_t> bytes = build(tables, extraRows);
    // Written beside the target and renamed, so that a failure leaves no half-written file.
    const std::string tmp = path + ".part";
    {
        // Truncation overwrites any temporary file left from an earlier run.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot create " + tmp);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Checking the stream after close also catches errors that happen while flushing.
        out.close();
        if (!out) {
            std::remove(tmp.c_str());
            throw std::runtime_error("cannot write " + tmp);
        }
    }
    // If the rename fails, the temporary file is removed and the target path is not changed by
    // this call.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        throw std::runtime_error("cannot replace " + path);
    }
}

} // namespace jet
