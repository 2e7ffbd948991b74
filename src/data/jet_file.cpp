// Jet 4.0 layout as read here (4 KB pages, little-endian):
//   page 0        header; 128 bytes from 0x18 RC4-scrambled with a fixed key; 0x3E the page key
//   type 0x01     data page: owner (table definition page) at 4, row count at 12, row offsets from 14
//   type 0x02     table definition, continued on the page named at 4
//   type 0x05     usage-map bitmap page
// A row offset's top bits flag a deleted row (0x8000; 0x4000 may be set too) and an overflow row
// (0x4000 alone): a row an update moved elsewhere, which now holds a pointer to its data (row
// number in the low byte, page in the upper three); the data are flagged deleted where they lie,
// so only the pointer reaches them.
#include "data/jet_file.h"

#include "data/wtf8.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <cerrno>
#include <unistd.h>

namespace data::detail::jet {

namespace {

// Page n starts at byte n * 4096; a page/row pointer holds the page in its upper 24 bits.
constexpr uint32_t pageSize = 4096;
// Row offsets start here, two bytes each, so row r's offset is at 14 + 2r.
constexpr uint32_t rowsStart = 14;
// The low 13 bits of a row offset give its byte position in the page; the bits above are flags.
constexpr uint32_t offsetMask = 0x1FFF;
// Bounds a definition's page chain, so a damaged chain cannot grow the joined definition without
// limit.
constexpr uint32_t maxDefinitionPages = 64;
// A long-value field holds its length word at 0 and a page/row pointer at 4, and inline data start
// at 12.
constexpr size_t memoHeader = 12;
// A page's slot is its number modulo this count, so pages 512 apart share a slot.
constexpr size_t cachedPages = 512;  // 2 MB of pages read from the file
// loadRun fetches up to this many consecutive pages with one pread loop.
constexpr uint32_t runPages = 16;     // read together: rows and long values lie in runs of pages

// Little-endian reads, the file's byte order, from unaligned bytes.
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Bounds-checked reads from one definition.
struct Bytes {
    const uint8_t* p;
    size_t n;
    // Written as size > n - offset so that offset + size cannot overflow; any out-of-range read
    // ends in damaged, which throws.
    const uint8_t* at(size_t offset, size_t size) const {
        if (offset > n || size > n - offset) damaged("a table definition is cut short");
        return p + offset;
    }
    uint8_t byte(size_t o) const { return *at(o, 1); }
    uint16_t word(size_t o) const { return u16(at(o, 2)); }
    uint32_t dword(size_t o) const { return u32(at(o, 4)); }
};

void appendAscii(std::string& out, std::string_view s) { out.append(s.data(), s.size()); }

// Any uint64 has at most 20 decimal digits, so 24 chars always suffice.
void appendDigits(std::string& out, uint64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Currency: a count of ten-thousandths, written with exactly four places.
void appendCurrency(std::string& out, int64_t v) {
    // The magnitude is taken in unsigned arithmetic, so the most negative int64 negates without
    // overflow.
    const uint64_t a = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
    if (v < 0) out += '-';
    appendDigits(out, a / 10000);
    char frac[5];
    uint64_t f = a % 10000;
    // The four places are filled from the last digit back, keeping leading zeros: v = -12345 gives
    // -1.2345 and v = 5 gives 0.0005.
    for (int i = 3; i >= 0; --i, f /= 10) frac[i] = char('0' + f % 10);
    frac[4] = 0;
    out += '.';
    out += frac;
}

// Decimal: sign byte, then four 32-bit little-endian words, the most significant first.
void appendDecimal(std::string& out, const uint8_t* v, int scale) {
    // The 128-bit mantissa is built from the four words, most significant first.
    unsigned __int128 m = 0;
    for (int w = 0; w < 4; ++w) m = (m << 32) | u32(v + 1 + 4 * w);
    // The sign is bit 0x80 of the first byte; a zero mantissa prints without '-'.
    const bool negative = (v[0] & 0x80) && m != 0;
    // Digits are built least significant first and padded with zeros until there are more than
    // scale of them, so that after reversal at least one integer digit remains: m = 5 with scale 2
    // becomes 500, reversed 005, and prints 0.05.
    std::string digits;
    do {
        digits += char('0' + int(m % 10));
        m /= 10;
    } while (m);
    while (int(digits.size()) <= scale) digits += '0';
    std::reverse(digits.begin(), digits.end());
    if (negative) out += '-';
    out.append(digits, 0, digits.size() - size_t(scale));
    if (scale > 0) {
        out += '.';
        out.append(digits, digits.size() - size_t(scale));
    }
}

void appendGuid(std::string& out, const uint8_t* g) {
    static const char hex[] = "0123456789ABCDEF";
    auto put = [&](uint8_t b) {
        out += hex[b >> 4];
        out += hex[b & 15];
    };
    out += '{';
    // The first three groups are stored little-endian, so their bytes are written reversed; the
    // last eight bytes are written in order.
    for (int i : {3, 2, 1, 0}) put(g[i]);
    out += '-';
    for (int i : {5, 4}) put(g[i]);
    out += '-';
    for (int i : {7, 6}) put(g[i]);
    out += '-';
    for (int i : {8, 9}) put(g[i]);
    out += '-';
    for (int i = 10; i < 16; ++i) put(g[i]);
    out += '}';
}

// The civil date of a day count from 1970-01-01 (proleptic Gregorian).
void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    // The day count is split into 400-year eras; the floored division keeps negative counts, dates
    // before 1970, in the right era.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March, so mp 10 and 11 are January and February, which belong to the
    // next civil year, hence the year bump.
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
}

// Date/Time: days since 1899-12-30; the fraction is the time of day, also before that date
// (-1.25 is 1899-12-29 06:00). ISO 8601 to the millisecond when the years are 0001 to 9999.
bool appendDate(std::string& out, double v) {
    // Rejects NaN, infinities and values outside this range before any conversion to integers;
    // decode then keeps the raw double or the text NaN.
    if (!std::isfinite(v) || v < -693593.0 || v > 2958466.0) return false;
    // trunc rounds toward zero and fabs takes the fraction's size, so a negative value adds its
    // time to its day rather than subtracting it.
    const double day = std::trunc(v);
    int64_t ms = std::llround(std::fabs(v - day) * 86400000.0);
    int64_t days = int64_t(day) - 25569;  // to 1970-01-01
    // Rounding can reach a whole day when the fraction lies within half a millisecond of 1; that
    // carries into the next day, so 0.9999999999 becomes 1899-12-31T00:00:00.
    if (ms >= 86400000) {
        ms -= 86400000;
        ++days;
    }
    int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    // Only four-digit years are written, so the %04d field keeps a fixed width.
    if (y < 1 || y > 9999) return false;
    char buf[40];
    const int h = int(ms / 3600000), mi = int(ms / 60000 % 60), s = int(ms / 1000 % 60), f = int(ms % 1000);
    int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d", int(y), m, d, h, mi, s);
    // Milliseconds appear only when nonzero: 0.5 gives 1899-12-30T12:00:00.
    if (f) n += std::snprintf(buf + n, sizeof buf - size_t(n), ".%03d", f);
    out.append(buf, size_t(n));
    return true;
}

// The double nearest to the shortest decimal text of a Single, so that the value reads as
// that text and converts back to the same Single.
double singleAsDouble(float f) {
    // to_chars without a precision gives the shortest text that converts back to the same float,
    // so the Single 0.1 becomes the double 0.1 rather than 0.100000001490116.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, f);
    double d = f;
    // If parsing fails, d keeps the plainly widened value.
    std::from_chars(buf, r.ptr, d);
    return d;
}

} // namespace

// Every structural fault becomes a Fault naming the reason in parentheses; it never returns.
void damaged(const char* where) {
    throw Fault{QStringLiteral("the file is damaged or truncated (%1)").arg(QLatin1String(where))};
}

// The bytes a fixed type takes in a row; Bool takes none because its value is its null-mask bit,
// and -1 marks types whose size comes from the column entry.
int fixedSize(uint8_t type) {
    switch (type) {
    case Bool: return 0;
    case Byte: return 1;
    case Integer: return 2;
    case Long: case Single: return 4;
    case Currency: case Double: case DateTime: return 8;
    case Guid: return 16;
    case Decimal: return 17;
    default: return -1;
    }
}

// Decodes Jet text into WTF-8: plain UTF-16LE, or, after a leading FF FE, the compressed form,
// where each zero byte toggles between one-byte characters and two-byte units. Surrogate pairs are
// joined, and a lone surrogate is written as it stands, which WTF-8 allows.
void appendText(const uint8_t* p, size_t n, std::string& out) {
    const size_t old = out.size();
    out.resize(old + 2 * n);  // WTF-8 takes at most two bytes per byte read here
    char* o = out.data() + old;
    bool compressed = false;
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        p += 2;
        n -= 2;
        compressed = true;
    }
    const bool switches = compressed;  // only the compressed form knows the 0 switch
    char32_t high = 0;                 // a high surrogate waiting for its partner
    while (n > 0) {
        char32_t u;
        if (switches && *p == 0) {
            compressed = !compressed;
            ++p;
            --n;
            continue;
        }
        if (compressed) {
            u = *p;
            ++p;
            --n;
        } else if (n >= 2) {
            u = char32_t(p[0] | (p[1] << 8));
            p += 2;
            n -= 2;
        } else {
            // An odd byte left over in two-byte mode is dropped.
            break;
        }
        // A waiting high surrogate followed by a low one makes one code point: D83D then DE00
        // gives U+1F600.
        if (high) {
            if (u >= 0xDC00 && u < 0xE000) {
                o = putWtf8(o, 0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00));
                high = 0;
                continue;
            }
            // A high surrogate not followed by a low one is written alone, and u is then handled
            // as usual.
            o = putWtf8(o, high);
            high = 0;
        }
        if (u >= 0xD800 && u < 0xDC00) high = u;
        else o = putWtf8(o, u);
    }
    // A high surrogate at the very end is kept as well.
    if (high) o = putWtf8(o, high);
    // Shrinks the room reserved above to what was written.
    out.resize(size_t(o - out.data()));
}

// An in-memory file: pages are served straight from bytes_, or through the cache when the file is
// encrypted.
File::File(QByteArray bytes) : bytes_(std::move(bytes)) {
    checkHeader(bytes_.size(), reinterpret_cast<const uint8_t*>(bytes_.constData()), size_t(bytes_.size()));
}

// A file read through its descriptor: only the head is read here, and later pages come in runs on
// demand.
File::File(core::FileDescriptor fd, int64_t size) : fd_(std::move(fd)) {
    uint8_t head[pageSize];
    size_t got = 0;
    // Reads up to one page, or less when the stated size is smaller, so checkHeader sees the
    // file's true head.
    while (got < std::min<uint64_t>(uint64_t(std::max<int64_t>(size, 0)), pageSize)) {
        const ssize_t n = ::pread(fd_.get(), head + got, pageSize - got, off_t(got));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Fault{QStringLiteral("the file cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)))};
        }
        got += size_t(n);
    }
    // Fewer bytes than the stated size promised means the file shrank after it was opened.
    if (int64_t(got) < std::min<int64_t>(size, pageSize)) throw Fault{QStringLiteral("the file has changed since it was opened")};
    checkHeader(size, head, got);
}

void File::checkHeader(int64_t size, const uint8_t* p, size_t headSize) {
    // The checks run from broad to specific, so the message names the nearest kind of file: empty,
    // newer Access, not Jet, Jet 3, and then size and shape.
    if (size <= 0) throw Fault{QStringLiteral("the file is empty")};
    // headSize >= 0x15 ensures that the 16 bytes compared from offset 4 and the version byte at
    // 0x14 lie within the head.
    if (headSize >= 0x15 && p[0] == 0 && std::memcmp(p + 4, "Standard ACE DB", 16) == 0)
        throw Fault{QStringLiteral("it is an Access 2007 or later database, not a Jet 4.0 database")};
    if (headSize < 0x15 || p[0] != 0 || std::memcmp(p + 4, "Standard Jet DB", 16) != 0)
        throw Fault{QStringLiteral("it is not a Jet 4.0 database")};
    if (p[0x14] == 0) throw Fault{QStringLiteral("it is a Jet 3 database, not a Jet 4.0 database")};
    if (p[0x14] != 1) throw Fault{QStringLiteral("it is not a Jet 4.0 database")};
    if (size > maxFileSize) throw Fault{QStringLiteral("it is larger than a Jet 4.0 database can be (2 GB)")};
    // A size that is not a multiple of 4096, or is under three pages, cannot hold the header and
    // the catalog at page 2.
    if (size % pageSize != 0) damaged("the file does not end on a page boundary");
    if (size < 3 * int64_t(pageSize)) damaged("the catalog is missing");
    // The count fits 32 bits because the size was capped above.
    pages_ = uint32_t(size / pageSize);

    // The 128 bytes from 0x18 are decrypted on a copy; the page key at file offset 0x3E sits 0x26
    // into that copy.
    uint8_t header[128];
    std::memcpy(header, p + 0x18, sizeof header);
    rc4(headerKey, sizeof headerKey, header, sizeof header);
    key_ = u32(header + 0x3E - 0x18);  // every page but the header is RC4-encrypted under key XOR its number
    // The cache is needed when pages come from the descriptor or must be decrypted; an unencrypted
    // in-memory file is served straight from bytes_.
    if (fd_.get() >= 0 || key_ != 0) cache_.resize(cachedPages);
}

// Empties every slot and frees the run buffer, so each page is read again when next asked for.
void File::forgetPages() {
    for (Slot& s : cache_) s = Slot{};
    run_.reset();
}

// Copies page n into its slot and decrypts it there in place.
void File::store(uint32_t n, const uint8_t* bytes) const {
    Slot& s = cache_[n % cache_.size()];
    // A page still held elsewhere keeps its bytes; the slot takes new ones.
    if (!s.bytes || s.bytes.use_count() > 1) s.bytes.reset(new uint8_t[pageSize]);
    std::memcpy(s.bytes.get(), bytes, pageSize);
    if (key_ != 0 && n != 0) {  // the header page is not encrypted
        // Each page's key is the header key XOR the page number, as four little-endian bytes.
        const uint32_t k = key_ ^ n;
        const uint8_t pageKey[4] = {uint8_t(k), uint8_t(k >> 8), uint8_t(k >> 16), uint8_t(k >> 24)};
        rc4(pageKey, sizeof pageKey, s.bytes.get(), pageSize);
    }
    s.number = n;
}

// The returned view shares ownership of its slot's buffer, so it stays readable after the cache
// moves on.
PageRef File::page(uint32_t n) const {
    if (n >= pages_) damaged("a page number lies beyond the end of the file");
    // Uncached: a pointer into bytes_ with no owner, valid while this File lives.
    if (cache_.empty()) return PageRef({}, reinterpret_cast<const uint8_t*>(bytes_.constData()) + size_t(n) * pageSize);
    Slot& s = cache_[n % cache_.size()];
    // A miss: the slot holds another page, or none yet.
    if (s.number != n || !s.bytes) {
        if (fd_.get() >= 0) loadRun(n);
        else store(n, reinterpret_cast<const uint8_t*>(bytes_.constData()) + size_t(n) * pageSize);
    }
    return PageRef(s.bytes, s.bytes.get());
}

// Reads up to 16 pages from n, fewer near the end of the file: with 100 pages, n = 90 wants 10.
uint32_t File::loadRun(uint32_t n) const {
    const uint32_t want = std::min<uint32_t>(runPages, pages_ - n);
    if (!run_) run_.reset(new uint8_t[size_t(runPages) * pageSize]);
    size_t got = 0;
    while (got < size_t(want) * pageSize) {
        const ssize_t r = ::pread(fd_.get(), run_.get() + got, size_t(want) * pageSize - got, off_t(uint64_t(n) * pageSize + got));
        if (r == 0) break;
        if (r < 0) {
            if (errno == EINTR) continue;
            throw Fault{QStringLiteral("the file cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)))};
        }
        got += size_t(r);
    }
    const uint32_t whole = uint32_t(got / pageSize);
    // Not even page n arrived, so the file shrank after it was opened; a partial last page is
    // ignored.
    if (whole == 0) throw Fault{QStringLiteral("the file has changed since it was opened")};
    for (uint32_t i = 0; i < whole; ++i) {
        Slot& s = cache_[(n + i) % cache_.size()];
        // Later pages already cached keep their buffers; page n itself, a miss, is always stored.
        if (i > 0 && s.number == n + i && s.bytes) continue;  // read before: its bytes stay
        store(n + i, run_.get() + size_t(i) * pageSize);
    }
    return whole;
}

// pageRow holds the page in its upper 24 bits and the row in its low 8, so 0x1203 is row 3 of page
// 0x12.
RowRef File::rowAt(uint32_t pageRow) const {
    PageRef p = page(pageRow >> 8);
    const uint32_t row = pageRow & 0xFF;
    const uint32_t count = u16(p + 12);
    if (row >= count) damaged("a row pointer names a row its page does not have");
    // The offset table must fit in the page before any entry is read from it.
    if (rowsStart + 2 * count > pageSize) damaged("a page counts more rows than it can hold");
    const uint32_t start = u16(p + rowsStart + 2 * row) & offsetMask;
    // Rows fill the page from its end backward, so row r ends where row r-1 starts and row 0 ends
    // at the page end; flag bits are masked off both offsets.
    const uint32_t end = row == 0 ? pageSize : u16(p + rowsStart + 2 * (row - 1)) & offsetMask;
    // The row must lie after the offset table and within the page; start equal to end gives an
    // empty row.
    if (start < rowsStart + 2 * count || start > end || end > pageSize) damaged("a row lies outside its page");
    const uint8_t* bytes = p + start;
    // The PageRef travels with the row, so its bytes stay alive while the caller uses them.
    return {std::move(p), bytes, end - start};
}

// Lists the pages a table's usage map marks, in the map's order, each checked against the page
// count.
std::vector<uint32_t> File::usedPages(uint32_t mapRow) const {
    const auto [held, m, len] = rowAt(mapRow);
    std::vector<uint32_t> found;
    // The pages themselves are read once, by the scan, which passes over those the table does
    // not own.
    auto take = [&](uint64_t n) {
        if (n >= pages_) damaged("a usage map names a page beyond the end of the file");
        found.push_back(uint32_t(n));
    };
    if (len < 1) damaged("a usage map is missing");
    // Kind 0 is inline: a 32-bit first page, then a bitmap in which bit b of bitmap byte i marks
    // page first + 8i + b; with first = 40, a first bitmap byte 0x05 marks pages 40 and 42.
    if (m[0] == 0) {
        if (len < 5) damaged("a usage map is cut short");
        const uint64_t first = u32(m + 1);
        for (size_t i = 5; i < len; ++i)
            for (int b = 0; m[i] && b < 8; ++b)
                if (m[i] & (1u << b)) take(first + (i - 5) * 8 + size_t(b));
    } else if (m[0] == 1) {
        // Kind 1 names map pages, each covering (4096 - 4) * 8 pages after a 4-byte header; slot s
        // starts s times that count in, and a zero slot is skipped.
        const uint64_t bitsPerPage = (pageSize - 4) * 8;
        // Slots run only as far as the last whole 4-byte entry of the row.
        for (size_t slot = 0; 1 + 4 * slot + 4 <= len; ++slot) {
            const uint32_t mapPage = u32(m + 1 + 4 * slot);
            if (!mapPage) continue;
            const PageRef bits = page(mapPage);
            if (bits[0] != 0x05) damaged("a usage map names a page that is not a map page");
            // A zero byte is passed over without its bits being tested.
            for (size_t i = 4; i < pageSize; ++i)
                for (int b = 0; bits[i] && b < 8; ++b)
                    if (bits[i] & (1u << b)) take(slot * bitsPerPage + (i - 4) * 8 + size_t(b));
        }
    } else {
        damaged("a usage map has an unknown kind");
    }
    return found;
}

// Joins the definition's page chain into one buffer, the first page whole and each continuation
// without its 8-byte header, then reads it through Bytes so every field read is bounds-checked.
TableDef File::table(const QString& name, uint32_t first) const {
    std::string def;
    std::unordered_set<uint32_t> seen;
    for (uint32_t n = first; n != 0;) {
        // A page seen twice means the chain loops back on itself.
        if (!seen.insert(n).second) damaged("the pages of a table definition form a loop");
        if (seen.size() > maxDefinitionPages) damaged("a table definition runs over too many pages");
        const PageRef p = page(n);
        if (p[0] != 0x02) damaged("a table definition page is not one");
        const size_t from = n == first ? 0 : 8;
        def.append(reinterpret_cast<const char*>(static_cast<const uint8_t*>(p)) + from, pageSize - from);
        // The next page of the chain; 0 ends it.
        n = u32(p + 4);
    }
    const Bytes d{reinterpret_cast<const uint8_t*>(def.data()), def.size()};

    TableDef t;
    t.name = name;
    t.page = first;
    // Fields at fixed offsets of the joined definition: row count at 16, variable column count at
    // 43, column count at 45, index count at 51, usage-map pointer at 55.
    t.rowCount = d.dword(16);
    t.varColumns = d.word(43);
    const uint32_t columnCount = d.word(45);
    const uint64_t realIndexes = d.dword(51);
    // Bounding the count first keeps the multiplication below from overflowing.
    if (realIndexes > d.n / 12) damaged("a table definition counts more indexes than it holds");
    // Column entries, 25 bytes each, start after 63 bytes and 12 bytes per index.
    size_t at = 63 + size_t(realIndexes) * 12;
    std::vector<Column> cols;
    for (uint32_t i = 0; i < columnCount; ++i, at += 25) {
        const uint8_t* e = d.at(at, 25);
        Column c;
        c.type = e[0];
        c.number = u16(e + 5);
        c.varIndex = u16(e + 7);
        c.precision = e[11];
        c.scale = e[12];
        c.fixed = e[15] & 0x01;
        c.fixedOffset = u16(e + 21);
        // A known type takes its fixed size; any other takes the size stored in its entry.
        const int known = fixedSize(c.type);
        c.size = known >= 0 ? uint16_t(known) : u16(e + 23);
        cols.push_back(std::move(c));
    }
    // The names follow the entries in the same order, each a 16-bit byte length and then text.
    for (Column& c : cols) {
        const size_t len = d.word(at);
        const uint8_t* bytes = d.at(at + 2, len);
        at += 2 + len;
        std::string utf;
        appendText(bytes, len, utf);
        c.name = fromWtf8(utf.data(), utf.size());
    }
    // Columns in their numbers' order; a fixed column is in a row when fewer fixed columns
    // than the row holds come before it in that order.
    std::stable_sort(cols.begin(), cols.end(), [](const Column& a, const Column& b) { return a.number < b.number; });
    // With columns numbered 0 (fixed), 1 (variable) and 2 (fixed), the fixed ones get ordinals 0
    // and 1, and a row holding a single fixed column reads column 2 as absent.
    uint16_t fixedOrdinal = 0;
    for (Column& c : cols)
        if (c.fixed) c.fixedOrdinal = fixedOrdinal++;
    t.columns = std::move(cols);
    t.dataPages = usedPages(d.dword(55));
    return t;
}

// Appends a Memo or OLE value's bytes, stored inline, in one row elsewhere, or across a chain of
// rows. budget is charged for every byte read from other rows, so across one scan the total read
// out of line can never exceed the file's size.
void File::longValue(const uint8_t* field, size_t size, std::string& out, size_t& budget) const {
    if (size < memoHeader) damaged("a long value's header is cut short");
    const uint32_t head = u32(field);
    // The low 30 bits hold the length; bit 31 marks inline data and bit 30 a single row elsewhere.
    const uint32_t length = head & 0x3FFFFFFF;
    auto spend = [&](size_t n) {
        if (n > budget) damaged("long values overlap");
        budget -= n;
    };
    // Inline data are the field's bytes after the 12-byte header and cost nothing from budget.
    if (head & 0x80000000) {  // in the row
        out.append(reinterpret_cast<const char*>(field) + memoHeader, size - memoHeader);
    } else if (head & 0x40000000) {  // one row elsewhere
        const auto [held, row, len] = rowAt(u32(field + 4));
        // The length must fit in the row, and only that many bytes are taken.
        if (length > len) damaged("a long value is longer than its row");
        spend(length);
        out.append(reinterpret_cast<const char*>(row), length);
    } else {  // a chain of rows, each led by the page/row of the next
        // The whole length is charged up front, so a huge stated length fails before any row is
        // read.
        spend(length);
        std::unordered_set<uint32_t> seen;
        size_t got = 0;
        for (uint32_t at = u32(field + 4); at != 0;) {
            if (!seen.insert(at).second) damaged("a long value's rows form a loop");
            const auto [held, row, len] = rowAt(at);
            if (len < 4) damaged("a long value's row is cut short");
            // Each row gives a 4-byte next pointer and then data; the data so far may never pass
            // the stated length and must reach it exactly at the end.
            if (len - 4 > length - got) damaged("a long value's rows hold more than its length");
            out.append(reinterpret_cast<const char*>(row) + 4, len - 4);
            got += len - 4;
            at = u32(row);
        }
        if (got != length) damaged("a long value's rows hold less than its length");
    }
}

// Decodes one row into out, one Value per column of t: texts and blobs go into buffer by offset
// and length, numbers into the Value itself. When only is given, just that column is decoded and
// the rest stay default.
void File::decode(const TableDef& t, const uint8_t* r, size_t len, std::vector<Value>& out, std::string& buffer,
                  size_t& budget, Memos memos, size_t only) const {
    if (len < 2) damaged("a row is cut short");
    // A row starts with its column count and ends with its null mask, one bit per column rounded
    // up to bytes, so 10 columns take 2 bytes.
    const uint32_t rowColumns = u16(r);
    const size_t mask = (rowColumns + 7) / 8;
    if (mask + 2 > len) damaged("a row's null mask lies outside the row");
    const uint8_t* nulls = r + len - mask;
    size_t dataEnd = len - mask;
    uint32_t rowVar = 0;
    // Before the mask sit the variable-column count and rowVar + 1 offsets read backward, the
    // extra one marking where the last value ends; dataEnd moves before them.
    if (t.varColumns > 0) {
        if (dataEnd < 4) damaged("a row's variable-column table lies outside the row");
        rowVar = u16(r + dataEnd - 2);
        if (2 + 2 * (size_t(rowVar) + 1) + 2 > dataEnd) damaged("a row's variable-column table lies outside the row");
        dataEnd -= 2 + 2 * (size_t(rowVar) + 1);
    }
    const uint8_t* varTable = r + len - mask - 4;  // offset i at varTable - 2i
    // The row's fixed columns are its column count less its variable ones.
    const uint32_t rowFixed = rowColumns > rowVar ? rowColumns - rowVar : 0;

    // Every column starts as a default Value, and any column skipped below keeps it.
    out.assign(t.columns.size(), Value{});
    // SIZE_MAX means every column; otherwise the loop runs for only alone.
    for (size_t i = only == SIZE_MAX ? 0 : only; i < (only == SIZE_MAX ? t.columns.size() : only + 1); ++i) {
        const Column& c = t.columns[i];
        Value& v = out[i];
        const size_t bit = c.number;
        // A column the row does not count (added after it was written) is null, whatever its bit.
        const bool present = bit < rowColumns && (nulls[bit / 8] >> (bit % 8) & 1);
        // Bool is its null bit: 1 when set, 0 when not, never null.
        if (c.type == Bool) {
            v.kind = Value::Int;
            v.number = present ? 1 : 0;
            continue;
        }
        const uint8_t* p;
        size_t n;
        if (c.fixed) {
            if (c.fixedOrdinal >= rowFixed) continue;  // added after the row was written
            // Fixed offsets count from after the 2-byte column count.
            const size_t start = 2 + size_t(c.fixedOffset);
            if (start > dataEnd || c.size > dataEnd - start) damaged("a fixed column lies outside its row");
            p = r + start;
            n = c.size;
        } else {
            // A variable column the row has no slot for was added later and stays null.
            if (c.varIndex >= rowVar) continue;
            // Its value runs from its own offset to the next one.
            const size_t s = u16(varTable - 2 * size_t(c.varIndex)), e = u16(varTable - 2 * (size_t(c.varIndex) + 1));
            if (s < 2 || s > e || e > dataEnd) damaged("a variable column lies outside its row");
            p = r + s;
            n = e - s;
        }
        // The bounds above are checked even for a null value, so a damaged row fails whether or
        // not the column is set.
        if (!present) continue;
        const int want = fixedSize(c.type);
        // Other fixed types must take exactly their size; Bool was handled above.
        if (want > 0 && n != size_t(want)) damaged("a value has the wrong size for its type");
        switch (c.type) {
        case Byte: v.kind = Value::Int; v.number = p[0]; break;
        case Integer: v.kind = Value::Int; v.number = int16_t(u16(p)); break;
        case Long: v.kind = Value::Int; v.number = int32_t(u32(p)); break;
        case Single: {
            float f;
            std::memcpy(&f, p, 4);
            // A NaN becomes the text NaN rather than a Real.
            if (std::isnan(f)) {
                v.kind = Value::Text;
                v.offset = uint32_t(buffer.size());
                appendAscii(buffer, "NaN");
            } else {
                v.kind = Value::Real;
                v.real = singleAsDouble(f);
            }
            break;
        }
        case Double: case DateTime: {
            double d;
            std::memcpy(&d, p, 8);
            v.offset = uint32_t(buffer.size());
            // A date outside the accepted range falls through to the text NaN or the raw double.
            if (c.type == DateTime && appendDate(buffer, d)) {
                v.kind = Value::Text;
            } else if (std::isnan(d)) {
                v.kind = Value::Text;
                appendAscii(buffer, "NaN");
            } else {
                v.kind = Value::Real;
                v.real = d;
            }
            break;
        }
        case Currency: case Guid: case Decimal: case Text: case Memo:
            v.kind = Value::Text;
            v.offset = uint32_t(buffer.size());
            // Currency is a signed 64-bit count built from two little-endian words.
            if (c.type == Currency) {
                appendCurrency(buffer, int64_t(uint64_t(u32(p)) | uint64_t(u32(p + 4)) << 32));
            } else if (c.type == Guid) {
                appendGuid(buffer, p);
            } else if (c.type == Decimal) {
                // The scale is capped at 38 places.
                appendDecimal(buffer, p, std::min<int>(c.scale, 38));
            } else if (c.type == Text) {
                appendText(p, n, buffer);
            } else if (n > 0) {
                // The long value's bytes are gathered in a per-thread scratch buffer and then
                // decoded as text.
                thread_local std::string bytes;
                bytes.clear();
                longValue(p, n, bytes, budget);
                // In deferred mode the value is still read, so its structure and budget are
                // checked, but only its text length is kept, and only when it may pass memoLimit:
                // with a limit of 1000, 400 raw bytes cannot yield more than 800 and are not
                // decoded, while 600 are, and their length is kept only if the text passes 1000.
                if (memos == Memos::Defer) {
                    // Checked as a read checks it; its text is made only when it may be too long.
                    v.kind = Value::Deferred;
                    v.length = 0;
                    if (2 * uint64_t(bytes.size()) > t.memoLimit) {  // WTF-8 takes at most two bytes per byte read
                        thread_local std::string text;
                        text.clear();
                        appendText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), text);
                        if (text.size() > t.memoLimit) v.length = uint32_t(std::min<uint64_t>(text.size(), UINT32_MAX));
                    }
                    bytes.clear();
                    continue;
                }
                appendText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), buffer);
            } else if (memos == Memos::Defer) {
                // An empty Memo is deferred as well.
                v.kind = Value::Deferred;
                continue;
            }
            break;
        default:  // Binary, OLE Object and types this reader does not know: the bytes
            v.kind = Value::Blob;
            v.offset = uint32_t(buffer.size());
            // OLE long values are gathered the same way; any other bytes are copied as they stand.
            if (c.type == Ole && n > 0) longValue(p, n, buffer, budget);
            else buffer.append(reinterpret_cast<const char*>(p), n);
        }
        // A text or blob's length is what was appended after its offset.
        v.length = uint32_t(buffer.size() - v.offset);
    }
}

// Walks the table's data pages in usage-map order and hands each live row's values to sink,
// stopping when it returns false. values is rewritten for each row, while buffer grows across rows
// unless the sink clears it.
void File::scanPages(const TableDef& t, std::string& buffer, std::vector<Value>& values,
                     bool (*sink)(void*, std::vector<Value>&), void* context) const {
    size_t budget = size_t(pages_) * pageSize;  // no long value is read twice in a sound file
    const Memos memos = t.deferMemos ? Memos::Defer : Memos::Read;
    uint32_t place = 0;
    for (const uint32_t n : t.dataPages) {
        const PageRef p = page(n);
        if (p[0] != 0x01 || u32(p + 4) != t.page) continue;  // freed, or another table's since the map was written
        const uint32_t count = u16(p + 12);
        if (rowsStart + 2 * count > pageSize) damaged("a page counts more rows than it can hold");
        for (uint32_t r = 0; r < count; ++r) {
            const uint32_t raw = u16(p + rowsStart + 2 * r);
            if (raw & 0x8000) continue;  // deleted, or the data of a row moved here
            const uint32_t start = raw & offsetMask;
            const uint32_t end = r == 0 ? pageSize : u16(p + rowsStart + 2 * (r - 1)) & offsetMask;
            if (start < rowsStart + 2 * count || start >= end || end > pageSize) damaged("a row lies outside its page");
            if (raw & 0x4000) {  // one hop, whatever the flags of the row it leads to
                if (end - start < 4) damaged("a moved row's pointer is cut short");
                const uint32_t to = u32(p + start);
                if (const PageRef target = page(to >> 8); target[0] != 0x01)
                    damaged("a moved row's pointer leads to a page that holds no rows");
                // rowAt masks off the flags, so it reads the target even though its offset is
                // flagged deleted.
                const auto [held, row, len] = rowAt(to);
                decode(t, row, len, values, buffer, budget, memos);
                // place is the page/row pointer where the values lie: the target, for a moved row.
                place = to;
            } else {
                decode(t, p + start, end - start, values, buffer, budget, memos);
                place = n << 8 | r;
            }
            // With deferred Memos, the place is appended as a last Int value, so a deferred column
            // can be read later through column.
            if (t.deferMemos) {
                Value& at = values.emplace_back();
                at.kind = Value::Int;
                at.number = place;
            }
            if (!sink(context, values)) return;
        }
    }
}

// Reads one column of the row at place in full, Memos included, without decoding the other
// columns.
Value File::column(const TableDef& t, uint32_t place, size_t c, std::string& buffer) const {
    if (c >= t.columns.size()) damaged("a value is asked of a column the table does not have");
    const auto [held, row, len] = rowAt(place);
    // A fresh budget, the file's size, for this one read.
    size_t budget = size_t(pages_) * pageSize;
    std::vector<Value> values;
    decode(t, row, len, values, buffer, budget, Memos::Read, c);
    return values[c];
}

// Reads MSysObjects from page 2 and lists its rows whose Type is 1, each with its name, the page
// held in its Id, and whether its Flags have either bit of 0x80000002.
std::vector<CatalogEntry> File::catalog() const {
    TableDef t = table(QStringLiteral("MSysObjects"), 2);
    int id = -1, name = -1, type = -1, flags = -1;
    // Columns are found by name, compared case-insensitively, and by type; all four must be
    // present.
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const QString& n = t.columns[i].name;
        const uint8_t ty = t.columns[i].type;
        auto is = [&](const char* s) { return n.compare(QLatin1String(s), Qt::CaseInsensitive) == 0; };
        if (is("Id") && ty == Long) id = int(i);
        else if (is("Name") && ty == Text) name = int(i);
        else if (is("Type") && ty == Integer) type = int(i);
        else if (is("Flags") && ty == Long) flags = int(i);
    }
    if (id < 0 || name < 0 || type < 0 || flags < 0) damaged("the catalog lacks a column it must have");
    // Only the four columns are read: a damaged property value of some object cannot matter.
    TableDef only = t;
    only.columns.clear();
    for (int i : {id, name, type, flags}) only.columns.push_back(t.columns[size_t(i)]);
    std::vector<CatalogEntry> entries;
    std::string buffer;
    scan(only, buffer, [&](std::vector<Value>& v) {
        // Rows whose Id, Name or Type is null or of the wrong kind are passed over.
        if (v[2].kind == Value::Int && v[2].number == 1 && v[0].kind == Value::Int && v[1].kind == Value::Text) {
            CatalogEntry e;
            e.name = fromWtf8(buffer.data() + v[1].offset, v[1].length);
            // Only the Id's low 24 bits are kept as the page.
            e.page = uint32_t(v[0].number) & 0xFFFFFF;
            e.system = v[3].kind == Value::Int && (uint32_t(v[3].number) & 0x80000002u);
            entries.push_back(std::move(e));
        }
        // The buffer is cleared after each row, so it holds only the current row's text.
        buffer.clear();
        return true;
    });
    // Access's catalog lists itself (MSysObjects, at page 2): one that does not has lost rows.
    if (std::none_of(entries.begin(), entries.end(), [](const CatalogEntry& e) { return e.page == 2; }))
        damaged("the catalog does not list itself");
    return entries;
}

// RC4: key scheduling over a 256-byte state, then each data byte XORed with the keystream, so the
// same call both encrypts and decrypts.
void rc4(const uint8_t* key, size_t keyLen, uint8_t* data, size_t len) {
    std::array<uint8_t, 256> s;
    for (int i = 0; i < 256; ++i) s[size_t(i)] = uint8_t(i);
    for (size_t i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % keyLen]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    for (size_t n = 0, i = 0, j = 0; n < len; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        data[n] ^= s[(s[i] + s[j]) & 0xFF];
    }
}

} // namespace data::detail::jet
