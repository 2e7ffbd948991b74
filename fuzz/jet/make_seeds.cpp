// Writes the Jet fuzz seeds into the folder named on the command line: small files holding every
// column type, memos in the row, on one long-value page and over several, several tables and an
// empty one, deleted rows (alone and a page of them) and rows moved by an update;
// many catalog rows sharing definitions, tables named like the copy's own objects and catalog
// names with characters Jet names cannot hold.
#include "jet/jet_writer.h"

#include <cstdio>
#include <filesystem>
#include <string>

using jet::Cell;
using jet::ColumnType;

namespace {

// Concatenates s n times, and an n of zero gives an empty string.
std::u16string repeat(const std::u16string& s, size_t n) {
    std::u16string out;
    while (n--) out += s;
    return out;
}

jet::Table everyType() {
    jet::Table t{"notes",
                 {{"flag", ColumnType::YesNo}, {"b", ColumnType::Byte}, {"i", ColumnType::Integer},
                  {"l", ColumnType::Long}, {"money", ColumnType::Currency}, {"s", ColumnType::Single},
                  {"d", ColumnType::Double}, {"dt", ColumnType::DateTime}, {"bin", ColumnType::Binary},
                  {"t", ColumnType::Text}, {"m", ColumnType::Memo}, {"ole", ColumnType::Ole},
                  {"g", ColumnType::Guid}, {"dec", ColumnType::Decimal, 20, 4}},
                 {}};
    // Edge values: the byte maximum 255, the smallest 16-bit and largest 32-bit integers, and a
    // text with a character outside the Basic Multilingual Plane (a UTF-16 surrogate pair). It
    // also holds a short memo, a 300-byte OLE value and 16 bytes for the GUID.
    t.rows.push_back({Cell::of(1), Cell::of(255), Cell::of(-32768), Cell::of(2147483647), Cell::of(-125000),
                      Cell::real64(0.1), Cell::real64(-1e300), Cell::real64(-1.25), Cell::raw("\x01\x02\x03"),
                      Cell::of(u"丁\U00020000"), Cell::of(u"inline"), Cell::raw(std::string(300, 'o')),
                      Cell::raw(std::string(16, '\x5A')), Cell::decimal(true, 123456789)});
    // Every column but flag, memo and OLE is null. The memo of 1500 characters (3000 bytes in
    // UTF-16) and the 9000-byte OLE value are the large values, against the short ones in the
    // first row.
    t.rows.push_back({Cell::of(0), Cell::null(), Cell::null(), Cell::null(), Cell::null(), Cell::null(), Cell::null(),
                      Cell::null(), Cell::null(), Cell::null(), Cell::of(repeat(u"康", 1500)),
                      Cell::raw(std::string(9000, 'x')), Cell::null(), Cell::null()});
    return t;
}

// The three tables the program's statements read, with rows tables generated for kangxi.
std::vector<jet::Table> systemTables(int rows) {
    jet::Table kangxi{"kangxi",
                      {{"id", ColumnType::Long}, {"zi", ColumnType::Text}, {"uc", ColumnType::Text},
                       {"yin", ColumnType::Text}, {"lu", ColumnType::Memo}, {"shu", ColumnType::Memo},
                       {"bs", ColumnType::Text}},
                      {}};
    for (int i = 0; i < rows; ++i)
        kangxi.rows.push_back({Cell::of(i % 7 == 6 ? 3 : i + 1), Cell::of(std::u16string(1, char16_t(0x4E00 + i))),
                               Cell::of(u"4E0" + std::u16string(1, char16_t(u'0' + i % 10))), Cell::of(u"dīng"),
                               Cell::of(repeat(u"部首：一\r\n", size_t(i % 3 == 0 ? 1 : i % 3 == 1 ? 60 : 400))),
                               i % 4 ? Cell::of(u"shu") : Cell::null(), Cell::of(i % 2 ? u"一" : u"丨")});
    jet::Table kxbs{"kxbs", {{"bs", ColumnType::Text}, {"bhs", ColumnType::Integer}},
                    {{Cell::of(u"一"), Cell::of(1)}, {Cell::of(u"丨"), Cell::of(1)}, {Cell::of(u"人"), Cell::of(2)}}};
    jet::Table py{"py", {{"id", ColumnType::Long}, {"zi", ColumnType::Text}, {"py", ColumnType::Text}},
                  {{Cell::of(2), Cell::of(u"丁"), Cell::of(u"ding")}, {Cell::of(1), Cell::of(u"一"), Cell::of(u"yi")}}};
    return {kangxi, kxbs, py};
}

} // namespace

// Expects exactly one argument, the folder, created if missing; exits 2 on misuse, 1 if a write
// throws and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    try {
        auto write = [&](const char* name, const std::vector<jet::Table>& tables) {
            jet::writeFile((dir / name).string(), tables);
        };
        write("system.dbx", systemTables(6));
        write("system-more-rows.dbx", systemTables(40));
        write("every-type.dbx", {everyType()});
        // Three system tables, the every-type table and a table with no rows, all in one file.
        std::vector<jet::Table> all = systemTables(3);
        all.push_back(everyType());
        all.push_back(jet::Table{"empty", {{"x", ColumnType::Double}, {"y", ColumnType::Memo}}, {}});
        write("several-tables.dbx", all);
        // As edits leave them: moved rows (one of every type), deleted rows alone and a page of them.
        std::vector<jet::Table> edited = systemTables(40);
        edited[0].moved = {0, 7, 39};
        edited[0].deleted = {{3, {edited[0].rows[1]}, false, 0x8000},
                             {20, std::vector<std::vector<Cell>>(60, edited[0].rows[3]), true, 0xC000}};
        // A fresh copy, so the moved and deleted settings touch only this table and not the
        // every-type.dbx written above.
        jet::Table types = everyType();
        types.moved = {0, 1};
        types.deleted = {{1, {types.rows[0]}}};
        edited.push_back(types);
        write("edited.dbx", edited);

        // Names t0 to t1499 point alternately at kxbs (even i) and kangxi (odd i), so 1500 catalog
        // rows share two definitions.
        std::vector<jet::CatalogRow> many;
        for (int i = 0; i < 1500; ++i) {
            const std::string n = std::to_string(i);
            many.push_back({u"t" + std::u16string(n.begin(), n.end()), i % 2 ? "kangxi" : "kxbs"});
        }
        jet::writeFile((dir / "many-catalog-rows.dbx").string(), systemTables(3), many);

        // Tables whose names start like real tables or their indexes and add a separator (_, .,
        // !), each with one Long column and two rows.
        std::vector<jet::Table> near = systemTables(8);
        for (const char* name : {"kangxi_rising", "kangxi_zi", "kangxi.uc", "kangxi!rising", "py.py.id"})
            near.push_back(jet::Table{name, {{"x", ColumnType::Long}}, {{Cell::of(1)}, {Cell::of(2)}}});
        std::vector<jet::CatalogRow> odd;
        // Names with quotes, brackets, dots, bangs, a leading space, non-ASCII text, an upper-case
        // kangxi, reserved-looking prefixes and a lone high surrogate, all pointing at kangxi.
        for (const char16_t* name : {u"a.b", u"x!y", u"`q`", u"[b]", u"]", u"\"", u" lead", u"名字", u"KANGXI", u"sqlite_x",
                                     u"MSysX", u"~tmp", u"kangxi!rising!", u"\xD800"})
            odd.push_back({name, "kangxi"});
        jet::writeFile((dir / "odd-names.dbx").string(), near, odd);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "jet_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
