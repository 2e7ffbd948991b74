// Every Jet 4.0 column type read back value for value through the Jet connection, as the text
// every statement of the program reads; and tables of any type beside the program's own.
#include "data/db_error.h"
#include "data/jet_connection.h"
#include "jet/jet_writer.h"
#include "lookup/statements.h"
#include "support/fixtures.h"

#include <QFile>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

using data::DbError;
using data::JetConnection;
using data::ResultSet;
using jet::Cell;
using jet::ColumnType;

namespace {

std::u16string u16(const QString& s) { return s.toStdU16String(); }

// Byte i is (first + i) masked to 8 bits, so long runs wrap every 256 bytes: bytesFrom(0, 255)
// gives 00 through FE, and bytesFrom(7, 20000) repeats that cycle about 78 times.
std::string bytesFrom(int first, int count) {
    std::string b;
    for (int i = 0; i < count; ++i) b += char((first + i) & 0xFF);
    return b;
}

// Uppercase hex with no separators, the form binary and OLE cells are expected to read as; for
// example the two bytes 00 FF give "00FF".
QString hexOf(const std::string& b) { return QString::fromLatin1(QByteArray::fromStdString(b).toHex().toUpper()); }

// Uses a 128-bit integer because 10^28, the largest power needed here, is beyond 64 bits.
// pow10(28) - 1 is 28 nines, which at scale 4 reads as 24 nines, a point, then four nines.
unsigned __int128 pow10(int n) {
    unsigned __int128 v = 1;
    while (n-- > 0) v *= 10;
    return v;
}

// Column order here is the order of every TypedRow's cells and texts, and of the columns the
// select returns. The Decimal column has precision 28 and scale 4.
const std::vector<jet::Column> everyType = {
    {"flag", ColumnType::YesNo},       {"b", ColumnType::Byte},     {"i", ColumnType::Integer},
    {"l", ColumnType::Long},           {"money", ColumnType::Currency}, {"s", ColumnType::Single},
    {"d", ColumnType::Double},         {"dt", ColumnType::DateTime}, {"bin", ColumnType::Binary},
    {"t", ColumnType::Text},           {"m", ColumnType::Memo},      {"ole", ColumnType::Ole},
    {"g", ColumnType::Guid},           {"dec", ColumnType::Decimal, 28, 4},
};

struct TypedRow {
    std::vector<Cell> cells;
    // An empty QString stands for a cell that reads as null.
    std::vector<QString> texts;  // as the connection reads them
};

// Values at the edges of each type, with the text each reads as.
std::vector<TypedRow> edgeRows() {
    const std::string ole20k = bytesFrom(7, 20000);   // a chain over several pages
    const std::string ole1k = bytesFrom(3, 1000);     // one long-value page
    const QString memo5k = QString(5000, u'康');       // one long-value page
    const QString text255 = QString(255, u'丁');
    std::vector<TypedRow> rows;
    // Currency keeps four implied decimals, so int64 max reads as 922337203685477.5807. DateTime
    // is days since 1899-12-30, so 2958465.999988426 reads as 9999-12-31T23:59:59. A Single is
    // shown in its shortest float form, "3.4028235e+38". The GUID bytes 00..0F read with the first
    // three groups byte-reversed and the last two in order.
    rows.push_back({{Cell::of(1), Cell::of(255), Cell::of(32767), Cell::of(2147483647),
                     Cell::of(std::numeric_limits<int64_t>::max()), Cell::real64(3.4028234663852886e38),
                     Cell::real64(1.7976931348623157e308), Cell::real64(2958465.999988426), Cell::raw(bytesFrom(0, 255)),
                     Cell::of(u16(text255)), Cell::of(u"短"), Cell::raw(ole20k),
                     Cell::raw(bytesFrom(0, 16)), Cell::decimal(false, pow10(28) - 1)},
                    {u"1"_qs, u"255"_qs, u"32767"_qs, u"2147483647"_qs, u"922337203685477.5807"_qs, u"3.4028235e+38"_qs,
                     u"1.7976931348623157e+308"_qs, u"9999-12-31T23:59:59"_qs, hexOf(bytesFrom(0, 255)), text255, u"短"_qs,
                     hexOf(ole20k), u"{03020100-0504-0706-0809-0A0B0C0D0E0F}"_qs, u"999999999999999999999999.9999"_qs}});
    // DateTime -1.25 reads as the day before 1899-12-30 at 06:00, so the fraction counts forward
    // from that day. An empty binary and an empty text both read as null, and Decimal (true, 1)
    // reads as -0.0001.
    rows.push_back({{Cell::of(0), Cell::of(0), Cell::of(-32768), Cell::of(-2147483647 - 1),
                     Cell::of(std::numeric_limits<int64_t>::min()), Cell::real64(-1.5), Cell::real64(0.1),
                     Cell::real64(-1.25), Cell::raw(""), Cell::of(u""), Cell::of(u16(memo5k)), Cell::raw(ole1k),
                     Cell::raw("\x67\x45\x23\x01\xAB\x89\xEF\xCD\x01\x23\x45\x67\x89\xAB\xCD\xEF"),
                     Cell::decimal(true, 1)},
                    {u"0"_qs, u"0"_qs, u"-32768"_qs, u"-2147483648"_qs, u"-922337203685477.5808"_qs, u"-1.5"_qs, u"0.1"_qs,
                     u"1899-12-29T06:00:00"_qs, QString(), QString(), memo5k, hexOf(ole1k),
                     u"{01234567-89AB-CDEF-0123-456789ABCDEF}"_qs, u"-0.0001"_qs}});
    std::vector<Cell> nulls(everyType.size(), Cell::null());
    // An all-null row still reads its Yes/No column as "0", since that column has no null.
    rows.push_back({nulls, {u"0"_qs, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}}});
    // Currency -125000 divided by 10^4 gives -12.5000, and DateTime -365 gives 1898-12-30. The
    // text cell holds a character outside the Basic Multilingual Plane, written as a surrogate
    // pair.
    rows.push_back({{Cell::of(1), Cell::of(7), Cell::of(-1), Cell::of(0), Cell::of(-125000), Cell::real64(0.1),
                     Cell::real64(1.0 / 3), Cell::real64(-365), Cell::raw(std::string("\x00\xFF", 2)), Cell::of(u"\U00020000"),
                     Cell::of(u"\r\n"), Cell::raw("x"), Cell::raw(std::string(16, '\0')), Cell::decimal(false, 12345)},
                    {u"1"_qs, u"7"_qs, u"-1"_qs, u"0"_qs, u"-12.5000"_qs, u"0.1"_qs, u"0.3333333333333333"_qs,
                     u"1898-12-30T00:00:00"_qs, u"00FF"_qs, u"𠀀"_qs, u"\r\n"_qs, u"78"_qs,
                     u"{00000000-0000-0000-0000-000000000000}"_qs, u"1.2345"_qs}});
    // Milliseconds show only when they are not zero, as in ...12:00:00.001. A negative Decimal
    // zero reads as "0.0000" with no sign.
    rows.push_back({{Cell::of(0), Cell::of(1), Cell::of(1), Cell::of(1), Cell::of(1), Cell::real64(1e-45),
                     Cell::real64(5e-324), Cell::real64(73051.5 + 0.001 / 86400), Cell::null(), Cell::null(),
                     Cell::null(), Cell::null(), Cell::null(), Cell::decimal(true, 0)},
                    {u"0"_qs, u"1"_qs, u"1"_qs, u"1"_qs, u"0.0001"_qs, u"1e-45"_qs, u"5e-324"_qs,
                     u"2100-01-01T12:00:00.001"_qs, {}, {}, {}, {}, {}, u"0.0000"_qs}});
    // 10^24 + 5 at scale 4 reads as 10^20 followed by .0005.
    rows.push_back({{Cell::of(0), Cell::of(0), Cell::of(0), Cell::of(0), Cell::of(0), Cell::real64(0),
                     Cell::real64(0), Cell::real64(0), Cell::null(), Cell::null(), Cell::null(), Cell::null(),
                     Cell::null(), Cell::decimal(false, pow10(24) + 5)},
                    {u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0.0000"_qs, u"0"_qs, u"0"_qs, u"1899-12-30T00:00:00"_qs,
                     {}, {}, {}, {}, {}, u"100000000000000000000.0005"_qs}});
    return rows;
}

// The table is named "notes". Each TypedRow adds one row of cells, and the expected texts are not
// written to the file.
jet::Table everyTypeTable(const std::vector<TypedRow>& rows) {
    jet::Table t{"notes", everyType, {}};
    for (const TypedRow& r : rows) t.rows.push_back(r.cells);
    return t;
}

class JetTypes : public ::testing::Test {
protected:
    // A file in a fresh temporary folder for each test.
    QString path() const { return dir.file(u"kangxi2.dbx"_qs); }
    JetConnection connection() const {
        JetConnection c;
        c.setConnectionString(JetConnection::connectionStringFor(path()));
        return c;
    }
    void write(const std::vector<jet::Table>& tables) const { jet::writeFile(QFile::encodeName(path()).toStdString(), tables); }
    // The program's own tables, built from the small fixture data, so that the lookup statements
    // have something to read.
    std::vector<jet::Table> systemTables() const {
        const fixtures::JetData d = fixtures::smallJet();
        return kxdata::jetTables(d.kangxi, d.kxbs, d.py);
    }
    fixtures::TempDir dir;
};

TEST_F(JetTypes, EveryColumnTypeReadsBackValueForValue) {
    const std::vector<TypedRow> rows = edgeRows();
    write({everyTypeTable(rows)});
    JetConnection jet = connection();
    const ResultSet r = jet.execute(u"select * from notes"_qs, {});
    QStringList names;
    for (const jet::Column& c : everyType) names << QString::fromStdString(c.name);
    EXPECT_EQ(r.columns, names);
    ASSERT_EQ(r.rows.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t c = 0; c < everyType.size(); ++c)
            EXPECT_EQ(r.rows[i][c], rows[i].texts[c]) << "row " << i << ", column " << everyType[c].name;
}

// Only rows 0 and 3 have flag 1, and only 255 is above 100. Nulls drop out of both comparisons. Of
// 0.1, 5e-324 and 0, ordering puts 0 first, and three dates fall before 1900.
TEST_F(JetTypes, NumbersKeepTheirKindForComparisonAndOrder) {
    write({everyTypeTable(edgeRows())});
    JetConnection jet = connection();
    // Yes/No compares as 1 and 0, numbers as numbers, dates as ISO text.
    EXPECT_EQ(jet.execute(u"select count(*) from notes where flag = 1"_qs, {}).rows[0][0], u"2"_qs);
    EXPECT_EQ(jet.execute(u"select b from notes where b > 100"_qs, {}).rows.size(), 1u);
    EXPECT_EQ(jet.execute(u"select d from notes where d < 0.2 order by d"_qs, {}).rows[0][0], u"0"_qs);
    EXPECT_EQ(jet.execute(u"select dt from notes where dt < '1900-01-01' order by dt"_qs, {}).rows.size(), 3u);
    EXPECT_EQ(jet.execute(u"select typeof(bin), typeof(ole) from notes"_qs, {}).rows[0],
              (std::vector<QString>{u"blob"_qs, u"blob"_qs}));
}

// Tables the program never reads, of every type, empty or not, do not change what it reads.
TEST_F(JetTypes, OtherTablesOfAnyTypeLeaveTheProgramsTablesAsTheyAre) {
    std::vector<jet::Table> tables = systemTables();
    // The notes table is placed among the program's own tables, not after them, so that its pages
    // come between theirs.
    tables.insert(tables.begin() + 1, everyTypeTable(edgeRows()));
    tables.push_back(jet::Table{"empty", everyType, {}});
    write(tables);
    JetConnection jet = connection();
    // The counts 6 and 4 are those of the small fixture's tables.
    EXPECT_EQ(jet.execute(lookup::sql::listAll, {}).rows.size(), 6u);
    EXPECT_EQ(jet.execute(lookup::sql::radicalTable, {}).rows.size(), 4u);
    EXPECT_EQ(jet.execute(lookup::sql::syllablePick, {u"ding"_qs}).rows[0][1], u"丁"_qs);
    EXPECT_EQ(jet.execute(u"select count(*) from empty"_qs, {}).rows[0][0], u"0"_qs);
    EXPECT_EQ(jet.execute(u"select count(*) from notes"_qs, {}).rows[0][0], QString::number(edgeRows().size()));
}

// A column of a type no Jet version this reader knows of reads as its bytes.
TEST_F(JetTypes, AnUnknownColumnTypeReadsAsItsBytes) {
    std::vector<jet::Table> tables = systemTables();
    // 0x04030201 is stored little-endian as 01 02 03 04, which the unknown type then shows as hex.
    tables.push_back(jet::Table{"odd", {{"oddcol", ColumnType::Long}}, {{Cell::of(0x04030201)}}});
    write(tables);
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray b = f.readAll();
    // The column name as UTF-16LE, as it is found in the table definition page.
    const QByteArray name = QByteArray("o\0d\0d\0c\0o\0l\0", 12);
    const qsizetype at = b.indexOf(name);
    ASSERT_GT(at, 0);
    // Rounds down to the 4096-byte page holding the name, for example at = 12345 gives 12288.
    const qsizetype defPage = at / 4096 * 4096;
    ASSERT_EQ(b[defPage], 0x02);
    ASSERT_EQ(b[defPage + 63], 0x04);  // the one column's type
    // Only this byte changes. The rest of the file, and the "odd" table's data, stay as written.
    b[defPage + 63] = 0x13;
    // readAll left the position at the end, so the whole buffer is written back from the start.
    f.seek(0);
    f.write(b);
    f.close();
    JetConnection jet = connection();
    // The program's own tables must still read with the unknown column present beside them.
    EXPECT_EQ(jet.execute(lookup::sql::listAll, {}).rows.size(), 6u);
    const ResultSet odd = jet.execute(u"select oddcol from odd"_qs, {});
    ASSERT_EQ(odd.rows.size(), 1u);
    EXPECT_EQ(odd.rows[0][0], u"01020304"_qs);
}

} // namespace
