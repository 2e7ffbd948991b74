// A mutator that knows the Jet 4.0 page layout: it changes page numbers, usage maps, row offsets
// and counts, long-value pointers, column types and lengths, and truncates, swaps and copies
// whole pages, so that most mutants get past the header into the structures behind it.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

constexpr size_t pageSize = 4096;

uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void put32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }
void put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }

struct Mutant {
    uint8_t* data;
    size_t size, maxSize;
    std::minstd_rand rng;

    size_t pages() const { return size / pageSize; }
    uint32_t below(uint32_t n) { return n ? uint32_t(rng() % n) : 0; }
    uint8_t* page(size_t n) { return data + n * pageSize; }

    // Pages of one kind (first byte), and data pages of one owner.
    std::vector<uint32_t> pagesOf(uint8_t type) {
        std::vector<uint32_t> out;
        for (uint32_t n = 1; n < pages(); ++n)
            if (page(n)[0] == type) out.push_back(n);
        return out;
    }
    uint32_t any(const std::vector<uint32_t>& v) { return v.empty() ? 2 : v[below(uint32_t(v.size()))]; }

    // A page/row pointer: mostly to a row that exists, sometimes just past it or anywhere.
    uint32_t pointer() {
        const uint32_t n = below(uint32_t(pages()) + 2);
        const uint32_t rows = n < pages() ? u16(page(n) + 12) : 1;
        switch (below(4)) {
        case 0: return rng();
        case 1: return n << 8 | (rows & 0xFF);
        default: return n << 8 | below(rows ? rows : 1);
        }
    }
    uint32_t smallNumber() {
        static const uint32_t edges[] = {0, 1, 2, 3, 0x7F, 0x80, 0xFF, 0x100, 0xFFF, 0x1000, 0x1FFF, 0x7FFF, 0x8000,
                                         0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
        return below(2) ? edges[below(sizeof edges / sizeof *edges)] : rng();
    }

    // The row offsets of a data page: an offset, its flags, or the count.
    void rowOffsets() {
        uint8_t* p = page(any(pagesOf(0x01)));
        const uint32_t count = u16(p + 12);
        switch (below(4)) {
        case 0: put16(p + 12, smallNumber()); break;
        case 1: put16(p + 12, count + 1 + below(3)); break;
        default: {
            uint8_t* off = p + 14 + 2 * below(count ? std::min<uint32_t>(count, 2000) : 1);
            const uint16_t v = u16(off);
            switch (below(4)) {
            case 0: put16(off, v ^ (below(2) ? 0x4000 : 0x8000)); break;
            case 1: put16(off, v + below(16) - 8); break;
            default: put16(off, smallNumber());
            }
        }
        }
    }

    // A table definition's page numbers, counts and usage maps.
    void definition() {
        uint8_t* p = page(below(3) ? any(pagesOf(0x02)) : 2);
        static const size_t fields[] = {4, 8, 16, 43, 45, 47, 51, 55, 59};
        const size_t at = fields[below(sizeof fields / sizeof *fields)];
        if (at == 55 || at == 59 || at == 4) put32(p + at, at == 4 && below(2) ? below(uint32_t(pages()) + 2) : pointer());
        else if (at == 43 || at == 45) put16(p + at, smallNumber());
        else put32(p + at, smallNumber());
    }

    // A usage map row: its kind, first page or bits; or a map page's bits.
    void usageMap() {
        uint8_t* def = page(below(3) ? any(pagesOf(0x02)) : 2);
        const uint32_t at = u32(def + 55);
        const uint32_t n = at >> 8, row = at & 0xFF;
        if (n >= pages() || row >= u16(page(n) + 12)) return definition();
        uint8_t* p = page(n);
        const uint32_t start = u16(p + 14 + 2 * row) & 0x1FFF;
        if (start + 5 > pageSize) return;
        uint8_t* m = p + start;
        switch (below(4)) {
        case 0: m[0] = uint8_t(below(3) ? below(2) : rng()); break;
        case 1: put32(m + 1, below(2) ? below(uint32_t(pages()) + 4) : smallNumber()); break;
        case 2:
            if (start + 6 <= pageSize) m[5 + below(uint32_t(std::min<size_t>(16, pageSize - start - 5)))] ^= uint8_t(1u << below(8));
            break;
        default: {
            std::vector<uint32_t> maps = pagesOf(0x05);
            if (!maps.empty()) page(any(maps))[4 + below(pageSize - 4)] ^= uint8_t(1u << below(8));
            else put32(m + 1, pointer());
        }
        }
    }

    // A column entry of a table definition: type, length, offsets, number, flags.
    void column() {
        uint8_t* p = page(any(pagesOf(0x02)));
        const uint32_t cols = u16(p + 45), realIndexes = u32(p + 51);
        if (!cols || realIndexes > 100) return definition();
        const size_t at = 63 + 12 * size_t(realIndexes) + 25 * below(cols);
        if (at + 25 > pageSize) return definition();
        uint8_t* e = p + at;
        static const uint8_t types[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C,
                                        0x0F, 0x10, 0x11, 0x12, 0x00, 0xFF};
        switch (below(6)) {
        case 0: e[0] = types[below(sizeof types)]; break;
        case 1: put16(e + 23, smallNumber()); break;
        case 2: put16(e + 21, smallNumber()); break;
        case 3: put16(e + 5, smallNumber()); break;
        case 4: put16(e + 7, smallNumber()); break;
        default: e[15] ^= uint8_t(1u << below(8));
        }
    }

    // A long-value pointer: the next link of an LVAL row, or a 12-byte header inside a data row.
    void longValue() {
        std::vector<uint32_t> lval;
        for (uint32_t n : pagesOf(0x01))
            if (std::memcmp(page(n) + 4, "LVAL", 4) == 0) lval.push_back(n);
        if (!lval.empty() && below(2)) {
            uint8_t* p = page(any(lval));
            const uint32_t count = u16(p + 12);
            if (!count || count > 2000) return rowOffsets();
            const uint32_t start = u16(p + 14 + 2 * below(count)) & 0x1FFF;
            if (start + 4 <= pageSize) put32(p + start, below(3) ? pointer() : 0);
            return;
        }
        uint8_t* p = page(any(pagesOf(0x01)));
        const uint32_t count = u16(p + 12);
        if (!count || count > 2000) return rowOffsets();
        const uint32_t start = u16(p + 14 + 2 * below(count)) & 0x1FFF;
        if (start >= pageSize - 12) return;
        // Memo headers start with a length whose top byte is a flag: find one, else anywhere.
        uint8_t* h = nullptr;
        for (uint32_t i = start; i + 12 <= pageSize && !h; ++i)
            if ((p[i + 3] == 0x80 || p[i + 3] == 0x40 || p[i + 3] == 0x00) && u32(p + i + 4) >> 8 && u32(p + i + 4) >> 8 < pages())
                h = p + i;
        if (!h) h = p + start + below(uint32_t(pageSize - 12 - start));
        switch (below(3)) {
        case 0: put32(h + 4, pointer()); break;
        case 1: h[3] = uint8_t(below(2) ? 0x40 << below(3) : rng()); break;
        default: put32(h, (u32(h) & 0xFF000000) | (smallNumber() & 0xFFFFFF));
        }
    }

    void wholePages() {
        const size_t n = pages();
        switch (below(4)) {
        case 0: size = (1 + below(uint32_t(n))) * pageSize; break;                 // cut at a page boundary
        case 1: size = below(uint32_t(size)) + 1; break;                         // cut anywhere
        case 2: {                                                                 // swap two pages
            const size_t a = 1 + below(uint32_t(n - 1)), b = 1 + below(uint32_t(n - 1));
            for (size_t i = 0; i < pageSize; ++i) std::swap(page(a)[i], page(b)[i]);
            break;
        }
        default: {                                                                // copy one page over another
            const size_t a = 1 + below(uint32_t(n - 1)), b = 1 + below(uint32_t(n - 1));
            std::memmove(page(b), page(a), pageSize);
        }
        }
    }

    void bytesInAPage() {
        const size_t n = below(uint32_t(pages()));
        const size_t at = n * pageSize + below(pageSize - 64);
        LLVMFuzzerMutate(data + at, 64, 64);
    }
};

} // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    if (size < 3 * pageSize || size % pageSize) return LLVMFuzzerMutate(data, size, maxSize);
    Mutant m{data, size, maxSize, std::minstd_rand(seed)};
    const int rounds = 1 + int(m.below(3));
    for (int i = 0; i < rounds && m.size >= 3 * pageSize && m.size % pageSize == 0; ++i) {
        switch (m.below(8)) {
        case 0: m.definition(); break;
        case 1: m.usageMap(); break;
        case 2: m.rowOffsets(); break;
        case 3: m.column(); break;
        case 4: m.longValue(); break;
        case 5: m.wholePages(); break;
        default: m.bytesInAPage();
        }
    }
    return m.size;
}
