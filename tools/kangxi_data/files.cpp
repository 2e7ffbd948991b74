#include "kangxi_data/files.h"

#include "kangxi_data/error.h"

#include <sqlite3.h>
#include <string>

namespace kxdata {

namespace {

jet::Cell text(const QString& s) { return jet::Cell::of(s.toStdU16String()); }

class Sqlite {
public:
    explicit Sqlite(const QString& path) : path_(path.toStdString()) {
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

std::vector<jet::Table> jetTables(const std::vector<CharRow>& kangxi, const std::vector<RadicalRow>& kxbs,
                                  const std::vector<PyRow>& py) {
    using jet::ColumnType;
    std::vector<jet::Table> tables(3);

    jet::Table& k = tables[0];
    k.name = "kangxi";
    k.columns = {{"id", ColumnType::Long},  {"zi", ColumnType::Text}, {"uc", ColumnType::Text},
                 {"yin", ColumnType::Text}, {"lu", ColumnType::Memo}, {"shu", ColumnType::Memo},
                 {"bs", ColumnType::Text}};
    k.rows.reserve(kangxi.size());
    for (const CharRow& r : kangxi)
        k.rows.push_back({jet::Cell::of(r.id), text(r.zi), text(r.uc), text(r.yin), text(r.lu), text(r.shu),
                          text(r.bs)});

    jet::Table& b = tables[1];
    b.name = "kxbs";
    b.columns = {{"bs", ColumnType::Text}, {"bhs", ColumnType::Integer}};
    for (const RadicalRow& r : kxbs) b.rows.push_back({text(r.bs), jet::Cell::of(r.bhs)});

    jet::Table& p = tables[2];
    p.name = "py";
    p.columns = {{"id", ColumnType::Long}, {"zi", ColumnType::Text}, {"py", ColumnType::Text}};
    p.rows.reserve(py.size());
    for (const PyRow& r : py) p.rows.push_back({jet::Cell::of(r.id), text(r.zi), text(r.py)});
    return tables;
}

void writePageFile(const QString& path, const std::vector<PageRow>& rows, const QString& key) {
    Sqlite db(path);
    if (!key.isEmpty()) {
        const QByteArray k = key.toUtf8();
        // The key goes first: it decides how every page of the new file is written.
        if (sqlite3_key(db.db(), k.constData(), int(k.size())) != SQLITE_OK) db.fail();
    }
    db.exec("CREATE TABLE kangxi (id INTEGER PRIMARY KEY, a TEXT NOT NULL, b TEXT NOT NULL, d TEXT NOT NULL)");
    db.exec("BEGIN");
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.db(), "INSERT INTO kangxi (id, a, b, d) VALUES (?, ?, ?, ?)", -1, &st, nullptr) !=
        SQLITE_OK)
        db.fail();
    for (const PageRow& r : rows) {
        const QByteArray a = r.a.toUtf8(), b = r.b.toUtf8(), d = r.d.toUtf8();
        sqlite3_bind_int(st, 1, r.id);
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

} // namespace kxdata
