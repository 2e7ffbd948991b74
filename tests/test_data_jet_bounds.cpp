// Jet files built to cost more than their size: many catalog rows, tables named like the copy's
// own objects, values over the engine's length limit, files larger than the format allows; and
// the file in folders whose names connection strings must quote.
#include "data/db_error.h"
#include "data/jet_connection.h"
#include "data/jet_file.h"
#include "data/jet_reader.h"
#include "jet/jet_writer.h"
#include "lookup/statements.h"
#include "support/fixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

using data::DbError;
using data::JetConnection;
using data::ResultSet;

namespace {

std::vector<jet::Table> smallTables() {
    const fixtures::JetData d = fixtures::smallJet();
    return kxdata::jetTables(d.kangxi, d.kxbs, d.py);
}

// The tables statements see in the copy (a table with Memo columns is a view over one of the
// copy's own, whose name holds a '!').
QString tableNames(JetConnection& jet) {
    QStringList names;
    for (const auto& row : jet.execute(u"select name from sqlite_master where type in ('table', 'view') "
                                       u"and instr(name, '!') = 0 order by name"_qs, {}).rows)
        names << row[0];
    return names.join(u' ');
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

class JetBounds : public ::testing::Test {
protected:
    QString path() const { return dir.file(u"kangxi2.dbx"_qs); }
    JetConnection connection(std::vector<data::JetIndex> indexes = {}) const {
        JetConnection c;
        c.setConnectionString(JetConnection::connectionStringFor(path()));
        c.setIndexes(std::move(indexes));
        return c;
    }
    fixtures::TempDir dir;
};

// Catalog rows beyond the file's tables (each naming a table that shares kangxi's definition)
// cost nothing until a statement names one: only the tables read are in the copy, and each of
// the others reads like kangxi when named, whatever its name holds and in either case.
TEST_F(JetBounds, CatalogRowsCostNothingUntilATableIsRead) {
    std::vector<jet::CatalogRow> extra;
    for (int i = 0; i < 10000; ++i) extra.push_back({u"t" + QString::number(i).toStdU16String(), "kangxi"});
    for (const char16_t* odd : {u"a.b", u"x]y", u"名字", u"sp ace", u"q\"uote"}) extra.push_back({odd, "kangxi"});
    jet::writeFile(QFile::encodeName(path()).toStdString(), smallTables(), extra);

    JetConnection jet = connection();
    EXPECT_EQ(jet.execute(lookup::sql::listAll, {}).rows.size(), 6u);
    EXPECT_EQ(tableNames(jet), u"kangxi"_qs);
    for (const QString& name : {u"t0"_qs, u"T9999"_qs, u"\"a.b\""_qs, u"\"x]y\""_qs, u"名字"_qs, u"\"sp ace\""_qs, u"\"q\"\"uote\""_qs}) {
        SCOPED_TRACE(name.toStdString());
        const ResultSet r = jet.execute(u"select zi from "_qs + name + u" where id = 2"_qs, {});
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_EQ(r.rows[0][0], u"丁"_qs);
    }
    EXPECT_EQ(tableNames(jet), u"a.b kangxi q\"uote sp ace t0 t9999 x]y 名字"_qs);
    EXPECT_THROW(jet.execute(u"select * from t10000"_qs, {}), DbError);
    EXPECT_THROW(jet.execute(u"select * from 名"_qs, {}), DbError);
}

struct NearName {
    const char* name;
    std::string table;  // in the file beside kangxi
};

class TablesNamedLikeTheCopysOwn : public JetBounds, public ::testing::WithParamInterface<NearName> {};

// kangxi, whose ids do not rise (so the copy rebuilds it) and which gets indexes on zi and uc,
// beside a table named like the copy's own objects, once read before kangxi and once after:
// both read back whole.
TEST_P(TablesNamedLikeTheCopysOwn, BothReadBack) {
    fixtures::JetData d = fixtures::smallJet();
    std::swap(d.kangxi[0], d.kangxi[1]);
    std::vector<jet::Table> tables = kxdata::jetTables(d.kangxi, d.kxbs, d.py);
    tables.push_back({GetParam().table, {{"x", jet::ColumnType::Long}}, {{jet::Cell::of(41)}, {jet::Cell::of(42)}}});
    jet::writeFile(QFile::encodeName(path()).toStdString(), tables);
    const QString other = u"select x from \"%1\""_qs.arg(QString::fromStdString(GetParam().table));
    for (const bool otherFirst : {true, false}) {
        SCOPED_TRACE(otherFirst);
        JetConnection jet = connection({{u"kangxi"_qs, {u"zi"_qs}}, {u"kangxi"_qs, {u"uc"_qs}}});
        if (otherFirst) {
            EXPECT_EQ(jet.execute(other, {}).rows.size(), 2u);
        }
        const ResultSet all = jet.execute(lookup::sql::listAll, {});
        ASSERT_EQ(all.rows.size(), 6u);
        EXPECT_EQ(all.rows[0][0], u"2"_qs);
        EXPECT_EQ(jet.execute(lookup::sql::search, {u"丁"_qs, u"丁"_qs}).rows.size(), 1u);
        const ResultSet x = jet.execute(other, {});
        ASSERT_EQ(x.rows.size(), 2u);
        EXPECT_EQ(x.rows[1][0], u"42"_qs);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, TablesNamedLikeTheCopysOwn,
    ::testing::Values(NearName{"Rising", "kangxi_rising"}, NearName{"IndexZi", "kangxi_zi"}, NearName{"IndexUc", "kangxi_uc"},
                      NearName{"AsideWithBang", "kangxi!rising"}, NearName{"IndexWithDot", "kangxi.zi"},
                      NearName{"IndexWithDotUpper", "KANGXI.UC"}),
    [](const auto& info) { return std::string(info.param.name); });

// A value longer than the engine takes fails the table clearly, naming the column, and leaves
// the other tables alone (among them one named like the copy's own); the table reports the same
// failure again.
TEST_F(JetBounds, AValueOverTheEnginesLimitFailsTheTable) {
    fixtures::JetData d = fixtures::smallJet();
    d.kangxi[1].lu = QString(3000, u'長');  // 9,000 bytes as UTF-8
    d.kangxi[0].id = 7;                    // ids not rising: the copy rebuilds kangxi
    std::vector<jet::Table> tables = kxdata::jetTables(d.kangxi, d.kxbs, d.py);
    tables.push_back({"kangxi_rising", {{"x", jet::ColumnType::Long}}, {{jet::Cell::of(1)}}});
    tables.push_back({"kangxi!rising", {{"x", jet::ColumnType::Long}}, {{jet::Cell::of(2)}}});
    jet::writeFile(QFile::encodeName(path()).toStdString(), tables);

    data::detail::JetMirror mirror(path(), bytesOf(path()), {});
    mirror.limitValueLength(4000);
    EXPECT_EQ(mirror.run(u"select x from kangxi_rising"_qs, {}).toResultSet().rows.size(), 1u);
    EXPECT_EQ(mirror.run(u"select x from \"kangxi!rising\""_qs, {}).toResultSet().rows.size(), 1u);
    const QString expected = u"Cannot open the Jet database \"%1\": table \"kangxi\": a value of column \"lu\" cannot be copied "
                             u"(string or blob too big)"_qs.arg(path());
    for (int i = 0; i < 2; ++i) {
        try {
            mirror.run(u"select * from kangxi"_qs, {});
            ADD_FAILURE() << "no error";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), expected);
        }
    }
    EXPECT_EQ(mirror.run(u"select x from kangxi_rising"_qs, {}).toResultSet().rows.at(0).at(0), u"1"_qs);
    EXPECT_EQ(mirror.run(u"select x from \"kangxi!rising\""_qs, {}).toResultSet().rows.at(0).at(0), u"2"_qs);
    EXPECT_EQ(mirror.run(u"select count(*) from py"_qs, {}).toResultSet().rows.at(0).at(0), u"7"_qs);
}

// Every row of every table, as text.
std::vector<ResultSet> everyRow(JetConnection& jet) {
    std::vector<ResultSet> all;
    for (const char* table : {"kangxi", "kxbs", "py"}) all.push_back(jet.execute(u"select * from "_qs + QLatin1String(table), {}));
    return all;
}

// The file with page encryption under key, as a Jet file with a database key holds it.
QByteArray encrypted(QByteArray b, uint32_t key) {
    namespace jet = data::detail::jet;
    auto* p = reinterpret_cast<uint8_t*>(b.data());
    jet::rc4(jet::headerKey, sizeof jet::headerKey, p + 0x18, 128);
    for (int i = 0; i < 4; ++i) p[0x3E + i] = uint8_t(key >> (8 * i));
    jet::rc4(jet::headerKey, sizeof jet::headerKey, p + 0x18, 128);
    for (uint32_t n = 1; n < uint32_t(b.size() / 4096); ++n) {
        const uint32_t k = key ^ n;
        const uint8_t pageKey[4] = {uint8_t(k), uint8_t(k >> 8), uint8_t(k >> 16), uint8_t(k >> 24)};
        jet::rc4(pageKey, 4, p + size_t(n) * 4096, 4096);
    }
    return b;
}

// Pages are read as they are needed (and decrypted then): a file with page encryption reads as
// the same file without it, from the file and from bytes in memory, with long values spread
// over pages that cannot all stay in memory at once.
TEST_F(JetBounds, EncryptedPagesReadAsThePlainFile) {
    fixtures::JetData d = fixtures::smallJet();
    for (int i = 0; i < 800; ++i)
        d.kangxi.push_back({100 + i, u"字"_qs, QString::number(i), {}, QString(1200 + i, QChar(u'一' + i % 50)), u"x"_qs, u"一"_qs});
    fixtures::writeJetFile(path(), d);
    const QByteArray plain = bytesOf(path());
    ASSERT_GT(plain.size(), 3 * 1024 * 1024);
    std::vector<ResultSet> expected;
    {
        JetConnection jet = connection();
        expected = everyRow(jet);
    }
    ASSERT_EQ(expected[0].rows.size(), 806u);
    EXPECT_EQ(expected[0].rows[805][4], QString(1999, QChar(u'一' + 49)));
    fixtures::writeBytes(path(), encrypted(plain, 0x5EED1234));
    JetConnection jet = connection();
    const std::vector<ResultSet> read = everyRow(jet);
    for (size_t t = 0; t < read.size(); ++t) EXPECT_EQ(read[t].rows, expected[t].rows) << t;
    data::detail::JetMirror mirror(path(), bytesOf(path()), {});
    EXPECT_EQ(mirror.run(u"select * from kangxi"_qs, {}).toResultSet().rows, expected[0].rows);
}

// A file larger than the format allows is refused before it is read; a valid file followed by
// a gigabyte of unused pages opens and reads as the file alone.
TEST_F(JetBounds, FilesLargerThanTheFormatAllowsAreRefused) {
    fixtures::writeJetFile(path(), fixtures::smallJet());
    std::vector<ResultSet> expected;
    {
        JetConnection jet = connection();
        expected = everyRow(jet);
    }
    const QByteArray file = QFile::encodeName(path());
    ASSERT_EQ(::truncate(file.constData(), off_t(1) << 30), 0);
    {
        JetConnection jet = connection();
        const std::vector<ResultSet> read = everyRow(jet);
        for (size_t t = 0; t < read.size(); ++t) EXPECT_EQ(read[t].rows, expected[t].rows) << t;
    }
    ASSERT_EQ(::truncate(file.constData(), (off_t(1) << 31) + 4096), 0);
    JetConnection jet = connection();
    try {
        jet.connect();
        ADD_FAILURE() << "it opened";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), u"Cannot open the Jet database \"%1\": it is larger than a Jet 4.0 database can be (2 GB)"_qs.arg(path()));
    }
}

// A file written over in place after it was opened: a table read afterwards fails naming the
// change instead of mixing pages of both versions; one replaced by another file is still read
// as it was opened.
TEST_F(JetBounds, AFileWrittenOverInPlaceFailsTheTablesReadAfter) {
    fixtures::JetData d = fixtures::smallJet();
    fixtures::writeJetFile(path(), d);
    fixtures::TempDir other;
    d.py[0].py = u"changed"_qs;
    d.kangxi[0].zi = u"变"_qs;
    fixtures::writeJetFile(other.file(u"f"_qs), d);
    const QByteArray changed = bytesOf(other.file(u"f"_qs));

    for (const bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace);
        fixtures::writeJetFile(path(), fixtures::smallJet());
        JetConnection jet = connection();
        EXPECT_EQ(jet.execute(u"select zi from kangxi"_qs, {}).rows.at(0).at(0), u"一"_qs);
        if (inPlace) {
            QFile f(path());
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_EQ(f.write(changed), changed.size());
            ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
        } else {
            ASSERT_TRUE(QFile::remove(path()));
            ASSERT_TRUE(QFile::copy(other.file(u"f"_qs), path()));
        }
        try {
            const ResultSet p = jet.execute(u"select py from py"_qs, {});
            EXPECT_FALSE(inPlace);
            EXPECT_EQ(p.rows.at(0).at(0), u"yi"_qs);
        } catch (const DbError& e) {
            EXPECT_TRUE(inPlace);
            EXPECT_EQ(e.message(), u"Cannot open the Jet database \"%1\": table \"py\": the file has changed since it was opened"_qs.arg(path()));
        }
        EXPECT_EQ(jet.execute(u"select zi from kangxi"_qs, {}).rows.at(0).at(0), u"一"_qs);  // as first read
    }
}

struct OddFolder {
    const char* name;
    const char16_t* folder;
};

class FoldersConnectionStringsQuote : public ::testing::TestWithParam<OddFolder> {};

// The file in a folder whose name holds what a connection string must quote: the connection
// string names it exactly and the file opens.
TEST_P(FoldersConnectionStringsQuote, TheFileOpens) {
    fixtures::TempDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromUtf16(GetParam().folder)));
    const QString file = dir.folder() + QString::fromUtf16(GetParam().folder) + u"/kangxi2.dbx"_qs;
    fixtures::writeJetFile(file, fixtures::smallJet());
    JetConnection jet;
    jet.setConnectionString(JetConnection::connectionStringFor(file));
    EXPECT_EQ(jet.dataSource(), file);
    EXPECT_EQ(jet.execute(lookup::sql::listAll, {}).rows.size(), 6u);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, FoldersConnectionStringsQuote,
    ::testing::Values(OddFolder{"Semicolon", u"x;y"}, OddFolder{"DoubleQuotes", u"say \"hi\""},
                      OddFolder{"SingleQuote", u"it's"}, OddFolder{"QuoteFirst", u"\"x;y"},
                      OddFolder{"BlanksAround", u" x "}, OddFolder{"KeyLike", u"a;Data Source=b"}),
    [](const auto& info) { return std::string(info.param.name); });

// Values in either kind of quotes, as connection strings write them.
TEST(JetConnectionStringValues, ReadQuotedAsConnectionStringsWriteThem) {
    const std::pair<QString, QString> cases[] = {
        {u"Data Source=\"/a;b/k.dbx\";Provider=p"_qs, u"/a;b/k.dbx"_qs},
        {u"Data Source='/a;b/k.dbx'"_qs, u"/a;b/k.dbx"_qs},
        {u"Data Source = \"/say \"\"hi\"\"/k\" ;x=y"_qs, u"/say \"hi\"/k"_qs},
        {u"Data Source='it''s'"_qs, u"it's"_qs},
        {u"x=\"Data Source=no;\";Data Source=yes"_qs, u"yes"_qs},
        {u"Data Source=  /plain/k.dbx  ;"_qs, u"/plain/k.dbx"_qs},
    };
    for (const auto& [text, file] : cases) {
        JetConnection jet;
        jet.setConnectionString(text);
        EXPECT_EQ(jet.dataSource(), file) << text.toStdString();
    }
}

} // namespace
