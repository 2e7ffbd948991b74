/*
 * Loads selected Unihan field values and the CJKRadicals.txt radicals into a Unihan object. load
 * decompresses the four bzip2 files on parallel threads and feeds each text to addText. addText
 * scans lines of the form "U+hex<TAB>field<TAB>value", keeps only the fields in kFieldNames, and
 * stores views into texts that texts_ keeps alive. addRadicals maps each radical number as written
 * to the code point in the third semicolon-separated field.
 */
#include "kangxi_data/unihan.h"

#include <bzlib.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>

namespace kxdata {

namespace {

// Listed in the same order as the Field enum, so the index that fieldOf returns is the Field
// value.
constexpr std::array<std::string_view, FieldCount> kFieldNames = {
    "kCompatibilityVariant", "kRSUnicode", "kTotalStrokes", "kKangXi", "kHanYu", "kMandarin",
    "kHanyuPinyin", "kTang", "kCantonese", "kDefinition", "kJapaneseOn", "kJapaneseKun", "kHangul",
    "kKorean", "kVietnamese", "kSimplifiedVariant", "kTraditionalVariant"};

int fieldOf(std::string_view name) {
    for (int i = 0; i < FieldCount; ++i)
        if (kFieldNames[i] == name) return i;
    return -1;
}

// Accepts 1 to 6 hex digits with no prefix or sign, so the result is at most 0xFFFFFF.
bool parseHex(std::string_view s, char32_t& out) {
    if (s.empty() || s.size() > 6) return false;
    char32_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else return false;
        v = v * 16 + char32_t(d);
    }
    out = v;
    return true;
}

// A '\r' is stripped only at the end, which handles CRLF line endings.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::string readPlain(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error(path + ": cannot open (" + std::strerror(errno) + ")");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

// Reads in 64 KiB chunks while err stays BZ_OK. Only BZ_STREAM_END counts as success, so a failed
// open, corrupt data or an early end throws, after the stream and the file are closed.
std::string readBzip2(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw Error(path + ": cannot open (" + std::strerror(errno) + ")");
    int err = BZ_OK;
    BZFILE* bz = BZ2_bzReadOpen(&err, f, 0, 0, nullptr, 0);
    std::string out;
    if (err == BZ_OK) {
        char buf[1 << 16];
        while (err == BZ_OK) {
            int n = BZ2_bzRead(&err, bz, buf, sizeof buf);
            if (err == BZ_OK || err == BZ_STREAM_END) out.append(buf, size_t(n));
        }
    }
    int closeErr = BZ_OK;
    if (bz) BZ2_bzReadClose(&closeErr, bz);
    std::fclose(f);
    if (err != BZ_STREAM_END)
        throw Error(path + ": not a readable bzip2 file (libbz2 error " + std::to_string(err) + ")");
    return out;
}

void Unihan::addText(std::string text) {
    // Each text is held through unique_ptr, so its bytes do not move when texts_ grows, and the
    // string_views in records_ stay valid.
    texts_.push_back(std::make_unique<std::string>(std::move(text)));
    std::string_view all = *texts_.back();
    size_t pos = 0;
    while (pos < all.size()) {
        size_t end = all.find('\n', pos);
        if (end == std::string_view::npos) end = all.size();
        std::string_view line = all.substr(pos, end - pos);
        pos = end + 1;
        // Comment lines, blank lines and other lines without "U+" are skipped.
        if (line.size() < 3 || line[0] != 'U' || line[1] != '+') continue;
        size_t t1 = line.find('\t');
        if (t1 == std::string_view::npos) continue;
        size_t t2 = line.find('\t', t1 + 1);
        if (t2 == std::string_view::npos) continue;
        int field = fieldOf(line.substr(t1 + 1, t2 - t1 - 1));
        if (field < 0) continue;
        char32_t cp;
        // A line whose code point does not parse is skipped silently rather than rejected.
        if (!parseHex(line.substr(2, t1 - 2), cp)) continue;
        std::string_view value = line.substr(t2 + 1);
        if (!value.empty() && value.back() == '\r') value.remove_suffix(1);
        // When the same code point and field appear again, the later value replaces the earlier
        // one.
        records_[cp][field] = value;
    }
}

void Unihan::addRadicals(std::string_view text, const std::string& fileName) {
    size_t pos = 0;
    int lineNo = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        size_t s1 = line.find(';');
        // At least two semicolons are required; the number is the text before the first one,
        // trimmed.
        size_t s2 = s1 == std::string_view::npos ? s1 : line.find(';', s1 + 1);
        char32_t unified;
        if (s2 == std::string_view::npos || !parseHex(trim(line.substr(s2 + 1)), unified))
            throw Error(fileName + ":" + std::to_string(lineNo) + ": not a radical line");
        Radical r;
        r.number = std::string(trim(line.substr(0, s1)));
        r.unified = unified;
        // A repeated number replaces the earlier radical.
        radicals_[r.number] = r;
    }
}

const Radical* Unihan::radical(const std::string& number) const {
    auto it = radicals_.find(number);
    return it == radicals_.end() ? nullptr : &it->second;
}

Unihan Unihan::load(const std::string& dir) {
    Unihan u;
    // Decompression is most of the time: one thread per file.
    std::vector<std::future<std::string>> texts;
    for (const char* name : {"Unihan_IRGSources.txt.bz2", "Unihan_DictionaryIndices.txt.bz2",
                             "Unihan_Readings.txt.bz2", "Unihan_Variants.txt.bz2"})
        texts.push_back(std::async(std::launch::async, readBzip2, dir + "/" + name));
    for (auto& text : texts) u.addText(text.get());
    const std::string radicals = dir + "/CJKRadicals.txt";
    u.addRadicals(readPlain(radicals), radicals);
    if (u.records_.empty()) throw Error(dir + ": no Unihan records found");
    // This counts entries, including primed numbers; compose checks each radical from 1 to 214 on
    // its own.
    if (u.radicals_.size() < 214) throw Error(radicals + ": fewer than 214 radicals");
    return u;
}

} // namespace kxdata
