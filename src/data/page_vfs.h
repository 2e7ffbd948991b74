#pragma once
// A read-only SQLite file layer for one page file. With a key, every page's HMAC is checked and
// the page decrypted before SQLite sees a byte of it; a page that fails reads as corrupt (page 1:
// "file is encrypted or is not a database"), so only the statement that needs it fails. Without
// a key the pages are read as they are. It opens the main database file only: no journal, WAL or
// temporary file is looked for or created (a header naming a write-ahead log reads as one that
// does not). The file may change while it is open: SQLite takes the shared lock of its own files
// for each read (so a writer through SQLite cannot commit during a statement, and a statement
// during a commit is busy) and checks page 1 each time; changed() tells of a writer that ignores
// locks. Pipes and devices are refused, so that opening cannot block.
#include "data/page_codec.h"

#include <optional>
#include <sqlite3.h>
#include <string>

namespace data::page {

class Vfs {
public:
    explicit Vfs(std::optional<Key> key);
    ~Vfs();  // unregisters: close every connection that uses it first
    Vfs(const Vfs&) = delete;
    Vfs& operator=(const Vfs&) = delete;

    // The name to hand to sqlite3_open_v2.
    const char* name() const { return name_.c_str(); }
    const std::optional<Key>& key() const { return key_; }

    // True when the open file's inode, size, modification or change time differs from when it
    // was opened (false when none is open). A write shows in these before its bytes can be read.
    bool changed() const;

    struct File;  // the open file, set by the file layer
    File* open = nullptr;

private:
    sqlite3_vfs vfs_{};
    std::string name_;
    std::optional<Key> key_;
};

} // namespace data::page
