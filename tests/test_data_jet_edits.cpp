// Rows as edits leave them in a Jet file: deleted rows (flag 0x8000, Jackcess adds 0x4000) are
// skipped; a row an update moved holds a pointer (flag 0x4000) to its data, which lie elsewhere
// flagged deleted and are read through that pointer, in the pointer's place.
#include "data/db_error.h"
#include "data/jet_connection.h"
#include "support/fixtures.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using data::DbError;
using data::JetConnection;

namespace {

constexpr qsizetype pageSize = 4096;

uint16_t u16(const QByteArray& b, qsizetype at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }
uint32_t u32(const QByteArray& b, qsizetype at) { return u16(b, at) | uint32_t(u16(b, at + 2)) << 16; }
void put16(QByteArray& b, qsizetype at, uint32_t v) {
    b[at] = char(v);
    b[at + 1] = char(v >> 8);
}
void put32(QByteArray& b, qsizetype at, uint32_t v) {
    put16(b, at, v);
    put16(b, at + 2, v >> 16);
}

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
        const QByteArray column("u\0c\0", 4);  // a column only kangxi has
        for (qsizetype p = 0; p < b.size() && !def; p += pageSize)
            if (b[p] == 0x02 && b.mid(p, pageSize).contains(column)) def = p;
        for (qsizetype p = 0; p < b.size() && !data; p += pageSize)
            if (b[p] == 0x01 && u32(b, p + 4) == uint32_t(def / pageSize)) data = p;
        EXPECT_EQ(u16(b, data + 12), 6);  // all six rows on one page
    }
    qsizetype slot(int row) const { return data + 14 + 2 * row; }
    qsizetype start(int row) const { return data + (u16(b, slot(row)) & 0x1FFF); }
    qsizetype end(int row) const { return row == 0 ? data + pageSize : start(row - 1); }
    void dropCount() { put32(b, def + 16, u32(b, def + 16) - 1); }

    // Row r's data copied to a new row at the end of the page, flagged deleted; r's own place
    // then holds the pointer to it, as an update that made the row grow leaves it.
    void move(int r, uint16_t pointerFlags = 0x4000) {
        const int rows = u16(b, data + 12);
        const QByteArray row = b.mid(start(r), end(r) - start(r));
        const qsizetype top = start(rows - 1) - row.size();
        b.replace(top, row.size(), row);
        put16(b, slot(rows), uint32_t(top - data) | 0x8000);
        put16(b, data + 12, uint32_t(rows + 1));
        b.replace(start(r), row.size(), QByteArray(row.size(), '\0'));
        put32(b, start(r), uint32_t(data / pageSize) << 8 | uint32_t(rows));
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
                 put16(k.b, k.slot(2), u16(k.b, k.slot(2)) | 0x8000);
                 k.dropCount();
             },
             {u"1"_qs, u"2"_qs, u"4"_qs, u"5"_qs, u"6"_qs}},
        Edit{"DeletedAsJackcessMarksIt",
             [](KangxiPage& k) {
                 put16(k.b, k.slot(0), u16(k.b, k.slot(0)) | 0xC000);
                 k.dropCount();
             },
             {u"2"_qs, u"3"_qs, u"4"_qs, u"5"_qs, u"6"_qs}},
        Edit{"MovedReadInItsPlace", [](KangxiPage& k) { k.move(1); },
             {u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u"5"_qs, u"6"_qs}},
        Edit{"MovedThenDeleted", [](KangxiPage& k) { k.move(3, 0xC000); k.dropCount(); },
             {u"1"_qs, u"2"_qs, u"3"_qs, u"5"_qs, u"6"_qs}},
        Edit{"MovedPointerNamesAMissingRow",
             [](KangxiPage& k) {
                 k.move(1);
                 put32(k.b, k.start(1), uint32_t(k.data / pageSize) << 8 | 0x40);
             },
             {}},
        Edit{"MovedPointerNamesAPageThatHoldsNoRows",
             [](KangxiPage& k) {
                 k.move(1);
                 put32(k.b, k.start(1), uint32_t(k.def / pageSize) << 8);
             },
             {}},
        Edit{"MovedPointerLeavesTheFile",
             [](KangxiPage& k) {
                 k.move(1);
                 put32(k.b, k.start(1), 0xFFFFFF00);
             },
             {}}),
    [](const ::testing::TestParamInfo<Edit>& info) { return std::string(info.param.name); });

} // namespace
