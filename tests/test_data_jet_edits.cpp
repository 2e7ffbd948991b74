// Rows as edits leave them in a Jet file: deleted rows (flag 0x8000, Jackcess adds 0x4000) are
// skipped; a row an update moved holds a pointer (flag 0x4000) to its data, which lie elsewhere
// flagged deleted and are read through that pointer, in the pointer's place. Files patched by
// hand, and files the writer makes with such rows.
#include "data/db_error.h"
#include "data/jet_connection.h"
#include "jet/jet_writer.h"
#include "kangxi_data/dump.h"
#include "support/fixtures.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using data::DbError;
using data::JetConnection;

namespace {

// Patches rows of a Jet file the way edits leave them, and checks what the reader returns.
// KangxiPage writes smallJet once, finds the kangxi definition and its single data page, and
// rewrites row slots in place. Each RowFlags case applies one patch, writes the bytes and compares
// the ids read with its list; an empty list means it expects an error naming the file.
// WrittenEdits instead has the writer emit deleted and moved rows, then compares each table's dump
// with a file written without them. A last test lowers a row's column count.
constexpr qsizetype pageSize = 4096;

// Little-endian 16-bit read: bytes 34 12 give 0x1234. Each byte goes through uint8_t, so chars
// above 0x7F are not sign-extended.
uint16_t u16(const QByteArray& b, qsizetype at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }
// Two 16-bit halves, low half first, so at through at + 3 must lie inside b.
uint32_t u32(const QByteArray& b, qsizetype at) { return u16(b, at) | uint32_t(u16(b, at + 2)) << 16; }
void put16(QByteArray& b, qsizetype at, uint32_t v) {
    b[at] = char(v);
    b[at + 1] = char(v >> 8);
}
void put32(QByteArray& b, qsizetype at, uint32_t v) {
    put16(b, at, v);
    put16(b, at + 2, v >> 16);
}

// Uses a fresh connection for each call, so every read parses the file anew; ids come back as text
// in the order the reader returns the rows.
QStringList idsOf(const QString& path) {
    JetConnection jet;
    jet.setConnectionString(JetConnection::connectionStringFor(path));
    QStringList ids;
    for (const auto& row : jet.execute(u"select id from kangxi"_qs, {}).rows) ids << row[0];
    return ids;
}

// The kangxi table of smallJet() as the writer lays it out, patched in place.
struct KangxiPage {
    QByteArray b;
    qsizetype def = 0, data = 0;

    KangxiPage() {
        fixtures::TempDir dir;
        fixtures::writeJetFile(dir.file(u"k.dbx"_qs), fixtures::smallJet());
        QFile f(dir.file(u"k.dbx"_qs));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        b = f.readAll();
        // The two-letter name uc in UTF-16LE.
        const QByteArray column("u\0c\0", 4);  // a column only kangxi has
        // def == 0 doubles as "not found yet", and the loop condition relies on it to stop at the
        // first matching definition page.
        for (qsizetype p = 0; p < b.size() && !def; p += pageSize)
            if (b[p] == 0x02 && b.mid(p, pageSize).contains(column)) def = p;
        // The data page is the first page of type 0x01 whose four bytes at offset 4 hold def's
        // page number.
        for (qsizetype p = 0; p < b.size() && !data; p += pageSize)
            if (b[p] == 0x01 && u32(b, p + 4) == uint32_t(def / pageSize)) data = p;
        EXPECT_EQ(u16(b, data + 12), 6);  // all six rows on one page
    }
    // Slots are 16-bit entries starting at offset 14 of the data page; row 2's slot is at data +
    // 18.
    qsizetype slot(int row) const { return data + 14 + 2 * row; }
    // The low 13 bits of a slot are the row's offset within the page, and 0x1FFF masks off the
    // flags 0x8000 and 0x4000. A slot of 0x8F80 starts at data + 0xF80.
    qsizetype start(int row) const { return data + (u16(b, slot(row)) & 0x1FFF); }
    // Rows fill the page from its end downward, so row 0 ends at the page end and each later row
    // ends where the row before it starts.
    qsizetype end(int row) const { return row == 0 ? data + pageSize : start(row - 1); }
    // The four bytes at offset 16 of the definition hold the table's row count; cases that delete
    // a row lower it by one, as an edit leaves it.
    void dropCount() { put32(b, def + 16, u32(b, def + 16) - 1); }

    // Row r's data copied to a new row at the end of the page, flagged deleted; r's own place
    // then holds the pointer to it, as an update that made the row grow leaves it.
    void move(int r, uint16_t pointerFlags = 0x4000) {
        // The copy goes just below the lowest existing row and takes slot index rows, one past the
        // last. With six rows on page 5 it becomes row 6, and the pointer written below is 0x0506.
        const int rows = u16(b, data + 12);
        const QByteArray row = b.mid(start(r), end(r) - start(r));
        const qsizetype top = start(rows - 1) - row.size();
        b.replace(top, row.size(), row);
        put16(b, slot(rows), uint32_t(top - data) | 0x8000);
        put16(b, data + 12, uint32_t(rows + 1));
        // The old bytes are zeroed before the pointer goes in, so only the four pointer bytes
        // remain in the row's old place.
        b.replace(start(r), row.size(), QByteArray(row.size(), '\0'));
        put32(b, start(r), uint32_t(data / pageSize) << 8 | uint32_t(rows));
        // The old slot keeps its offset and gains pointerFlags; 0xC000 marks it deleted as well.
        put16(b, slot(r), u16(b, slot(r)) | pointerFlags);
    }
};

struct Edit {
    const char* name;
    std::function<void(KangxiPage&)> apply;
    QStringList ids;  // as read; empty: the read fails as damage
};

class RowFlags : public ::testing::TestWithParam<Edit> {};

TEST_P(RowFlags, ReadAsAccessAndJackcessMeanThem) {
    KangxiPage k;
    GetParam().apply(k);
    fixtures::TempDir dir;
    const QString path = dir.file(u"kangxi2.dbx"_qs);
    fixtures::writeBytes(path, k.b);
    // An empty ids list means the read must fail, with a message starting with the file's name.
    if (GetParam().ids.isEmpty()) {
        try {
            idsOf(path);
            ADD_FAILURE() << "read without an error";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().startsWith(u"Cannot open the Jet database \""_qs + path + u"\": "_qs))
                << e.message().toStdString();
        }
        return;
    }
    EXPECT_EQ(idsOf(path), GetParam().ids);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, RowFlags,
    ::testing::Values(
        Edit{"DeletedAsAccessMarksIt",
             [](KangxiPage& k) {
                 // Row index 2 holds id 3, so ids 1, 2, 4, 5 and 6 remain.
                 put16(k.b, k.slot(2), u16(k.b, k.slot(2)) | 0x8000);
                 k.dropCount();
             },
             {u"1"_qs, u"2"_qs, u"4"_qs, u"5"_qs, u"6"_qs}},
        Edit{"DeletedAsJackcessMarksIt",
             [](KangxiPage& k) {
                 // 0xC000 sets both flag bits; the expected ids show the row is skipped as
                 // deleted, not followed as a pointer.
                 put16(k.b, k.slot(0), u16(k.b, k.slot(0)) | 0xC000);
                 k.dropCount();
             },
             {u"2"_qs, u"3"_qs, u"4"_qs, u"5"_qs, u"6"_qs}},
        Edit{"MovedReadInItsPlace", [](KangxiPage& k) { k.move(1); },
             {u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u"5"_qs, u"6"_qs}},
        Edit{"MovedThenDeleted", [](KangxiPage& k) { k.move(3, 0xC000); k.dropCount(); },
             {u"1"_qs, u"2"_qs, u"3"_qs, u"5"_qs, u"6"_qs}},
        Edit{"CountAboveTheRowsFoundIsNoError", [](KangxiPage& k) { put32(k.b, k.def + 16, 1000); },
             {u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u"5"_qs, u"6"_qs}},
        Edit{"MovedPointerNamesAMissingRow",
             [](KangxiPage& k) {
                 // Points row 1 at row 0x40 (64) of the data page, which holds only seven rows
                 // after the move.
                 k.move(1);
                 put32(k.b, k.start(1), uint32_t(k.data / pageSize) << 8 | 0x40);
             },
             {}},
        Edit{"MovedPointerNamesAPageThatHoldsNoRows",
             [](KangxiPage& k) {
                 k.move(1);
                 // Points at the definition page, which holds no rows.
                 put32(k.b, k.start(1), uint32_t(k.def / pageSize) << 8);
             },
             {}},
        Edit{"MovedPointerLeavesTheFile",
             [](KangxiPage& k) {
                 k.move(1);
                 // Page 0xFFFFFF, row 0: beyond the end of the file.
                 put32(k.b, k.start(1), 0xFFFFFF00);
             },
             {}}),
    [](const ::testing::TestParamInfo<Edit>& info) { return std::string(info.param.name); });

// The writer's edits: every table reads exactly as the same tables written without them.
using jet::Cell;
using jet::ColumnType;

jet::Table everyType() {
    jet::Table t{"every_type",
                 {{"flag", ColumnType::YesNo}, {"b", ColumnType::Byte}, {"i", ColumnType::Integer},
                  {"l", ColumnType::Long}, {"money", ColumnType::Currency}, {"s", ColumnType::Single},
                  {"d", ColumnType::Double}, {"dt", ColumnType::DateTime}, {"bin", ColumnType::Binary},
                  {"t", ColumnType::Text}, {"m", ColumnType::Memo}, {"ole", ColumnType::Ole},
                  {"g", ColumnType::Guid}, {"dec", ColumnType::Decimal, 20, 4}},
                 {}};
    // Twelve rows whose sizes vary with i: Memo text of 10, 1500 or 4500 units as i % 3 is 0, 1 or
    // 2; Ole of 300 bytes for odd i and 9000 for even i; binary of i bytes; and a null decimal at
    // row 5. Edits thus meet rows of very different lengths.
    for (int i = 0; i < 12; ++i)
        t.rows.push_back({Cell::of(i % 2), Cell::of(i * 20), Cell::of(-i), Cell::of(i * 100000), Cell::of(-125000 * i),
                          Cell::real64(0.1 * i), Cell::real64(-1e300 / (i + 1)), Cell::real64(-1.25 + i),
                          Cell::raw(std::string(size_t(i), char(i))),
                          Cell::of(std::u16string(size_t(i), u'丁') + u"\U00020000"),
                          Cell::of(std::u16string(i % 3 == 0 ? 10 : i % 3 == 1 ? 1500 : 4500, char16_t(u'康' + i))),
                          Cell::raw(std::string(i % 2 ? 300 : 9000, char('a' + i))), Cell::raw(std::string(16, char(i))),
                          i == 5 ? Cell::null() : Cell::decimal(i % 2, 123456789 * unsigned(i))});
    return t;
}

std::vector<jet::Table> plainTables() {
    fixtures::JetData d = fixtures::smallJet();
    std::vector<jet::Table> tables = kxdata::jetTables(d.kangxi, d.kxbs, d.py);
    tables.push_back(everyType());
    return tables;
}

struct WriterEdit {
    const char* name;
    std::function<void(std::vector<jet::Table>&)> apply;
};

class WrittenEdits : public ::testing::TestWithParam<WriterEdit> {};

TEST_P(WrittenEdits, ReadAsTheTablesWithoutThem) {
    fixtures::TempDir dir;
    const QString plain = dir.file(u"plain.dbx"_qs), edited = dir.file(u"edited.dbx"_qs);
    std::vector<jet::Table> tables = plainTables();
    jet::writeFile(QFile::encodeName(plain).toStdString(), tables);
    GetParam().apply(tables);
    jet::writeFile(QFile::encodeName(edited).toStdString(), tables);
    auto bytesOf = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The edits must change the bytes, or the equal dumps below would prove nothing.
    ASSERT_NE(bytesOf(plain), bytesOf(edited));
    // tables now holds the edited list, but the edits only add deleted and moved rows, so its
    // names match those of the plain file.
    for (const jet::Table& t : tables) {
        const QString name = QString::fromStdString(t.name);
        EXPECT_EQ(kxdata::dumpTable(edited, name), kxdata::dumpTable(plain, name)) << t.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writer, WrittenEdits,
    ::testing::Values(
        WriterEdit{"LoneDeletedRows",
                   [](std::vector<jet::Table>& t) {
                       t[0].deleted = {{0, {t[0].rows[3]}, false, 0xC000}, {2, {t[0].rows[1]}}, {6, {t[0].rows[0]}}};
                       t[3].deleted = {{5, {t[3].rows[2]}}};
                   }},
        WriterEdit{"PagesOfDeletedRows",
                   [](std::vector<jet::Table>& t) {
                       // Fifty and three hundred deleted copies of one row, enough for whole pages
                       // of deleted rows.
                       t[0].deleted = {{3, std::vector<std::vector<Cell>>(50, t[0].rows[1]), true}};
                       t[2].deleted = {{0, std::vector<std::vector<Cell>>(300, t[2].rows[0]), true, 0xC000}};
                   }},
        WriterEdit{"MovedRows",
                   [](std::vector<jet::Table>& t) {
                       // Row indexes the writer leaves as moved rows; the reader must return them
                       // in place through their pointers.
                       t[0].moved = {0, 3, 5};
                       t[1].moved = {3};
                       t[3].moved = {0, 1, 2, 7, 11};
                   }},
        WriterEdit{"MovedAndDeletedTogether",
                   [](std::vector<jet::Table>& t) {
                       t[0].moved = {5, 1};
                       t[0].deleted = {{1, {t[0].rows[1], t[0].rows[2]}}, {6, std::vector<std::vector<Cell>>(40, t[0].rows[5]), true}};
                       t[3].moved = {4};
                       t[3].deleted = {{4, {t[3].rows[4]}, true}};
                   }}),
    [](const ::testing::TestParamInfo<WriterEdit>& info) { return std::string(info.param.name); });

// Columns added after a row was written: the row counts fewer columns, and those beyond its count
// are null (a Yes/No: No) whatever bits its null mask holds, as Jackcess reads them.
TEST(ColumnsAddedAfterARow, ReadAsNull) {
    fixtures::TempDir dir;
    const QString path = dir.file(u"added.dbx"_qs);
    jet::writeFile(QFile::encodeName(path).toStdString(),
                   {jet::Table{"added", {{"a", ColumnType::Long}, {"flag", ColumnType::YesNo}, {"n", ColumnType::Long}},
                               {{Cell::of(5), Cell::of(1), Cell::of(7)}, {Cell::of(6), Cell::of(1), Cell::of(8)}}}});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray b = f.readAll();
    qsizetype def = 0, data = 0;
    // Finds the definition by the column name flag in UTF-16LE, and its data page the way
    // KangxiPage does.
    for (qsizetype p = 0; p < b.size() && !def; p += pageSize)
        if (b[p] == 0x02 && b.mid(p, pageSize).contains(QByteArray("f\0l\0a\0g\0", 8))) def = p;
    for (qsizetype p = 0; p < b.size() && !data; p += pageSize)
        if (b[p] == 0x01 && u32(b, p + 4) == uint32_t(def / pageSize)) data = p;
    ASSERT_TRUE(def && data);
    // The first slot gives row 0's offset, and that row's first two bytes, its column count, are
    // set to 1. Row 0 then reads a = 5, flag No (0) and n empty, although 1 and 7 were written;
    // row 1 keeps 6, 1 and 8.
    put16(b, data + (u16(b, data + 14) & 0x1FFF), 1);  // the first row written when the table had one column
    f.seek(0);
    f.write(b);
    f.close();
    EXPECT_EQ(kxdata::dumpTable(path, u"added"_qs), QByteArray("a\tflag\tn\n5\t0\t\n6\t1\t8\n"));
}

} // namespace
