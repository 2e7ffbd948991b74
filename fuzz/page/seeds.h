#pragma once
// The page fuzzer's seeds, as the SQL that makes each database: the page table beside what other
// SQLite files hold (indexes, views, triggers, statistics, overflow and free pages, WITHOUT ROWID,
// full-text and R-tree tables); and the crafted files that stopped the program when it read them
// through an old SQLite (kept as files in regressions/).
#include <QByteArray>
#include <vector>

namespace pagefuzz {

struct Seed {
    const char* name;
    QByteArray sql;  // run on an empty database in the page file's layout
};

extern const std::vector<Seed> seeds;
extern const std::vector<Seed> crafted;

} // namespace pagefuzz
