#pragma once
// Reads the fields of Unihan and CJKRadicals.txt that the sample data needs.
#include "kangxi_data/error.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kxdata {

enum Field : int {
    kCompatibilityVariant, kRSUnicode, kTotalStrokes, kKangXi, kHanYu, kMandarin, kHanyuPinyin,
    kTang, kCantonese, kDefinition, kJapaneseOn, kJapaneseKun, kHangul, kKorean, kVietnamese,
    kSimplifiedVariant, kTraditionalVariant, FieldCount
};

// The values of one code point, UTF-8 as in the files; empty when the field is missing.
using Record = std::array<std::string_view, FieldCount>;

struct Radical {
    std::string number;   // as written, with a trailing ' for the simplified forms
    char32_t unified = 0; // third field
};

class Unihan {
public:
    // Reads Unihan_{IRGSources,DictionaryIndices,Readings,Variants}.txt.bz2 and CJKRadicals.txt
    // from dir. Throws Error.
    static Unihan load(const std::string& dir);

    // Parses text in the Unihan line format (for fixtures); the text must outlive the object's use.
    void addText(std::string text);
    void addRadicals(std::string_view text, const std::string& fileName);

    const std::unordered_map<char32_t, Record>& records() const { return records_; }
    // The radical of a number as written ("120'"); nullptr when unknown.
    const Radical* radical(const std::string& number) const;

private:
    std::vector<std::unique_ptr<std::string>> texts_;
    std::unordered_map<char32_t, Record> records_;
    std::map<std::string, Radical> radicals_;
};

// Whole file through libbz2. Throws Error naming the file.
std::string readBzip2(const std::string& path);

} // namespace kxdata
