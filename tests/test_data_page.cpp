// The page connection on real encrypted page files: the options it declares, the right key, a
// wrong key, a plain or foreign file, and a missing file (which it must not create); the files
// checked both ways against an outside reader and writer of the format (the sqlcipher shell); the
// settings.
#include "data/db_error.h"
#include "data/page_connection.h"
#include "data/settings.h"
#include "lookup/statements.h"
#include "support/fixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>

using data::DbError;
using data::PageConnection;

namespace {

const QString key = u"Kirv2630418Tq"_qs;

class PageFiles : public ::testing::Test {
protected:
    void SetUp() override { cd = std::make_unique<fixtures::ScopedCurrentDir>(dir.path()); }
    void TearDown() override { cd.reset(); }

    // c1 as the main window sets it up.
    static void setUp(PageConnection& c, const QString& withKey = key) {
        c.setProviderName(u"SQLite"_qs);
        c.setDatabase(u"kangxi.dbx"_qs);
        c.setSpecificOption(u"SQLite.Direct"_qs, u"True"_qs);
        c.setSpecificOption(u"SQLite.UseUnicode"_qs, u"True"_qs);
        c.setSpecificOption(u"EncryptionAlgorithm"_qs, u"leAES256"_qs);
        c.setSpecificOption(u"EncryptionKey"_qs, withKey);
    }

    QString connectError(PageConnection& c) {
        try {
            c.connect();
        } catch (const DbError& e) {
            EXPECT_FALSE(c.connected());
            return e.message();
        }
        return {};
    }

    fixtures::TempDir dir;
    std::unique_ptr<fixtures::ScopedCurrentDir> cd;
};

TEST_F(PageFiles, RightKeyReadsThePageRow) {
    fixtures::writePageFile(dir.file(u"kangxi.dbx"_qs), fixtures::smallPages(), key);
    PageConnection c1;
    setUp(c1);
    EXPECT_FALSE(c1.connected());  // connects at the first statement
    const data::ResultSet r = c1.execute(lookup::sql::pageRow, {u"1"_qs});
    EXPECT_TRUE(c1.connected());
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0], (std::vector<QString>{u"1"_qs, u"75.01"_qs, u"1"_qs, u"01"_qs}));
}

TEST_F(PageFiles, MissingFileFailsAndIsNotCreated) {
    PageConnection c1;
    setUp(c1);
    EXPECT_EQ(connectError(c1), u"Database \"kangxi.dbx\" does not exist"_qs);
    EXPECT_THROW(c1.execute(lookup::sql::pageRow, {u"1"_qs}), DbError);
    EXPECT_FALSE(QFile::exists(dir.file(u"kangxi.dbx"_qs)));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    // The next statement tries again, and finds the file now there.
    fixtures::writePageFile(dir.file(u"kangxi.dbx"_qs), fixtures::smallPages(), key);
    EXPECT_EQ(c1.execute(lookup::sql::pageRow, {u"2"_qs}).rows.size(), 1u);
}

struct NotOurFile {
    const char* name;
    std::function<void(const QString& path)> write;
};

class FilesThatDoNotOpen : public PageFiles, public ::testing::WithParamInterface<NotOurFile> {};

TEST_P(FilesThatDoNotOpen, FailAtTheConnectWithTheEnginesMessage) {
    const QString path = dir.file(u"kangxi.dbx"_qs);
    GetParam().write(path);
    const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    PageConnection c1;
    setUp(c1);
    EXPECT_EQ(connectError(c1), u"file is encrypted or is not a database"_qs);
    EXPECT_EQ(connectError(c1), u"file is encrypted or is not a database"_qs);  // tried again, same answer
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);  // left as it was
}

INSTANTIATE_TEST_SUITE_P(
    Files, FilesThatDoNotOpen,
    ::testing::Values(
        NotOurFile{"WrongKey", [](const QString& p) { fixtures::writePageFile(p, fixtures::smallPages(), u"Kirv2630418Tr"_qs); }},
        NotOurFile{"PlainSqlite", [](const QString& p) { fixtures::writePageFile(p, fixtures::smallPages(), QString()); }},
        NotOurFile{"Text", [](const QString& p) { fixtures::writeBytes(p, QByteArray(4096, 'x')); }}),
    [](const ::testing::TestParamInfo<NotOurFile>& info) { return std::string(info.param.name); });

// Files the engine opens but that hold no page table, or that cannot be read at all: the engine's
// messages, at the moments it has always given them; a pipe or a folder never blocks the open.
TEST_F(PageFiles, EmptyFileFolderAndPipe) {
    const QString path = dir.file(u"kangxi.dbx"_qs);
    {
        fixtures::writeBytes(path, {});
        PageConnection c1;
        setUp(c1);
        EXPECT_EQ(connectError(c1), QString());  // an empty file is an empty database
        try {
            c1.execute(lookup::sql::pageRow, {u"1"_qs});
            ADD_FAILURE() << "no error";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), u"no such table: kangxi"_qs);
        }
        EXPECT_EQ(QFileInfo(path).size(), 0);
    }
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"kangxi.dbx"_qs));
    {
        PageConnection c1;
        setUp(c1);
        EXPECT_EQ(connectError(c1), u"disk I/O error"_qs);
    }
    ASSERT_TRUE(QDir(dir.path()).rmdir(u"kangxi.dbx"_qs));
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    for (const QString& algorithm : {u"leAES256"_qs, u"leDefault"_qs}) {
        PageConnection c1;
        setUp(c1);
        c1.setSpecificOption(u"EncryptionAlgorithm"_qs, algorithm);
        EXPECT_EQ(connectError(c1), u"unable to open database file"_qs);
    }
}

// A page whose HMAC does not match never reaches the engine: the statements that need it fail,
// every other statement goes on, and so does the connection.
TEST_F(PageFiles, ADamagedLaterPageFailsOnlyTheStatementsThatReadIt) {
    const QString path = dir.file(u"kangxi.dbx"_qs);
    std::vector<fixtures::PageRow> rows;
    for (int id = 1; id <= 2000; ++id) rows.push_back({id, u"75.01"_qs, u"1"_qs, u"01"_qs});
    fixtures::writePageFile(path, rows, key);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 lastPage = f.size() - 1024;
    ASSERT_GT(lastPage, 1024 * 10);
    ASSERT_TRUE(f.seek(lastPage + 500));
    f.write("\x01");  // one byte, in the last page's encrypted part
    f.close();

    PageConnection c1;
    setUp(c1);
    EXPECT_EQ(c1.execute(lookup::sql::pageRow, {u"1"_qs}).rows.size(), 1u);
    for (int round = 0; round < 2; ++round) {
        try {
            c1.execute(u"select count(*) from kangxi where a <> ''"_qs, {});
            ADD_FAILURE() << "no error";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), u"database disk image is malformed"_qs);
        }
        EXPECT_EQ(c1.execute(lookup::sql::pageRow, {u"2"_qs}).rows.size(), 1u);
    }
}

// The key derived first on its own, as a worker may do it; a closed connection connects again.
TEST_F(PageFiles, KeyDerivedFirstThenConnectsAndReconnects) {
    fixtures::writePageFile(dir.file(u"kangxi.dbx"_qs), fixtures::smallPages(), key);
    PageConnection c1;
    setUp(c1);
    c1.deriveKey();
    EXPECT_FALSE(c1.connected());
    EXPECT_EQ(c1.execute(lookup::sql::pageRow, {u"3"_qs}).rows.at(0).at(1), u"75.04"_qs);
    c1.close();
    EXPECT_FALSE(c1.connected());
    EXPECT_EQ(c1.execute(lookup::sql::pageRow, {u"4"_qs}).rows.at(0).at(1), u"0"_qs);
}

// The key derived ahead on a worker, and what may change before the connect: the connect gives
// the same rows and the same messages as without the worker, at the same moment.
struct KeyAheadCase {
    const char* name;
    QString keyAhead;                                                      // the key setting the worker derives from
    std::function<void(const QString& path)> before;                       // ahead of the worker
    std::function<void(const QString& path, PageConnection& c)> between;   // worker started, not yet connected
    QString error;                                                         // of the connect; '' when it succeeds
};

class KeyAhead : public PageFiles, public ::testing::WithParamInterface<KeyAheadCase> {};

TEST_P(KeyAhead, ConnectsAsWithoutTheWorker) {
    const QString path = dir.file(u"kangxi.dbx"_qs);
    GetParam().before(path);
    PageConnection c1;
    setUp(c1, GetParam().keyAhead);
    c1.deriveKeyAhead();
    c1.setSpecificOption(u"EncryptionKey"_qs, key);
    GetParam().between(path, c1);
    EXPECT_EQ(connectError(c1), GetParam().error);
    if (GetParam().error.isEmpty() && QFileInfo(path).size() > 0) {
        EXPECT_EQ(c1.execute(lookup::sql::pageRow, {u"3"_qs}).rows.at(0).at(1), u"75.04"_qs);
    }
}

const auto writeFile = [](const QString& p) { fixtures::writePageFile(p, fixtures::smallPages(), key); };
const auto nothing = [](const QString&) {};
const auto leave = [](const QString&, PageConnection&) {};
const QString wrongKey = u"Kirv2630418Tr"_qs;

INSTANTIATE_TEST_SUITE_P(
    PageFiles, KeyAhead,
    ::testing::Values(
        KeyAheadCase{"FileThere", key, writeFile, leave, {}},
        KeyAheadCase{"FileMissingThroughout", key, nothing, leave, u"Database \"kangxi.dbx\" does not exist"_qs},
        KeyAheadCase{"FileAppearsBeforeTheConnect", key, nothing, [](const QString& p, PageConnection&) { writeFile(p); }, {}},
        KeyAheadCase{"FileRemovedBeforeTheConnect", key, writeFile,
                     [](const QString& p, PageConnection&) { QFile::remove(p); },
                     u"Database \"kangxi.dbx\" does not exist"_qs},
        // A new file has a new salt: the key derived for the old one must not be used.
        KeyAheadCase{"FileReplacedBeforeTheConnect", key, writeFile,
                     [](const QString& p, PageConnection&) { QFile::remove(p); writeFile(p); }, {}},
        KeyAheadCase{"KeySetWrongBeforeTheConnect", key, writeFile,
                     [](const QString&, PageConnection& c) { c.setSpecificOption(u"EncryptionKey"_qs, wrongKey); },
                     u"file is encrypted or is not a database"_qs},
        KeyAheadCase{"KeySetRightBeforeTheConnect", wrongKey, writeFile, leave, {}},
        KeyAheadCase{"EmptyFile", key, [](const QString& p) { fixtures::writeBytes(p, {}); }, leave, {}}),
    [](const ::testing::TestParamInfo<KeyAheadCase>& info) { return std::string(info.param.name); });

TEST_F(PageFiles, WithoutEncryptionAPlainFileOpens) {
    fixtures::writePageFile(dir.file(u"kangxi.dbx"_qs), fixtures::smallPages(), QString());
    PageConnection c;
    c.setDatabase(u"kangxi.dbx"_qs);
    EXPECT_EQ(c.specificOption(u"EncryptionAlgorithm"_qs), u"leDefault"_qs);
    EXPECT_EQ(c.execute(lookup::sql::pageRow, {u"6"_qs}).rows.at(0).at(1), u"93.01"_qs);
}

// Read on a file nobody may write: afterwards its bytes and time stamp are as they were, and no
// journal or other file has appeared beside it.
TEST_F(PageFiles, NothingIsWritten) {
    const QString path = dir.file(u"kangxi.dbx"_qs);
    fixtures::writePageFile(path, fixtures::smallPages(), key);
    const QDateTime stamp(QDate(2020, 1, 2), QTime(3, 4, 5));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    {
        PageConnection c1;
        setUp(c1);
        for (int id = 1; id <= 6; ++id) EXPECT_EQ(c1.execute(lookup::sql::pageRow, {QString::number(id)}).rows.size(), 1u);
        EXPECT_THROW(c1.execute(u"delete from kangxi"_qs, {}), DbError);
        EXPECT_EQ(c1.execute(u"select count(*) from kangxi"_qs, {}).rows.at(0).at(0), u"6"_qs);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(QFileInfo(path).lastModified(), stamp);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList{u"kangxi.dbx"_qs});
}

// Runs the sqlcipher shell on file with script on its standard input; its standard output, or
// "exit N: <standard error>" when it fails.
QString sqlcipherShell(const QString& file, const QString& script) {
    QProcess p;
    p.start(u"sqlcipher"_qs, {u"-batch"_qs, file});
    if (!p.waitForStarted(10000)) return u"the sqlcipher shell does not start (scripts/deps installs it)"_qs;
    p.write(script.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(60000);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (p.exitCode() != 0 || !err.isEmpty()) return u"exit %1: %2"_qs.arg(p.exitCode()).arg(err);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Rows over many pages, one long enough to need overflow pages, and text beyond ASCII.
std::vector<fixtures::PageRow> manyPages() {
    std::vector<fixtures::PageRow> rows = fixtures::smallPages();
    for (int id = 7; id <= 3000; ++id) rows.push_back({id, QString::number(id * 7) + u".0"_qs + QString::number(id % 9), QString::number(id % 13), u"0"_qs + QString::number(id % 8)});
    rows.push_back({3001, QString(3000, u'7'), u"一𠀀"_qs, u"'quoted'|bar"_qs});
    return rows;
}

QString asShellList(const std::vector<fixtures::PageRow>& rows) {
    QString out;
    for (const auto& r : rows) out += u"%1|%2|%3|%4\n"_qs.arg(r.id).arg(r.a, r.b, r.d);
    return out;
}

const QString nonAsciiKey = u"Kirv2630418Tq-鍵"_qs;

TEST_F(PageFiles, TheSqlcipherShellReadsOurFilesValueForValue) {
    const QString path = dir.file(u"kangxi.dbx"_qs);
    const std::vector<fixtures::PageRow> rows = manyPages();
    for (const QString& k : {key, nonAsciiKey}) {
        SCOPED_TRACE(k.toStdString());
        fixtures::writePageFile(path, rows, k);
        EXPECT_EQ(sqlcipherShell(path, u"PRAGMA key='%1';\nSELECT id, a, b, d FROM kangxi ORDER BY id;\n"_qs.arg(k)),
                  asShellList(rows));
        EXPECT_EQ(sqlcipherShell(path, u"PRAGMA key='%1';\nPRAGMA integrity_check;\n"_qs.arg(k)), u"ok\n"_qs);
    }
    EXPECT_TRUE(sqlcipherShell(path, u"PRAGMA key='%1x';\nSELECT count(*) FROM kangxi;\n"_qs.arg(nonAsciiKey))
                    .contains(u"file is encrypted or is not a database"_qs));
}

TEST_F(PageFiles, OurCodecReadsFilesTheSqlcipherShellWrites) {
    const std::vector<fixtures::PageRow> rows = manyPages();
    QString script = u"PRAGMA key='%1';\nCREATE TABLE kangxi (id INTEGER PRIMARY KEY, a TEXT, b TEXT, d TEXT);\nBEGIN;\n"_qs.arg(nonAsciiKey);
    auto quoted = [](QString v) { return u"'"_qs + v.replace(u"'"_qs, u"''"_qs) + u"'"_qs; };
    for (const auto& r : rows)
        script += u"INSERT INTO kangxi VALUES (%1, %2, %3, %4);\n"_qs.arg(r.id).arg(quoted(r.a), quoted(r.b), quoted(r.d));
    script += u"COMMIT;\n"_qs;
    ASSERT_EQ(sqlcipherShell(dir.file(u"kangxi.dbx"_qs), script), QString());

    PageConnection c1;
    setUp(c1, nonAsciiKey);
    c1.setRequiredTable(lookup::sql::pageTable, lookup::sql::pageColumns);
    const data::ResultSet all = c1.execute(u"select id, a, b, d from kangxi order by id"_qs, {});
    ASSERT_EQ(all.rows.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        ASSERT_EQ(all.rows[i], (std::vector<QString>{QString::number(rows[i].id), rows[i].a, rows[i].b, rows[i].d})) << i;
    EXPECT_EQ(c1.execute(lookup::sql::pageRow, {u"2"_qs}).rows.at(0).at(3), u"05"_qs);
}

// The file written while a connection has it open. Each statement reads one version of it, the
// new one: a file renamed over it is read too, the old one being gone from the folder.
enum class Writer { SqlcipherShell, CopiedOverSameSalt, CopiedOverOtherSalt, RenamedOver };

class RewrittenPageFile : public PageFiles, public ::testing::WithParamInterface<Writer> {};

TEST_P(RewrittenPageFile, EachStatementReadsOneVersion) {
    const QString path = dir.file(u"kangxi.dbx"_qs);
    std::vector<fixtures::PageRow> rows = manyPages(), changed = rows;
    for (auto& r : changed) r.b += u"x"_qs;
    fixtures::writePageFile(path, rows, key);
    PageConnection c1;
    setUp(c1);
    c1.setRequiredTable(lookup::sql::pageTable, lookup::sql::pageColumns);
    auto b = [&](int id) { return c1.execute(lookup::sql::pageRow, {QString::number(id)}).rows.at(0).at(2); };
    const std::vector<int> ids{1, 1500, 3001, 2999, 700};
    for (int id : {1, 1500, 3001}) ASSERT_EQ(b(id), rows[size_t(id - 1)].b);  // pages in SQLite's cache

    const QString other = dir.file(u"other.dbx"_qs);
    const QString update = u"PRAGMA key='%1';\nUPDATE kangxi SET b = b || 'x';\n"_qs.arg(key);
    auto copyOver = [&] {
        QFile from(other), to(path);
        ASSERT_TRUE(from.open(QIODevice::ReadOnly) && to.open(QIODevice::WriteOnly));  // truncated, the same inode
        ASSERT_EQ(to.write(from.readAll()), from.size());
    };
    switch (GetParam()) {
    case Writer::SqlcipherShell:
        ASSERT_EQ(sqlcipherShell(path, update), QString());
        break;
    case Writer::CopiedOverSameSalt:
        ASSERT_TRUE(QFile::copy(path, other));
        ASSERT_EQ(sqlcipherShell(other, update), QString());
        copyOver();
        break;
    case Writer::CopiedOverOtherSalt:
        fixtures::writePageFile(other, changed, key);
        copyOver();
        break;
    case Writer::RenamedOver:
        fixtures::writePageFile(other, changed, key);
        ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
        break;
    }
    for (int id : ids) EXPECT_EQ(b(id).toStdString(), changed[size_t(id - 1)].b.toStdString()) << id;
}

std::string writerName(const ::testing::TestParamInfo<Writer>& info) {
    const char* names[] = {"SqlcipherShell", "CopiedOverSameSalt", "CopiedOverOtherSalt", "RenamedOver"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Writers, RewrittenPageFile,
                         ::testing::Values(Writer::SqlcipherShell, Writer::CopiedOverSameSalt, Writer::CopiedOverOtherSalt,
                                           Writer::RenamedOver),
                         writerName);

// A writer through SQLite holds its lock: the statement fails and says why, and the next one,
// after the commit, reads the committed rows.
TEST_F(PageFiles, AStatementDuringAnotherProgramsWriteFailsClearly) {
    const QString path = dir.file(u"kangxi.dbx"_qs);
    fixtures::writePageFile(path, manyPages(), key);
    PageConnection c1;
    setUp(c1);
    auto b = [&](int id) { return c1.execute(lookup::sql::pageRow, {QString::number(id)}).rows.at(0).at(2); };
    ASSERT_EQ(b(2), u"2"_qs);

    QProcess shell;
    shell.start(u"sqlcipher"_qs, {u"-batch"_qs, path});
    ASSERT_TRUE(shell.waitForStarted(10000));
    shell.write(u"PRAGMA key='%1';\nBEGIN EXCLUSIVE;\nUPDATE kangxi SET b = 'w';\nSELECT 'ready';\n"_qs.arg(key).toUtf8());
    QByteArray out;
    while (!out.contains("ready") && shell.waitForReadyRead(10000)) out += shell.readAllStandardOutput();
    ASSERT_TRUE(out.contains("ready")) << shell.readAllStandardError().toStdString();
    try {
        b(2);
        ADD_FAILURE() << "read during the write";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), u"Database \"kangxi.dbx\" cannot be read: another program is writing to it"_qs);
    }
    shell.write("COMMIT;\n.quit\n");
    shell.closeWriteChannel();
    ASSERT_TRUE(shell.waitForFinished(10000));
    EXPECT_EQ(b(2), u"w"_qs);
    EXPECT_EQ(b(3000), u"w"_qs);
}


TEST(PageOptions, AreFiledUnderTheProviderAndTheKeyIsNeverShown) {
    PageConnection c1;
    c1.setSpecificOption(u"SQLite.Direct"_qs, u"True"_qs);
    c1.setSpecificOption(u"SQLite.UseUnicode"_qs, u"True"_qs);
    c1.setSpecificOption(u"EncryptionAlgorithm"_qs, u"leAES256"_qs);
    c1.setSpecificOption(u"encryptionkey"_qs, key);
    EXPECT_EQ(c1.specificOptions(),
              QStringList({u"SQLite.Direct=True"_qs, u"SQLite.UseUnicode=True"_qs, u"SQLite.EncryptionAlgorithm=leAES256"_qs,
                           u"SQLite.EncryptionKey=********"_qs}));
    EXPECT_FALSE(c1.specificOptions().join(u' ').contains(key));
    EXPECT_EQ(c1.specificOption(u"SQLite.ForceCreateDatabase"_qs), u"False"_qs);  // default

    c1.setSpecificOption(u"Direct"_qs, u"False"_qs);  // replaces, keeps its place
    EXPECT_EQ(c1.specificOptions().at(0), u"SQLite.Direct=False"_qs);
}

TEST(PageOptions, UndeclaredNamesAreRefused) {
    PageConnection c1;
    for (const QString& name : {u"Encryption"_qs, u"SQLite.Password"_qs, u"Oracle.Direct"_qs, QString()}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_THROW(c1.setSpecificOption(name, u"x"_qs), DbError);
    }
    EXPECT_TRUE(c1.specificOptions().isEmpty());
    EXPECT_THROW(c1.setProviderName(u"Oracle"_qs), DbError);
}

TEST_F(PageFiles, UnsupportedSettingsFailAtTheConnect) {
    fixtures::writePageFile(dir.file(u"kangxi.dbx"_qs), fixtures::smallPages(), key);
    const std::vector<std::pair<QString, QString>> bad{
        {u"EncryptionAlgorithm"_qs, u"leBlowfish"_qs},
        {u"ForceCreateDatabase"_qs, u"True"_qs},
        {u"BusyTimeout"_qs, u"soon"_qs},
        {u"EncryptionKey"_qs, QString()},
    };
    for (const auto& [name, value] : bad) {
        SCOPED_TRACE(name.toStdString());
        PageConnection c;
        setUp(c);
        c.setSpecificOption(name, value);
        EXPECT_FALSE(connectError(c).isEmpty());
    }
}

TEST(Settings, DefaultsAndStoredValues) {
    QSettings s(QSettings::IniFormat, QSettings::UserScope, u"Telvarin"_qs, u"telvarin"_qs);
    s.clear();
    s.sync();
    EXPECT_EQ(data::pageKey(), key);
    s.setValue(u"database/key"_qs, u"other"_qs);
    s.sync();
    EXPECT_EQ(data::pageKey(), u"other"_qs);
    s.clear();
    s.sync();
}

} // namespace
