// Bound texts match exactly the rows whose text equals them, code unit for code unit: a leading
// byte-order mark, a byte-swapped one and a lone surrogate are compared as they stand, and texts
// read back exactly as stored.
#include "data/jet_connection.h"
#include "lookup/statements.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

using data::JetConnection;
using data::ResultSet;

namespace {

const QString bom = QString(QChar(0xFEFF));
const QString swappedBom = QString(QChar(0xFFFE));
const QString loneHigh = QString(QChar(0xD840));
const QString loneLow = QString(QChar(0xDC00));

// smallJet (一 丁 七 𠀀 中 人) and rows whose texts hold the marks themselves.
fixtures::JetData withMarks() {
    fixtures::JetData d = fixtures::smallJet();
    d.kangxi.push_back({7, bom + u"丁"_qs, u"FEFF 4E01"_qs, {}, {}, {}, bom + u"丁"_qs});
    d.kangxi.push_back({8, loneHigh, u"D840"_qs, {}, {}, {}, loneLow + u"x"_qs});
    d.kangxi.push_back({9, u"a"_qs + loneLow, u"61 DC00"_qs, {}, {}, {}, u"a"_qs});
    d.kxbs.push_back({bom + u"丁"_qs, 2});
    return d;
}

struct Lookup {
    const char* name;
    QString text;
    std::vector<QString> ids;  // the rows found, in order
};

class ExactTexts : public ::testing::TestWithParam<Lookup> {
protected:
    static void SetUpTestSuite() {
        dir = new fixtures::TempDir;
        fixtures::writeJetFile(dir->file(u"kangxi2.dbx"_qs), withMarks());
        jet = new JetConnection;
        jet->setConnectionString(JetConnection::connectionStringFor(dir->file(u"kangxi2.dbx"_qs)));
    }
    static void TearDownTestSuite() {
        delete jet;
        delete dir;
    }
    static std::vector<QString> ids(const ResultSet& r) {
        std::vector<QString> out;
        for (const auto& row : r.rows) out.push_back(row[0]);
        return out;
    }
    static fixtures::TempDir* dir;
    static JetConnection* jet;
};
fixtures::TempDir* ExactTexts::dir = nullptr;
JetConnection* ExactTexts::jet = nullptr;

TEST_P(ExactTexts, SearchFindsExactlyTheEqualTexts) {
    const QString t = GetParam().text;
    EXPECT_EQ(ids(jet->execute(lookup::sql::search, {t, t})), GetParam().ids);
}

TEST_P(ExactTexts, RadicalCaptionFindsExactlyTheEqualTexts) {
    std::vector<QString> expected;
    for (const fixtures::CharRow& r : withMarks().kangxi)
        if (r.bs == GetParam().text) expected.push_back(QString::number(r.id));
    EXPECT_EQ(ids(jet->execute(lookup::sql::radicalPick, {GetParam().text})), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Marks, ExactTexts,
    ::testing::Values(Lookup{"PlainCharacter", u"丁"_qs, {u"2"_qs}},
                      Lookup{"ByteOrderMarkBeforeACharacterWithoutSuchRow", bom + u"一"_qs, {}},
                      Lookup{"ByteOrderMarkBeforeACharacterThatHasSuchRow", bom + u"丁"_qs, {u"7"_qs}},
                      Lookup{"SwappedByteOrderMarkBeforeN", swappedBom + u"N"_qs, {}},
                      Lookup{"LoneHighSurrogateBeforeA", loneHigh + u"A"_qs, {}},
                      Lookup{"LoneHighSurrogateAlone", loneHigh, {u"8"_qs}},
                      Lookup{"LoneLowSurrogateAfterA", u"a"_qs + loneLow, {u"9"_qs}},
                      Lookup{"LoneLowSurrogateBeforeX", loneLow + u"x"_qs, {}},
                      Lookup{"TheWholeSurrogatePair", u"𠀀"_qs, {u"4"_qs}}),
    [](const ::testing::TestParamInfo<Lookup>& info) { return std::string(info.param.name); });

TEST_F(ExactTexts, TextsReadBackAsStored) {
    const ResultSet r = jet->execute(u"select zi, bs from kangxi where id >= 7 order by id"_qs, {});
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(r.rows[0], (std::vector<QString>{bom + u"丁"_qs, bom + u"丁"_qs}));
    EXPECT_EQ(r.rows[1], (std::vector<QString>{loneHigh, loneLow + u"x"_qs}));
    EXPECT_EQ(r.rows[2], (std::vector<QString>{u"a"_qs + loneLow, u"a"_qs}));
    const ResultSet radicals = jet->execute(lookup::sql::radicalTable, {});
    EXPECT_EQ(radicals.rows.back()[0], bom + u"丁"_qs);
}

// strcomp compares UTF-16 code units: U+FF61 sorts after the surrogates of U+20000, though its
// code point is lower; NULL when either side is NULL.
TEST_F(ExactTexts, StrcompComparesCodeUnits) {
    const ResultSet r = jet->execute(
        u"select strcomp(?, ?, 0), strcomp(?, ?, 0), strcomp(?, ?, 0), strcomp(?, ?, 0), strcomp(null, 'a', 0)"_qs,
        {u"｡"_qs, u"𠀀"_qs, bom + u"a"_qs, u"a"_qs, loneHigh, loneHigh, u"ab"_qs, u"abc"_qs});
    EXPECT_EQ(r.rows[0], (std::vector<QString>{u"1"_qs, u"1"_qs, u"0"_qs, u"-1"_qs, QString()}));
}

} // namespace
