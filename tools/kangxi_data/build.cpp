/*
 * Builds the sample data set into one folder. It loads the Unicode data and composes the sample
 * set, then writes the Jet file, the page file and the licence text, each under a temporary name.
 * TempFile owns each temporary name. Only after all three files are written does build rename them
 * into place, so an exception before that point lets each TempFile's destructor remove its own
 * file.
 */
#include "kangxi_data/build.h"

#include "data/settings.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <filesystem>

namespace kxdata {

namespace {

// Removes a temporary file unless it was renamed into place.
class TempFile {
public:
    TempFile(const QString& dir, const QString& finalName)
        : final_(QDir(dir).filePath(finalName)),
          path_(QDir(dir).filePath(QStringLiteral(".%1.%2.tmp")
                                       .arg(finalName).arg(QCoreApplication::applicationPid()))) {
        // Removes any leftover of the same temporary name, such as .kangxi.dbx.4242.tmp from an
        // earlier run that had that process id, so that writePageFile's create-only open can
        // succeed.
        discard();
    }
    ~TempFile() { if (!committed_) discard(); }
    const QString& path() const { return path_; }
    void commit() {
        std::error_code ec;
        std::filesystem::rename(path_.toStdString(), final_.toStdString(), ec);
        if (ec) throw Error(final_.toStdString() + ": cannot put in place (" + ec.message() + ")");
        committed_ = true;
    }

private:
    void discard() {
        QFile::remove(path_);
        QFile::remove(path_ + QStringLiteral("-journal"));
    }
    QString final_, path_;
    bool committed_ = false;
};

std::vector<jet::Table> jetTables(const SampleSet& set) {
    return jetTables(std::vector<CharRow>(set.entries.begin(), set.entries.end()), set.radicals, set.py);
}

std::vector<PageRow> pageRows(const SampleSet& set) {
    std::vector<PageRow> rows;
    rows.reserve(set.entries.size());
    for (const Entry& e : set.entries) rows.push_back({e.id, e.a, e.b, e.d});
    return rows;
}

} // namespace

void build(const QString& outDir, const std::string& unicodeDir) {
    if (!QDir().mkpath(outDir)) throw Error(outDir.toStdString() + ": cannot create the folder");
    const SampleSet set = compose(Unihan::load(unicodeDir));

    TempFile jetFile(outDir, QStringLiteral("kangxi2.dbx"));
    try {
        jet::writeFile(jetFile.path().toStdString(), jetTables(set));
    } catch (const std::exception& e) {
        // Failures of the Jet writer become Error, naming the temporary path.
        throw Error(jetFile.path().toStdString() + ": " + e.what());
    }

    TempFile pageFile(outDir, QStringLiteral("kangxi.dbx"));
    writePageFile(pageFile.path(), pageRows(set), data::pageKey());

    TempFile licence(outDir, QStringLiteral("UNICODE-LICENSE.txt"));
    QFile f(licence.path());
    const QByteArray text = unicodeLicenseText();
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.flush())
        throw Error(licence.path().toStdString() + ": cannot write (" + f.errorString().toStdString() + ")");
    f.close();

    // The renames happen only here, after every file is complete. Each commit marks its file so
    // the destructor keeps it.
    jetFile.commit();
    pageFile.commit();
    licence.commit();
}

} // namespace kxdata
