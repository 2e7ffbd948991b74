/*
 * Defines named SQL scripts that page_seeds turns into plaintext database images. The seeds list
 * varies the kangxi table through indexes, row counts, overflow, free pages, statistics, views,
 * triggers, virtual tables and forged schema rows. The crafted list holds scripts built for
 * particular cases. Most scripts start from pageTable through with().
 */
#include "seeds.h"

namespace pagefuzz {

namespace {

// Rows of the page table shared by most seeds.
const char* const pageTable =
    "CREATE TABLE kangxi (id INTEGER PRIMARY KEY, a TEXT NOT NULL, b TEXT NOT NULL, d TEXT NOT NULL);"
    "INSERT INTO kangxi VALUES (1,'75.01','1','01'),(2,'75.03','2','05'),(3,'75.04','3','02'),"
    "(100,'0','8','03'),(0,'1','1','1');";

// Plain concatenation after pageTable's closing semicolon, so the extra statements run after its
// INSERT.
QByteArray with(const char* more) { return QByteArray(pageTable) + more; }

// More schema rows than a statement listing them all could hold instructions for, in a file small
// enough for the fuzzer (under 200 KB): the tables share one page.
QByteArray manyTables() {
    // Writes 3500 rows straight into sqlite_schema without any CREATE running, so no pages are
    // allocated. Every row uses root page 2, the page the first created table, kangxi, receives in
    // a new file, which keeps the file small.
    return with("PRAGMA writable_schema=ON; WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<3500) "
                "INSERT INTO sqlite_schema SELECT 'table', 't'||x, 't'||x, 2, 'CREATE TABLE t'||x||'(x)' FROM c;");
}

} // namespace

const std::vector<Seed> seeds = {
    {"plain", pageTable},
    {"indexes", with("CREATE INDEX ka ON kangxi(a); CREATE UNIQUE INDEX kbd ON kangxi(b, d);"
                     "CREATE TABLE other (x, y); CREATE INDEX ox ON other(x DESC, y COLLATE NOCASE);"
                     "CREATE INDEX partial ON kangxi(d) WHERE a > '5'; CREATE INDEX expr ON kangxi(length(a));")},
    {"many-rows", with("WITH RECURSIVE c(x) AS (SELECT 101 UNION ALL SELECT x+1 FROM c WHERE x<3000) "
                       "INSERT INTO kangxi SELECT x, x||'.01', x%7, '05' FROM c;")},
    {"overflow", with("INSERT INTO kangxi VALUES (4, printf('%.3000c','7'), '1', '1'), (5, '1', zeroblob(5000), '2');")},
    {"free-pages", with("CREATE TABLE junk (t); WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<200) "
                        "INSERT INTO junk SELECT printf('%.900c','j') FROM c; DELETE FROM junk WHERE rowid % 2 = 0;")},
    {"auto-vacuum", "PRAGMA auto_vacuum=FULL;" + with("CREATE TABLE t2(x); INSERT INTO t2 VALUES (randomblob(3000)); DELETE FROM t2;")},
    {"without-rowid", "CREATE TABLE kangxi (id INTEGER PRIMARY KEY, a TEXT, b TEXT, d TEXT) WITHOUT ROWID;"
                      "INSERT INTO kangxi VALUES (1,'75.01','1','01'),(2,'75.03','2','05');"},
    {"non-key-id", "CREATE TABLE kangxi (id, a, b, d); CREATE INDEX kid ON kangxi(id);"
                   "INSERT INTO kangxi VALUES (1,'75.01','1','01'),(2,'75.03','2','05'),(2,'x','y','z');"},
    {"stat1", with("CREATE INDEX ka ON kangxi(a); ANALYZE;")},
    {"stat1-odd-rows", "CREATE TABLE kangxi (id, a, b, d); CREATE INDEX kid ON kangxi(id); CREATE INDEX kab ON kangxi(a, b);"
                       "INSERT INTO kangxi VALUES (1,'75.01','1','01'),(2,'75.03','2','05'); ANALYZE; DELETE FROM sqlite_stat1;"
                       "INSERT INTO sqlite_stat1 VALUES ('kangxi','kid','0 0'), ('kangxi','kab','18446744073709551616 -1 x'),"
                       "('kangxi', NULL, '0'), ('kangxi', 'nosuch', '5 5'), ('nosuch', NULL, '7'), (NULL, NULL, NULL),"
                       "('kangxi', 'kid', 'unordered noskipscan sz=0');"},
    // Statistics of the kind only some builds of SQLite read; others ignore the table.
    {"stat4", with("PRAGMA writable_schema=ON; CREATE TABLE IF NOT EXISTS sqlite_stat4(tbl,idx,neq,nlt,ndlt,sample);"
                   "CREATE INDEX ka ON kangxi(a); ANALYZE;"
                   "INSERT INTO sqlite_stat4 VALUES ('kangxi','ka','1 1','0 0','0 0',x'0301');")},
    {"view", with("CREATE VIEW v AS SELECT id, a FROM kangxi WHERE b > 1;")},
    {"trigger", with("CREATE TABLE log (x); CREATE TRIGGER tr AFTER INSERT ON kangxi BEGIN INSERT INTO log VALUES (new.id); END;")},
    {"fts5", with("CREATE VIRTUAL TABLE f USING fts5(x); INSERT INTO f VALUES ('one two'), ('three');")},
    {"fts4", with("CREATE VIRTUAL TABLE f4 USING fts4(x); INSERT INTO f4 VALUES ('one two');")},
    {"rtree", with("CREATE VIRTUAL TABLE r USING rtree(id, x0, x1); INSERT INTO r VALUES (1, 0, 1), (2, 2, 3);")},
    {"generated", "CREATE TABLE kangxi (id INTEGER PRIMARY KEY, a TEXT, b TEXT, d TEXT AS (a || b));"
                  "INSERT INTO kangxi (id, a, b) VALUES (1, '75.01', '1');"},
    {"strict", "CREATE TABLE kangxi (id INTEGER PRIMARY KEY, a TEXT, b TEXT, d TEXT) STRICT;"
               "INSERT INTO kangxi VALUES (1,'75.01','1','01');"},
    {"kangxi-view", "CREATE TABLE k0 (id, a, b, d); INSERT INTO k0 VALUES (1,'75.01','1','01');"
                    "CREATE VIEW kangxi AS SELECT * FROM k0;"},
    {"many-tables", manyTables()},
    {"many-tables-generated", manyTables() + "PRAGMA writable_schema=ON; UPDATE sqlite_schema SET "
                                             "sql='CREATE TABLE t3500(x, y AS (x || 1))' WHERE name='t3500';"},
    // Schema rows that say one thing and make another.
    {"virtual-table-with-pages", with("CREATE VIRTUAL TABLE f4 USING fts4(x); PRAGMA writable_schema=ON;"
                                      "UPDATE sqlite_schema SET rootpage=2 WHERE name='f4';")},
    {"view-in-a-table-row", with("CREATE TABLE t(x); PRAGMA writable_schema=ON;"
                                 "UPDATE sqlite_schema SET sql='CREATE VIEW t AS SELECT 1 AS x' WHERE name='t';")},
    {"virtual-table-named-otherwise", "CREATE TABLE k0 (id, a, b, d); INSERT INTO k0 VALUES (1,'75.01','1','01');"
                                      "CREATE VIRTUAL TABLE f4 USING fts4(id, a, b, d); PRAGMA writable_schema=ON;"
                                      "UPDATE sqlite_schema SET name='other' WHERE name='f4';"
                                      "UPDATE sqlite_schema SET sql='CREATE VIRTUAL TABLE kangxi USING fts4(id, a, b, d)' "
                                      "WHERE name='other';"},
};

// stat1-null-index keeps one statistics row with a NULL index and a size hint.
// create-table-as-select rewrites stored schema text into a form SQLite itself never records.
const std::vector<Seed> crafted = {
    // A statistics row without an index beside an index on a column that is not the key.
    {"stat1-null-index", "CREATE TABLE kangxi (id, a, b, d); CREATE INDEX kid ON kangxi(id);"
                         "INSERT INTO kangxi VALUES (1,'75.01','1','01'),(2,'75.03','2','05');"
                         "ANALYZE; DELETE FROM sqlite_stat1; INSERT INTO sqlite_stat1 VALUES ('kangxi', NULL, '2 sz=1');"},
    // Schema text that CREATE TABLE never stores.
    {"create-table-as-select", "CREATE TABLE kangxi (id); PRAGMA writable_schema=ON;"
                               "UPDATE sqlite_schema SET sql='CREATE TABLE kangxi AS SELECT 1 AS id' WHERE name='kangxi';"},
    // The page table as a view over a query that never ends.
    {"endless-view", "CREATE VIEW kangxi AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) "
                     "SELECT x AS id, x AS a, x AS b, x AS d FROM c;"},
    // The page table as a view whose values come from functions that read memory or hand out addresses.
    {"rtreenode-view", "CREATE VIEW kangxi AS SELECT 1 AS id, rtreenode(2, x'00000001000000000000000100000002') AS a, "
                       "'1' AS b, '01' AS d;"},
    {"fts3-tokenizer-view", "CREATE VIEW kangxi AS SELECT 1 AS id, hex(fts3_tokenizer('simple')) AS a, '1' AS b, '01' AS d;"},
};

} // namespace pagefuzz
