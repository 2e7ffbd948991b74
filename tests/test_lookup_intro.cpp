/*
 * Checks decodeIntroduction. A leading signature picks the encoding, with GBK when there is none,
 * and only the first signature is dropped. Every lone LF or CR becomes CRLF. The shape of the
 * built-in introduction text is checked as well.
 */
#include "lookup/intro.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

// BYTES uses sizeof minus the terminating NUL, so embedded zero bytes stay in the array. The
// literals are split after hex escapes so that a following hex letter such as a is not read into
// the escape.
QByteArray bytes(const char* data, std::size_t size) { return QByteArray(data, qsizetype(size)); }
#define BYTES(literal) bytes(literal, sizeof(literal) - 1)

struct DecodeCase {
    const char* name;
    QByteArray file;
    const char16_t* text;
};

// Shows each case by its name in gtest output rather than as a byte dump.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class IntroDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(IntroDecoding, SignatureChoosesEncodingAndLineBreaksBecomeCrLf) {
    // Not QString::fromUtf16: it drops a leading U+FEFF.
    EXPECT_EQ(lookup::decodeIntroduction(GetParam().file), QStringView(GetParam().text).toString());
}

// A truncated multibyte character becomes replacement characters; the cut UTF-8 sample yields two
// of them.
INSTANTIATE_TEST_SUITE_P(
    Files, IntroDecoding,
    ::testing::Values(
        DecodeCase{"Empty", QByteArray(), u""},
        DecodeCase{"SignatureOnly", BYTES("\xEF\xBB\xBF"), u""},
        // Only the first signature is dropped; a second one is part of the text, in every encoding.
        DecodeCase{"Utf8SecondSignatureIsText", BYTES("\xEF\xBB\xBF" "\xEF\xBB\xBF" "a"), u"\uFEFFa"},
        DecodeCase{"Utf16LESecondSignatureIsText", BYTES("\xFF\xFE" "\xFF\xFE" "a\x00"), u"\uFEFFa"},
        DecodeCase{"Utf8", BYTES("\xEF\xBB\xBF" "\xE6\xB1\x89\xE5\xAD\x97\r\n\xF0\xA0\x80\x80"), u"汉字\r\n𠀀"},
        DecodeCase{"Utf16LE", BYTES("\xFF\xFE" "\x49\x6C\x57\x5B\n\x00\x40\xD8\x00\xDC"), u"汉字\r\n𠀀"},
        DecodeCase{"Utf16BE", BYTES("\xFE\xFF" "\x6C\x49\x5B\x57\x00\r\xD8\x40\xDC\x00"), u"汉字\r\n𠀀"},
        // Without a signature even valid UTF-8 is read as GBK.
        DecodeCase{"NoSignatureIsGbk", BYTES("\xBA\xBA\xD7\xD6\n\xE6\xB1\x89\xE5\xAD\x97"), u"汉字\r\n姹夊瓧"},
        DecodeCase{"GbkCutOffCharacter", BYTES("A\xB0"), u"A\uFFFD"},
        DecodeCase{"Utf8CutOffCharacter", BYTES("\xEF\xBB\xBF" "A\xE6\xB1"), u"A\uFFFD\uFFFD"},
        DecodeCase{"LoneLineFeeds", BYTES("a\nb\n"), u"a\r\nb\r\n"},
        DecodeCase{"LoneCarriageReturns", BYTES("a\rb"), u"a\r\nb"},
        DecodeCase{"LineFeedThenReturnIsTwoBreaks", BYTES("a\n\rb"), u"a\r\n\r\nb"},
        DecodeCase{"CrLfKept", BYTES("a\r\n\r\nb\r\n"), u"a\r\n\r\nb\r\n"},
        DecodeCase{"NoBreakAddedAtEnd", BYTES("a"), u"a"}),
    [](const auto& info) { return std::string(info.param.name); });

// The built-in text is a paragraph ending in CRLF, then an empty line, then a second paragraph
// that is one line ending in CRLF.
TEST(IntroBuiltIn, TwoParagraphsEachEndingALine) {
    const QString p1 = QStringLiteral(
        "Morvalen之《Telvarin》是Morvalen系列之一，能检索的扫描版，共收录汉字5.7万左右。由《康熙字典》《汉语大字典》"
        "整合面成；可部首检索或拼音检索；点下面的页码可查看影印扫描版。\r\n");
    const QString text = lookup::builtInIntroduction();
    ASSERT_TRUE(text.startsWith(p1 + QStringLiteral("\r\n")));
    // Skips p1 and the two characters of the empty line.
    const QString p2 = text.mid(p1.size() + 2);
    ASSERT_TRUE(p2.endsWith(QStringLiteral("\r\n")));
    const QString line = p2.chopped(2);
    EXPECT_TRUE(line.startsWith(QStringLiteral("《Morvalen》")));
    EXPECT_FALSE(line.contains(u'\r') || line.contains(u'\n'));
}

} // namespace
