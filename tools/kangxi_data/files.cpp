/*
 * Turns row structs into the formats of the two database files. jetTables maps CharRow, RadicalRow
 * and PyRow lists to jet::Table definitions. writePageFile and pageImage build an SQLite database
 * in memory through the Sqlite wrapper, optionally with the page layout, and serialize it to one
 * image. writePageFile then encrypts that image under the key and writes it to disk. Every SQLite
 * failure throws Error prefixed with the path the wrapper was given.
 */
#include "kangxi_data/files.h"

#include "kangxi_data/error.h"

#include "data/page_codec.h"
#include "data/sqlite_handle.h"

#include <QFile>
#include <sqlite3.h>
#include <string>

namespace kxdata {

namespace {

// An empty QString gives an empty Text or Memo cell, not NULL, because isNull stays false.
jet::Cell text(const QString& s) { return jet::Cell::of(s.toStdU16String()); }

// A database in memory, written out as one image.
class Sqlite {
public:
    explicit Sqlite(const QString& path) : path_(QFile::encodeName(path).toStdString()) {
        sqlite3* db = nullptr;
        // The database lives only in memory. path_ is used just to name it in error messages.
        const int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        db_.reset(db);
        if (rc != SQLITE_OK) fail();
    }
    sqlite3* db() const { return db_.get(); }
    void usePageLayout();
    void exec(const char* sql) {
        if (sqlite3_exec(db(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail();
    }
    QByteArray image() {
        sqlite3_int64 size = 0;
        unsigned char* bytes = sqlite3_serialize(db(), "main", &size, 0);
        if (!bytes) fail();
        QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(size));
        sqlite3_free(bytes);
        return out;
    }
    [[noreturn]] void fail() const {
        throw Error(path_ + ": " + (db_ ? sqlite3_errmsg(db()) : "cannot open"));
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    data::SqliteHandle db_;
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

void Sqlite::usePageLayout() {
    // The encrypted format's page size, with room at each page's end for its IV and HMAC.
    exec("PRAGMA page_size=1024");
    int reserve = data::page::reserved;
    // Both settings are made on the still-empty database, which is why every caller runs this
    // before its first statement. page_size cannot change once the database has content.
    if (sqlite3_file_control(db(), "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve) != SQLITE_OK) fail();
}

QByteArray pageImage(const QByteArray& sql) {
    Sqlite db(QStringLiteral("(image)"));
    db.usePageLayout();
    db.exec(sql.constData());
    return db.image();
}

void writePageFile(const QString& path, const std::vector<PageRow>& rows, const QString& key) {
    Sqlite db(path);
    // With an empty key the image stays plain and keeps SQLite's default page layout.
    if (!key.isEmpty()) db.usePageLayout();
    db.exec("CREATE TABLE kangxi (id INTEGER PRIMARY KEY, a TEXT NOT NULL, b TEXT NOT NULL, d TEXT NOT NULL)");
    // One transaction wraps all the inserts. The single prepared statement is rebound and reset
    // for each row.
    db.exec("BEGIN");
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(db.db(), "INSERT INTO kangxi (id, a, b, d) VALUES (?, ?, ?, ?)", -1, &prepared, nullptr) !=
        SQLITE_OK)
        db.fail();
    const data::SqliteStatement st(prepared);
    for (const PageRow& r : rows) {
        const QByteArray a = r.a.toUtf8(), b = r.b.toUtf8(), d = r.d.toUtf8();
        // id is bound as an int, so INTEGER PRIMARY KEY makes it the rowid. SQLITE_TRANSIENT makes
        // SQLite copy each UTF-8 buffer, and those buffers live only for this iteration.
        sqlite3_bind_int(st.get(), 1, r.id);
        sqlite3_bind_text(st.get(), 2, a.constData(), int(a.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st.get(), 3, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st.get(), 4, d.constData(), int(d.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st.get()) != SQLITE_DONE) db.fail();
        sqlite3_reset(st.get());
    }
    db.exec("COMMIT");

    QByteArray image = db.image();
    if (!key.isEmpty()) image = data::page::encryptImage(data::page::newKey(key.toUtf8()), image);
    QFile f(path);
    // NewOnly makes the open fail if path already exists, so an existing file is never
    // overwritten.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(image) != image.size() || !f.flush())
        throw Error(db.path() + ": cannot write (" + f.errorString().toStdString() + ")");
}

} // namespace kxdata
