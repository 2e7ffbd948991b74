// The data-set contract the windows rely on, on a real Jet connection.
#include "data/db_error.h"
#include "data/jet_connection.h"
#include "data/query.h"
#include "lookup/statements.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <type_traits>

using data::DbError;
using data::Query;
namespace sql = lookup::sql;

namespace {

// A copy would share the connection's result and none of the listeners.
static_assert(!std::is_copy_constructible_v<Query> && !std::is_copy_assignable_v<Query>);

// Every test gets a fresh JetConnection and Query aimed at one file written once for the whole
// suite, plus two counters and a row log that the query's signals fill.
class QueryContract : public ::testing::Test {
protected:
    // The file is written before any test runs and shared by all of them; the tests in this suite
    // only read it.
    static void SetUpTestSuite() {
        dir = new fixtures::TempDir;
        fixtures::writeJetFile(dir->file(u"kangxi2.dbx"_qs), fixtures::smallJet());
    }
    static void TearDownTestSuite() { delete dir; }

    void SetUp() override {
        // The connection is only given its file here; the query's first open() connects it, as the
        // connect-retry test below checks.
        jet.setConnectionString(data::JetConnection::connectionStringFor(dir->folder() + u"kangxi2.dbx"_qs));
        q.setConnection(&jet);
        // Connected in SetUp, before any open, so the scroll that open() itself emits is counted
        // and logged.
        QObject::connect(&q, &Query::afterScroll, [this] {
            ++scrolls;
            seen.push_back(q.currentRow());
        });
        QObject::connect(&q, &Query::changed, [this] { ++changes; });
    }

    // clearSql closes a query that is already open, so calling this helper a second time fetches
    // again rather than doing nothing.
    void openListing() {
        q.clearSql();
        q.addSql(sql::listAll);
        q.open();
    }

    static inline fixtures::TempDir* dir = nullptr;
    // Declared before q, so q, which holds a pointer to it, is destroyed first.
    data::JetConnection jet;
    Query q;
    int scrolls = 0;
    int changes = 0;
    std::vector<int> seen;  // the current row at each after-scroll
};

// Opening six rows gives one after-scroll, to row 0, and one change signal; a repeat open on an
// active query emits neither.
TEST_F(QueryContract, OpenFetchesEverythingAndScrollsToTheFirstRow) {
    openListing();
    EXPECT_TRUE(q.active());
    EXPECT_EQ(q.recordCount(), 6);
    EXPECT_EQ(q.currentRow(), 0);
    EXPECT_FALSE(q.eof());
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(seen, std::vector<int>{0});
    EXPECT_EQ(q.fieldByName(u"汉字"_qs), u"一"_qs);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(q.columns(), QStringList({u"ID"_qs, u"汉字"_qs}));
    EXPECT_EQ(q.fieldByName(u"id"_qs), u"1"_qs);  // names match without regard to case

    q.open();  // already open: nothing happens
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(changes, 1);
}

// Open already sits on row 0, so the loop reads it first, and five next() calls then move to rows
// 1 to 5: 1 + 5 = 6 scrolls. The next() from the last row sets eof instead of moving and emits no
// scroll.
TEST_F(QueryContract, NextWalksToTheLastRowThenSetsEof) {
    openListing();
    std::vector<QString> ids{q.fieldByName(u"ID"_qs)};
    while (!q.eof()) {
        q.next();
        if (!q.eof()) ids.push_back(q.fieldByName(u"ID"_qs));
    }
    EXPECT_EQ(ids, (std::vector<QString>{u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u"5"_qs, u"6"_qs}));
    EXPECT_EQ(q.currentRow(), 5);  // stays on the last row
    EXPECT_EQ(q.fieldByName(u"汉字"_qs), u"人"_qs);
    EXPECT_EQ(scrolls, 6);
    q.next();
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(scrolls, 6);
}

// The second moveTo(3) is on the current row and logs nothing. 6 is one past the last row (rows
// are 0 to 5), so it throws and the row stays put.
TEST_F(QueryContract, MoveToScrollsOnlyWhenTheRowChanges) {
    openListing();
    q.moveTo(3);
    q.moveTo(3);
    q.moveTo(0);
    EXPECT_EQ(seen, (std::vector<int>{0, 3, 0}));
    EXPECT_THROW(q.moveTo(6), DbError);
    EXPECT_EQ(q.currentRow(), 0);
}

// The lower-case code matches nothing, giving an open query with no rows: row -1 and eof set, with
// no scroll, yet still one change signal and the column names.
TEST_F(QueryContract, EmptyResultOpensWithoutScrolling) {
    q.setSql(sql::search);
    q.setParams({u"4e01"_qs, u"4e01"_qs});
    q.open();
    EXPECT_TRUE(q.active());
    EXPECT_EQ(q.recordCount(), 0);
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.currentRow(), -1);
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(q.fieldByName(u"ID"_qs), QString());  // no current row reads ''
    EXPECT_EQ(q.columns(), QStringList({u"ID"_qs, u"汉字"_qs}));
}

// Each case reopens the query first, so every change hits an open query and must close it, empty
// its rows and emit exactly one change signal.
TEST_F(QueryContract, EveryChangeOfTheStatementCloses) {
    const std::vector<std::pair<const char*, std::function<void()>>> changesOfStatement{
        {"clearSql", [&] { q.clearSql(); }},
        {"addSql", [&] { q.addSql(u" "_qs); }},
        {"setSql", [&] { q.setSql(sql::listAll); }},
        {"setParams", [&] { q.setParams({}); }},
    };
    for (const auto& [name, change] : changesOfStatement) {
        SCOPED_TRACE(name);
        q.setSql(sql::listAll);
        q.setParams({});
        q.open();
        const int before = changes;
        change();
        EXPECT_FALSE(q.active());
        EXPECT_TRUE(q.rows().empty());
        EXPECT_EQ(changes, before + 1);
    }
    q.close();  // closed already: nothing
    // A closed query refuses recordCount with a DbError rather than reporting 0.
    EXPECT_THROW(q.recordCount(), DbError);
}

// Lines added one by one are joined with a newline, and the statement's one placeholder takes the
// one parameter.
TEST_F(QueryContract, StatementIsTheLinesJoined) {
    q.clearSql();
    q.addSql(u"select id as ID"_qs);
    q.addSql(u"from kangxi where id=?"_qs);
    EXPECT_EQ(q.sql(), u"select id as ID\nfrom kangxi where id=?"_qs);
    q.setParams({u"2"_qs});
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(u"ID"_qs), u"2"_qs);
}

// The throwing listener runs after the rows are fetched and the first scroll is made. The error
// therefore reaches the caller of open() while the query stays open on row 0.
TEST_F(QueryContract, ExceptionFromAfterScrollLeavesTheQueryOpen) {
    QObject::connect(&q, &Query::afterScroll,
                     q.failingInto([] { throw DbError(u"Database \"kangxi.dbx\" does not exist"_qs); }));
    q.setSql(sql::listAll);
    EXPECT_THROW(q.open(), DbError);
    EXPECT_TRUE(q.active());
    EXPECT_EQ(q.recordCount(), 6);
    EXPECT_EQ(q.currentRow(), 0);
}

// A statement that cannot run leaves the query closed with no rows, and the next valid statement
// opens as usual.
TEST_F(QueryContract, FailureLeavesTheQueryClosed) {
    openListing();
    q.setSql(u"select id as ID from kangxi where a'b"_qs);
    EXPECT_THROW(q.open(), DbError);
    EXPECT_FALSE(q.active());
    EXPECT_TRUE(q.rows().empty());
    EXPECT_THROW(q.recordCount(), DbError);

    q.setSql(sql::listAll);  // the next request works again
    q.open();
    EXPECT_EQ(q.recordCount(), 6);
}

// The error names the field asked for; after close, even a known field throws.
TEST_F(QueryContract, UnknownFieldNamesTheField) {
    openListing();
    try {
        q.fieldByName(u"xyz"_qs);
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), u"Field 'xyz' not found"_qs);
    }
    q.close();
    EXPECT_THROW(q.fieldByName(u"ID"_qs), DbError);
}

// A NULL reads as the same empty QString that a read with no current row gives.
TEST_F(QueryContract, NullReadsAsEmptyText) {
    q.setSql(u"select NULL as n, id from kangxi"_qs);
    q.open();
    EXPECT_EQ(q.fieldByName(u"n"_qs), QString());
    EXPECT_EQ(q.fieldByName(u"id"_qs), u"1"_qs);
}

// The query opens its connection as it opens. A failed connect leaves both closed, and once the
// file exists the same query connects and opens.
TEST_F(QueryContract, OpensTheConnectionFirstAndRetriesAfterAFailedConnect) {
    fixtures::TempDir empty;
    data::JetConnection later;
    later.setConnectionString(data::JetConnection::connectionStringFor(empty.folder() + u"kangxi2.dbx"_qs));
    // Declared after later, so lq, which points to it, is destroyed first.
    Query lq(&later);
    lq.setSql(sql::listAll);
    EXPECT_THROW(lq.open(), DbError);
    EXPECT_FALSE(lq.active());
    EXPECT_FALSE(later.connected());

    fixtures::writeJetFile(empty.file(u"kangxi2.dbx"_qs), fixtures::smallJet());
    lq.open();
    EXPECT_TRUE(later.connected());
    EXPECT_EQ(lq.recordCount(), 6);
}

// With no connection set, open() throws, and the closed query reports eof.
TEST(QueryWithoutConnection, OpenFails) {
    Query q;
    q.setSql(sql::listAll);
    EXPECT_THROW(q.open(), DbError);
    EXPECT_FALSE(q.active());
    EXPECT_TRUE(q.eof());
}

} // namespace
