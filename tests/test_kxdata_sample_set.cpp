// The full sample set built by the sample-data target, read back through the program's connections.
#include "data/jet_connection.h"
#include "data/page_connection.h"
#include "data/settings.h"
#include "lookup/index_layout.h"
#include "lookup/syllables.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>
#include <functional>

namespace {

// Query results of the built sample, read once and shared by every test in this file.
struct Sample {
    data::ResultSet kangxi, kxbs, py, kxbsByStrokes, pages;
    QString nonTextPageValues;   // count of page values stored other than as TEXT
    QString integerStrokeCounts; // count of kxbs.bhs stored as integers
};

const Sample& sample() {
    // The static lambda runs only on the first call, so both databases are opened once per test
    // binary and later tests read the cached results. An exception inside it escapes from the
    // first test that calls sample().
    static const Sample s = [] {
        Sample s;
        data::JetConnection jet;
        // The Jet file is reached through the same connection-string form the program uses, with
        // the sample folder fixed at build time.
        jet.setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" TELVARIN_SAMPLE_DIR
                                               "/kangxi2.dbx;Persist Security Info=False"));
        s.kangxi = jet.execute(QStringLiteral("select * from kangxi"), {});
        s.kxbs = jet.execute(QStringLiteral("select * from kxbs"), {});
        s.py = jet.execute(QStringLiteral("select * from py"), {});
        // The same radicals sorted by stroke count, used by the grouping and layout tests.
        s.kxbsByStrokes = jet.execute(QStringLiteral("select bs,bhs from kxbs order by bhs asc"), {});
        // typeof tells integers apart from text that merely reads as a number; the result arrives
        // as a one-cell row of text.
        s.integerStrokeCounts =
            jet.execute(QStringLiteral("select count(*) from kxbs where typeof(bhs)='integer'"), {}).rows.at(0).at(0);

        // The page file is opened with the encryption option and the program's own key, as the
        // program would open it.
        data::PageConnection page;
        page.setProviderName(QStringLiteral("SQLite"));
        page.setDatabase(QStringLiteral(TELVARIN_SAMPLE_DIR "/kangxi.dbx"));
        page.setSpecificOption(QStringLiteral("EncryptionAlgorithm"), QStringLiteral("leAES256"));
        page.setSpecificOption(QStringLiteral("EncryptionKey"), data::pageKey());
        s.pages = page.execute(QStringLiteral("select * from kangxi"), {});
        // Counts rows where any of a, b or d is not stored as TEXT. Counts expects none, and
        // ExampleRow expects values such as "05" to come back exactly as written.
        s.nonTextPageValues = page.execute(QStringLiteral("select count(*) from kangxi where typeof(a)<>'text' "
                                                          "or typeof(b)<>'text' or typeof(d)<>'text'"),
                                           {})
                                  .rows.at(0)
                                  .at(0);
        return s;
    }();
    return s;
}

// Column indexes of the Jet table kangxi.
enum { Id, Zi, Uc, Yin, Lu, Shu, Bs };

// Number of rows for which pred holds.
int countRows(const data::ResultSet& r, const std::function<bool(const std::vector<QString>&)>& pred) {
    int n = 0;
    for (const auto& row : r.rows) n += pred(row) ? 1 : 0;
    return n;
}

TEST(SampleSet, ColumnsInOrder) {
    EXPECT_EQ(sample().kangxi.columns, QStringList({"id", "zi", "uc", "yin", "lu", "shu", "bs"}));
    EXPECT_EQ(sample().kxbs.columns, QStringList({"bs", "bhs"}));
    EXPECT_EQ(sample().py.columns, QStringList({"id", "zi", "py"}));
    EXPECT_EQ(sample().pages.columns, QStringList({"id", "a", "b", "d"}));
}

// Row counts of the full sample, plus how its pinyin syllables cover the lookup index.
TEST(SampleSet, Counts) {
    const Sample& s = sample();
    QSet<QString> syllables;
    for (const auto& row : s.py.rows) syllables.insert(row[2]);
    // The lookup index syllables as one list; missing collects each one that no py row carries.
    const QStringList index = lookup::splitSyllables(lookup::syllableList);
    QStringList missing;
    for (const QString& syllable : index)
        if (!syllables.contains(syllable)) missing << syllable;
    const QSet<QString> indexSet(index.begin(), index.end());

    // The two 40455 counts agree because of the per-row rule checked in the next test. In the same
    // way, the two Da Zidian counts differ by exactly one row.
    const struct {
        const char* name;
        qsizetype actual, expected;
    } cases[] = {
        {"kangxi rows", qsizetype(s.kangxi.rows.size()), 54699},
        {"kxbs rows", qsizetype(s.kxbs.rows.size()), 214},
        {"py rows", qsizetype(s.py.rows.size()), 47958},
        {"page rows", qsizetype(s.pages.rows.size()), 54699},
        {"non-empty lu", countRows(s.kangxi, [](auto& r) { return !r[Lu].isEmpty(); }), 40455},
        {"empty yin", countRows(s.kangxi, [](auto& r) { return r[Yin].isEmpty(); }), 15068},
        {"Kangxi page", countRows(s.pages, [](auto& r) { return r[1] != "0"; }), 40455},
        {"Da Zidian page", countRows(s.pages, [](auto& r) { return r[2] != "0"; }), 53536},
        // 一 alone sits on page 1, below the label's threshold of 2.
        {"Da Zidian page of at least 2", countRows(s.pages, [](auto& r) { return r[2].toInt() >= 2; }), 53535},
        {"distinct syllables", syllables.size(), 423},
        {"index syllables found", index.size() - missing.size(), 409},
        {"py rows outside the index", countRows(s.py, [&](auto& r) { return !indexSet.contains(r[2]); }), 24},
        {"page values not TEXT", s.nonTextPageValues.toInt(), 0},
        {"bhs stored as integers", s.integerStrokeCounts.toInt(), 214},
    };
    // 409 found plus the one missing "lue" means the index lists 410 syllables, while the sample
    // has 423 distinct ones. 24 py rows carry syllables the index lacks.
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
    EXPECT_EQ(missing, QStringList{"lue"});
}

TEST(SampleSet, IdsRunInFileOrderAndMatchThePageFile) {
    const Sample& s = sample();
    ASSERT_EQ(s.kangxi.rows.size(), s.pages.rows.size());
    for (size_t i = 0; i < s.kangxi.rows.size(); ++i) {
        // ASSERT stops at the first bad row, so one broken id does not flood the output with tens
        // of thousands of failures.
        ASSERT_EQ(s.kangxi.rows[i][Id], QString::number(i + 1));
        ASSERT_EQ(s.pages.rows[i][0], QString::number(i + 1));
        // The Kangxi page exists exactly when the Kangxi entry text does.
        ASSERT_EQ(s.pages.rows[i][1] == "0", s.kangxi.rows[i][Lu].isEmpty()) << i + 1;
    }
    QString first;
    // The first seven entries in file order; the seventh lies beyond the BMP.
    for (int i = 0; i < 7; ++i) first += s.kangxi.rows[i][Zi];
    EXPECT_EQ(first, QStringLiteral("一丁丂七丄丅𠀀"));
    EXPECT_EQ(s.kangxi.rows[6][Zi].size(), 2);  // beyond the BMP: a surrogate pair
    EXPECT_EQ(s.kangxi.rows[6][Uc], QStringLiteral("20000"));
}

TEST(SampleSet, ExampleRow) {
    const auto& row = sample().kangxi.rows.at(1);
    EXPECT_EQ(row[Zi], QStringLiteral("丁"));
    EXPECT_EQ(row[Uc], QStringLiteral("4E01"));
    EXPECT_EQ(row[Yin], QStringLiteral("dīng"));
    EXPECT_EQ(row[Bs], QStringLiteral("一"));
    EXPECT_EQ(row[Lu], QStringLiteral("部首：一（1）　部外笔画：1　总笔画：2\r\n康熙字典：第75页第3字\r\n"
                                      "汉语大字典：第1卷第2页第5字\r\n又音：zhēng\r\n唐音：*deng deng\r\n粤语：ding1"));
    EXPECT_EQ(row[Shu], QStringLiteral("英文释义：male adult; robust, vigorous; 4th heavenly stem\r\n"
                                       "日语音读：TEI CHOU TOU\r\n日语训读：HINOTO ATARU YOBORO\r\n韩语：정（CENG）\r\n"
                                       "越南语：đinh"));
    EXPECT_EQ(sample().pages.rows.at(1), (std::vector<QString>{"2", "75.03", "2", "05"}));
    EXPECT_EQ(sample().pages.rows.at(0), (std::vector<QString>{"1", "75.01", "1", "01"}));
}

// For lu and shu of every row: once each CR LF pair is removed, no lone CR or LF may remain, and a
// text may neither start with CR nor end with LF. Neither 〔 nor 〕 may appear, and shu holds at
// most 424 UTF-16 units.
TEST(SampleSet, EntryTextsUseCrLfOnlyBetweenLines) {
    for (const auto& row : sample().kangxi.rows) {
        for (int col : {Lu, Shu}) {
            const QString& t = row[col];
            QString rest = t;
            rest.remove(QStringLiteral("\r\n"));
            ASSERT_FALSE(rest.contains(u'\r') || rest.contains(u'\n')) << row[Uc].toStdString();
            ASSERT_FALSE(t.startsWith(u'\r') || t.endsWith(u'\n')) << row[Uc].toStdString();
            ASSERT_FALSE(t.contains(u'〔') || t.contains(u'〕')) << row[Uc].toStdString();
        }
        ASSERT_LE(row[Shu].size(), 424);
    }
}

// Scans for 纠 and stops at the first match; reaching the end fails the test.
TEST(SampleSet, SimplifiedRadicalGetsItsUnifiedForm) {
    for (const auto& row : sample().kangxi.rows)
        if (row[Zi] == QStringLiteral("纠")) {
            EXPECT_EQ(row[Bs], QStringLiteral("糸"));  // kRSUnicode 120'.2
            return;
        }
    FAIL() << "纠 is missing";
}

TEST(SampleSet, RadicalTableGroupsByStrokeCount) {
    const Sample& s = sample();
    // Radical-number order; 糸 is radical 120.
    EXPECT_EQ(s.kxbs.rows.at(0), (std::vector<QString>{"一", "1"}));
    EXPECT_EQ(s.kxbs.rows.at(119), (std::vector<QString>{"糸", "6"}));
    EXPECT_EQ(s.kxbs.rows.at(208), (std::vector<QString>{"鼻", "14"}));
    EXPECT_EQ(s.kxbs.rows.at(213), (std::vector<QString>{"龠", "14"}));

    // Ordered by bhs as a number, the groups come out 1..14 with the radicals in number order.
    std::vector<int> groupSizes;
    int previous = 0;
    for (size_t i = 0; i < s.kxbsByStrokes.rows.size(); ++i) {
        const int bhs = s.kxbsByStrokes.rows[i][1].toInt();
        // Each bs must equal the bs at the same position in radical-number order, so sorting by
        // strokes must not move any radical.
        ASSERT_EQ(s.kxbsByStrokes.rows[i][0], s.kxbs.rows[i][0]) << i;
        if (bhs != previous) groupSizes.push_back(0);
        ++groupSizes.back();
        previous = bhs;
    }
    EXPECT_EQ(previous, 14);
    // The sizes add up to 214. The last group of 6 is rows 208 to 213, 鼻 through 龠.
    EXPECT_EQ(groupSizes, (std::vector<int>{6, 23, 31, 34, 23, 29, 20, 9, 11, 8, 6, 4, 4, 6}));
}

// The radical window's client area is 701 x 461 and does not scroll: every radical must be in it.
TEST(SampleSet, EveryRadicalButtonFitsTheRadicalWindow) {
    // Rows are fed in stroke order, and addRow gives back the buttons that each row adds.
    lookup::RadicalLayout layout;
    std::vector<lookup::IndexButton> buttons;
    for (const auto& row : sample().kxbsByStrokes.rows)
        for (lookup::IndexButton& b : layout.addRow(row[1], row[0])) buttons.push_back(std::move(b));
    // One button per radical plus one stroke-count heading for each of the 14 groups.
    ASSERT_EQ(buttons.size(), 214u + 14u);
    int lowest = 0;
    for (const lookup::IndexButton& b : buttons) {
        EXPECT_TRUE(QRect(0, 0, 701, 461).contains(b.bounds)) << b.caption.toStdString();
        lowest = std::max(lowest, b.bounds.top() + b.bounds.height());
    }
    // The lowest bottom edge is pinned at 448, 13 units inside the height of 461.
    EXPECT_EQ(lowest, 448);
    // The last group has 6 radicals, so its "14+" heading is the seventh button from the end.
    EXPECT_EQ(buttons[buttons.size() - 7].caption, QStringLiteral("14+"));
    EXPECT_EQ(buttons.back().caption, QStringLiteral("龠"));
}

// py rows come in ascending id order, and each zi matches the kangxi entry with that id. id - 1
// indexes kangxi because the ids run 1..n in file order.
TEST(SampleSet, SyllableRowsFollowIds) {
    const Sample& s = sample();
    int previous = 0;
    for (const auto& row : s.py.rows) {
        const int id = row[0].toInt();
        ASSERT_GE(id, previous);
        ASSERT_EQ(row[1], s.kangxi.rows.at(id - 1)[Zi]);
        previous = id;
    }
    // 丁 reads dīng and zhēng.
    std::vector<QString> ding;
    // Collects the toneless readings of id 2 in stored order.
    for (const auto& row : s.py.rows)
        if (row[0] == "2") ding.push_back(row[2]);
    EXPECT_EQ(ding, (std::vector<QString>{"ding", "zheng"}));
}

} // namespace

namespace {

// The license notice must sit beside the sample files. No *.tmp or *-journal file may be left in
// the folder, hidden ones included.
TEST(SampleSet, NoticeBesideTheFilesAndNoLeftovers) {
    QFile notice(QStringLiteral(TELVARIN_SAMPLE_DIR "/UNICODE-LICENSE.txt"));
    ASSERT_TRUE(notice.open(QIODevice::ReadOnly));
    const QByteArray text = notice.readAll();
    EXPECT_TRUE(text.contains("COPYRIGHT AND PERMISSION NOTICE"));
    EXPECT_TRUE(text.contains("No entry holds actual Kangxi Dictionary text."));
    EXPECT_EQ(QDir(QStringLiteral(TELVARIN_SAMPLE_DIR)).entryList({"*.tmp", "*-journal"}, QDir::Files | QDir::Hidden),
              QStringList());
}

} // namespace
