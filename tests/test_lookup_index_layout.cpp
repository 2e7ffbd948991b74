/*
 * Pins down the radical and syllable index layouts pixel by pixel. A stateful RadicalLayout turns
 * (stroke text, radical) rows into heading and pick buttons, and layoutSyllables turns the split
 * syllable list into lettered groups. brief() reduces each button to its kind, caption and
 * top-left corner, so most cases compare short strings in creation order. Radical buttons are
 * 30×24 on a 32-pixel pitch from x 42, and syllable buttons are 40×20 on a 40-pixel pitch from x
 * 50; both take twenty to a row. The syllable tests also check the built-in list's size and order,
 * and the separator rule of splitSyllables.
 */
#include "lookup/index_layout.h"
#include "lookup/syllables.h"

#include <gtest/gtest.h>

#include <QSet>
#include <utility>
#include <vector>

using lookup::IndexButton;
using lookup::IndexButtonKind;

namespace {

// "H 1 @10,5" for a heading, "P 丁 @42,5" for a pick: kind, caption, left, top.
std::string brief(const IndexButton& b) {
    // Headings print as H and picks as P. Only the top-left corner is shown, so size, font and
    // style are checked by separate tests.
    return QStringLiteral("%1 %2 @%3,%4")
        .arg(b.kind == IndexButtonKind::Heading ? QLatin1Char('H') : QLatin1Char('P'))
        .arg(b.caption)
        .arg(b.bounds.left())
        .arg(b.bounds.top())
        .toStdString();
}

using Rows = std::vector<std::pair<QString, QString>>;

// Feeds every row through one RadicalLayout so its running group and position carry from row to
// row. It flattens what each addRow returns into creation order: a heading and a pick when the row
// opens a group, otherwise just a pick.
std::vector<IndexButton> layoutRadicals(const Rows& rows) {
    lookup::RadicalLayout layout;
    std::vector<IndexButton> out;
    for (const auto& [strokes, radical] : rows)
        for (auto& b : layout.addRow(strokes, radical)) out.push_back(b);
    return out;
}

// n rows of one stroke text, radicals named r1, r2, ...
Rows group(const QString& strokes, int n, const QString& prefix = QStringLiteral("r")) {
    Rows rows;
    for (int i = 1; i <= n; ++i) rows.emplace_back(strokes, prefix + QString::number(i));
    return rows;
}

// The left side is taken by value, so chains such as group(...) + group(...) build a new list and
// leave their operands untouched.
Rows operator+(Rows a, const Rows& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Keeps only headings, in creation order, for tests that check captions or group tops.
std::vector<IndexButton> headingsOf(const std::vector<IndexButton>& all) {
    std::vector<IndexButton> out;
    for (const auto& b : all)
        if (b.kind == IndexButtonKind::Heading) out.push_back(b);
    return out;
}

} // namespace

// ---- radical window -------------------------------------------------------------------------

struct RadicalCase {
    const char* name;
    Rows rows;
    // Expected buttons at the given creation positions (negative: from the end).
    std::vector<std::pair<int, std::string>> expected;
    // Total button count. It is asserted before the spot checks, so a wrong count fails once
    // instead of failing again at every index.
    int count;
};

class RadicalLayoutCases : public ::testing::TestWithParam<RadicalCase> {};

TEST_P(RadicalLayoutCases, PlacesButtons) {
    const RadicalCase& c = GetParam();
    const auto buttons = layoutRadicals(c.rows);
    ASSERT_EQ(int(buttons.size()), c.count);
    for (const auto& [pos, text] : c.expected) {
        // For example, -1 on 28 buttons picks index 27, the last one.
        const int i = pos < 0 ? int(buttons.size()) + pos : pos;
        EXPECT_EQ(brief(buttons.at(i)), text) << "button " << i;
    }
}

// Inside a radical group, rows are 24 pixels apart, and the next group starts 23 below the group's
// last row. With 21 radicals, r21 lands at top 5+24=29 and heading 2 at 29+23=52. Picks advance 32
// from x 42, so the twentieth sits at 42+19*32=650 and ends at 680.
INSTANTIATE_TEST_SUITE_P(
    Layout, RadicalLayoutCases,
    ::testing::Values(
        // The first group starts one pixel above the start value.
        RadicalCase{"FirstGroupAtFive", {{"1", "一"}, {"1", "丨"}},
                    {{0, "H 1 @10,5"}, {1, "P 一 @42,5"}, {2, "P 丨 @74,5"}}, 3},
        // 20 fill one row to the right edge 680; the next group is 23 pixels lower.
        RadicalCase{"GroupOfTwenty", group("1", 20) + group("2", 1, "s"),
                    {{20, "P r20 @650,5"}, {21, "H 2 @10,28"}, {22, "P s1 @42,28"}}, 23},
        RadicalCase{"GroupOfTwentyOne", group("1", 21) + group("2", 1, "s"),
                    {{20, "P r20 @650,5"}, {21, "P r21 @42,29"}, {22, "H 2 @10,52"}}, 24},
        RadicalCase{"GroupOfTwentyFive", group("1", 25) + group("2", 1, "s"),
                    {{1, "P r1 @42,5"}, {2, "P r2 @74,5"}, {21, "P r21 @42,29"}, {22, "P r22 @74,29"},
                     {23, "P r23 @106,29"}, {24, "P r24 @138,29"}, {25, "P r25 @170,29"},
                     {26, "H 2 @10,52"}, {27, "P s1 @42,52"}}, 28},
        // Rows without a stroke text at the start open no group and start at 6.
        RadicalCase{"EmptyStrokesAtStart", group("", 2) + group("1", 1, "s"),
                    {{0, "P r1 @42,6"}, {1, "P r2 @74,6"}, {2, "H 1 @10,29"}, {3, "P s1 @42,29"}}, 4},
        RadicalCase{"EmptyStrokesOverTwoRows", group("", 21) + group("3", 1, "s"),
                    {{20, "P r21 @42,30"}, {21, "H 3 @10,53"}}, 23},
        // An empty stroke text after a group is a new group of its own, headed by an empty caption.
        RadicalCase{"EmptyStrokesLater", group("1", 1) + group("", 1, "s"),
                    {{2, "H  @10,28"}, {3, "P s1 @42,28"}}, 4},
        // A stroke text that comes back opens a second group with its own heading.
        RadicalCase{"KeyComesBack", group("1", 2) + group("2", 1, "s") + group("1", 1, "t"),
                    {{0, "H 1 @10,5"}, {3, "H 2 @10,28"}, {5, "H 1 @10,51"}, {6, "P t1 @42,51"}}, 7},
        // Any difference counts: a blank, letter case.
        RadicalCase{"ExactComparison", group("a", 1) + group("A", 1, "s") + group("A ", 1, "t"),
                    {{0, "H a @10,5"}, {2, "H A @10,28"}, {4, "H A  @10,51"}}, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// Every group after the thirteenth gets the caption 14+, whatever its stroke text. So 17 one-row
// groups give 13 numeric headings and four that read 14+.
TEST(RadicalLayout, HeadingsFromTheFourteenthGroupRead14Plus) {
    Rows rows;
    // Stroke texts 1 to 17 with one radical each, so every row opens its own group.
    for (int g = 1; g <= 17; ++g) rows = rows + group(QString::number(g), 1);
    const auto headings = headingsOf(layoutRadicals(rows));
    ASSERT_EQ(headings.size(), 17u);
    for (int g = 1; g <= 17; ++g)
        EXPECT_EQ(headings[g - 1].caption, g <= 13 ? QString::number(g) : QStringLiteral("14+")) << g;
}

// Each button here is 30×24 with no styled element. Headings carry point size 12 and colour value
// 0xFF0000, while picks keep point size 0 and have no colour.
TEST(RadicalLayout, EveryButtonHasItsSizeFontAndNoStyledElement) {
    const auto buttons = layoutRadicals(group("1", 3) + group("2", 2));
    const lookup::StyledElements none{false, false, false};
    for (const auto& b : buttons) {
        EXPECT_EQ(b.bounds.size(), QSize(30, 24)) << brief(b);
        EXPECT_EQ(b.styled, none) << brief(b);
        if (b.kind == IndexButtonKind::Heading) {
            EXPECT_EQ(b.pointSize, 12);
            EXPECT_EQ(b.rgb, 0xFF0000u);
        } else {
            EXPECT_EQ(b.pointSize, 0) << "a pick keeps the window's font";
            EXPECT_FALSE(b.rgb.has_value());
        }
    }
}

// Row by row: the stroke text alone already yields the heading, so a row whose radical cannot
// be read still leaves the heading made before it.
TEST(RadicalLayout, StrokeTextYieldsItsHeadingBeforeTheRadical) {
    // A fresh layout shows the two steps that addRow combines. strokes() returns a heading only
    // when its text opens a group, and radical() places the next pick.
    lookup::RadicalLayout layout;
    const auto h = layout.strokes(QStringLiteral("1"));
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(brief(*h), "H 1 @10,5");
    EXPECT_EQ(brief(layout.radical(QStringLiteral("一"))), "P 一 @42,5");
    // The same stroke text again opens no group, so there is no heading and the next pick follows
    // at x 74 on the same row.
    EXPECT_FALSE(layout.strokes(QStringLiteral("1")).has_value());
    EXPECT_EQ(brief(layout.radical(QStringLiteral("丨"))), "P 丨 @74,5");
}

// Beyond 27 groups and 412 radicals the same rules go on.
TEST(RadicalLayout, LargeTablesFollowTheSameRules) {
    Rows rows;
    // Groups 1 to 29 hold 15 radicals each, one row apiece. Group 30 holds 500-29*15 = 65, which
    // fill rows of 20, 20, 20 and 5.
    for (int g = 1; g <= 30; ++g) rows = rows + group(QString::number(g), g == 30 ? 500 - 29 * 15 : 15);
    const auto buttons = layoutRadicals(rows);
    // 30 headings plus 29*15 + 65 = 500 picks.
    ASSERT_EQ(buttons.size(), 530u);
    const auto headings = headingsOf(buttons);
    ASSERT_EQ(headings.size(), 30u);
    // 29 groups of one row: tops 5, 28, ..., then the 30th group of 65 radicals in 4 rows.
    EXPECT_EQ(brief(headings[29]), "H 14+ @10," + std::to_string(5 + 29 * 23));
    // r65 is the fifth pick of the fourth row: x 42+4*32=170 and top 672+3*24=744.
    EXPECT_EQ(brief(buttons.back()), "P r65 @170," + std::to_string(5 + 29 * 23 + 3 * 24));
}

// An empty table gives no heading either.
TEST(RadicalLayout, NoRowsNoButtons) {
    EXPECT_TRUE(layoutRadicals({}).empty());
}

// ---- syllable list --------------------------------------------------------------------------

TEST(SyllableList, HoldsTheFourHundredTenSyllables) {
    // The built-in list is one string of 1733 characters, cut into pieces by splitSyllables.
    const QString& text = lookup::syllableList;
    EXPECT_EQ(text.size(), 1733);
    // The list has four precomposed ü (U+00FC) and no combining diaeresis U+0308 anywhere.
    EXPECT_EQ(text.count(QChar(0x00FC)), 4);
    EXPECT_FALSE(text.contains(QChar(0x0308)));
    const QStringList items = lookup::splitSyllables(text);
    ASSERT_EQ(items.size(), 410);
    EXPECT_EQ(items.first(), QStringLiteral("a"));
    EXPECT_EQ(items.last(), QStringLiteral("zuo"));
    // Building a set drops duplicates, so a size of 410 there means all pieces differ.
    EXPECT_EQ(QSet<QString>(items.begin(), items.end()).size(), 410) << "no syllable twice";
    // Every piece is non-empty and uses only a-z and ü, so no blank or separator survives the
    // split.
    for (const QString& s : items) {
        EXPECT_FALSE(s.isEmpty());
        for (QChar c : s) EXPECT_TRUE((c >= u'a' && c <= u'z') || c == QChar(0x00FC)) << s.toStdString();
    }
    // Without the four ü syllables the list is in alphabetical order.
    QStringList plain;
    // Dropping the four ü syllables leaves 406, which must already be in QStringList::sort order.
    for (const QString& s : items)
        if (!s.contains(QChar(0x00FC))) plain << s;
    ASSERT_EQ(plain.size(), 406);
    QStringList sorted = plain;
    sorted.sort();
    EXPECT_EQ(plain, sorted);
    // Each ü syllable sits at a fixed spot given by its neighbours. For instance, lü comes right
    // after kuo and before lüe, which makes it the first pick of the L group.
    for (auto [u, before, after] : {std::tuple{"lü", "kuo", "lüe"}, {"lüe", "lü", "la"},
                                    {"nüe", "neng", "ng"}, {"nü", "nuo", "o"}}) {
        const int i = items.indexOf(QString::fromUtf8(u));
        // ASSERT_GT with 0 also keeps items[i - 1] in range, since indexOf gives -1 when the
        // syllable is absent.
        ASSERT_GT(i, 0) << u;
        EXPECT_EQ(items[i - 1], QString::fromUtf8(before)) << u;
        EXPECT_EQ(items[i + 1], QString::fromUtf8(after)) << u;
    }
    // The plain spelling lue is its own entry beside lüe.
    EXPECT_TRUE(items.contains(QStringLiteral("lue")));
}

// Only | splits. Blanks, commas and tabs stay inside pieces, and leading, trailing or doubled
// separators yield empty pieces that are kept. An empty string yields no piece at all, not one
// empty piece.
TEST(SyllableList, SplitsOnTheSeparatorOnly) {
    const std::vector<std::pair<QString, QStringList>> cases{
        {QString(), {}},
        {QStringLiteral("a"), {QStringLiteral("a")}},
        {QStringLiteral("a|b"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("|a"), {QString(), QStringLiteral("a")}},
        {QStringLiteral("a|"), {QStringLiteral("a"), QString()}},
        {QStringLiteral("a||b"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral(" a |b,c\td"), {QStringLiteral(" a "), QStringLiteral("b,c\td")}},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(lookup::splitSyllables(text), want) << text.toStdString();
}

// ---- pinyin window --------------------------------------------------------------------------

struct SyllableGroup {
    // Expected heading caption, pick count, first and last pick caption, rows taken, heading top,
    // and the lowest pick bottom.
    const char* heading;
    int count;
    const char* first;
    const char* last;
    int rows, top, bottom;
};

// Syllable rows are 20 high and 21 apart, and the next group starts at the previous group's
// bottom. C spans two rows at tops 45 and 66, so its bottom is 66+20=86, which is where D begins.
TEST(SyllableLayout, GroupsOfTheSyllableList) {
    const SyllableGroup table[] = {
        {"A", 5, "a", "ao", 1, 5, 25},      {"B", 16, "ba", "bu", 1, 25, 45},
        {"C", 35, "ca", "cuo", 2, 45, 86},  {"D", 22, "da", "duo", 2, 86, 127},
        {"E", 5, "e", "er", 1, 127, 147},   {"F", 9, "fa", "fu", 1, 147, 167},
        {"G", 19, "ga", "guo", 1, 167, 187}, {"H", 19, "ha", "huo", 1, 187, 207},
        {"J", 14, "ji", "jun", 1, 207, 227}, {"K", 18, "ka", "kuo", 1, 227, 247},
        {"L", 26, "lü", "luo", 2, 247, 288}, {"M", 20, "m", "mu", 1, 288, 308},
        {"N", 26, "na", "nü", 2, 308, 349},  {"O", 2, "o", "ou", 1, 349, 369},
        {"P", 17, "pa", "pu", 1, 369, 389},  {"Q", 14, "qi", "qun", 1, 389, 409},
        {"R", 14, "ran", "ruo", 1, 409, 429}, {"S", 35, "sa", "suo", 2, 429, 470},
        {"T", 19, "ta", "tuo", 1, 470, 490}, {"W", 9, "wa", "wu", 1, 490, 510},
        {"X", 14, "xi", "xun", 1, 510, 530}, {"Y", 15, "ya", "yun", 1, 530, 550},
        {"Z", 37, "za", "zuo", 2, 550, 591},
    };
    const auto buttons = lookup::layoutSyllables(lookup::splitSyllables(lookup::syllableList));
    // 410 picks plus 23 headings; no syllable starts with i, u or v.
    ASSERT_EQ(buttons.size(), 433u);

    // Walk the buttons in creation order: each heading followed by exactly its group's picks.
    size_t i = 0;
    // Each table row consumes its heading and then every pick up to the next heading, so the walk
    // fails if a group is split or merged.
    for (const auto& g : table) {
        SCOPED_TRACE(g.heading);
        ASSERT_LT(i, buttons.size());
        const IndexButton& h = buttons[i++];
        EXPECT_EQ(h.kind, IndexButtonKind::Heading);
        EXPECT_EQ(h.caption, QString::fromUtf8(g.heading));
        // A heading sits at x 10 on its group's top and is 40×20.
        EXPECT_EQ(h.bounds, QRect(10, g.top, 40, 20));
        int bottom = 0;
        std::vector<IndexButton> picks;
        while (i < buttons.size() && buttons[i].kind == IndexButtonKind::Pick) picks.push_back(buttons[i++]);
        ASSERT_EQ(int(picks.size()), g.count);
        EXPECT_EQ(picks.front().caption, QString::fromUtf8(g.first));
        EXPECT_EQ(picks.back().caption, QString::fromUtf8(g.last));
        EXPECT_EQ(picks.front().bounds.topLeft(), QPoint(50, g.top));
        // Takes the lowest edge over all picks of the group, which must equal the table's bottom.
        for (const auto& p : picks) bottom = std::max(bottom, p.bounds.top() + p.bounds.height());
        EXPECT_EQ(bottom, g.bottom);
        // Rows are counted from the last pick's top. For C this is (66-45)/21+1 = 2.
        EXPECT_EQ((picks.back().bounds.top() - g.top) / 21 + 1, g.rows);
    }
    // All buttons must be used up, so no trailing group is left that the table misses.
    EXPECT_EQ(i, buttons.size());
}

// Spot checks of single picks. The twentieth column is at 50+19*40=810, as for mu, the 20th pick
// of M. A second row is 21 lower, as for nü at 329, column 6 at x 250 in N's second row.
TEST(SyllableLayout, PlacesTheButtonsOfTheSyllableList) {
    const auto buttons = lookup::layoutSyllables(lookup::splitSyllables(lookup::syllableList));
    // Finds a pick by caption and returns "missing" when it is absent, so the comparison fails
    // instead of throwing.
    auto at = [&](const char* caption) {
        for (const auto& b : buttons)
            if (b.kind == IndexButtonKind::Pick && b.caption == QString::fromUtf8(caption)) return brief(b);
        return std::string("missing");
    };
    const std::pair<const char*, const char*> table[] = {
        {"a", "P a @50,5"},       {"lü", "P lü @50,247"},  {"lüe", "P lüe @90,247"},
        {"la", "P la @130,247"},  {"nüe", "P nüe @410,308"}, {"nü", "P nü @250,329"},
        {"zuo", "P zuo @690,571"}, {"mu", "P mu @810,288"},  {"ng", "P ng @450,308"},
    };
    for (const auto& [caption, want] : table) EXPECT_EQ(at(caption), want);

    const auto headings = headingsOf(buttons);
    QString captions;
    for (const auto& h : headings) captions += h.caption;
    EXPECT_EQ(captions, QStringLiteral("ABCDEFGHJKLMNOPQRSTWXYZ"));
    // Index 6 is B's heading: A's heading is at 0 and its five picks are at 1 to 5.
    EXPECT_EQ(brief(buttons[6]), "H B @10,25") << "A, a..ao, then B";

    // Every button must fit in an 875×602 client area. The furthest reach is x 810+40=850, and Z's
    // bottom is at 591.
    const QRect client(0, 0, 875, 602);
    // Unlike radical buttons, every syllable button has only the third styled element set.
    const lookup::StyledElements borderOnly{false, false, true};
    for (const auto& b : buttons) {
        EXPECT_TRUE(client.contains(b.bounds)) << brief(b);
        EXPECT_EQ(b.bounds.size(), QSize(40, 20)) << brief(b);
        EXPECT_EQ(b.styled, borderOnly) << brief(b);
        EXPECT_EQ(b.pointSize, b.kind == IndexButtonKind::Heading ? 12 : 0) << brief(b);
        EXPECT_EQ(b.rgb.has_value(), b.kind == IndexButtonKind::Heading) << brief(b);
    }
}

struct SyllableCase {
    const char* name;
    QStringList syllables;
    std::vector<std::string> expected;   // every button, in creation order
};

class SyllableLayoutCases : public ::testing::TestWithParam<SyllableCase> {};

// The whole button sequence is compared, so any extra or missing button fails.
TEST_P(SyllableLayoutCases, PlacesButtons) {
    std::vector<std::string> got;
    for (const auto& b : lookup::layoutSyllables(GetParam().syllables)) got.push_back(brief(b));
    EXPECT_EQ(got, GetParam().expected);
}

// Builds the syllables initial1 to initialn. All share the first character and so form one group.
QStringList manyOf(const QString& initial, int n) {
    QStringList out;
    for (int i = 1; i <= n; ++i) out << initial + QString::number(i);
    return out;
}

// Groups go by the exact first character, and headings upper-case only a-z. An empty piece before
// any group becomes a pick with an empty caption at top 6, one pixel lower than a group's 5.
INSTANTIATE_TEST_SUITE_P(
    Layout, SyllableLayoutCases,
    ::testing::Values(
        SyllableCase{"Empty", {}, {}},
        // An initial that comes back after another opens a second group with the same letter.
        SyllableCase{"InitialComesBack",
                     {QStringLiteral("ba"), QStringLiteral("ca"), QStringLiteral("bo")},
                     {"H B @10,5", "P ba @50,5", "H C @10,25", "P ca @50,25", "H B @10,45", "P bo @50,45"}},
        // Only a-z are upper-cased; other initials head their group as they are.
        SyllableCase{"NonAsciiInitial",
                     {QString::fromUtf8("üe"), QStringLiteral("Ab")},
                     {"H ü @10,5", "P üe @50,5", "H A @10,25", "P Ab @50,25"}},
        // Case matters for grouping, though both headings read the same.
        SyllableCase{"CaseSplitsGroups",
                     {QStringLiteral("a"), QStringLiteral("Ab")},
                     {"H A @10,5", "P a @50,5", "H A @10,25", "P Ab @50,25"}},
        // An empty piece at the start opens no group and sits at the start value 6.
        SyllableCase{"EmptyPieceFirst",
                     {QString(), QStringLiteral("a")},
                     {"P  @50,6", "H A @10,26", "P a @50,26"}},
        SyllableCase{"TwentyOneInAGroup",
                     manyOf(QStringLiteral("x"), 21) << QStringLiteral("y"),
                     [] {
                         // x1 to x20 fill the first row from x 50 to 810.
                         std::vector<std::string> v{"H X @10,5"};
                         for (int i = 1; i <= 20; ++i)
                             v.push_back("P x" + std::to_string(i) + " @" + std::to_string(50 + 40 * (i - 1)) + ",5");
                         // The 21st pick wraps to x 50 one row down: 5+21=26.
                         v.push_back("P x21 @50,26");
                         // Y's heading follows the 20-pixel height of that row: 26+20=46.
                         v.push_back("H Y @10,46");
                         v.push_back("P y @50,46");
                         return v;
                     }()}),
    [](const auto& info) { return std::string(info.param.name); });

// A list far beyond 27 groups and 412 syllables is laid out by the same rules.
TEST(SyllableLayout, LargeListsFollowTheSameRules) {
    QStringList list;
    // Thirty groups of 20 keyed by consecutive code points from U+4E00, which lie outside a-z and
    // are not upper-cased.
    for (int g = 0; g < 30; ++g) list << manyOf(QString(QChar(0x4E00 + g)), 20);
    const auto buttons = lookup::layoutSyllables(list);
    ASSERT_EQ(buttons.size(), 630u);
    // The last pick is the twentieth column of group 30, at top 5+29*20=585.
    EXPECT_EQ(brief(buttons.back()), "P " + QString(QChar(0x4E00 + 29)).toStdString() + "20 @810," +
                                         std::to_string(5 + 29 * 20));
}
