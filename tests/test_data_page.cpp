// The page connection on real SQLCipher files: the options it declares, the right key, a wrong
// key, a plain or foreign file, and a missing file (which it must not create); the settings.
#include "data/db_error.h"
#include "data/page_connection.h"
#include "data/settings.h"
#include "lookup/statements.h"
#include "support/fixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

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
