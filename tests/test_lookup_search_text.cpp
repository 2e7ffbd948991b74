/*
 * Checks that searchTerm cuts only U+0000 to U+0020 from both ends of the search box text and
 * gives no term when nothing remains. Inner characters and every other kind of space are left
 * alone.
 */
#include "lookup/search_text.h"
#include "support/qt_printers.h"

#include <QList>

#include <gtest/gtest.h>

#include <string_view>

namespace {

using namespace std::string_view_literals;

// String views, so that U+0000 in a case is part of it rather than its end.
struct TrimCase {
    const char* name;
    std::u16string_view box;
    std::optional<std::u16string_view> term; // none: nothing left, the warning instead
};

void PrintTo(const TrimCase& c, std::ostream* os) { *os << c.name; }

class SearchText : public ::testing::TestWithParam<TrimCase> {};

TEST_P(SearchText, TrimsOnlyControlsAndBlanksAtTheEnds) {
    const TrimCase& c = GetParam();
    // The case text goes through QStringView, so NUL characters inside a case survive the
    // conversion.
    const std::optional<QString> term = lookup::searchTerm(QStringView(c.box).toString());
    if (!c.term) {
        EXPECT_EQ(term, std::nullopt);
    } else {
        EXPECT_EQ(term, QStringView(*c.term).toString());
    }
}

// U+0085 and U+00A0 count as spaces in Unicode, yet they stay, because only code points up to
// U+0020 are cut.
const TrimCase trimCases[] = {
    {"Empty", u""sv, std::nullopt},
    {"BlanksOnly", u"   "sv, std::nullopt},
    {"ControlsOnly", u"\t\r\n\u0000\u001f "sv, std::nullopt},
    {"Blanks", u"  字  "sv, u"字"sv},
    {"TabsAndLineBreaks", u"\t\r\n字\r\n\t"sv, u"字"sv},
    {"NulAndUnitSeparatorAtTheEnds", u"\u0000\u001f字\u0001\u0000"sv, u"字"sv},
    {"InnerBlankStays", u" 4E 01 "sv, u"4E 01"sv},
    {"InnerControlsStay", u" a\u0000\tb "sv, u"a\u0000\tb"sv},
    // Only U+0000..U+0020 are cut: DEL, NEL and "!" just above the blank stay.
    {"AboveTheBlankStays", u"\u007f字\u0085!"sv, u"\u007f字\u0085!"sv},
    {"IdeographicSpaceStays", u"\u3000字\u3000"sv, u"\u3000字\u3000"sv},
    {"NoBreakSpaceStays", u"\u00a0字 "sv, u"\u00a0字"sv},
    {"QuoteStays", u" a'b "sv, u"a'b"sv},
    {"ExtensionBStaysWhole", u" 𠀀\t"sv, u"𠀀"sv},
};

INSTANTIATE_TEST_SUITE_P(Box, SearchText, ::testing::ValuesIn(trimCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The supplementary character keeps both of its UTF-16 units, which toUcs4 joins back into
// U+20000.
TEST(SearchText, ExtensionBCharacterIsOneSurrogatePair) {
    const QString t = lookup::trimSearchText(QStringLiteral(" 𠀀 "));
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t.toUcs4(), QList<uint>{0x20000});
}

TEST(SearchText, WarningEndsInAsciiQuestionMark) {
    // The text shown when no term remains.
    EXPECT_EQ(lookup::emptySearchWarning, QStringLiteral("请输入要查询的内容?"));
    EXPECT_EQ(lookup::emptySearchWarning.back(), QChar(u'?'));
}

} // namespace
