/*
 * Checks how one dictionary row becomes what the lookup shows. composeEntry turns zi, yin, uc, lu
 * and shu into a caption and a body. composePages then takes that body with the page columns a, b
 * and d and reports three things to a PageSink in order: the Kangxi label, the Da Zidian label and
 * the final text. It can instead throw core::Error partway through. readPageNumber parses page
 * numbers by a fixed grammar whatever the locale, and wholePage writes the whole page a label
 * shows.
 */
#include "core/error.h"
#include "lookup/entry.h"
#include "support/qt_printers.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// ¶ stands for CR LF in the expected texts.
QString lines(const QString& text) {
    // replace works in place, so it runs on a copy of the const argument.
    QString t = text;
    return t.replace(QStringLiteral("¶"), QStringLiteral("\r\n"));
}

// One row case: the inputs, the caption composeEntry should give, and the events.
struct EntryCase {
    const char* name;
    const char16_t *zi, *yin, *uc, *lu, *shu, *a, *b, *d;
    const char16_t* caption;
    // Everything the page step hands over, in order: "kx:<caption>" / "kx:-", "dzd:…", "text:…",
    // and "error:<message>" when it throws.
    std::vector<const char16_t*> events;
};

// Records every sink call as a tagged string, and a missing label, which arrives as an empty
// optional, is written as "-". A thrown core::Error adds its message as the last event, so the
// events before the throw stay visible.
std::vector<QString> runPages(const EntryCase& c, const QString& body) {
    std::vector<QString> events;
    auto label = [&](const char* tag) {
        // tag points to a string literal, so the closure may keep it after label returns.
        return [&events, tag](const std::optional<QString>& caption) {
            events.push_back(QString::fromLatin1(tag) + u':' + caption.value_or(QStringLiteral("-")));
        };
    };
    lookup::PageSink sink{label("kx"), label("dzd"),
                          [&](const QString& text) { events.push_back(QStringLiteral("text:") + text); }};
    try {
        lookup::composePages(body, QString::fromUtf16(c.zi), QString::fromUtf16(c.a),
                             QString::fromUtf16(c.b), QString::fromUtf16(c.d), sink);
    } catch (const core::Error& e) {
        events.push_back(QStringLiteral("error:") + e.message());
    }
    return events;
}

// Lets gtest print a failing parameter by its case name.
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class EntryComposition : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryComposition, CaptionLabelsAndTextInOrder) {
    const EntryCase& c = GetParam();
    const lookup::EntryHead head =
        lookup::composeEntry(QString::fromUtf16(c.zi), QString::fromUtf16(c.yin), QString::fromUtf16(c.uc),
                             QString::fromUtf16(c.lu), QString::fromUtf16(c.shu));
    EXPECT_EQ(head.caption, QString::fromUtf16(c.caption));

    std::vector<QString> expected;
    for (const char16_t* e : c.events) expected.push_back(lines(QString::fromUtf16(e)));
    // The body passes straight from composeEntry to composePages, so each case checks the two
    // together.
    EXPECT_EQ(runPages(c, head.body), expected);
}

// The Kangxi label appears when a reads as at least 1 and shows its whole part, so "0012.70" gives
// P 12 and 0.99 gives no label. The Da Zidian value is b, a full stop and d, so "7" and "05" read
// as 7.05 and give P 7, and this label needs at least 2. a is parsed first, so an unreadable a
// throws before any event, while "1a.2" throws after the Kangxi label.
const EntryCase entryCases[] = {
    {"FullFormBothPages", u"丁", u"dīng", u"4E01", u"释文一", u"释文二", u"3.12", u"7", u"05", u" 汉字：丁 ",
     {u"kx:《康熙字典》P 3", u"dzd:《汉语大字典》P 7",
      u"text:【汉字】: 丁¶【拼音】: dīng¶【Unicode】: 4E01¶释文一¶¶释文二¶¶【丁】在《康熙字典》页码：3.12¶"
      u"【丁】在《汉语大字典》页码：7.05"}},
    {"MissingCharacterForm", u"丆", u"hǎn", u"4E06", u"", u"释文三", u"0", u"12", u"3", u" 汉字：丆 ",
     {u"kx:-", u"dzd:《汉语大字典》P 12",
      u"text:【汉字】: 丆¶¶《康熙字典》中无此字，请查看《汉语大字典》¶¶【丆】在《汉语大字典》页码：12.3"}},
    {"NeitherPageReachesItsThreshold", u"丅", u"", u"4E05", u"释文", u"", u"0.5", u"1", u"9", u" 汉字：丅 ",
     {u"kx:-", u"dzd:-", u"text:【汉字】: 丅¶【Unicode】: 4E05¶释文¶¶¶"}},
    {"NoUnicodeLineAndBareFullStop", u"七", u"qī", u"", u"释文", u"补充", u"0012.70", u"", u"", u" 汉字：七 ",
     {u"kx:《康熙字典》P 12", u"dzd:-", u"text:【汉字】: 七¶【拼音】: qī¶释文¶¶补充¶¶【七】在《康熙字典》页码：0012.70"}},
    {"ThresholdsIncludeEquality", u"三", u"sān", u"4E09", u"释文", u"", u"1", u"2", u"", u" 汉字：三 ",
     {u"kx:《康熙字典》P 1", u"dzd:《汉语大字典》P 2",
      u"text:【汉字】: 三¶【拼音】: sān¶【Unicode】: 4E09¶释文¶¶¶¶【三】在《康熙字典》页码：1¶"
      u"【三】在《汉语大字典》页码：2."}},
    {"MissingPageRowFailsFirst", u"万", u"wàn", u"4E07", u"释文", u"", u"", u"", u"", u" 汉字：万 ",
     {u"error:'' is not a valid floating point value"}},
    {"DaZidianFailureAfterKangxiLabel", u"丈", u"zhàng", u"4E08", u"释文", u"", u"8", u"1a", u"2", u" 汉字：丈 ",
     {u"kx:《康熙字典》P 8", u"error:'1a.2' is not a valid floating point value"}},
    // Just under each threshold.
    {"JustUnderThresholds", u"丄", u"shàng", u"4E04", u"释文", u"", u"0.99", u"1", u"99", u" 汉字：丄 ",
     {u"kx:-", u"dzd:-", u"text:【汉字】: 丄¶【拼音】: shàng¶【Unicode】: 4E04¶释文¶¶¶"}},
    // Missing-character form ignores yin, uc and shu; blanks and line ends in the inputs go through as they are.
    {"InputsKeptAsTheyAre", u"𠀀", u" a ", u"20000", u"", u"x\r\ny", u" 5 ", u" 3", u"0 ", u" 汉字：𠀀 ",
     {u"kx:《康熙字典》P 5", u"dzd:《汉语大字典》P 3",
      u"text:【汉字】: 𠀀¶¶《康熙字典》中无此字，请查看《汉语大字典》¶¶【𠀀】在《康熙字典》页码： 5 ¶"
      u"【𠀀】在《汉语大字典》页码： 3.0 "}},
    // Full form: blanks in yin and uc and lone line ends in lu and shu reach the text untouched.
    {"FullFormKeepsInputsAsTheyAre", u"丁", u" dīng ", u"4e01 ", u"甲\n乙", u"丙\r丁\r\n", u"1", u"", u"", u" 汉字：丁 ",
     {u"kx:《康熙字典》P 1", u"dzd:-",
      u"text:【汉字】: 丁¶【拼音】:  dīng ¶【Unicode】: 4e01 ¶甲\n乙¶¶丙\r丁\r\n¶¶【丁】在《康熙字典》页码：1"}},
    {"KangxiNotANumberYieldsNothing", u"丁", u"dīng", u"4E01", u"释文", u"", u"3,5", u"7", u"0", u" 汉字：丁 ",
     {u"error:'3,5' is not a valid floating point value"}},
};

// The fourth argument names each instance after its case, so a failure names the row, such as
// MissingCharacterForm.
INSTANTIATE_TEST_SUITE_P(Rows, EntryComposition, ::testing::ValuesIn(entryCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct NumberCase {
    const char16_t* text;
    std::optional<double> value;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << QString::fromUtf16(c.text).toStdString() << '"'; }

// The text spelled out in name characters: " -1.5e3" gives "_minus1dot5e3".
std::string numberCaseName(const ::testing::TestParamInfo<NumberCase>& info) {
    std::string name;
    for (const char16_t* p = info.param.text; *p; ++p) {
        const char16_t c = *p;
        if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) name += char(c);
        else if (c == u' ') name += '_';
        else if (c == u'.') name += "dot";
        else if (c == u'-') name += "minus";
        else if (c == u'+') name += "plus";
        else name += "U" + QString::number(uint(c), 16).toUpper().rightJustified(4, u'0').toStdString();
    }
    // The empty text would give an empty name, which gtest does not accept.
    return name.empty() ? "empty" : name;
}

class PageNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(PageNumber, ReadsOnlyTheDecimalForm) {
    const NumberCase& c = GetParam();
    const std::optional<double> got = lookup::readPageNumber(QString::fromUtf16(c.text));
    // An empty expected value means the text must be refused; otherwise the result must match to
    // within a few ULPs.
    ASSERT_EQ(got.has_value(), c.value.has_value()) << QString::fromUtf16(c.text).toStdString();
    if (c.value) {
        EXPECT_DOUBLE_EQ(*got, *c.value) << QString::fromUtf16(c.text).toStdString();
    }
}

// Only the ASCII space is trimmed, so tab, U+00A0 and U+3000 are refused. A bare full stop, with
// or without a sign, reads as 0, and an exponent needs digits. Hex, inf, nan, full-width digits,
// commas and inner blanks are refused. 1e999 and -1e999 are refused, while 1e-999 reads as 0.
INSTANTIATE_TEST_SUITE_P(
    Grammar, PageNumber,
    ::testing::Values(NumberCase{u"", {}}, NumberCase{u" ", {}}, NumberCase{u".", 0.0}, NumberCase{u"-.", 0.0},
                      NumberCase{u" 12 ", 12.0}, NumberCase{u"5.", 5.0}, NumberCase{u"+.5", 0.5},
                      NumberCase{u"0012.70", 12.7}, NumberCase{u"1e3", 1000.0}, NumberCase{u"1E+2", 100.0},
                      NumberCase{u"  -3.5e-1  ", -0.35}, NumberCase{u".e1", 0.0}, NumberCase{u"1e", {}},
                      NumberCase{u"1e+", {}}, NumberCase{u"e5", {}}, NumberCase{u"-", {}}, NumberCase{u"+-1", {}},
                      NumberCase{u"1,5", {}}, NumberCase{u"1 2", {}}, NumberCase{u"1..2", {}},
                      NumberCase{u"\t1", {}}, NumberCase{u"1\u3000", {}}, NumberCase{u"\u00a01", {}},
                      NumberCase{u"１", {}}, NumberCase{u"0x10", {}}, NumberCase{u"inf", {}},
                      NumberCase{u"nan", {}}, NumberCase{u"1e999", {}}, NumberCase{u"-1e999", {}},
                      NumberCase{u"1e-999", 0.0}, NumberCase{u"0.99", 0.99}, NumberCase{u"1.99", 1.99},
                      NumberCase{u"2147483648", 2147483648.0}),
    numberCaseName);

// Switches the default locale to German, whose decimal separator is a comma, and restores it at
// the end. EXPECT failures do not return early, so the restore always runs.
TEST(PageNumberLocale, FullStopWhateverTheUsersFormat) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(lookup::readPageNumber(QStringLiteral("3.12")), 3.12);
    EXPECT_EQ(lookup::readPageNumber(QStringLiteral("3,12")), std::nullopt);
    QLocale::setDefault(saved);
}

// Truncates rather than rounds, so 3.99 gives "3". 2147483648.0, one past the 32-bit signed
// maximum, still prints in full, as does 1e20 with its 21 digits.
TEST(WholePage, TruncatesTowardZeroAndWritesTheTruePageBeyond32Bits) {
    const std::pair<double, const char*> cases[] = {
        {1.0, "1"}, {3.99, "3"}, {2147483647.9, "2147483647"}, {2147483648.0, "2147483648"},
        {1e20, "100000000000000000000"}};
    for (const auto& [page, text] : cases) EXPECT_EQ(lookup::wholePage(page), QString::fromLatin1(text)) << page;
}

} // namespace
