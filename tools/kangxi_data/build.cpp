#include "kangxi_data/build.h"

#include "data/settings.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <sqlite3.h>
#include <filesystem>

namespace kxdata {

namespace {

std::u16string u16(const QString& s) { return s.toStdU16String(); }

// Removes a temporary file unless it was renamed into place.
class TempFile {
public:
    TempFile(const QString& dir, const QString& finalName)
        : final_(QDir(dir).filePath(finalName)),
          path_(QDir(dir).filePath(QStringLiteral(".%1.%2.tmp")
                                       .arg(finalName).arg(QCoreApplication::applicationPid()))) {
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

class Sqlite {
public:
    Sqlite(const QString& path) : path_(path.toStdString()) {
        if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK)
            fail();
    }
    ~Sqlite() { sqlite3_close(db_); }
    sqlite3* db() const { return db_; }
    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail();
    }
    [[noreturn]] void fail() const {
        throw Error(path_ + ": " + (db_ ? sqlite3_errmsg(db_) : "cannot open"));
    }

private:
    std::string path_;
    sqlite3* db_ = nullptr;
};

} // namespace

std::vector<jet::Table> jetTables(const SampleSet& set) {
    using jet::Cell;
    using jet::ColumnType;
    std::vector<jet::Table> tables(3);

    jet::Table& kangxi = tables[0];
    kangxi.name = "kangxi";
    kangxi.columns = {{"id", ColumnType::Long},  {"zi", ColumnType::Text}, {"uc", ColumnType::Text},
                      {"yin", ColumnType::Text}, {"lu", ColumnType::Memo}, {"shu", ColumnType::Memo},
                      {"bs", ColumnType::Text}};
    kangxi.rows.reserve(set.entries.size());
    for (const Entry& e : set.entries)
        kangxi.rows.push_back({Cell::of(e.id), Cell::of(u16(e.zi)), Cell::of(u16(e.uc)),
                               Cell::of(u16(e.yin)), Cell::of(u16(e.lu)), Cell::of(u16(e.shu)),
                               Cell::of(u16(e.bs))});

    jet::Table& kxbs = tables[1];
    kxbs.name = "kxbs";
    kxbs.columns = {{"bs", ColumnType::Text}, {"bhs", ColumnType::Integer}};
    for (const RadicalRow& r : set.radicals) kxbs.rows.push_back({Cell::of(u16(r.bs)), Cell::of(r.bhs)});

    jet::Table& py = tables[2];
    py.name = "py";
    py.columns = {{"id", ColumnType::Long}, {"zi", ColumnType::Text}, {"py", ColumnType::Text}};
    py.rows.reserve(set.py.size());
    for (const PyRow& r : set.py) py.rows.push_back({Cell::of(r.id), Cell::of(u16(r.zi)), Cell::of(u16(r.py))});
    return tables;
}

void writePageFile(const SampleSet& set, const QString& path, const QString& key) {
    Sqlite db(path);
    const QByteArray k = key.toUtf8();
    // The key goes first: it decides how every page of the new file is written.
    if (sqlite3_key(db.db(), k.constData(), int(k.size())) != SQLITE_OK) db.fail();
    db.exec("CREATE TABLE kangxi (id INTEGER PRIMARY KEY, a TEXT NOT NULL, b TEXT NOT NULL, d TEXT NOT NULL)");
    db.exec("BEGIN");
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.db(), "INSERT INTO kangxi (id, a, b, d) VALUES (?, ?, ?, ?)", -1, &st, nullptr) !=
        SQLITE_OK)
        db.fail();
    for (const Entry& e : set.entries) {
        const QByteArray a = e.a.toUtf8(), b = e.b.toUtf8(), d = e.d.toUtf8();
        sqlite3_bind_int(st, 1, e.id);
        sqlite3_bind_text(st, 2, a.constData(), int(a.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, d.constData(), int(d.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) != SQLITE_DONE) {
            sqlite3_finalize(st);
            db.fail();
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    db.exec("COMMIT");
}

void build(const QString& outDir, const std::string& unicodeDir) {
    if (!QDir().mkpath(outDir)) throw Error(outDir.toStdString() + ": cannot create the folder");
    const SampleSet set = compose(Unihan::load(unicodeDir));

    TempFile jetFile(outDir, QStringLiteral("kangxi2.dbx"));
    try {
        jet::writeFile(jetFile.path().toStdString(), jetTables(set));
    } catch (const std::exception& e) {
        throw Error(jetFile.path().toStdString() + ": " + e.what());
    }

    TempFile pageFile(outDir, QStringLiteral("kangxi.dbx"));
    writePageFile(set, pageFile.path(), data::pageKey());

    TempFile licence(outDir, QStringLiteral("UNICODE-LICENSE.txt"));
    QFile f(licence.path());
    const QByteArray text = unicodeLicenseText();
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.flush())
        throw Error(licence.path().toStdString() + ": cannot write (" + f.errorString().toStdString() + ")");
    f.close();

    jetFile.commit();
    pageFile.commit();
    licence.commit();
}

} // namespace kxdata
