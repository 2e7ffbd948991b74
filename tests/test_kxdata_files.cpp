// The dump (through the program's connections), the command's exit codes, and a failed build.
#include "kangxi_data/build.h"
#include "kangxi_data/dump.h"
#include "data/settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <jet/jet_writer.h>

namespace {

using jet::Cell;

// The TSV that dumping table t must yield is a header of column names, then one line per row in
// written order. A backslash is doubled, and tab, CR and LF are written as backslash escapes. A
// null Memo and an empty Text both come out as an empty field.
const char* const kJetTsv = "n\ts\tm\n"
                            "1\tback\\\\slash\ttab\\there\\r\\nline\n"
                            "2\t\xF0\xA0\x80\x80\t\n"
                            "-3\t\ta\\nb\\rc\\\\\n";

// Each test gets a fresh temporary folder holding four files: a jet file, a page file under the
// program's key, the same pages under a different key, and 4096 bytes of 'x' that are neither kind
// of file.
class SampleFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        jet::Table t{"t",
                     {{"n", jet::ColumnType::Long}, {"s", jet::ColumnType::Text}, {"m", jet::ColumnType::Memo}},
                     {}};
        t.rows.push_back({Cell::of(1), Cell::of(u"back\\slash"), Cell::of(u"tab\there\r\nline")});
        t.rows.push_back({Cell::of(2), Cell::of(u"\U00020000"), Cell::null()});
        t.rows.push_back({Cell::of(-3), Cell::of(u""), Cell::of(u"a\nb\rc\\")});
        jet::writeFile(jetFile().toStdString(), {t});

        const std::vector<kxdata::PageRow> pages{{2, "75.03", "2", "05"}, {9, "0", "0", "0"}};
        kxdata::writePageFile(pageFile(), pages, data::pageKey());
        // Same rows as the page file, but under a key with one extra character appended, so
        // reading it with the program's key must fail.
        kxdata::writePageFile(path("otherkey.dbx"), pages, data::pageKey() + "x");
        QFile garbage(path("garbage.dbx"));
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(4096, 'x'));
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QString jetFile() const { return path("fixture2.dbx"); }
    QString pageFile() const { return path("fixture.dbx"); }

    QTemporaryDir dir;
};

TEST_F(SampleFiles, DumpsEitherKindOfFileAsEscapedTsv) {
    // Both kinds of file go through the one dumpTable call, and the table name picks the table in
    // either.
    EXPECT_EQ(kxdata::dumpTable(jetFile(), "t"), QByteArray(kJetTsv));
    EXPECT_EQ(kxdata::dumpTable(pageFile(), "kangxi"), QByteArray("id\ta\tb\td\n2\t75.03\t2\t05\n9\t0\t0\t0\n"));
}

// Every other column type in a readable text: numbers that read back the same, Currency and Decimal
// exact, Date/Time in ISO 8601, Replication IDs in braces, bytes in hex.
TEST_F(SampleFiles, DumpsEveryColumnTypeReadably) {
    using jet::ColumnType;
    // Currency is stored scaled by 10000, so -123456789 dumps as -12345.6789. The Decimal column
    // has scale 3, so a negative sign with 5 dumps as -0.005. Binary and Ole bytes dump as two
    // uppercase hex digits each, so the bytes AB 01 give AB01.
    jet::Table t{"typed",
                 {{"yes", ColumnType::YesNo}, {"money", ColumnType::Currency}, {"s", ColumnType::Single},
                  {"d", ColumnType::Double}, {"dt", ColumnType::DateTime}, {"g", ColumnType::Guid},
                  {"dec", ColumnType::Decimal, 10, 3}, {"bin", ColumnType::Binary}, {"ole", ColumnType::Ole}},
                 {{Cell::of(1), Cell::of(-123456789), Cell::real64(1.1), Cell::real64(1234567.25),
                   Cell::real64(45000.75), Cell::raw(std::string(16, '\x11')), Cell::decimal(true, 5),
                   Cell::raw("\xAB\x01"), Cell::raw("OLE")}}};
    jet::writeFile(path("typed.dbx").toStdString(), {t});
    EXPECT_EQ(kxdata::dumpTable(path("typed.dbx"), "typed"),
              QByteArray("yes\tmoney\ts\td\tdt\tg\tdec\tbin\tole\n"
                         "1\t-12345.6789\t1.1\t1234567.25\t2023-03-15T18:00:00\t"
                         "{11111111-1111-1111-1111-111111111111}\t-0.005\tAB01\t4F4C45\n"));
}

// Each failure must surface as kxdata::Error whose message contains the full path of the file. The
// cases are a missing file, a file of neither kind, a wrong key, an unknown table, a table name
// carrying extra SQL text, and an empty name.
TEST_F(SampleFiles, DumpErrorsNameTheFile) {
    const struct {
        QString file;
        const char* table;
    } cases[] = {
        {path("missing.dbx"), "t"},
        {path("garbage.dbx"), "kangxi"},
        {path("otherkey.dbx"), "kangxi"},
        {jetFile(), "nosuch"},
        {jetFile(), "t where 1=0; drop table t"},
        {pageFile(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString() + " " + c.table);
        try {
            kxdata::dumpTable(c.file, c.table);
            ADD_FAILURE() << "no error";
        } catch (const kxdata::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.file.toStdString()), std::string::npos) << e.what();
        }
    }
}

// Runs the built command as a child process. A successful dump prints exactly the TSV on standard
// output and exits with 0. A missing file or a wrong argument list exits with 1, prints nothing on
// standard output and says why on standard error.
TEST_F(SampleFiles, CommandExitCodes) {
    const struct {
        QStringList args;
        int exitCode;
        QByteArray out, errContains;
    } cases[] = {
        {{"dump", jetFile(), "t"}, 0, kJetTsv, ""},
        {{"dump", path("missing.dbx"), "t"}, 1, "", path("missing.dbx").toUtf8()},
        {{"dump", jetFile()}, 1, "", "usage"},
        {{"frobnicate"}, 1, "", "usage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess p;
        p.start(QStringLiteral(TELVARIN_BUILD_DIR "/kangxi-data"), c.args);
        // The limit is 60 seconds, given in milliseconds.
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.exitCode);
        EXPECT_EQ(p.readAllStandardOutput(), c.out);
        // An empty errContains is contained in any output, so the success case puts no condition
        // on standard error.
        EXPECT_TRUE(p.readAllStandardError().contains(c.errContains));
    }
}

TEST_F(SampleFiles, FailedBuildLeavesTheFolderAsItWas) {
    // Damaged sources: the build stops before anything is renamed into place.
    const QString unicode = path("unicode");
    ASSERT_TRUE(QDir().mkpath(unicode));
    for (const char* name : {"Unihan_IRGSources.txt.bz2", "Unihan_DictionaryIndices.txt.bz2",
                             "Unihan_Readings.txt.bz2", "Unihan_Variants.txt.bz2", "CJKRadicals.txt"}) {
        QFile f(QDir(unicode).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each file starts with the bzip2 signature, so it looks compressed but cannot be decoded;
        // the plain-text radicals file gets the same bytes.
        f.write("BZh9 damaged");
    }
    const QString out = path("out");
    ASSERT_TRUE(QDir().mkpath(out));
    QFile old(QDir(out).filePath("kangxi2.dbx"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    try {
        // build reads its sources from the unicode folder and writes into out, which already holds
        // an old kangxi2.dbx.
        kxdata::build(out, unicode.toStdString());
        ADD_FAILURE() << "no error";
    } catch (const kxdata::Error& e) {
        // The error must name the IRG sources archive, not merely report that something failed.
        EXPECT_NE(std::string(e.what()).find("Unihan_IRGSources.txt.bz2"), std::string::npos) << e.what();
    }
    // Hidden is included so that a leftover temporary or dot file would show up too. Only the old
    // file may remain, and its contents must be unchanged.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"kangxi2.dbx"});
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
}

} // namespace
