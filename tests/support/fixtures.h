#pragma once
// Small database files for tests, written with the program's own formats:
// - writeJetFile: a Jet 4.0 kangxi2.dbx with the tables kangxi, kxbs and py;
// - writePageFile: an encrypted kangxi.dbx with the table kangxi (id, a, b, d);
// - TempDir and ScopedCurrentDir: a fresh folder, and a current folder for one scope.
// Every writer throws std::runtime_error when the file cannot be written.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <kangxi_data/files.h>
#include <vector>

namespace fixtures {

// Rows of the Jet tables kangxi, kxbs and py, and of the page table: the builder's own.
using CharRow = kxdata::CharRow;
using RadicalRow = kxdata::RadicalRow;
using SyllableRow = kxdata::PyRow;
using PageRow = kxdata::PageRow;
// The contents of a kangxi2.dbx; rows are written in the order given.
struct JetData {
    std::vector<CharRow> kangxi;
    std::vector<RadicalRow> kxbs;
    std::vector<SyllableRow> py;
    // As edits leave kangxi: rows (indexes into kangxi) an update moved, and deleted rows.
    std::vector<size_t> kangxiMoved;
    std::vector<jet::DeletedRows> kangxiDeleted;
};

// A few characters that cover the usual cases: 一 丁 (BMP, two radicals), 𠀀 (Extension B),
// a row whose lu and shu are empty, entry texts with CR LF; two radicals of stroke count 1
// and 2 in file order 一 丨 丶 人; syllables for the py table (ding, yi, ...).
JetData smallJet();
// Page rows for the ids of smallJet(), with values like "75.03", "2", "05" and "0".
std::vector<PageRow> smallPages();

// Writes a Jet 4.0 file at path (replacing it).
void writeJetFile(const QString& path, const JetData& data);
// Writes an SQLite file with the page table at path (replacing it); encrypted in the page file's
// format under key unless key is empty (then a plain SQLite file).
void writePageFile(const QString& path, const std::vector<PageRow>& rows, const QString& key);
// Writes bytes to path (replacing it): for damaged or foreign files.
void writeBytes(const QString& path, const QByteArray& bytes);

// A fresh folder removed with everything in it at the end of the scope.
class TempDir {
public:
    TempDir();
    QString path() const;                      // no trailing separator
    QString file(const QString& name) const;   // path of name inside it
    QString folder() const;                    // path with a trailing separator
private:
    QTemporaryDir dir_;
};

// Makes folder the process's current folder until the end of the scope.
class ScopedCurrentDir {
public:
    explicit ScopedCurrentDir(const QString& folder);
    ~ScopedCurrentDir();
    ScopedCurrentDir(const ScopedCurrentDir&) = delete;
    ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;
private:
    QString previous_;
};

} // namespace fixtures
