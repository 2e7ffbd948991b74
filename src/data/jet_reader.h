#pragma once
// The in-memory SQLite copy of a Jet 4.0 file, each table filled when a statement first reads it.
#include "data/connection.h"
#include "data/sqlite_handle.h"

struct sqlite3_context;
struct sqlite3_value;

#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace data {

// An index the copy builds on a table once it is filled: table and columns by name. One built
// on request waits for JetMirror::buildIndexes (a table filled after that builds it at once).
struct JetIndex {
    QString table;
    QStringList columns;
    bool onRequest = false;
    bool operator==(const JetIndex&) const = default;
};

namespace detail {

namespace jet {
class File;
struct TableDef;
}

// What tells one version of a file from another: device, inode, size and modification time.
struct FileStamp {
    int64_t device = 0, inode = 0, size = 0, seconds = 0, nanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};
// The stamp of the regular file at path; none when there is none.
std::optional<FileStamp> stampOf(const QString& path);

// At construction: the file is opened and checked and its catalog read; its pages are read as
// they are needed, never the whole file. A user table (SQLite
// names reserved by the engine left out) costs no more than its catalog row until a statement
// names it: then its definition is read and it is created, empty, and filled before the statement
// runs. A table whose definition is damaged does not stop the opening; a statement reading it
// gets the damage. A table with Memo columns keeps their text in the file (each value checked as
// the table is filled, so its damage shows then): the table is a view over the engine's table of
// the other columns, whose Memo columns read the text of the row asked for. The copy's own objects (indexes, a table moved aside while it is rebuilt)
// have names holding a '.' or '!', which no Jet name can hold.
//
// SQLite types: Yes/No (1/0), Byte, Integer and Long Integer INTEGER; Single and Double REAL
// (a Single as the double of its shortest decimal text; a NaN, which REAL cannot hold, as the
// text "NaN"); Text and Memo TEXT (WTF-8, exact);
// Currency TEXT with four places and Decimal TEXT with its scale's places (exact, no REAL holds
// them); Date/Time DATETIME holding ISO 8601 text ("1899-12-30T00:00:00", milliseconds when
// not 0; a day count outside the years 1 to 9999 stays a number); Replication ID TEXT
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; Binary, OLE Object and unknown types BLOB.
// Rows keep the file's order (rowid order); while the first Long Integer column rises strictly
// it is the rowid itself.
class JetMirror {
public:
    // Throws DbError "Cannot open the Jet database "<path>": <reason>".
    JetMirror(const QString& path, std::vector<JetIndex> indexes);
    // The same over bytes already read; path only names them in messages.
    JetMirror(const QString& path, const QByteArray& bytes, std::vector<JetIndex> indexes);
    ~JetMirror();
    JetMirror(const JetMirror&) = delete;
    JetMirror& operator=(const JetMirror&) = delete;

    // Runs one statement in SQLite's dialect, filling first each table it reads. A damaged
    // table it reads gives the error naming the file.
    Result run(const QString& sql, const std::vector<QString>& params);
    // Builds the indexes made on request, on the tables filled so far and on those filled later.
    void buildIndexes();
    // Fills the table of that name now (nothing when there is none); its damage as run() gives it.
    void fillTable(const QString& name);
    // Closes the file until a table still empty needs it: that table opens the file again, and
    // fails naming the change when the file is no longer the one first opened.
    void releaseFile();
    // The longest text or blob one value may have (SQLite's limit unless lowered, as by tests).
    void limitValueLength(int bytes);

private:
    struct Table;
    static int authorize(void* self, int action, const char* table, const char*, const char*, const char*);
    static void memoFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
    QString viewOf(const Table& t) const;
    Table* find(const QString& name);
    void create(Table& t);
    void fill(Table& t);
    QString ownName(QString name) const;
    QString indexName(const jet::TableDef& t, const JetIndex& ix) const;
    void releaseFileWhenRead();
    void readAgain();
    void checkUnchanged() const;
    void open(const QByteArray* bytes);
    QString failure(const QString& reason) const;  // the message naming the file
    [[noreturn]] void fail(const QString& reason) const;

    QString path_;
    std::unique_ptr<jet::File> file_;
    std::optional<FileStamp> stamp_;  // of the file as first opened; none for bytes handed in
    std::vector<JetIndex> indexes_;
    bool indexesRequested_ = false;
    std::vector<Table> tables_;                            // the catalog's user tables, in its order
    std::unordered_map<std::string, Table*> byName_;       // by name as the engine matches names
    std::unordered_map<std::string, Table*> byRows_;       // by the name of the copy's own table of its rows behind a view
    bool memoInFile_ = false;                              // a filled table's Memo text is read from the file
    size_t unfilled_ = 0;                                  // tables not filled (also those that failed)
    size_t toRead_ = 0;                                    // tables the file may still be read for
    std::vector<Table*> reading_;                          // read by the statement being prepared
    QSet<QString> ready_;                                  // statement texts whose tables are filled
    SqliteHandle db_;
};

} // namespace detail
} // namespace data
