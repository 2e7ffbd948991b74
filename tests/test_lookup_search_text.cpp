#include "lookup/search_text.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

struct TrimCase {
    const char* name;
    const char16_t* box;
    const char16_t* term; // nullptr: nothing left, the warning instead
};

class SearchText : public ::testing::TestWithParam<TrimCase> {};

TEST_P(SearchText, TrimsOnlyControlsAndBlanksAtTheEnds) {
    const TrimCase& c = GetParam();
    const std::optional<QString> term = lookup::searchTerm(QString::fromUtf16(c.box));
    if (c.term == nullptr) {
        EXPECT_EQ(term, std::nullopt);
    } else {
        EXPECT_EQ(term, QString::fromUtf16(c.term));
    }
}

const TrimCase trimCases[] = {
    {"Empty", u"", nullptr},
    {"BlanksOnly", u"   ", nullptr},
    {"ControlsOnly", u"\t\r\n\u0000\u001f ", nullptr},
    {"Blanks", u"  字  ", u"字"},
    {"TabsAndLineBreaks", u"\t\r\n字\r\n\t", u"字"},
    {"InnerBlankStays", u" 4E 01 ", u"4E 01"},
    {"IdeographicSpaceStays", u"\u3000字\u3000", u"\u3000字\u3000"},
    {"NoBreakSpaceStays", u"\u00a0字 ", u"\u00a0字"},
    {"QuoteStays", u" a'b ", u"a'b"},
    {"ExtensionBStaysWhole", u" 𠀀\t", u"𠀀"},
};

INSTANTIATE_TEST_SUITE_P(Box, SearchText, ::testing::ValuesIn(trimCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SearchText, ExtensionBCharacterIsOneSurrogatePair) {
    const QString t = lookup::trimSearchText(QStringLiteral(" 𠀀 "));
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t.toUcs4(), QList<uint>{0x20000});
}

TEST(SearchText, WarningEndsInAsciiQuestionMark) {
    EXPECT_EQ(lookup::emptySearchWarning, QStringLiteral("请输入要查询的内容?"));
    EXPECT_EQ(lookup::emptySearchWarning.back(), QChar(u'?'));
}

} // namespace
