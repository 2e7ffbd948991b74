// Every statement the program sends, run through the Jet connection (or the page connection)
// on small real files: rows, columns and order.
#include "data/db_error.h"
#include "data/jet_connection.h"
#include "data/page_connection.h"
#include "lookup/statements.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>
#include <memory>

using data::JetConnection;
using data::ResultSet;
namespace sql = lookup::sql;

namespace {

// The kangxi rows of the small set written out of id order (3 1 6 2 5 4), and the radicals with
// their stroke counts out of order: the file's order must show wherever no ORDER BY decides.
fixtures::JetData shuffledJet() {
    // Starts from the small set and reorders only its rows, so the contents match smallJet and
    // only row positions differ.
    fixtures::JetData d = fixtures::smallJet();
    const auto k = d.kangxi;
    // Index i of the small set holds id i + 1, so picking indexes 2 0 5 1 4 3 writes ids 3 1 6 2 5
    // 4.
    d.kangxi = {k[2], k[0], k[5], k[1], k[4], k[3]};
    // Three radicals share stroke count 1 and 人 has 2, so a sort by strokes alone leaves a
    // three-way tie that only file order settles.
    d.kxbs = {{u"丶"_qs, 1}, {u"人"_qs, 2}, {u"一"_qs, 1}, {u"丨"_qs, 1}};
    return d;
}

// Collects column c of every row in row order, so one column can be compared at a time.
std::vector<QString> column(const ResultSet& r, int c) {
    std::vector<QString> out;
    for (const auto& row : r.rows) out.push_back(row[size_t(c)]);
    return out;
}

// One shuffled file and one connection serve the whole suite, and the parameterized suites below
// derive from this fixture to share them.
class Statements : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new fixtures::TempDir;
        fixtures::writeJetFile(dir->file(u"kangxi2.dbx"_qs), shuffledJet());
        jet = new JetConnection;
        jet->setConnectionString(JetConnection::connectionStringFor(dir->folder() + u"kangxi2.dbx"_qs));
    }
    static void TearDownTestSuite() {
        // The connection is deleted before the temporary folder that holds its file.
        delete jet;
        delete dir;
    }
    // Parameters bind to the statement's placeholders in order; a statement without placeholders
    // passes none.
    static ResultSet run(const QString& s, std::vector<QString> params = {}) { return jet->execute(s, params); }

    static inline fixtures::TempDir* dir = nullptr;
    static inline JetConnection* jet = nullptr;
};

// Neither listing has an ORDER BY to decide the order, so both must return the file's order, 3 1 6
// 2 5 4, not id order.
TEST_F(Statements, ListingsGiveEveryRowInTheFilesOrder) {
    for (const QString& s : {sql::listAllAtStartup, sql::listAll}) {
        const ResultSet r = run(s);
        EXPECT_EQ(r.columns, QStringList({u"ID"_qs, u"汉字"_qs}));
        EXPECT_EQ(column(r, 0), (std::vector<QString>{u"3"_qs, u"1"_qs, u"6"_qs, u"2"_qs, u"5"_qs, u"4"_qs}));
        EXPECT_EQ(column(r, 1), (std::vector<QString>{u"七"_qs, u"一"_qs, u"人"_qs, u"丁"_qs, u"中"_qs, u"𠀀"_qs}));
    }
}

TEST_F(Statements, EntryRowIsTheWholeRowAsText) {
    // The id is bound as text, and every column, numbers included, comes back as text.
    const ResultSet r = run(sql::entryRow, {u"2"_qs});
    EXPECT_EQ(r.columns, QStringList({u"id"_qs, u"zi"_qs, u"uc"_qs, u"yin"_qs, u"lu"_qs, u"shu"_qs, u"bs"_qs}));
    ASSERT_EQ(r.rows.size(), 1u);
    // Index 1 of the unshuffled set is id 2, so this is the row the statement must find wherever
    // the file stores it.
    const fixtures::CharRow want = fixtures::smallJet().kangxi[1];
    EXPECT_EQ(r.rows[0], (std::vector<QString>{u"2"_qs, want.zi, want.uc, want.yin, want.lu, want.shu, want.bs}));
    // An id that is not in the table gives an empty result, not an error.
    EXPECT_TRUE(run(sql::entryRow, {u"99"_qs}).rows.empty());
}

TEST_F(Statements, RadicalTableIsByStrokeCountWithTiesInFileOrder) {
    // Sorted by bhs, the three 1-stroke radicals keep their file order 丶 一 丨, and 人 with 2 strokes
    // comes last.
    const ResultSet r = run(sql::radicalTable);
    EXPECT_EQ(r.columns, QStringList({u"bs"_qs, u"bhs"_qs}));
    EXPECT_EQ(column(r, 0), (std::vector<QString>{u"丶"_qs, u"一"_qs, u"丨"_qs, u"人"_qs}));
    EXPECT_EQ(column(r, 1), (std::vector<QString>{u"1"_qs, u"1"_qs, u"1"_qs, u"2"_qs}));
}

// One pick case: its test name, the statement to run, the caption bound as the only parameter, and
// the ids expected in that order.
struct Pick {
    const char* name;
    const QString* statement;
    QString caption;
    std::vector<QString> ids;
};

// Deriving from Statements reuses the suite's shuffled file and connection.
class Picks : public Statements, public ::testing::WithParamInterface<Pick> {};

// Results must come in id order. Radical 一 covers ids 1 to 4, which the file stores as 3 1 2 4,
// and they must come back as 1 2 3 4.
TEST_P(Picks, ListTheCaptionsCharactersByNumber) {
    const ResultSet r = run(*GetParam().statement, {GetParam().caption});
    EXPECT_EQ(r.columns, QStringList({u"ID"_qs, u"汉字"_qs}));
    EXPECT_EQ(column(r, 0), GetParam().ids);
}

// The quoted caption is bound as a value, so it is compared as plain text and matches no radical.
// ding and zheng both find id 2, which has two readings.
INSTANTIATE_TEST_SUITE_P(
    RadicalAndSyllable, Picks,
    ::testing::Values(Pick{"RadicalOfSeveral", &sql::radicalPick, u"一"_qs, {u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs}},
                      Pick{"RadicalOfOne", &sql::radicalPick, u"人"_qs, {u"6"_qs}},
                      Pick{"RadicalOfNone", &sql::radicalPick, u"丶"_qs, {}},
                      Pick{"RadicalWithQuoteFindsNothing", &sql::radicalPick, u"一'"_qs, {}},
                      Pick{"Syllable", &sql::syllablePick, u"ding"_qs, {u"2"_qs}},
                      Pick{"SyllableOfASecondReading", &sql::syllablePick, u"zheng"_qs, {u"2"_qs}},
                      Pick{"SyllableOfAnotherCharacter", &sql::syllablePick, u"he"_qs, {u"4"_qs}},
                      Pick{"SyllableOfNone", &sql::syllablePick, u"lue"_qs, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// One search case: its test name, the text searched for, and the ids expected.
struct Search {
    const char* name;
    QString text;
    std::vector<QString> ids;
};

class Searches : public Statements, public ::testing::WithParamInterface<Search> {};

// The text is bound twice: once against uc, once against zi.
TEST_P(Searches, MatchExactlyByCodeUnits) {
    const QString& t = GetParam().text;
    // The same text fills both placeholders, so it can match either the code or the character.
    const ResultSet r = run(sql::search, {t, t});
    EXPECT_EQ(r.columns, QStringList({u"ID"_qs, u"汉字"_qs}));
    EXPECT_EQ(column(r, 0), GetParam().ids);
}

// Matching is exact equality of code units: 4E01 finds id 2 and 4e01 does not. A lone high
// surrogate is not treated as part of 𠀀 and finds nothing. Quotes and the injection text are bound
// values, so each is only a string that no row holds.
INSTANTIATE_TEST_SUITE_P(
    ByCharacterAndCode, Searches,
    ::testing::Values(Search{"Character", u"丁"_qs, {u"2"_qs}}, Search{"Code", u"4E01"_qs, {u"2"_qs}},
                      Search{"CodeInLowerCase", u"4e01"_qs, {}},        // case matters
                      Search{"ExtensionBCharacter", u"𠀀"_qs, {u"4"_qs}},  // a surrogate pair
                      Search{"AllDigitCode", u"20000"_qs, {u"4"_qs}},   // all digits: still compared as text
                      Search{"CodeWithLeadingZero", u"020000"_qs, {}},  // ... so a leading zero finds nothing
                      Search{"CodePrefix", u"4E0"_qs, {}},              // no prefix matching
                      Search{"TrailingBlank", u"丁 "_qs, {}},
                      Search{"LeadingIdeographicSpace", u"\u3000丁"_qs, {}},
                      Search{"TrailingQuote", u"丁'"_qs, {}},           // a quote is only text
                      Search{"QuoteInside", u"a'b"_qs, {}},
                      Search{"InjectionAttempt", u"' or 1=1 --"_qs, {}},
                      Search{"LoneSurrogate", QString(QChar(0xD840)), {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The page file is encrypted with a key when it is written; the connection gets the same algorithm
// and key as options before it executes anything.
TEST(PageStatement, GivesThePageRowByNumber) {
    fixtures::TempDir dir;
    fixtures::writePageFile(dir.file(u"kangxi.dbx"_qs), fixtures::smallPages(), u"k3y"_qs);
    // The database is named without a folder, so the current directory is switched to the
    // temporary one for the rest of this test.
    fixtures::ScopedCurrentDir cd(dir.path());
    data::PageConnection c1;
    c1.setDatabase(u"kangxi.dbx"_qs);
    c1.setSpecificOption(u"EncryptionAlgorithm"_qs, u"leAES256"_qs);
    c1.setSpecificOption(u"EncryptionKey"_qs, u"k3y"_qs);
    const ResultSet r = c1.execute(sql::pageRow, {u"2"_qs});
    EXPECT_EQ(r.columns, QStringList({u"id"_qs, u"a"_qs, u"b"_qs, u"d"_qs}));
    ASSERT_EQ(r.rows.size(), 1u);
    // Values come back as stored text, so 05 keeps its leading zero and 75.03 its decimals.
    EXPECT_EQ(r.rows[0], (std::vector<QString>{u"2"_qs, u"75.03"_qs, u"2"_qs, u"05"_qs}));
    EXPECT_TRUE(c1.execute(sql::pageRow, {u"99"_qs}).rows.empty());
}

// One comparison: its test name, the two operands, and the expected strcomp result as text.
struct Comparison {
    const char* name;
    QString a, b;
    QString result;  // '' for NULL
};

class Strcomp : public Statements, public ::testing::WithParamInterface<Comparison> {};

// Where a statement keeps strcomp as a function it compares by UTF-16 code units.
TEST_P(Strcomp, GivesMinusOneZeroOneOrNull) {
    const Comparison& c = GetParam();
    // Both operands are bound twice, once for the plain strcomp and once under NOT: four
    // parameters for four placeholders.
    const ResultSet r = run(u"select strcomp(?,?,0) as r, not strcomp(?,?,0) as n"_qs, {c.a, c.b, c.a, c.b});
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0], c.result);
    // NOT maps NULL to NULL, 0 to 1, and both -1 and 1 to 0. For the Less case the row is -1 then
    // 0.
    EXPECT_EQ(r.rows[0][1], c.result.isEmpty() ? QString() : c.result == u"0"_qs ? u"1"_qs : u"0"_qs);
}

// Case counts: e is 0x65 and E is 0x45, so 4e01 against 4E01 gives 1.
INSTANTIATE_TEST_SUITE_P(
    CodeUnits, Strcomp,
    ::testing::Values(Comparison{"Less", u"a"_qs, u"b"_qs, u"-1"_qs}, Comparison{"Greater", u"b"_qs, u"a"_qs, u"1"_qs},
                      Comparison{"Equal", u"4E01"_qs, u"4E01"_qs, u"0"_qs},
                      Comparison{"LowerCaseAfterUpper", u"4e01"_qs, u"4E01"_qs, u"1"_qs},
                      Comparison{"LongerAfterItsPrefix", u"ab"_qs, u"a"_qs, u"1"_qs},
                      // U+10000 is D800 DC00 in code units, so it sorts before U+FF61.
                      Comparison{"SurrogatePairBeforeHighBmp", u"𐀀"_qs, u"\uFF61"_qs, u"-1"_qs}),
    [](const auto& info) { return std::string(info.param.name); });

// A NULL on either side gives NULL. Mode 1 is refused with a DbError instead of being computed.
TEST_F(Statements, StrcompOfNullIsNullAndOtherModesAreRefused) {
    const ResultSet r = run(u"select strcomp(NULL,'a',0), strcomp('a',NULL,0)"_qs);
    EXPECT_EQ(r.rows[0], (std::vector<QString>{QString(), QString()}));
    EXPECT_THROW(run(u"select strcomp('a','A',1)"_qs), data::DbError);
}

// One dialect case: its test name, the Jet statement, and the exact SQLite text that translate
// must return.
struct Translation {
    const char* name;
    QString jet;
    QString sqlite;
};

// Not derived from Statements: translate is static and needs no file or connection.
class Translate : public ::testing::TestWithParam<Translation> {};

TEST_P(Translate, RewritesTheJetDialect) { EXPECT_EQ(JetConnection::translate(GetParam().jet), GetParam().sqlite); }

// The cases show these rewrites. TOP n becomes a trailing LIMIT n, and NOT strcomp(x,y,0) standing
// alone becomes x = y. A single-table select without ORDER BY gets ORDER BY rowid, and an existing
// ORDER BY gets rowid appended to break ties. Text inside quotes is left as it is.
INSTANTIATE_TEST_SUITE_P(
    Dialect, Translate,
    ::testing::Values(
        Translation{"EntryRowTopBecomesLimit", sql::entryRow, u"select * from kangxi where id=? ORDER BY rowid LIMIT 1"_qs},
        Translation{"DistinctTop", u"SELECT DISTINCT top 5 zi from kangxi"_qs, u"SELECT DISTINCT zi from kangxi LIMIT 5"_qs},
        Translation{"SearchNotStrcompBecomesEquality", sql::search,
                    u"SELECT id as ID,zi as 汉字 from kangxi where (uc = ?) or (zi = ?) ORDER BY rowid"_qs},
        Translation{"NotStrcompWithLiteral", u"select id from kangxi where not strcomp(uc,'4E01',0)"_qs,
                    u"select id from kangxi where uc = '4E01' ORDER BY rowid"_qs},
        // Where NOT does not stand alone, or the mode is not 0, the function stays.
        Translation{"NotStrcompInsideAComparisonStays", u"select id from kangxi where not strcomp(uc,?,0) = 0"_qs,
                    u"select id from kangxi where not strcomp(uc,?,0) = 0 ORDER BY rowid"_qs},
        Translation{"StrcompOfAnotherModeStays", u"select id from kangxi where not strcomp(uc,?,1)"_qs,
                    u"select id from kangxi where not strcomp(uc,?,1) ORDER BY rowid"_qs},
        Translation{"TopInsideAStringStays", u"select id from kangxi where strcomp(uc,'x top 1',0)=0"_qs,
                    u"select id from kangxi where strcomp(uc,'x top 1',0)=0 ORDER BY rowid"_qs},
        Translation{"OrderByGetsRowidForTies", sql::radicalTable, u"select * from kxbs order by bhs asc , rowid"_qs},
        Translation{"SyllablePickOrderGetsRowid", sql::syllablePick, u"select id as ID,zi as 汉字 from py where py=? order by ID asc, rowid"_qs},
        // Joins, groups and aggregates keep their own order.
        Translation{"AggregateKeepsItsOrder", u"select count(*) from kangxi"_qs, u"select count(*) from kangxi"_qs},
        Translation{"JoinKeepsItsOrder", u"select a.id from kangxi a, py b"_qs, u"select a.id from kangxi a, py b"_qs},
        Translation{"GroupKeepsItsOrder", u"select bs from kangxi group by bs"_qs, u"select bs from kangxi group by bs"_qs}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
