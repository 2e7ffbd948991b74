// Damaged structures of a Jet file, one at a time: each gives an error naming the file from the
// connect (the catalog) or from the first statement that reads the damaged table, never a crash
// or a hang; damage in a table no statement reads leaves the program's tables readable.
#include "data/db_error.h"
#include "data/jet_connection.h"
#include "jet/jet_writer.h"
#include "lookup/statements.h"
#include "support/fixtures.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

using data::DbError;
using data::JetConnection;

namespace {

// Damages a valid Jet file in one structure at a time and checks where the reader reports it. Each
// case writes the system tables plus an extra table, notes, that no program statement reads. The
// case's lambda then patches the bytes. The helpers find pages by their first byte (0x02 for a
// definition, 0x01 for data) and by little-endian fields in 4096-byte pages. The test then
// connects, runs four of the program's statements and finally reads notes. The case's Fails value
// says whether the error must come at the connect, from those statements, or only from notes, and
// every message must begin with the file's name.
constexpr int pageSize = 4096;

// Reads four bytes at at as a little-endian value: bytes 01 02 00 00 give 0x0201. Each byte goes
// through uint8_t first, so a char above 0x7F is not sign-extended into the higher bits.
uint32_t u32(const QByteArray& b, qsizetype at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16
           | uint32_t(uint8_t(b[at + 3])) << 24;
}
// Writes the low four bytes of v, lowest first. b must already hold at + 4 bytes, since operator[]
// does not grow the array.
void put32(QByteArray& b, qsizetype at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
}
// Writes only the low 16 bits of v, low byte first.
void put16(QByteArray& b, qsizetype at, uint32_t v) {
    b[at] = char(v);
    b[at + 1] = char(v >> 8);
}

// The definition page of the table that has a column of this name.
qsizetype definitionOf(const QByteArray& b, const char* column) {
    // Builds the name as it is stored: UTF-16LE code units, each ASCII character followed by a
    // zero byte, led by its byte length and a zero. For "yin" that gives 06 00 79 00 69 00 6E 00.
    QByteArray name;
    for (const char* c = column; *c; ++c) name += QByteArray(1, *c) + QByteArray(1, '\0');
    name = QByteArray(1, char(name.size())) + QByteArray(1, '\0') + name;
    // Tries every occurrence, because the name may also appear on pages that are not definitions.
    // A match at offset 9000 lies on the page starting at 9000 / 4096 * 4096 = 8192, and that page
    // is returned when its first byte is 0x02.
    for (qsizetype at = b.indexOf(name); at >= 0; at = b.indexOf(name, at + 1))
        if (b[at / pageSize * pageSize] == 0x02) return at / pageSize * pageSize;
    throw std::logic_error(std::string("no definition has the column ") + column);
}

// The first data page owned by the definition at def.
qsizetype firstDataPage(const QByteArray& b, qsizetype def) {
    // Scans pages in file order and returns the first data page whose four bytes at offset 4 hold
    // the definition's page number, so with several data pages it returns the lowest one.
    for (qsizetype p = 0; p < b.size(); p += pageSize)
        if (b[p] == 0x01 && u32(b, p + 4) == uint32_t(def / pageSize)) return p;
    throw std::logic_error("the table has no data page");
}

// A long-value page holding one row that leads a chain on to another row.
qsizetype chainPage(const QByteArray& b) {
    // Accepts a page whose four bytes at offset 4 read LVAL and whose count at offset 12 is 1. Its
    // only row, found through the 16-bit offset at 14, must start with a nonzero pointer onward.
    for (qsizetype p = 0; p < b.size(); p += pageSize)
        if (b[p] == 0x01 && b.mid(p + 4, 4) == "LVAL" && uint8_t(b[p + 12]) == 1
            && u32(b, p + (uint8_t(b[p + 14]) | uint8_t(b[p + 15]) << 8)) != 0)
            return p;
    throw std::logic_error("no long value runs over several pages");
}

// AtConnect: the connect throws. WhenReadByAStatement: the connect succeeds and one of the
// program's statements throws. OnlyForItsOwnTable: all statements succeed and only reads of notes
// throw, each time notes is read.
enum class Fails { AtConnect, WhenReadByAStatement, OnlyForItsOwnTable };

struct Damage {
    const char* name;
    std::function<void(QByteArray&)> apply;
    Fails fails;
};

class DamagedStructures : public ::testing::TestWithParam<Damage> {
protected:
    QString path() const { return dir.file(u"kangxi2.dbx"_qs); }

    // The system's tables with a long memo, and an extra table no statement of the program reads.
    QByteArray validFile() const {
        fixtures::JetData d = fixtures::smallJet();
        // 9000 UTF-16 units are 18000 bytes, more than one 4096-byte page, so chainPage has a
        // chain to find.
        d.kangxi[0].lu = QString(9000, u'康');  // a chain over three long-value pages
        std::vector<jet::Table> tables = kxdata::jetTables(d.kangxi, d.kxbs, d.py);
        // notes carries the column price, by which the cases find its definition with
        // definitionOf(b, "price").
        tables.push_back(jet::Table{"notes", {{"price", jet::ColumnType::Double}, {"paid", jet::ColumnType::YesNo}},
                                    {{jet::Cell::real64(2.5), jet::Cell::of(1)}}});
        jet::writeFile(QFile::encodeName(path()).toStdString(), tables);
        QFile f(path());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    fixtures::TempDir dir;
};

TEST_P(DamagedStructures, GiveAnErrorNamingTheFileWhereTheyAreRead) {
    QByteArray b = validFile();
    GetParam().apply(b);
    fixtures::writeBytes(path(), b);
    const QString prefix = u"Cannot open the Jet database \""_qs + path() + u"\": "_qs;
    JetConnection jet;
    jet.setConnectionString(JetConnection::connectionStringFor(path()));
    // A connect that throws ends the case right there, so the statements below only run once the
    // catalog has been read.
    try {
        jet.connect();
        EXPECT_NE(GetParam().fails, Fails::AtConnect) << "the connect succeeded";
    } catch (const DbError& e) {
        EXPECT_EQ(GetParam().fails, Fails::AtConnect) << e.message().toStdString();
        EXPECT_TRUE(e.message().startsWith(prefix)) << e.message().toStdString();
        return;
    }
    // The try stops at the first statement that throws; systemError keeps that message and stays
    // empty when all four statements read through.
    QString systemError;
    try {
        jet.execute(lookup::sql::listAll, {});
        jet.execute(lookup::sql::entryRow, {u"1"_qs});
        jet.execute(lookup::sql::radicalTable, {});
        jet.execute(lookup::sql::syllablePick, {u"ding"_qs});
    } catch (const DbError& e) {
        systemError = e.message();
    }
    // Read in its own try, so its error is recorded apart from the statements' error.
    QString ownError;
    try {
        jet.execute(u"select * from notes"_qs, {});
    } catch (const DbError& e) {
        ownError = e.message();
    }
    // For WhenReadByAStatement, ownError is left unchecked.
    if (GetParam().fails == Fails::WhenReadByAStatement) {
        EXPECT_TRUE(systemError.startsWith(prefix)) << systemError.toStdString();
    } else {
        EXPECT_EQ(systemError, QString());
        EXPECT_TRUE(ownError.startsWith(prefix)) << ownError.toStdString();
        // The same again, without reading the file anew.
        EXPECT_THROW(jet.execute(u"select count(*) from notes"_qs, {}), DbError);
    }
}

// The catalog cases patch page 2 and must fail at the connect. The other cases find their table by
// a column name: yin for a table the statements read, price for notes.
INSTANTIATE_TEST_SUITE_P(
    Causes, DamagedStructures,
    ::testing::Values(
        // The catalog's usage map names row 0x37 of page 1, which does not exist.
        Damage{"CatalogUsageMapNamesAMissingRow", [](QByteArray& b) { b[2 * pageSize + 55] = 0x37; }, Fails::AtConnect},
        Damage{"CatalogUsageMapOnAPageBeyondTheFile", [](QByteArray& b) { put32(b, 2 * pageSize + 55, 0x7FFFFF00); },
               Fails::AtConnect},
        Damage{"CatalogDefinitionContinuesOnItself", [](QByteArray& b) { put32(b, 2 * pageSize + 4, 2); }, Fails::AtConnect},
        Damage{"UsageMapOfATableNamesAMissingRow",
               [](QByteArray& b) { b[definitionOf(b, "yin") + 55] = char(0xF0); }, Fails::WhenReadByAStatement},
        Damage{"UsageMapOfAnUnreadTableNamesAMissingRow",
               [](QByteArray& b) { b[definitionOf(b, "price") + 55] = char(0xF0); }, Fails::OnlyForItsOwnTable},
        Damage{"UsageMapOfAnUnreadTableOfAnUnknownKind",
               [](QByteArray& b) {
                   // Follows the usage map pointer of notes. Its four bytes at offset 55 name page
                   // row >> 8 and row row & 0xFF; for example 0x0305 is row 5 of page 3, which
                   // starts at 3 * 4096.
                   const qsizetype def = definitionOf(b, "price");
                   const uint32_t row = u32(b, def + 55);
                   const qsizetype page = qsizetype(row >> 8) * pageSize;
                   // The row's start on that page comes from its 16-bit slot at 14 + 2 * row.
                   const int at = uint8_t(b[page + 14 + 2 * (row & 0xFF)]) | uint8_t(b[page + 15 + 2 * (row & 0xFF)]) << 8;
                   // Overwrites the first byte of that usage map row, which the case treats as its
                   // kind, with 7.
                   b[page + at] = 7;
               },
               Fails::OnlyForItsOwnTable},
        Damage{"DefinitionOfAnUnreadTableCountsMoreColumnsThanItHolds",
               [](QByteArray& b) { put16(b, definitionOf(b, "price") + 45, 0xFFFF); }, Fails::OnlyForItsOwnTable},
        Damage{"RowOffsetBeyondThePage",
               [](QByteArray& b) { put16(b, firstDataPage(b, definitionOf(b, "yin")) + 14, 0x1FFF); },
               Fails::WhenReadByAStatement},
        Damage{"RowCountBeyondThePage",
               [](QByteArray& b) { put16(b, firstDataPage(b, definitionOf(b, "yin")) + 12, 0x7FFF); },
               Fails::WhenReadByAStatement},
        Damage{"LongValueChainRunsInACircle",
               [](QByteArray& b) {
                   // chainPage returns a page holding a single row, row 0. A pointer to row 0 of
                   // this same page is p / 4096 << 8, which leads the chain back to where it
                   // began.
                   const qsizetype p = chainPage(b);
                   const int at = uint8_t(b[p + 14]) | uint8_t(b[p + 15]) << 8;
                   put32(b, p + at, uint32_t(p / pageSize) << 8);
               },
               Fails::WhenReadByAStatement},
        Damage{"LongValueChainEndsEarly",
               [](QByteArray& b) {
                   const qsizetype p = chainPage(b);
                   // A zero pointer ends the chain before the memo's full length has been read.
                   put32(b, p + (uint8_t(b[p + 14]) | uint8_t(b[p + 15]) << 8), 0);
               },
               Fails::WhenReadByAStatement},
        Damage{"LongValueChainLeavesTheFile",
               [](QByteArray& b) {
                   const qsizetype p = chainPage(b);
                   // Names page 0xFFFFFF, row 0, far past the end of a file of a few pages.
                   put32(b, p + (uint8_t(b[p + 14]) | uint8_t(b[p + 15]) << 8), 0xFFFFFF00);
               },
               Fails::WhenReadByAStatement}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A damaged table named like the columns and words the program's statements use is not read by
// them: only the statements that read it report its damage.
TEST(DamagedTableNamedLikeAColumn, StaysOutOfTheStatementsThatDoNotReadIt) {
    fixtures::TempDir dir;
    const QString path = dir.file(u"kangxi2.dbx"_qs);
    const fixtures::JetData d = fixtures::smallJet();
    std::vector<jet::Table> tables = kxdata::jetTables(d.kangxi, d.kxbs, d.py);
    // Each of the three tables gets the column price; that column is how the loop below finds
    // their definitions.
    for (const char* name : {"zi", "ID", "order"})
        tables.push_back(jet::Table{name, {{"price", jet::ColumnType::Double}}, {{jet::Cell::real64(1)}}});
    jet::writeFile(QFile::encodeName(path).toStdString(), tables);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray b = f.readAll();
    // The three extra tables' rows lie outside their pages.
    for (qsizetype p = 0; p < b.size(); p += pageSize)
        if (b[p] == 0x02 && b.mid(p, pageSize).contains(QByteArray("p\0r\0i\0c\0e\0", 10)))
            put16(b, firstDataPage(b, p) + 14, 0x1FFF);
    // The patched bytes are written over the same length from the start, so the file keeps its
    // size.
    f.seek(0);
    f.write(b);
    f.close();

    JetConnection jet;
    jet.setConnectionString(JetConnection::connectionStringFor(path));
    // These are the counts of the undamaged system tables; the statements must succeed even though
    // three damaged tables exist beside them.
    EXPECT_EQ(jet.execute(lookup::sql::listAll, {}).rows.size(), 6u);
    EXPECT_EQ(jet.execute(lookup::sql::search, {u"丁"_qs, u"丁"_qs}).rows.size(), 1u);
    EXPECT_EQ(jet.execute(lookup::sql::radicalPick, {u"一"_qs}).rows.size(), 4u);
    EXPECT_EQ(jet.execute(lookup::sql::syllablePick, {u"ding"_qs}).rows.size(), 1u);
    for (const char* name : {"zi", "ID", "order"}) {
        try {
            // The name is quoted because order is an SQL keyword.
            jet.execute(QStringLiteral("select count(*) from \"%1\"").arg(QLatin1String(name)), {});
            ADD_FAILURE() << name << " read without an error";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().startsWith(u"Cannot open the Jet database \""_qs + path)) << e.message().toStdString();
        }
    }
}

} // namespace
