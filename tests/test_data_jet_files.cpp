// The Jet connection on real files: values read back exactly, and files that are missing,
// foreign, damaged or cut short give an error naming the file, never a crash.
#include "data/db_error.h"
#include "data/jet_connection.h"
#include "jet/jet_writer.h"
#include "lookup/statements.h"
#include "support/fixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <functional>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <random>

using data::DbError;
using data::JetConnection;
using data::ResultSet;

namespace {

// Runs the Jet connection on whole files written by the test writer. JetFiles gives each test a
// temporary folder and a connection to kangxi2.dbx there. It also has helpers that return the
// first error of a connect, or of a connect followed by every program statement. Tests cover exact
// read-back of edge values and a worker that opens the file ahead while the file appears, vanishes
// or changes. Others cover file order under built indexes, indexes built on request,
// locale-independent numbers, broken or non-regular files, read-only use, reserved table names,
// connect retries, random damage and connection string parsing.
QString repeat(const QString& piece, int times) {
    QString s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

// Values at the edges of what the file holds.
fixtures::JetData edgeValues() {
    fixtures::JetData d;
    const QString longMemo = repeat(u"𠀀一\r\n"_qs, 4000);         // 24,000 bytes: several pages
    const QString ext = u"𪜀𫝀𬺰𠀀"_qs;                              // Extensions C, D, E, B
    // Rows test the Long values 2147483647, -1 and 0, a row of nulls, a byte-order mark at the
    // start of zi, a 70000-character shu, and a bs of 127 surrogate pairs.
    d.kangxi = {
        {2147483647, u"𠀀"_qs, u"20000"_qs, u"hē"_qs, longMemo, u"第一行\r\n第二行\r\n"_qs + ext, repeat(u"𠀀"_qs, 127)},
        {-1, QString(), QString(), QString(), QString(), QString(), QString()},
        {0, u"\uFEFFab"_qs, u"FEFF"_qs, u"ü ê"_qs, u"\r\n"_qs, repeat(u"x"_qs, 70000), u"丶"_qs},
    };
    // bhs at both ends of the Integer range.
    d.kxbs = {{u"一"_qs, 32767}, {u"丨"_qs, -32768}, {u"丶"_qs, 0}};
    d.py = {{1234567, u"丁"_qs, u"dīng"_qs}};
    return d;
}

// Compares every column as text, in file order: numbers go through QString::number, and the null
// cells of id -1 are expected as QString(), which compares equal to an empty string.
void expectReadBack(JetConnection& jet, const fixtures::JetData& d) {
    // No connect comes first; the connection opens the file on its first statement.
    const ResultSet k = jet.execute(u"select * from kangxi"_qs, {});
    ASSERT_EQ(k.rows.size(), d.kangxi.size());
    for (size_t i = 0; i < d.kangxi.size(); ++i) {
        const fixtures::CharRow& r = d.kangxi[i];
        EXPECT_EQ(k.rows[i], (std::vector<QString>{QString::number(r.id), r.zi, r.uc, r.yin, r.lu, r.shu, r.bs}))
            << "row " << i;
    }
    // Names bs and bhs explicitly, in the order the expected vector uses.
    const ResultSet b = jet.execute(u"select bs, bhs from kxbs"_qs, {});
    ASSERT_EQ(b.rows.size(), d.kxbs.size());
    for (size_t i = 0; i < d.kxbs.size(); ++i)
        EXPECT_EQ(b.rows[i], (std::vector<QString>{d.kxbs[i].bs, QString::number(d.kxbs[i].bhs)}));
    const ResultSet p = jet.execute(u"select * from py"_qs, {});
    ASSERT_EQ(p.rows.size(), d.py.size());
    EXPECT_EQ(p.rows[0], (std::vector<QString>{u"1234567"_qs, u"丁"_qs, u"dīng"_qs}));
}

// Every statement the program sends to the Jet file.
void runEveryStatement(JetConnection& c) {
    namespace sql = lookup::sql;
    // The argument values match rows of smallJet and edgeValues; results are not checked, only
    // that no statement throws.
    c.execute(sql::listAllAtStartup, {});
    c.execute(sql::listAll, {});
    c.execute(sql::search, {u"丁"_qs, u"丁"_qs});
    c.execute(sql::entryRow, {u"2"_qs});
    c.execute(sql::radicalTable, {});
    c.execute(sql::radicalPick, {u"一"_qs});
    c.execute(sql::syllablePick, {u"ding"_qs});
}

class JetFiles : public ::testing::Test {
protected:
    QString path() const { return dir.file(u"kangxi2.dbx"_qs); }

    // Built from folder() plus the name, the same way the OpenAhead test builds the string it
    // gives the worker, so the two strings match when sameConnection is set.
    JetConnection connection() const {
        JetConnection c;
        c.setConnectionString(JetConnection::connectionStringFor(dir.folder() + u"kangxi2.dbx"_qs));
        return c;
    }

    // The message of the failed connect ('' when it connected).
    QString connectError() const {
        // A fresh connection on each call; after a throw it must report itself unconnected.
        JetConnection c = connection();
        try {
            c.connect();
        } catch (const DbError& e) {
            EXPECT_FALSE(c.connected());
            return e.message();
        }
        return {};
    }

    // The first error of a connect followed by every statement of the program ('' when none).
    // A damaged table is reported by the first statement that reads it.
    QString useError() const {
        // Stops at the first throw, so the statements after a failed one are not run.
        JetConnection c = connection();
        try {
            c.connect();
            runEveryStatement(c);
        } catch (const DbError& e) {
            return e.message();
        }
        return {};
    }

    QByteArray validBytes() const {
        // Written in its own temporary folder, so the test's kangxi2.dbx is not touched.
        fixtures::TempDir other;
        fixtures::writeJetFile(other.file(u"f"_qs), edgeValues());
        QFile f(other.file(u"f"_qs));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    fixtures::TempDir dir;
};

TEST_F(JetFiles, ValuesReadBackExactly) {
    fixtures::writeJetFile(path(), edgeValues());
    JetConnection jet = connection();
    expectReadBack(jet, edgeValues());
}

// The file opened ahead on a worker, and what may change before the connect: the connect reads
// the file as it is then, and gives the same message as without the worker.
struct OpenAheadCase {
    const char* name;
    bool fileThere;                                                     // when the worker starts
    std::function<void(const QString& path)> between;                   // worker started, not yet connected
    bool sameConnection;                                                // same connection string and indexes
    bool readsTheFile;                                                  // else the connect fails as without the worker
    bool changed = false;                                               // reads the changed values
};

class OpenAhead : public JetFiles, public ::testing::WithParamInterface<OpenAheadCase> {};

fixtures::JetData changedValues() {
    fixtures::JetData d = edgeValues();
    // One changed character and one radical fewer, so a read of the changed file shows in row 1's
    // zi and in kxbs's row count.
    d.kangxi[1].zi = u"变"_qs;
    d.kxbs.pop_back();
    return d;
}

TEST_P(OpenAhead, ConnectsAsWithoutTheWorker) {
    const OpenAheadCase& c = GetParam();
    if (c.fileThere) fixtures::writeJetFile(path(), edgeValues());
    // The same index list goes to the worker and to the connection, as sameConnection requires.
    const std::vector<data::JetIndex> indexes{{u"kangxi"_qs, {u"zi"_qs}, true}};
    // ./kangxi2.dbx names the same file through a different string, so the worker's result must
    // not be taken for this connection.
    const QString file = dir.folder() + (c.sameConnection ? u"kangxi2.dbx"_qs : u"./kangxi2.dbx"_qs);
    // wait() returns once the worker has finished, so between runs after the file was opened
    // ahead.
    JetConnection::openAhead(JetConnection::connectionStringFor(file), indexes, {u"kangxi"_qs, u"kxbs"_qs}).wait();
    c.between(path());
    JetConnection jet = connection();
    jet.setIndexes(indexes);
    try {
        jet.connect();
        EXPECT_TRUE(c.readsTheFile);
        // A connection that never saw the worker must connect too.
        EXPECT_EQ(connectError(), QString());
    } catch (const DbError& e) {
        EXPECT_FALSE(c.readsTheFile) << e.message().toStdString();
        EXPECT_EQ(e.message(), connectError());  // the worker's copy is gone: this one reads the file itself
        return;
    }
    // Only the replace case expects changedValues, since the file was swapped before the connect.
    expectReadBack(jet, c.changed ? changedValues() : edgeValues());
}

// Removes and copies instead of writing in place, so the path afterwards names a different file.
const auto replaceFile = [](const QString& p) {
    // Written beside it, then moved over it: another file, whatever its size.
    const QString other = QFileInfo(p).path() + u"/changed"_qs;
    fixtures::writeJetFile(other, changedValues());
    QFile::remove(p);
    QFile::copy(other, p);
};

// FileThere and OtherConnectionString read the original file, and FileAppearsBeforeTheConnect
// reads a file written after the worker found none. Removed and cut-short files must fail as they
// would without the worker; the cut file keeps 3 * 4096 + 100 bytes.
INSTANTIATE_TEST_SUITE_P(
    JetFiles, OpenAhead,
    ::testing::Values(
        OpenAheadCase{"FileThere", true, [](const QString&) {}, true, true},
        OpenAheadCase{"OtherConnectionString", true, [](const QString&) {}, false, true},
        OpenAheadCase{"FileMissingThroughout", false, [](const QString&) {}, true, false},
        OpenAheadCase{"FileAppearsBeforeTheConnect", false, [](const QString& p) { fixtures::writeJetFile(p, edgeValues()); }, true, true},
        OpenAheadCase{"FileRemovedBeforeTheConnect", true, [](const QString& p) { QFile::remove(p); }, true, false},
        OpenAheadCase{"FileReplacedBeforeTheConnect", true, replaceFile, true, true, true},
        OpenAheadCase{"FileCutShortBeforeTheConnect", true, [](const QString& p) { QFile::resize(p, 4096 * 3 + 100); }, true, false}),
    [](const ::testing::TestParamInfo<OpenAheadCase>& info) { return std::string(info.param.name); });

// Every character is listed in the file's order, also once the indexes on zi and uc are built
// (an index holding every column a statement reads must not set the order).
TEST_F(JetFiles, TheListingKeepsTheFilesOrderOnceTheIndexesAreBuilt) {
    // Both zi and uc sort differently from the file. By uc text the order is 20000, 4E00, 4E01
    // (ids 8, 5, 3), and by zi it is 一, 丁, 𠀀 (ids 5, 3, 8), while the file holds ids 3, 5, 8.
    fixtures::JetData d;
    d.kangxi = {{3, u"丁"_qs, u"4E01"_qs, u"dīng"_qs, u"甲"_qs, u"乙"_qs, u"一"_qs},
                {5, u"一"_qs, u"4E00"_qs, u"yī"_qs, u"丙"_qs, u"丁"_qs, u"一"_qs},
                {8, u"𠀀"_qs, u"20000"_qs, u"hē"_qs, QString(), QString(), u"一"_qs}};
    fixtures::writeJetFile(path(), d);
    JetConnection jet = connection();
    jet.setIndexes({{u"kangxi"_qs, {u"uc"_qs}, true}, {u"kangxi"_qs, {u"zi"_qs}, true}});
    const std::vector<std::vector<QString>> inFileOrder{{u"3"_qs, u"丁"_qs}, {u"5"_qs, u"一"_qs}, {u"8"_qs, u"𠀀"_qs}};
    // Read before buildIndexes, so no index exists yet.
    EXPECT_EQ(jet.execute(lookup::sql::listAllAtStartup, {}).rows, inFileOrder);
    jet.buildIndexes();
    EXPECT_EQ(jet.execute(lookup::sql::listAll, {}).rows, inFileOrder);
    // Even a one-column read that the uc index fully covers keeps file order.
    EXPECT_EQ(jet.execute(u"select uc from kangxi"_qs, {}).rows,
              (std::vector<std::vector<QString>>{{u"4E01"_qs}, {u"4E00"_qs}, {u"20000"_qs}}));
}

// A table filled after the copy opened ahead reads the file it opened, as do the Memo texts
// (left in the file): another file put in its place is not read, and one written over in place
// is refused, naming the change, at the next read.
TEST_F(JetFiles, ATableFilledAfterTheOpenAheadReadsTheFileItOpened) {
    enum Change { None, Replaced, WrittenOver };
    // Each pass rewrites kangxi2.dbx from edgeValues and opens it ahead again, so the passes do
    // not depend on one another.
    for (const Change change : {None, Replaced, WrittenOver}) {
        SCOPED_TRACE(int(change));
        fixtures::writeJetFile(path(), edgeValues());
        // Only kangxi is filled ahead; kxbs is filled by the count below, after the change.
        JetConnection::openAhead(JetConnection::connectionStringFor(path()), {}, {u"kangxi"_qs}).wait();
        JetConnection jet = connection();
        jet.connect();
        const QString other = dir.file(u"other.dbx"_qs);
        fixtures::writeJetFile(other, changedValues());
        if (change == Replaced) {
            QFile::remove(path());
            // The rename puts a different file under the old name.
            ASSERT_TRUE(QFile::rename(other, path()));
        } else if (change == WrittenOver) {
            QFile in(other), out(path());
            // WriteOnly truncates the same file, and the changed bytes are then written into it.
            ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));  // same file, truncated
            ASSERT_EQ(out.write(in.readAll()), in.size());
        }
        const QString changed = u"Cannot open the Jet database \"%1\": table \"%2\": the file has changed since it was opened"_qs;
        try {
            // For None and Replaced, the count is edgeValues' three radicals, not changedValues'
            // two.
            EXPECT_EQ(jet.execute(u"select count(*) from kxbs"_qs, {}).rows.at(0).at(0), QString::number(edgeValues().kxbs.size()));
            EXPECT_NE(change, WrittenOver);
        } catch (const DbError& e) {
            EXPECT_EQ(change, WrittenOver);
            EXPECT_EQ(e.message(), changed.arg(path(), u"kxbs"_qs));
        }
        try {
            // The lu of id 2147483647 is the multi-page memo, which stays in the file and is read
            // only now.
            EXPECT_EQ(jet.execute(u"select lu from kangxi where id = ?"_qs, {QString::number(edgeValues().kangxi[0].id)}).rows.at(0).at(0),
                      edgeValues().kangxi[0].lu);
            EXPECT_NE(change, WrittenOver);
        } catch (const DbError& e) {
            EXPECT_EQ(change, WrittenOver);
            EXPECT_EQ(e.message(), changed.arg(path(), u"kangxi"_qs));
        }
        // zi was filled ahead, so the first row reads as first read even when the file was written
        // over.
        EXPECT_EQ(jet.execute(u"select zi from kangxi"_qs, {}).rows.at(0).at(0), u"𠀀"_qs);  // as first read
    }
}

// Compiles a locale whose numbers group digits and write a decimal comma, when none is installed.
bool useGermanNumbers(const QString& scratch) {
    // Uses an installed de_DE locale when setlocale accepts it.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8")) return true;
    // Otherwise compiles one with localedef into the scratch folder and points LOCPATH at it. It
    // returns false when localedef fails or setlocale still refuses.
    if (QProcess::execute(u"localedef"_qs, {u"-i"_qs, u"de_DE"_qs, u"-f"_qs, u"UTF-8"_qs,
                                            scratch + u"/de_DE.UTF-8"_qs}) != 0)
        return false;
    setenv("LOCPATH", QFile::encodeName(scratch).constData(), 1);
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

TEST_F(JetFiles, NumbersReadTheSameUnderAnotherLocale) {
    fixtures::TempDir scratch;
    // Copied into a std::string, since a later setlocale call may overwrite the string the
    // returned pointer names.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!useGermanNumbers(scratch.path())) GTEST_SKIP() << "no German locale can be made here";
    fixtures::writeJetFile(path(), edgeValues());
    JetConnection jet = connection();
    expectReadBack(jet, edgeValues());
    // Puts back the saved locale and drops LOCPATH, so later tests run under the former settings.
    std::setlocale(LC_ALL, before.c_str());
    unsetenv("LOCPATH");
}

TEST_F(JetFiles, ManyRowsKeepTheirOrderAndAreFoundByIndex) {
    fixtures::JetData d;
    for (int i = 0; i < 3000; ++i) {
        // 7919 shares no factor with 3000, so the ids are a permutation of 1 to 3000: i = 0 gives
        // 1, and i = 1 gives 7919 % 3000 + 1 = 1920.
        const int id = (i * 7919) % 3000 + 1;  // out of id order
        // zi is U+20000 plus the id, and uc is its upper-case hex code; id 3000 gives 20BB8.
        const char32_t cp = 0x20000 + char32_t(id);
        d.kangxi.push_back({id, QString::fromUcs4(&cp, 1), QString::number(uint(cp), 16).toUpper(), u"yin"_qs,
                            repeat(u"康"_qs, id % 300), QString(), id % 2 ? u"一"_qs : u"丨"_qs});
    }
    fixtures::writeJetFile(path(), d);
    JetConnection jet = connection();
    const ResultSet all = jet.execute(lookup::sql::listAll, {});
    ASSERT_EQ(all.rows.size(), 3000u);
    for (size_t i = 0; i < d.kangxi.size(); ++i) ASSERT_EQ(all.rows[i][0], QString::number(d.kangxi[i].id));
    // 0x20BB8 - 0x20000 = 0xBB8 = 3000, so the search must find id 3000.
    const ResultSet found = jet.execute(lookup::sql::search, {u"20BB8"_qs, u"20BB8"_qs});
    ASSERT_EQ(found.rows.size(), 1u);
    EXPECT_EQ(found.rows[0][0], u"3000"_qs);
    // Odd ids take 一, which is half of 3000.
    EXPECT_EQ(jet.execute(lookup::sql::radicalPick, {u"一"_qs}).rows.size(), 1500u);
    const ResultSet entry = jet.execute(lookup::sql::entryRow, {u"299"_qs});
    ASSERT_EQ(entry.rows.size(), 1u);
    // lu is 康 repeated id % 300 times, which is 299 here.
    EXPECT_EQ(entry.rows[0][4], repeat(u"康"_qs, 299));
}

// Indexes made on request: none before it, the search finds the same rows either way, and a
// request made before the connect or before a table is filled applies once the rows are in.
TEST_F(JetFiles, IndexesOnRequestWaitForTheRequest) {
    fixtures::JetData d;
    for (int id = 1; id <= 300; ++id) {
        const char32_t cp = 0x4E00 + char32_t(id);
        // Code points 0x4E01 to 0x4F2C; id 16 gives 4E10, the character 丐.
        d.kangxi.push_back({id, QString::fromUcs4(&cp, 1), QString::number(uint(cp), 16).toUpper(), {}, {}, {}, u"一"_qs});
    }
    d.py = {{7, u"万"_qs, u"qi"_qs}};
    fixtures::writeJetFile(path(), d);
    const std::vector<data::JetIndex> indexes{{u"kangxi"_qs, {u"uc"_qs}, true},
                                              {u"kangxi"_qs, {u"zi"_qs}, true},
                                              {u"py"_qs, {u"py"_qs, u"id"_qs}}};
    auto indexNames = [](JetConnection& jet) {
        QStringList names;
        for (const auto& row : jet.execute(u"select name from sqlite_master where type='index' order by name"_qs, {}).rows)
            names << row[0];
        return names;
    };
    auto search = [](JetConnection& jet, const QString& text) {
        const ResultSet r = jet.execute(lookup::sql::search, {text, text});
        return r.rows.size() == 1 ? r.rows[0][0] : u"%1 rows"_qs.arg(r.rows.size());
    };

    // later sets indexes but builds none until asked.
    JetConnection later = connection();
    later.setIndexes(indexes);
    EXPECT_EQ(later.execute(lookup::sql::listAll, {}).rows.size(), 300u);
    EXPECT_EQ(indexNames(later), QStringList());
    // Without indexes the search must already find id 16.
    EXPECT_EQ(search(later, u"4E10"_qs), u"16"_qs);
    later.buildIndexes();
    EXPECT_EQ(indexNames(later), (QStringList{u"kangxi.uc"_qs, u"kangxi.zi"_qs}));
    EXPECT_EQ(search(later, u"4E10"_qs), u"16"_qs);
    EXPECT_EQ(search(later, u"丐"_qs), u"16"_qs);
    EXPECT_EQ(later.execute(lookup::sql::syllablePick, {u"qi"_qs}).rows.size(), 1u);
    // py gains its index only once syllablePick reads the py table, after the request.
    EXPECT_EQ(indexNames(later), (QStringList{u"kangxi.uc"_qs, u"kangxi.zi"_qs, u"py.py.id"_qs}));

    JetConnection first = connection();
    first.setIndexes(indexes);
    // Requested before connecting: the kangxi indexes appear once the search connects and reads
    // kangxi.
    first.buildIndexes();  // not yet connected
    EXPECT_EQ(search(first, u"丐"_qs), u"16"_qs);
    // first never read py, so py has no index.
    EXPECT_EQ(indexNames(first), (QStringList{u"kangxi.uc"_qs, u"kangxi.zi"_qs}));
}

struct IdOrder {
    const char* name;
    std::vector<int> ids;  // in file order
};

class IdOrders : public JetFiles, public ::testing::WithParamInterface<IdOrder> {};

// Listing keeps the file's order and the entry row (TOP 1) is the first in file order with
// that number, whether the numbers rise, fall back late, or repeat.
TEST_P(IdOrders, KeepTheFilesOrder) {
    fixtures::JetData d;
    for (size_t i = 0; i < GetParam().ids.size(); ++i)
        d.kangxi.push_back({GetParam().ids[i], QString::number(i), QString::number(i), {}, {}, {}, u"一"_qs});
    fixtures::writeJetFile(path(), d);
    JetConnection jet = connection();
    const ResultSet all = jet.execute(lookup::sql::listAll, {});
    ASSERT_EQ(all.rows.size(), d.kangxi.size());
    for (size_t i = 0; i < d.kangxi.size(); ++i) {
        ASSERT_EQ(all.rows[i][0], QString::number(d.kangxi[i].id));
        ASSERT_EQ(all.rows[i][1], QString::number(i));
    }
    for (const fixtures::CharRow& r : d.kangxi) {
        const ResultSet entry = jet.execute(lookup::sql::entryRow, {QString::number(r.id)});
        ASSERT_EQ(entry.rows.size(), 1u);
        const auto first = std::find_if(d.kangxi.begin(), d.kangxi.end(), [&](const auto& x) { return x.id == r.id; });
        // The entry row's zi must be the position of the first row with that id: in Repeated, id 2
        // gives position 1, not 2.
        EXPECT_EQ(entry.rows[0][1], QString::number(first - d.kangxi.begin()));
    }
}

std::vector<int> risingThenDrop() {
    std::vector<int> ids;
    // 700 rising even ids from 2 to 1400, then 5 falling far back and 1401 rising again.
    for (int i = 1; i <= 700; ++i) ids.push_back(i * 2);
    ids.push_back(5);
    ids.push_back(1401);
    return ids;
}

INSTANTIATE_TEST_SUITE_P(
    Files, IdOrders,
    ::testing::Values(IdOrder{"Rising", {1, 2, 5, 9, 100}}, IdOrder{"RisingThenDrop", risingThenDrop()},
                      IdOrder{"Repeated", {1, 2, 2, 3}}, IdOrder{"Falling", {9, 7, 3, -4}}),
    [](const ::testing::TestParamInfo<IdOrder>& info) { return std::string(info.param.name); });

struct BadFile {
    const char* name;
    std::function<QByteArray(const QByteArray& valid)> bytes;
    QString what;  // part of the message
};

class BadJetFiles : public JetFiles, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadJetFiles, GiveAnErrorNamingTheFile) {
    // Each case transforms a fresh copy of the valid edgeValues bytes.
    fixtures::writeBytes(path(), GetParam().bytes(validBytes()));
    const QString message = useError();
    // The message must start with the file's name and contain the case's what text.
    EXPECT_TRUE(message.startsWith(u"Cannot open the Jet database \""_qs + path() + u"\": "_qs)) << message.toStdString();
    EXPECT_TRUE(message.contains(GetParam().what)) << message.toStdString();
}

QByteArray randomBytes(int n, unsigned seed) {
    std::mt19937 gen(seed);
    QByteArray b(n, 0);
    // Seeded, so the bytes are the same on every run.
    for (char& c : b) c = char(gen());
    return b;
}

// HalfMissing keeps whole pages: a 20-page file is cut to 10 pages, 40960 bytes. PagesZeroed keeps
// the first three pages intact.
INSTANTIATE_TEST_SUITE_P(
    Files, BadJetFiles,
    ::testing::Values(
        BadFile{"Empty", [](const QByteArray&) { return QByteArray(); }, u"the file is empty"_qs},
        BadFile{"Text", [](const QByteArray&) { return QByteArray("kangxi\r\n一丁\r\n"); }, u"not a Jet 4.0 database"_qs},
        BadFile{"RandomBytes", [](const QByteArray&) { return randomBytes(65536, 7); }, u"not a Jet 4.0 database"_qs},
        BadFile{"Jet3", [](const QByteArray& v) { QByteArray b = v; b[0x14] = 0; return b; }, u"Jet 3"_qs},
        BadFile{"LaterAccess",
                [](const QByteArray& v) { QByteArray b = v; b.replace(4, 15, "Standard ACE DB"); return b; },
                u"not a Jet 4.0 database"_qs},
        BadFile{"HeaderThenRandom", [](const QByteArray& v) { return v.left(4096) + randomBytes(8192, 11); },
                u"damaged or truncated"_qs},
        BadFile{"HeaderPageOnly", [](const QByteArray& v) { return v.left(4096); }, u"damaged or truncated"_qs},
        BadFile{"CutInsideAPage", [](const QByteArray& v) { return v.left(v.size() - 100); }, u"damaged or truncated"_qs},
        BadFile{"LastPageMissing", [](const QByteArray& v) { return v.left(v.size() - 4096); }, u"damaged or truncated"_qs},
        BadFile{"HalfMissing", [](const QByteArray& v) { return v.left(v.size() / 2 / 4096 * 4096); },
                u"damaged or truncated"_qs},
        BadFile{"PagesZeroed", [](const QByteArray& v) {
                    QByteArray b = v;
                    // Zeroes every byte from the fourth page on.
                    for (int i = 3 * 4096; i < b.size(); ++i) b[i] = 0;
                    return b;
                },
                u"damaged or truncated"_qs}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST_F(JetFiles, MissingFileOrFolderIsNamed) {
    // The message is compared whole here, not only by its prefix.
    EXPECT_EQ(connectError(), u"Cannot open the Jet database \""_qs + path() + u"\": the file does not exist"_qs);
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"kangxi2.dbx"_qs));
    // A folder in the file's place gets its own message, distinct from a missing file.
    EXPECT_EQ(connectError(), u"Cannot open the Jet database \""_qs + path() + u"\": it is a folder, not a file"_qs);
}

// A pipe without a writer would block the opening, a device would be read without end.
TEST_F(JetFiles, APipeOrADeviceInItsPlaceIsRefusedWithoutWaiting) {
    const QString refused = u"Cannot open the Jet database \""_qs + path() + u"\": it is not a regular file"_qs;
    // A named pipe in the file's place: opening it for reading would wait for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
    EXPECT_EQ(connectError(), refused);
    ASSERT_TRUE(QFile::remove(path()));
    // A symbolic link to /dev/zero, a device that never reaches an end of file.
    ASSERT_TRUE(QFile::link(u"/dev/zero"_qs, path()));
    EXPECT_EQ(connectError(), refused);
}

// Every statement the program sends, on a file nobody may write: it still opens, and afterwards
// its bytes and time stamp are as they were and no other file has appeared beside it.
TEST_F(JetFiles, TheFileIsOnlyRead) {
    fixtures::writeJetFile(path(), fixtures::smallJet());
    // A fixed stamp in the past, so any write by the reader would change it.
    const QDateTime stamp(QDate(2020, 1, 2), QTime(3, 4, 5));
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    // Read-only for everyone, so the reader must open the file without write access.
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QByteArray before = [&] { QFile f(path()); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    ASSERT_FALSE(before.isEmpty());
    {
        JetConnection jet = connection();
        // Connects through setConnected; the close through setConnected(false) must not write
        // either.
        jet.setConnected(true);
        runEveryStatement(jet);
        jet.setConnected(false);
    }
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(QFileInfo(path()).lastModified(), stamp);
    // Hidden entries are listed too, so no journal, lock or other file may appear beside the
    // database.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList{u"kangxi2.dbx"_qs});
}

// A table whose name SQLite keeps for itself is left out; the rest of the file opens as usual,
// whether that table is the largest one or not.
TEST_F(JetFiles, TablesWithNamesSqliteReservesAreLeftOut) {
    // With 1 row the reserved table is smaller than kxbs's three; with 5 it is the largest.
    for (const int reservedRows : {1, 5}) {
        SCOPED_TRACE(reservedRows);
        jet::Table kxbs{"kxbs", {{"bs", jet::ColumnType::Text}, {"bhs", jet::ColumnType::Integer}},
                        {{jet::Cell::of(u"一"_qs.toStdU16String()), jet::Cell::of(1)},
                         {jet::Cell::of(u"人"_qs.toStdU16String()), jet::Cell::of(2)},
                         {jet::Cell::of(u"丨"_qs.toStdU16String()), jet::Cell::of(1)}}};
        // SQLite reserves every name starting with sqlite_, in any case, so this table cannot be
        // made under its name and must be left out.
        jet::Table reserved{"SQLite_stat1", {{"x", jet::ColumnType::Long}}, {}};
        for (int i = 0; i < reservedRows; ++i) reserved.rows.push_back({jet::Cell::of(i)});
        jet::writeFile(QFile::encodeName(path()).toStdString(), {reserved, kxbs});
        JetConnection jet = connection();
        const ResultSet r = jet.execute(lookup::sql::radicalTable, {});
        ASSERT_EQ(r.rows.size(), 3u);
        // kxbs is read in full although it was written after the reserved table.
        EXPECT_EQ(r.rows[2][0], u"人"_qs);
    }
}

TEST_F(JetFiles, AFailedConnectIsTriedAgainByTheNextStatement) {
    JetConnection jet = connection();
    // There is no file yet: the implicit connect fails and leaves the connection unconnected.
    EXPECT_THROW(jet.execute(lookup::sql::listAll, {}), DbError);
    EXPECT_FALSE(jet.connected());
    fixtures::writeJetFile(path(), fixtures::smallJet());
    // The same object connects once the file exists; the earlier failure is not kept.
    EXPECT_EQ(jet.execute(lookup::sql::listAll, {}).rows.size(), 6u);
    EXPECT_TRUE(jet.connected());
}

// Damage anywhere in a valid file: the connect either reads it or reports it.
TEST_F(JetFiles, RandomDamageNeverCrashes) {
    const QByteArray valid = validBytes();
    std::mt19937 gen(2024);
    // TELVARIN_FUZZ_ROUNDS sets the round count when it is above 0; otherwise 400 rounds run.
    const int rounds = qEnvironmentVariableIntValue("TELVARIN_FUZZ_ROUNDS") > 0 ? qEnvironmentVariableIntValue("TELVARIN_FUZZ_ROUNDS") : 400;
    for (int round = 0; round < rounds; ++round) {
        QByteArray b = valid;
        // Every third round fills one whole page after the first with noise, the page drawn from 1
        // to size / 4096 - 1.
        if (round % 3 == 2) {  // one whole page of noise
            const int page = 1 + int(gen() % uint(b.size() / 4096 - 1));
            for (int i = 0; i < 4096; ++i) b[page * 4096 + i] = char(gen());
        } else {
            const int flips = 1 + int(gen() % 16);
            for (int i = 0; i < flips; ++i) {
                // When round % 3 == 0 only bytes past the first page are flipped; when round % 3
                // == 1 any byte may be, the header included.
                const int at = round % 3 ? int(gen() % uint(b.size())) : 4096 + int(gen() % uint(b.size() - 4096));
                b[at] = char(gen());
            }
        }
        fixtures::writeBytes(path(), b);
        JetConnection jet = connection();
        try {
            jet.connect();
            jet.execute(lookup::sql::listAll, {});
        } catch (const DbError& e) {
            // Any DbError with a message passes; the test fails only on a crash, a hang or another
            // kind of exception.
            EXPECT_TRUE(e.message().contains(path()) || !e.message().isEmpty());
        }
    }
}

struct ConnectionStringCase {
    const char* name;
    QString value;
    QString dataSource;
    bool connects;
};

class ConnectionStrings : public JetFiles, public ::testing::WithParamInterface<ConnectionStringCase> {};

TEST_P(ConnectionStrings, NameTheProviderAndTheFile) {
    fixtures::writeJetFile(path(), fixtures::smallJet());
    JetConnection jet;
    // <dir> stands for the temporary folder, both in the string and in the expected data source.
    const QString value = QString(GetParam().value).replace(u"<dir>"_qs, dir.folder());
    jet.setConnectionString(value);
    // dataSource comes from the string alone, before any connect.
    EXPECT_EQ(jet.dataSource(), QString(GetParam().dataSource).replace(u"<dir>"_qs, dir.folder()));
    if (GetParam().connects) {
        jet.setConnected(true);
        EXPECT_TRUE(jet.connected());
        EXPECT_THROW(jet.setConnectionString(QString()), DbError);  // not while open
        jet.setConnected(false);
        EXPECT_FALSE(jet.connected());
    } else {
        // The string is refused at connect even though the file exists.
        EXPECT_THROW(jet.connect(), DbError);
        EXPECT_FALSE(jet.connected());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, ConnectionStrings,
    ::testing::Values(
        ConnectionStringCase{"AsTheProgramWritesIt", u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<dir>kangxi2.dbx;Persist Security Info=False"_qs,
                             u"<dir>kangxi2.dbx"_qs, true},
        ConnectionStringCase{"NamesInAnyCaseAndOrder", u"data source=<dir>kangxi2.dbx;provider=microsoft.jet.oledb.4.0"_qs, u"<dir>kangxi2.dbx"_qs, true},
        ConnectionStringCase{"AnotherProvider", u"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=<dir>kangxi2.dbx"_qs, u"<dir>kangxi2.dbx"_qs, false},
        ConnectionStringCase{"NoDataSource", u"Provider=Microsoft.Jet.OLEDB.4.0;Persist Security Info=False"_qs, QString(), false}),
    [](const auto& info) { return std::string(info.param.name); });

// The program's connection string: provider, the path as given, and Persist Security Info=False,
// in that order.
TEST(JetConnectionString, NamesTheFile) {
    EXPECT_EQ(JetConnection::connectionStringFor(u"/opt/telvarin/kangxi2.dbx"_qs),
              u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/opt/telvarin/kangxi2.dbx;Persist Security Info=False"_qs);
}

} // namespace
