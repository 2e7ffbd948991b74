// Composition rules of the sample set, on a handful of made-up Unihan lines.
#include "kangxi_data/sample_set.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using kxdata::Entry;

// Values are made up to reach each rule; the radicals are Unicode's own.
const char* const kUnihan = R"(# comment
U+4E00	kRSUnicode	1.0
U+4E00	kTotalStrokes	1
U+4E00	kKangXi	0075.010
U+4E00	kHanYu	10001.010
U+4E00	kMandarin	yī
U+5000	kRSUnicode	9.8
U+5000	kTotalStrokes	10
U+5000	kKangXi	0100.021
U+5000	kHanYu	80013.130
U+5000	kHangul	가:N
U+5001	kRSUnicode	9.8
U+5001	kTotalStrokes	10 11
U+5001	kKangXi	0100.030
U+5001	kHanYu	10200.011 30300.020
U+5001	kMandarin	hǎo hào
U+5001	kHanyuPinyin	10200.011:hǎo,hāo 30300.020:hào,LÜÈ
U+5001	kCantonese	hou2 hou3
U+5001	kTang	hɑ̌u
U+5001	kDefinition	good
U+5001	kHangul	호:0N 호:1N 고:N
U+5001	kKorean	HO KO
U+5001	kSimplifiedVariant	U+5001 U+5002
U+5001	kTraditionalVariant	U+5001
U+4FFF	kRSUnicode	9.10
U+4FFF	kTotalStrokes	12
U+4FFF	kHanYu	10300.010
U+5002	kRSUnicode	120'.3
U+5002	kTotalStrokes	6
U+5002	kKangXi	0900.010
U+5002	kHanYu	80020.150
U+5002	kKorean	KYO
U+5002	kHanyuPinyin	80020.150:ê̄,m̄
U+5003	kRSUnicode	9.1
U+5003	kKangXi	0100.011
U+5003	kHanYu	10200.012
U+5004	kRSUnicode	9.2 120.1
U+5004	kTotalStrokes	4
U+5004	kHanYu	10200.050
U+F900	kRSUnicode	1.0
U+F900	kKangXi	0075.010
U+F900	kCompatibilityVariant	U+5001
)";

kxdata::SampleSet fixture() {
    kxdata::Unihan u;
    u.addText(kUnihan);
    QFile radicals(QStringLiteral("/usr/share/unicode/CJKRadicals.txt"));
    EXPECT_TRUE(radicals.open(QIODevice::ReadOnly));
    u.addRadicals(radicals.readAll().toStdString(), "CJKRadicals.txt");
    return kxdata::compose(u);
}

const Entry& entryOf(const kxdata::SampleSet& set, const QString& uc) {
    for (const Entry& e : set.entries)
        if (e.uc == uc) return e;
    throw std::runtime_error("no entry " + uc.toStdString());
}

TEST(SampleCompose, SelectsActualPositionsAndOrdersByRadicalStrokesCodePoint) {
    const auto set = fixture();
    QStringList order;
    for (const Entry& e : set.entries) order << QString::number(e.id) + e.uc;
    // U+5003 has only virtual positions, U+F900 is a compatibility ideograph; U+5004 sorts by its first
    // radical/stroke value; 120' counts as 120.
    EXPECT_EQ(order, QStringList({"14E00", "25004", "35000", "45001", "54FFF", "65002"}));
}

TEST(SampleCompose, EntryTexts) {
    const auto set = fixture();
    const struct {
        const char* uc;
        const char* yin;
        const char* lu;
        const char* shu;
        const char* bs;
    } cases[] = {
        // Virtual Kangxi position: no lu; a volume-8 Hanyu position alone selects it.
        {"5000", "", "", "韩语：가", "人"},
        // Second kHanYu value is the first actual one; readings de-duplicated less yin.
        {"5001", "hǎo",
         "部首：人（9）　部外笔画：8　总笔画：10\r\n康熙字典：第100页第3字\r\n汉语大字典：第3卷第300页第2字\r\n"
         "又音：hào hāo LÜÈ\r\n唐音：hɑ̌u\r\n粤语：hou2 hou3",
         "英文释义：good\r\n韩语：호 고（HO KO）\r\n简体：倂", "人"},
        // 120' is written as such on the first line, its unified radical goes to bs; volume 8 addendum.
        {"5002", "ê̄",
         "部首：纟（120'）　部外笔画：3　总笔画：6\r\n康熙字典：第900页第1字\r\n汉语大字典：第8卷补遗第20页第15字\r\n"
         "又音：m̄",
         "韩语：KYO", "糸"},
        {"4FFF", "", "", "", "人"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uc);
        const Entry& e = entryOf(set, QString::fromUtf8(c.uc));
        EXPECT_EQ(e.yin, QString::fromUtf8(c.yin));
        EXPECT_EQ(e.lu, QString::fromUtf8(c.lu));
        EXPECT_EQ(e.shu, QString::fromUtf8(c.shu));
        EXPECT_EQ(e.bs, QString::fromUtf8(c.bs));
    }
}

TEST(SampleCompose, PageRows) {
    const auto set = fixture();
    const struct {
        const char* uc;
        const char *a, *b, *d;
    } cases[] = {
        {"4E00", "75.01", "1", "01"},
        {"5000", "0", "0", "0"},     // virtual Kangxi position, volume-8 Hanyu position
        {"5001", "100.03", "300", "02"},
        {"5002", "900.01", "0", "0"},
        {"4FFF", "0", "300", "01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uc);
        const Entry& e = entryOf(set, QString::fromUtf8(c.uc));
        EXPECT_EQ(e.a, QString::fromUtf8(c.a));
        EXPECT_EQ(e.b, QString::fromUtf8(c.b));
        EXPECT_EQ(e.d, QString::fromUtf8(c.d));
    }
}

TEST(SampleCompose, SyllableRowsAreDistinctTonelessReadings) {
    const auto set = fixture();
    QStringList rows;
    for (const auto& r : set.py) rows << QStringLiteral("%1 %2 %3").arg(r.id).arg(r.zi, r.py);
    EXPECT_EQ(rows, QStringList({"1 一 yi", "4 倁 hao", "4 倁 lüe", "6 倂 ê", "6 倂 m"}));
}

TEST(SampleCompose, RadicalTable) {
    const auto set = fixture();
    ASSERT_EQ(set.radicals.size(), 214u);
    EXPECT_EQ(set.radicals[53].bs, QStringLiteral("廴"));  // kTotalStrokes says 2
    EXPECT_EQ(set.radicals[53].bhs, 3);
}

TEST(Toneless, DropsToneMarksOnly) {
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"zhuàng", u"zhuang"}, {u"Lǚ", u"l\u00fc"},   {u"lu\u0308\u0300e", u"l\u00fce"},
        {u"ê̄", u"\u00ea"},       {u"ḿ", u"m"},          {u"ǹg", u"ng"},
        {u"nǘ", u"n\u00fc"},     {u"ā", u"a"},          {u"hm", u"hm"},
    };
    for (const auto& c : cases) EXPECT_EQ(kxdata::toneless(QString::fromUtf16(c.in)), QString::fromUtf16(c.out));
}

} // namespace
