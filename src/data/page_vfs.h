#pragma once
// A read-only SQLite file layer for one page file. With a key, every page's HMAC is checked and
// the page decrypted before SQLite sees a byte of it; a page that fails reads as corrupt (page 1:
// "file is encrypted or is not a database"), so only the statement that needs it fails. Without
// a key the pages are read as they are. It opens the main database file only: no journal, WAL or
// temporary file is looked for or created, and it reports the file as unchanging, so SQLite takes
// no locks. Pipes and devices are refused, so that opening cannot block.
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

private:
    sqlite3_vfs vfs_{};
    std::string name_;
    std::optional<Key> key_;
};

} // namespace data::page
