/*
 * Builds the small database files and temporary folders the tests run against. smallJet and
 * smallPages give fixed rows whose ids agree (1 to 6). writeJetFile turns the rows into Jet tables
 * with the builder's kxdata::jetTables and writes them with jet::writeFile. writePageFile hands
 * the rows to the builder's page writer. TempDir and ScopedCurrentDir tie a folder, or a change of
 * current folder, to one scope. Every failure is raised as std::runtime_error.
 */
#include "support/fixtures.h"

#include "jet/jet_writer.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace fixtures {

namespace {

// Gives each writer and guard here the same exception type, carrying the message as a standard
// string.
std::runtime_error failure(const QString& what) { return std::runtime_error(what.toStdString()); }

} // namespace

JetData smallJet() {
    JetData d;
    d.kangxi = {
        {1, u"一"_qs, u"4E00"_qs, u"yī"_qs,
         u"部首：一（1）　部外笔画：0　总笔画：1\r\n康熙字典：第75页第1字\r\n汉语大字典：第1卷第1页第1字"_qs,
         u"英文释义：one; a, an; alone"_qs, u"一"_qs},
        {2, u"丁"_qs, u"4E01"_qs, u"dīng"_qs,
         u"部首：一（1）　部外笔画：1　总笔画：2\r\n康熙字典：第75页第3字\r\n汉语大字典：第1卷第2页第5字\r\n又音：zhēng"_qs,
         u"英文释义：male adult; robust, vigorous; 4th heavenly stem\r\n日语音读：TEI CHOU TOU"_qs, u"一"_qs},
        {3, u"七"_qs, u"4E03"_qs, u"qī"_qs, u"部首：一（1）　部外笔画：1　总笔画：2\r\n康熙字典：第75页第4字"_qs,
         u"英文释义：seven"_qs, u"一"_qs},
        {4, u"𠀀"_qs, u"20000"_qs, u"hē"_qs, QString(), u"英文释义：(same as U+5475 呵) to scold"_qs, u"一"_qs},
        {5, u"中"_qs, u"4E2D"_qs, u"zhōng"_qs, u"部首：丨（2）　部外笔画：3　总笔画：4\r\n康熙字典：第80页第7字"_qs,
         u"英文释义：central; center, middle"_qs, u"丨"_qs},
        {6, u"人"_qs, u"4EBA"_qs, u"rén"_qs, u"部首：人（9）　部外笔画：0　总笔画：2\r\n康熙字典：第93页第1字"_qs,
         u"英文释义：man; people; mankind"_qs, u"人"_qs},
    };
    d.kxbs = {{u"一"_qs, 1}, {u"丨"_qs, 1}, {u"丶"_qs, 1}, {u"人"_qs, 2}};
    // 丁 has two py rows (ding and zheng), so one character id can appear more than once in py.
    d.py = {{1, u"一"_qs, u"yi"_qs},    {2, u"丁"_qs, u"ding"_qs}, {2, u"丁"_qs, u"zheng"_qs},
            {3, u"七"_qs, u"qi"_qs},    {4, u"𠀀"_qs, u"he"_qs},   {5, u"中"_qs, u"zhong"_qs},
            {6, u"人"_qs, u"ren"_qs}};
    return d;
}

std::vector<PageRow> smallPages() {
    // Ids 1 to 6 are the same ids smallJet gives its kangxi rows, so a page row can be joined to
    // each character.
    return {{1, u"75.01"_qs, u"1"_qs, u"01"_qs}, {2, u"75.03"_qs, u"2"_qs, u"05"_qs},
            {3, u"75.04"_qs, u"3"_qs, u"02"_qs}, {4, u"0"_qs, u"8"_qs, u"03"_qs},
            {5, u"80.07"_qs, u"44"_qs, u"10"_qs}, {6, u"93.01"_qs, u"0"_qs, u"0"_qs}};
}

void writeJetFile(const QString& path, const JetData& data) {
    std::vector<jet::Table> tables = kxdata::jetTables(data.kangxi, data.kxbs, data.py);
    // The moved and deleted rows are set on the first table jetTables returns, taken here as
    // kangxi, after the rows are converted and before the file is written.
    tables[0].moved = data.kangxiMoved;
    tables[0].deleted = data.kangxiDeleted;
    jet::writeFile(QFile::encodeName(path).toStdString(), tables);
}

void writePageFile(const QString& path, const std::vector<PageRow>& rows, const QString& key) {
    // The old file is removed first so the page writer always starts from nothing; a file that is
    // not there is no error.
    QFile::remove(path);
    kxdata::writePageFile(path, rows, key);
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A short write counts as a failure just like a failed open, so a partly written file never
    // passes silently.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw failure(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
}

TempDir::TempDir() {
    // QTemporaryDir makes the folder in its own constructor; an invalid one throws here, so no
    // test runs in a folder that does not exist.
    if (!dir_.isValid()) throw failure(QStringLiteral("cannot make a temporary folder: %1").arg(dir_.errorString()));
}

QString TempDir::path() const { return dir_.path(); }

QString TempDir::file(const QString& name) const { return dir_.filePath(name); }

QString TempDir::folder() const { return dir_.path() + QLatin1Char('/'); }

// The old folder is saved before the change so that the destructor can restore it; if the change
// fails, the constructor throws and nothing needs to be restored.
ScopedCurrentDir::ScopedCurrentDir(const QString& folder) : previous_(QDir::currentPath()) {
    if (!QDir::setCurrent(folder)) throw failure(QStringLiteral("cannot change to %1").arg(folder));
}

ScopedCurrentDir::~ScopedCurrentDir() { QDir::setCurrent(previous_); }

} // namespace fixtures
