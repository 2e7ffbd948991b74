// Page files made to hurt, read as the program reads kangxi.dbx (the page fuzzer's input
// function): every seed of the fuzzer, every file of its regression folder (among them the
// crafted files that stopped the program through an old SQLite), and a statement that never ends.
#include "data/db_error.h"
#include "data/page_codec.h"
#include "data/page_connection.h"
#include "fuzz/page/page_input.h"
#include "fuzz/page/seeds.h"
#include "kangxi_data/files.h"
#include "lookup/statements.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <map>

namespace {

const QString ownRow = u"1|75.01|1|01"_qs;

// What reading a file must give: the page row of id 1, or a refusal naming the file and saying why.
struct Expected {
    QString row;      // id 1's values, when the file is one the program reads
    QString refusal;  // otherwise the reason after "Database \"…kangxi.dbx\" cannot be read: "
};

const std::map<std::string, Expected> expected{
    {"plain", {ownRow, {}}},
    {"indexes", {ownRow, {}}},
    {"many-rows", {ownRow, {}}},
    {"overflow", {ownRow, {}}},
    {"free-pages", {ownRow, {}}},
    {"auto-vacuum", {ownRow, {}}},
    {"without-rowid", {ownRow, {}}},
    {"non-key-id", {ownRow, {}}},
    {"stat1", {ownRow, {}}},
    {"stat1-odd-rows", {ownRow, {}}},
    {"stat4", {ownRow, {}}},
    {"strict", {ownRow, {}}},
    {"view", {{}, u"it holds the view \"v\""_qs}},
    {"trigger", {{}, u"it holds the trigger \"tr\""_qs}},
    {"fts5", {{}, u"it holds the virtual table \"f\""_qs}},
    {"fts4", {{}, u"it holds the virtual table \"f4\""_qs}},
    {"rtree", {{}, u"it holds the virtual table \"r\""_qs}},
    {"generated", {{}, u"the column \"d\" of table \"kangxi\" is generated"_qs}},
    {"kangxi-view", {{}, u"it holds the view \"kangxi\""_qs}},
    {"many-tables", {ownRow, {}}},
    {"many-tables-generated", {{}, u"the column \"y\" of table \"t3500\" is generated"_qs}},
    // SQLite reads no view from a row with pages; a virtual table it does.
    {"virtual-table-with-pages", {{}, u"it holds the virtual table \"f4\""_qs}},
    {"view-in-a-table-row", {{}, u"malformed database schema (t)"_qs}},
    {"virtual-table-named-otherwise", {{}, u"malformed database schema (other)"_qs}},
    // The crafted files: a planted statistics row is read past; the others are refused.
    {"stat1-null-index", {ownRow, {}}},
    {"create-table-as-select", {{}, u"malformed database schema (kangxi)"_qs}},
    {"endless-view", {{}, u"it holds the view \"kangxi\""_qs}},
    {"rtreenode-view", {{}, u"it holds the view \"kangxi\""_qs}},
    {"fts3-tokenizer-view", {{}, u"it holds the view \"kangxi\""_qs}},
};

void expectOutcome(const std::string& name, const QStringList& results) {
    ASSERT_EQ(results.size(), pagefuzz::ids.size());
    const auto it = expected.find(name);
    if (it == expected.end()) {
        // A file the fuzzer found: whatever it gives, it gives without a crash or a hang.
        for (const QString& r : results) EXPECT_FALSE(r.startsWith(u"! "_qs) && r.size() < 3);
        return;
    }
    const Expected& e = it->second;
    if (!e.row.isEmpty()) {
        EXPECT_EQ(results[0], e.row);
        for (const QString& r : results) EXPECT_FALSE(r.startsWith(u"! "_qs)) << r.toStdString();
        return;
    }
    for (const QString& r : results) {
        EXPECT_TRUE(r.startsWith(u"! Database \""_qs)) << r.toStdString();
        EXPECT_TRUE(r.contains(u"kangxi.dbx\" cannot be read: "_qs + e.refusal)) << r.toStdString();
    }
}

QStringList readImage(const QByteArray& image) {
    return pagefuzz::run(reinterpret_cast<const std::uint8_t*>(image.constData()), size_t(image.size()));
}

std::string testName(std::string name) {
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
}

class Seeds : public ::testing::TestWithParam<pagefuzz::Seed> {};

TEST_P(Seeds, ReadAsTheProgramReadsThePageFile) {
    expectOutcome(GetParam().name, readImage(kxdata::pageImage(GetParam().sql)));
}

std::vector<pagefuzz::Seed> allSeeds() {
    std::vector<pagefuzz::Seed> all = pagefuzz::seeds;
    all.insert(all.end(), pagefuzz::crafted.begin(), pagefuzz::crafted.end());
    return all;
}

INSTANTIATE_TEST_SUITE_P(Fuzzer, Seeds, ::testing::ValuesIn(allSeeds()),
                         [](const ::testing::TestParamInfo<pagefuzz::Seed>& info) { return testName(info.param.name); });

const QString regressionDir = QStringLiteral(TELVARIN_SOURCE_DIR "/fuzz/page/regressions");

std::vector<std::string> regressionFiles() {
    std::vector<std::string> names;
    for (const QString& f : QDir(regressionDir).entryList(QDir::Files, QDir::Name)) names.push_back(f.toStdString());
    return names;
}

class Regressions : public ::testing::TestWithParam<std::string> {};

TEST_P(Regressions, ReadWithoutACrashOrAHang) {
    QFile f(regressionDir + u'/' + QString::fromStdString(GetParam()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::string name = GetParam().substr(0, GetParam().rfind('.'));
    expectOutcome(name, readImage(f.readAll()));
}

INSTANTIATE_TEST_SUITE_P(Fuzzer, Regressions, ::testing::ValuesIn(regressionFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string n = testName(info.param);
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST(RegressionFolder, HoldsEveryCraftedFile) {
    for (const pagefuzz::Seed& s : pagefuzz::crafted)
        EXPECT_TRUE(QFile::exists(regressionDir + u'/' + QString::fromLatin1(s.name) + u".db"_qs)) << s.name;
}

// A header that names a write-ahead log: the file itself is read, as SQLite reads such a file when
// nothing else writes it; no log or shared memory is looked for.
TEST(WriteAheadLogHeader, TheFileItselfIsRead) {
    QByteArray image = kxdata::pageImage(pagefuzz::seeds.front().sql);
    image[18] = image[19] = 2;
    expectOutcome("plain", readImage(image));
}

// A valid file of a few MB with more tables than a statement listing them all may have
// instructions for: read, and a generated column in its last table still found.
TEST(ManyTables, AFileWithThousandsOfTablesIsReadAndStillChecked) {
    constexpr int tables = 3500;
    QByteArray sql = "BEGIN; CREATE TABLE kangxi (id INTEGER PRIMARY KEY, a TEXT NOT NULL, b TEXT NOT NULL, d TEXT NOT NULL);"
                     "INSERT INTO kangxi VALUES (1,'75.01','1','01');";
    for (int i = 1; i < tables; ++i) sql += "CREATE TABLE t" + QByteArray::number(i) + " (x);";
    const QByteArray column = "y AS (x + 1)";
    sql += "CREATE TABLE t" + QByteArray::number(tables) + " (x, " + column + "); COMMIT;";
    const QByteArray generated = kxdata::pageImage(sql);  // SQLite takes a while to make thousands of tables: once
    ASSERT_GT(generated.size(), tables * data::page::pageSize);
    QByteArray plain = generated;
    ASSERT_EQ(plain.count(column), 1);
    plain.replace(column, "y" + QByteArray(column.size() - 1, ' '));  // the same schema text, y a plain column

    fixtures::TempDir dir;
    fixtures::ScopedCurrentDir cd(dir.path());
    const data::page::Key key = data::page::newKey("k3y");
    const QByteArray* const images[] = {&plain, &generated};
    for (const QByteArray* image : images) {
        fixtures::writeBytes(dir.file(u"kangxi.dbx"_qs), data::page::encryptImage(key, *image));
        data::PageConnection c1;
        c1.setDatabase(u"kangxi.dbx"_qs);
        c1.setSpecificOption(u"EncryptionAlgorithm"_qs, u"leAES256"_qs);
        c1.setSpecificOption(u"EncryptionKey"_qs, u"k3y"_qs);
        c1.setRequiredTable(lookup::sql::pageTable, lookup::sql::pageColumns);
        try {
            const data::ResultSet r = c1.execute(lookup::sql::pageRow, {u"1"_qs});
            EXPECT_EQ(image, &plain);
            EXPECT_EQ(r.rows.at(0).at(1), u"75.01"_qs);
        } catch (const data::DbError& e) {
            EXPECT_EQ(image, &generated) << e.message().toStdString();
            EXPECT_EQ(e.message(), u"Database \"kangxi.dbx\" cannot be read: the column \"y\" of table \"t3500\" is generated"_qs);
        }
    }
}

TEST(StatementTimeLimit, StopsAStatementThatNeverEndsAndTheConnectionGoesOn) {
    fixtures::TempDir dir;
    fixtures::ScopedCurrentDir cd(dir.path());
    fixtures::writePageFile(dir.file(u"kangxi.dbx"_qs), fixtures::smallPages(), u"k3y"_qs);
    data::PageConnection c1;
    c1.setDatabase(u"kangxi.dbx"_qs);
    c1.setSpecificOption(u"EncryptionAlgorithm"_qs, u"leAES256"_qs);
    c1.setSpecificOption(u"EncryptionKey"_qs, u"k3y"_qs);
    c1.setRequiredTable(lookup::sql::pageTable, lookup::sql::pageColumns);
    c1.connect();
    try {
        c1.execute(u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM c"_qs, {});
        ADD_FAILURE() << "no error";
    } catch (const data::DbError& e) {
        EXPECT_EQ(e.message(), u"Database \"kangxi.dbx\" cannot be read: a statement ran longer than 1000 ms and was stopped"_qs);
    }
    EXPECT_EQ(c1.execute(lookup::sql::pageRow, {u"6"_qs}).rows.at(0).at(1), u"93.01"_qs);
}

} // namespace
