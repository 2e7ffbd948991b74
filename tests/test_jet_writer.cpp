// Files from the Jet writer, read back through libmdb as the program reads them.
#include <glib.h>
#include <mdbtools.h>
#include <iconv.h>

#include "jet/jet_writer.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace {

using jet::Cell;
using jet::Column;
using jet::ColumnType;
using jet::Table;

// What readBack keeps of one user table: the names and libmdb type codes of its columns, each cell
// as libmdb's text, and for each row the raw UTF-16 of its memo cells in column order.
struct ReadTable {
    std::string name;
    std::vector<std::string> columns;
    std::vector<int> types;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::vector<std::u16string>> memoRaw;  // memo columns, through the long-value reader
};

// The default bind size, 1 << 20 bytes, is enough for the longest memo case once it is converted
// to UTF-8: 50000 three-byte characters, or 150000 bytes.
constexpr size_t kBindSize = 1 << 20;

// Reads the current row's memo chunk by chunk through libmdb's long-value calls. This gives the
// stored code units without the text conversion that a fetch applies.
std::u16string rawMemo(MdbHandle* mdb, MdbColumn* col) {
    // A zero-length memo has no header to read and comes back empty.
    if (!col->cur_value_len) return {};
    char header[MDB_MEMO_OVERHEAD];
    // The memo header at the start of the value in the page buffer is copied out and passed to
    // each chunk read.
    memcpy(header, mdb->pg_buf + col->cur_value_start, sizeof header);
    // The long-value reads fill bind_ptr, so the column's binding is swapped for a scratch buffer
    // here. It is restored afterwards, so readBack's bound buffer is still the one the next fetch
    // fills.
    void* keep = col->bind_ptr;
    // Static, so the mebibyte is allocated once for all calls; its size matches the limit passed
    // to mdb_ole_read.
    static std::string buf(kBindSize, '\0');
    col->bind_ptr = buf.data();
    std::string bytes;
    // The first chunk comes from mdb_ole_read, and the rest come from mdb_ole_read_next until it
    // returns 0.
    size_t len = mdb_ole_read(mdb, col, header, kBindSize);
    bytes.append(buf.data(), len);
    while ((len = mdb_ole_read_next(mdb, col, header))) bytes.append(buf.data(), len);
    col->bind_ptr = keep;
    // Each two bytes make one code unit; an odd trailing byte would be dropped by size / 2.
    return std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
}

// The unique_ptr deleter below, so the handle is closed on every exit from readBack, throws
// included.
struct MdbClose {
    void operator()(MdbHandle* h) const { mdb_close(h); }
};

// bindSize bounds what libmdb gives of a value: it allocates that much for every memo it reads, which
// the sanitizers make costly over many rows.
std::vector<ReadTable> readBack(const std::string& path, size_t bindSize = kBindSize) {
    // unique_ptr does not call its deleter on null, so a failed open reaches the check below
    // without calling mdb_close.
    const std::unique_ptr<MdbHandle, MdbClose> handle(mdb_open(path.c_str(), MDB_NOFLAGS));
    MdbHandle* mdb = handle.get();
    if (!mdb) throw std::runtime_error("mdb_open failed: " + path);
    // libmdb's input converter is replaced by one from UTF-16LE to UTF-8, so text cells come out
    // in the UTF-8 that shown produces.
    iconv_close(mdb->iconv_in);
    mdb->iconv_in = iconv_open("UTF-8", "UTF-16LE");
    mdb_set_bind_size(mdb, bindSize);
    // The date format the typed-column test expects, as in 2000-01-01 12:00:00.
    mdb_set_date_fmt(mdb, "%Y-%m-%d %H:%M:%S");
    std::vector<ReadTable> out;
    if (!mdb_read_catalog(mdb, MDB_TABLE)) throw std::runtime_error("no catalog");
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        // System tables are skipped, so out holds only the written tables, in catalog order;
        // expectSame pairs them with the written tables by position.
        if (!mdb_is_user_table(entry)) continue;
        MdbTableDef* table = mdb_read_table(entry);
        if (!table || !mdb_read_columns(table)) throw std::runtime_error("cannot read table definition");
        ReadTable rt;
        rt.name = entry->object_name;
        // One zeroed buffer of bindSize bytes per column; libmdb numbers columns from 1, hence c +
        // 1 below.
        std::vector<std::string> bound(table->num_cols, std::string(bindSize, '\0'));
        for (unsigned c = 0; c < table->num_cols; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
            rt.columns.push_back(col->name);
            rt.types.push_back(col->col_type);
            mdb_bind_column(table, int(c + 1), bound[c].data(), nullptr);
        }
        mdb_rewind_table(table);
        // Each fetch refills the bound buffers, and each cell is read up to its first NUL byte.
        while (mdb_fetch_row(table)) {
            auto& row = rt.rows.emplace_back();
            auto& raw = rt.memoRaw.emplace_back();
            for (unsigned c = 0; c < table->num_cols; ++c) {
                row.emplace_back(bound[c].c_str());
                auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
                // Memo columns are read a second time through rawMemo while the row is still
                // current.
                if (col->col_type == MDB_MEMO) raw.push_back(rawMemo(mdb, col));
            }
        }
        mdb_free_tabledef(table);
        out.push_back(std::move(rt));
    }
    return out;
}

// What libmdb gives for a cell: numbers in decimal, text in UTF-8, NULL as ''.
std::string shown(const Column& c, const Cell& v) {
    if (v.isNull) return "";
    // Long and Integer print in decimal, and every other type is treated as UTF-16 text, so shown
    // fits only Text and Memo besides those two.
    if (c.type == ColumnType::Long || c.type == ColumnType::Integer) return std::to_string(v.number);
    // Not fromStdU16String: it drops a leading U+FEFF, which libmdb keeps.
    return QString(reinterpret_cast<const QChar*>(v.text.data()), qsizetype(v.text.size())).toStdString();
}

// The libmdb type code each writer type should read back as, or -1 for a value outside the enum.
int mdbType(ColumnType t) {
    switch (t) {
    case ColumnType::Long: return MDB_LONGINT;
    case ColumnType::Integer: return MDB_INT;
    case ColumnType::Text: return MDB_TEXT;
    case ColumnType::Memo: return MDB_MEMO;
    case ColumnType::YesNo: return MDB_BOOL;
    case ColumnType::Byte: return MDB_BYTE;
    case ColumnType::Currency: return MDB_MONEY;
    case ColumnType::Single: return MDB_FLOAT;
    case ColumnType::Double: return MDB_DOUBLE;
    case ColumnType::DateTime: return MDB_DATETIME;
    case ColumnType::Binary: return MDB_BINARY;
    case ColumnType::Ole: return MDB_OLE;
    case ColumnType::Guid: return MDB_REPID;
    case ColumnType::Decimal: return MDB_NUMERIC;
    }
    return -1;
}

// Compares by position: table names, then column names and type codes, row counts, and each cell
// against shown. The ASSERTs end the whole comparison at the first mismatch.
void expectSame(const std::vector<Table>& written, const std::vector<ReadTable>& read) {
    ASSERT_EQ(read.size(), written.size());
    for (size_t t = 0; t < written.size(); ++t) {
        const Table& w = written[t];
        const ReadTable& r = read[t];
        SCOPED_TRACE("table " + w.name);
        EXPECT_EQ(r.name, w.name);
        ASSERT_EQ(r.columns.size(), w.columns.size());
        for (size_t c = 0; c < w.columns.size(); ++c) {
            EXPECT_EQ(r.columns[c], w.columns[c].name);
            EXPECT_EQ(r.types[c], mdbType(w.columns[c].type));
        }
        ASSERT_EQ(r.rows.size(), w.rows.size());
        for (size_t i = 0; i < w.rows.size(); ++i) {
            // memoRaw holds only a row's memo cells, so this counter indexes it, not c.
            size_t memo = 0;
            for (size_t c = 0; c < w.columns.size(); ++c) {
                ASSERT_EQ(r.rows[i][c], shown(w.columns[c], w.rows[i][c])) << "row " << i << " column " << c;
                if (w.columns[c].type == ColumnType::Memo) {
                    const Cell& v = w.rows[i][c];
                    // A value opening with U+FEFF is stored compressed; only the text path expands it.
                    const std::u16string& raw = r.memoRaw[i][memo++];
                    // A NULL memo must read back raw as empty, the same as an empty memo.
                    if (v.isNull || v.text.empty() || v.text[0] != 0xFEFF) {
                        ASSERT_EQ(raw, v.isNull ? u"" : v.text) << "raw memo, row " << i;
                    }
                }
            }
        }
    }
}

// Concatenates times copies of s; times 0 gives an empty string.
std::u16string repeat(const std::u16string& s, size_t times) {
    std::u16string out;
    for (size_t i = 0; i < times; ++i) out += s;
    return out;
}

// Each test gets its own temporary directory, which is removed with the fixture.
class JetWriterTest : public ::testing::Test {
protected:
    std::string path(const std::string& name = "t.mdb") { return dir.filePath(QString::fromStdString(name)).toStdString(); }

    // Writes the tables, reads them back with the given bind size, and compares everything.
    void roundTrip(const std::vector<Table>& tables, size_t bindSize = kBindSize) {
        const std::string p = path();
        jet::writeFile(p, tables);
        expectSame(tables, readBack(p, bindSize));
    }

    QTemporaryDir dir;
};

// One value case: a test name, the column type, and the values to store.
struct ValueCase {
    const char* name;
    ColumnType type;
    std::vector<Cell> values;
};

// Two code points above U+FFFF, each a surrogate pair, so four code units.
const std::u16string kExtB = u"\U00020000\U0002A6D6";  // first and last of Extension B

// The text cases reach the 255-unit limit in two ways: 255 × 字, and 127 surrogate pairs (254
// units) plus z. The memo lengths step around page rows, with 2040 units being 4080 bytes, and
// 7000 repeats of a\r\n plus kExtB make 49000 units.
const ValueCase kValueCases[] = {
    {"long_extremes", ColumnType::Long,
     {Cell::of(0), Cell::of(-1), Cell::of(2147483647), Cell::of(-2147483647 - 1), Cell::null(), Cell::of(65536)}},
    {"integer_extremes", ColumnType::Integer,
     {Cell::of(0), Cell::of(-1), Cell::of(32767), Cell::of(-32768), Cell::null(), Cell::of(256)}},
    {"text", ColumnType::Text,
     {Cell::of(u"abc"), Cell::of(u""), Cell::null(), Cell::of(u"it's \"quoted\""), Cell::of(u"一\r\n丁"),
      Cell::of(kExtB), Cell::of(u"x" + kExtB + u"y"), Cell::of(repeat(u"字", 255)),
      Cell::of(repeat(u"\U00020000", 127) + u"z"), Cell::of(u"\uFEFFbom first"), Cell::of(u"\uFEFF字"),
      Cell::of(u"é\u00A0ü")}},
    {"memo", ColumnType::Memo,
     {Cell::of(u"short"), Cell::of(u""), Cell::null(), Cell::of(u"line 1\r\nline 2\r\n'q' \"qq\""),
      Cell::of(repeat(u"中", 2040)),  // exactly one full page row
      Cell::of(repeat(u"中", 2041)),  // one unit over: a chain of two rows
      Cell::of(repeat(u"中", 4076)),  // a chain of exactly two full rows
      Cell::of(repeat(u"a\r\n" + kExtB, 7000)), Cell::of(repeat(u"文", 50000)), Cell::of(u"\uFEFF" + repeat(u"b", 3000))}},
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class JetValueTest : public JetWriterTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(JetValueTest, EveryValueReadsBackOnePerRowAndAllInOneRow) {
    const ValueCase& c = GetParam();
    // Each value gets its own row beside its index, so every value is written alone.
    Table perRow{"Values", {{"Id", ColumnType::Long}, {"V", c.type}}, {}};
    for (size_t i = 0; i < c.values.size(); ++i) perRow.rows.push_back({Cell::of(int32_t(i)), c.values[i]});
    // Wide starts with one empty row, and each value adds a column and a cell to it, so all the
    // case's values share one row.
    Table wide{"Wide", {}, {{}}};
    for (size_t i = 0; i < c.values.size(); ++i) {
        wide.columns.push_back({"C" + std::to_string(i), c.type});
        wide.rows[0].push_back(c.values[i]);
    }
    roundTrip({perRow, wide});
}

INSTANTIATE_TEST_SUITE_P(Jet, JetValueTest, ::testing::ValuesIn(kValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JetWriterTest, TablesAndColumnsKeepTheirOrder) {
    // Zeta comes before alpha and its columns are out of name order, to show that neither is
    // sorted on write; its second row is all NULL.
    Table zeta{"Zeta", {{"z", ColumnType::Text}, {"a", ColumnType::Long}, {"m", ColumnType::Memo}, {"b", ColumnType::Integer}},
               {{Cell::of(u"1"), Cell::of(1), Cell::of(u"m1"), Cell::of(1)}, {Cell::null(), Cell::null(), Cell::null(), Cell::null()}}};
    // 1500 + 1900 units make 6800 bytes of memo in one row.
    Table alpha{"alpha", {{"Memo1", ColumnType::Memo}, {"Memo2", ColumnType::Memo}, {"N", ColumnType::Integer}},
                // Together too long for one row: the longer memo moves to a long-value page.
                {{Cell::of(repeat(u"x", 1500)), Cell::of(repeat(u"y", 1900)), Cell::of(-5)},
                 {Cell::of(repeat(u"x", 1900)), Cell::of(repeat(u"y", 1500)), Cell::null()}}};
    // A table with a column and no rows must read back with no rows.
    Table empty{"Empty", {{"Only", ColumnType::Text}}, {}};
    roundTrip({zeta, alpha, empty});
}

// libmdb, reading the other column types as it formats them: the type codes, sizes and layouts
// (Decimal's sign and words, Currency's scale, Yes/No in the null mask) are the ones it knows.
TEST_F(JetWriterTest, OtherColumnTypesReadBackThroughLibmdb) {
    const std::vector<Column> cols = {{"flag", ColumnType::YesNo}, {"b", ColumnType::Byte},
                                      {"money", ColumnType::Currency}, {"s", ColumnType::Single},
                                      {"d", ColumnType::Double}, {"dt", ColumnType::DateTime},
                                      {"g", ColumnType::Guid}, {"dec", ColumnType::Decimal, 28, 4},
                                      {"bin", ColumnType::Binary}, {"ole", ColumnType::Ole}};
    const std::string guid("\x67\x45\x23\x01\xAB\x89\xEF\xCD\x01\x23\x45\x67\x89\xAB\xCD\xEF", 16);
    // The expected text follows from the input. Currency -125000 shows as -12.5000. DateTime
    // 36526.5 shows its half day as 12:00:00. Decimal 1234567 with the sign flag set shows as
    // -123.4567, four places, which is the column's second number.
    Table t{"Typed", cols,
            {{Cell::of(1), Cell::of(255), Cell::of(-125000), Cell::real64(0.5), Cell::real64(-2.25),
              Cell::real64(36526.5), Cell::raw(guid), Cell::decimal(true, 1234567), Cell::raw("\x01\x02"),
              Cell::raw(std::string(5000, 'x'))},
             {Cell::of(0), Cell::null(), Cell::null(), Cell::null(), Cell::null(), Cell::null(), Cell::null(),
              Cell::null(), Cell::null(), Cell::null()}}};
    jet::writeFile(path(), {t});
    const std::vector<ReadTable> read = readBack(path());
    ASSERT_EQ(read.size(), 1u);
    for (size_t c = 0; c < cols.size(); ++c) EXPECT_EQ(read[0].types[c], mdbType(cols[c].type)) << cols[c].name;
    ASSERT_EQ(read[0].rows.size(), 2u);
    // Only the first eight columns are compared as text; Binary and Ole are checked by type code
    // alone.
    const std::vector<std::string> first(read[0].rows[0].begin(), read[0].rows[0].begin() + 8);
    EXPECT_EQ(first, (std::vector<std::string>{"1", "255", "-12.5000", "0.5", "-2.25", "2000-01-01 12:00:00",
                                               "{01234567-89AB-CDEF-0123456789ABCDEF}", "-123.4567"}));
    const std::vector<std::string> second(read[0].rows[1].begin(), read[0].rows[1].begin() + 8);
    // The Yes/No 0 shows as 0, and every NULL shows as ''.
    EXPECT_EQ(second, (std::vector<std::string>{"0", "", "", "", "", "", "", ""}));
}

TEST_F(JetWriterTest, ManyRowsSpreadOverManyPages) {
    Table big{"Big", {{"Id", ColumnType::Long}, {"Ch", ColumnType::Text}, {"Note", ColumnType::Memo}, {"Small", ColumnType::Integer}}, {}};
    // 60000 rows, with ids i*7-100000 running from -100000 to 319993. Every fifth memo is NULL. i
    // % 40 is at most 39, so a memo holds at most 78 units. Small runs from -32768 to 27231,
    // inside the Integer range.
    for (int32_t i = 0; i < 60000; ++i) {
        // Two rows in three hold a surrogate pair plus a letter, three units; every third row
        // holds one BMP character from U+4E00 upward.
        std::u16string ch = (i % 3 == 0) ? std::u16string(1, char16_t(0x4E00 + i % 20000)) : u"\U00020000" + std::u16string(1, char16_t('a' + i % 26));
        big.rows.push_back({Cell::of(i * 7 - 100000), Cell::of(ch),
                            i % 5 == 0 ? Cell::null() : Cell::of(repeat(u"说明", size_t(i % 40))), Cell::of(int32_t(i % 65536 - 32768))});
    }
    // A 4096-byte bind size keeps the 60000 fetches cheap. The file-size check then needs more
    // than 64 × 8 × 4096 = 2097152 bytes.
    roundTrip({big}, 4096);  // its longest memo is 80 characters
    // Large enough that the usage map lives on map pages rather than in the definition's row.
    EXPECT_GT(std::filesystem::file_size(path()), 64u * 8 * 4096);
}

// 200 columns with long names, alternating Text and Integer, and one row; the column definitions
// alone take more than one page.
TEST_F(JetWriterTest, DefinitionSpanningSeveralPages) {
    Table t{"Many", {}, {{}}};
    for (int i = 0; i < 200; ++i) {
        t.columns.push_back({"Column_with_a_rather_long_name_number_" + std::to_string(i),
                             i % 2 ? ColumnType::Integer : ColumnType::Text});
        t.rows[0].push_back(i % 2 ? Cell::of(i) : Cell::of(u"v"));
    }
    roundTrip({t});
}

// Writing the same tables twice must give byte-identical files; the memo lengths step by 13 units,
// up to 499 × 13 = 6487.
TEST_F(JetWriterTest, SameInputGivesTheSameBytes) {
    Table t{"T", {{"A", ColumnType::Memo}, {"B", ColumnType::Text}}, {}};
    for (int i = 0; i < 500; ++i) t.rows.push_back({Cell::of(repeat(u"值", size_t(i * 13))), Cell::of(u"b")});
    // Reads a whole file as bytes.
    auto bytes = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    jet::writeFile(path("1.mdb"), {t});
    jet::writeFile(path("2.mdb"), {t});
    EXPECT_EQ(bytes(path("1.mdb")), bytes(path("2.mdb")));
}

// One rejected input: a test name and the tables handed to writeFile.
struct BadCase {
    const char* name;
    std::vector<Table> tables;
};

// Each set breaks one rule. The cases are: a row one cell short, 256 text units, 32768 in an
// Integer, and names that differ only in case (T and t, A and a). Then come the catalog's own
// table name, a table name with non-ASCII bytes, nine 255-unit texts (4590 bytes) in one row, and
// a U+FEFF-led text the writer refuses.
const BadCase kBadCases[] = {
    {"short_row", {{"T", {{"A", ColumnType::Long}, {"B", ColumnType::Long}}, {{Cell::of(1)}}}}},
    {"text_too_long", {{"T", {{"A", ColumnType::Text}}, {{Cell::of(std::u16string(256, u'x'))}}}}},
    {"integer_overflow", {{"T", {{"A", ColumnType::Integer}}, {{Cell::of(32768)}}}}},
    {"same_table_twice", {{"T", {{"A", ColumnType::Long}}, {}}, {"t", {{"A", ColumnType::Long}}, {}}}},
    {"same_column_twice", {{"T", {{"A", ColumnType::Long}, {"a", ColumnType::Text}}, {}}}},
    {"no_columns", {{"T", {}, {}}}},
    {"catalog_name", {{"MSysObjects", {{"A", ColumnType::Long}}, {}}}},
    {"non_ascii_name", {{"T\xC3\xA9", {{"A", ColumnType::Long}}, {}}}},
    {"row_too_long", {{"T", {{"A", ColumnType::Text}, {"B", ColumnType::Text}, {"C", ColumnType::Text}, {"D", ColumnType::Text},
                             {"E", ColumnType::Text}, {"F", ColumnType::Text}, {"G", ColumnType::Text}, {"H", ColumnType::Text},
                             {"I", ColumnType::Text}},
                       {std::vector<Cell>(9, Cell::of(std::u16string(255, u'x')))}}}},
    {"bom_text_with_unwritable_unit", {{"T", {{"A", ColumnType::Text}}, {{Cell::of(u"\uFEFF\u4E00")}}}}},
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class JetBadInputTest : public JetWriterTest, public ::testing::WithParamInterface<BadCase> {};

// The target already holds old, and after the throw it must still hold exactly that, so a writer
// that truncated or replaced it before failing would fail this test.
TEST_P(JetBadInputTest, ThrowsAndLeavesTheFileAlone) {
    const std::string p = path();
    { std::ofstream(p) << "old"; }
    EXPECT_THROW(jet::writeFile(p, GetParam().tables), std::runtime_error);
    std::ifstream in(p);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

INSTANTIATE_TEST_SUITE_P(Jet, JetBadInputTest, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A path inside missing directories throws runtime_error; the writer does not create them.
TEST_F(JetWriterTest, UnwritablePathThrows) {
    EXPECT_THROW(jet::writeFile(path("no/such/dir/t.mdb"), {{"T", {{"A", ColumnType::Long}}, {}}}), std::runtime_error);
}

} // namespace
