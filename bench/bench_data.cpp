// The data layer on the full sample set: connecting the Jet file (file, catalog and definitions;
// each table is filled when a statement first names it) and connecting with every table filled,
// against a bare libmdb scan of the same tables (the floor, measured in the same run); the
// start-up's connect with its first listing; listing every character, searching by character
// and by code, the page file (key derivation, connecting with the key kept, decrypting every
// page, a fresh connection to its first row) and one entry load (entry row plus page row).
#include "data/jet_connection.h"
#include "data/page_codec.h"
#include "data/page_connection.h"
#include "data/query.h"
#include "data/settings.h"
#include "kangxi.h"
#include "lookup/statements.h"

#include <glib.h>
#include <mdbtools.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString sampleDir = QStringLiteral(TELVARIN_SAMPLE_DIR "/");
const QString jetFile = sampleDir + QStringLiteral("kangxi2.dbx");
const QString pageFile = QStringLiteral("kangxi.dbx");

struct MdbClose {
    void operator()(MdbHandle* h) const { mdb_close(h); }
};

// Every user table read row by row through libmdb, each column bound to a buffer.
void bareLibmdbScan(benchmark::State& state) {
    const QByteArray path = QFile::encodeName(jetFile);
    size_t rows = 0;
    for (auto _ : state) {
        std::unique_ptr<MdbHandle, MdbClose> handle(mdb_open(path.constData(), MDB_NOFLAGS));
        MdbHandle* mdb = handle.get();
        if (!mdb) {
            state.SkipWithError("mdb_open failed");
            return;
        }
        iconv_close(mdb->iconv_in);
        mdb->iconv_in = iconv_open("UTF-8", "UTF-16LE");
        mdb_set_bind_size(mdb, MDB_BIND_SIZE);
        GPtrArray* catalog = mdb_read_catalog(mdb, MDB_TABLE);
        rows = 0;
        for (guint i = 0; catalog && i < catalog->len; ++i) {
            auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(catalog, i));
            if (mdb_is_system_table(entry)) continue;
            MdbTableDef* table = mdb_read_table(entry);
            if (!table) continue;
            mdb_read_columns(table);
            std::vector<std::vector<char>> buffers(table->num_cols, std::vector<char>(MDB_BIND_SIZE));
            std::vector<int> lengths(table->num_cols);
            for (unsigned c = 0; c < table->num_cols; ++c) mdb_bind_column(table, int(c) + 1, buffers[c].data(), &lengths[c]);
            mdb_rewind_table(table);
            while (mdb_fetch_row(table)) ++rows;
            mdb_free_tabledef(table);
        }
    }
    state.counters["rows"] = double(rows);
}

data::JetConnection jetConnection() {
    data::JetConnection jet;
    jet.setConnectionString(data::JetConnection::connectionStringFor(sampleDir + QStringLiteral("kangxi2.dbx")));
    jet.setIndexes(jetIndexes());
    return jet;
}

void jetConnect(benchmark::State& state) {
    for (auto _ : state) {
        data::JetConnection jet = jetConnection();
        jet.connect();
    }
}

// Connect, then every table filled: the work the bare scan floor compares with.
void jetConnectAndFillEveryTable(benchmark::State& state) {
    for (auto _ : state) {
        data::JetConnection jet = jetConnection();
        for (const char* table : {"kangxi", "kxbs", "py"})
            benchmark::DoNotOptimize(jet.execute(QStringLiteral("select count(*) from ") + QLatin1String(table), {}));
    }
}

// What the start-up does on the Jet file: connect, then list every character.
void connectAndFirstListing(benchmark::State& state) {
    for (auto _ : state) {
        data::JetConnection jet = jetConnection();
        data::Query q(&jet);
        q.addSql(lookup::sql::listAllAtStartup);
        q.open();
        benchmark::DoNotOptimize(q.recordCount());
    }
}

data::JetConnection& sharedJet() {
    static data::JetConnection jet = [] {
        data::JetConnection j = jetConnection();
        j.connect();
        j.buildIndexes();  // as once the main window has been painted
        return j;
    }();
    return jet;
}

void listEveryCharacter(benchmark::State& state) {
    data::Query q(&sharedJet());
    for (auto _ : state) {
        q.clearSql();
        q.addSql(lookup::sql::listAll);
        q.open();
        benchmark::DoNotOptimize(q.recordCount());
    }
    state.counters["rows"] = double(q.recordCount());
}

void search(benchmark::State& state, const QString& text) {
    data::Query q(&sharedJet());
    for (auto _ : state) {
        q.clearSql();
        q.addSql(lookup::sql::search);
        q.setParams({text, text});
        q.open();
        benchmark::DoNotOptimize(q.recordCount());
    }
    if (q.recordCount() != 1) state.SkipWithError("the search did not find one row");
}

void setUpPage(data::PageConnection& c1) {
    c1.setDatabase(pageFile);
    c1.setSpecificOption(QStringLiteral("EncryptionAlgorithm"), QStringLiteral("leAES256"));
    c1.setSpecificOption(QStringLiteral("EncryptionKey"), data::pageKey());
}

// The page key from the key setting and the sample file's salt.
void deriveKey(benchmark::State& state) {
    QFile f(pageFile);
    if (!f.open(QIODevice::ReadOnly)) return state.SkipWithError("no page file");
    const QByteArray salt = f.read(data::page::saltSize);
    const QByteArray key = data::pageKey().toUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(data::page::deriveKey(key, reinterpret_cast<const unsigned char*>(salt.constData())));
}

// Connecting with the key already derived: opening, the settings and the schema check.
void connectWithKeptKey(benchmark::State& state) {
    data::PageConnection c1;
    setUpPage(c1);
    c1.setRequiredTable(lookup::sql::pageTable, lookup::sql::pageColumns);
    c1.connect();
    for (auto _ : state) {
        c1.close();
        c1.connect();
    }
}

// What a decrypted image would cost on top of the key: every page of the file checked and decrypted.
void decryptWholeFile(benchmark::State& state) {
    QFile f(pageFile);
    if (!f.open(QIODevice::ReadOnly)) return state.SkipWithError("no page file");
    const QByteArray file = f.readAll();
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.constData());
    const data::page::Key key = data::page::deriveKey(data::pageKey().toUtf8(), bytes);
    QByteArray image(file.size(), Qt::Uninitialized);
    for (auto _ : state) {
        QFile again(pageFile);
        again.open(QIODevice::ReadOnly);
        const QByteArray read = again.readAll();
        const auto* in = reinterpret_cast<const unsigned char*>(read.constData());
        auto* out = reinterpret_cast<unsigned char*>(image.data());
        for (qsizetype p = 0; p < read.size() / data::page::pageSize; ++p)
            if (!data::page::decryptPage(key, std::uint32_t(p + 1), in + p * data::page::pageSize, out + p * data::page::pageSize))
                return state.SkipWithError("a page did not decrypt");
    }
    state.counters["pages"] = double(file.size() / data::page::pageSize);
}

// A fresh connection to the first page row: key derivation, connect, one statement.
void firstPageRow(benchmark::State& state) {
    for (auto _ : state) {
        data::PageConnection c1;
        setUpPage(c1);
        c1.setRequiredTable(lookup::sql::pageTable, lookup::sql::pageColumns);
        benchmark::DoNotOptimize(c1.execute(lookup::sql::pageRow, {QStringLiteral("1")}));
    }
}

void entryLoad(benchmark::State& state) {
    data::PageConnection c1;
    c1.setDatabase(pageFile);
    c1.setSpecificOption(QStringLiteral("EncryptionAlgorithm"), QStringLiteral("leAES256"));
    c1.setSpecificOption(QStringLiteral("EncryptionKey"), data::pageKey());
    c1.connect();  // key derivation happens once per run, not per load
    data::Query aq(&sharedJet());
    data::Query q(&c1);
    int id = 1;
    for (auto _ : state) {
        const QString n = QString::number(id);
        id = id % 54699 + 7;
        aq.clearSql();
        aq.addSql(lookup::sql::entryRow);
        aq.setParams({n});
        aq.open();
        benchmark::DoNotOptimize(aq.fieldByName(QStringLiteral("lu")));
        aq.close();
        q.clearSql();
        q.addSql(lookup::sql::pageRow);
        q.setParams({n});
        q.open();
        benchmark::DoNotOptimize(q.fieldByName(QStringLiteral("a")));
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!QFileInfo::exists(jetFile) || !QFileInfo::exists(sampleDir + pageFile)) {
        std::printf("bench_data: the sample set is not built (%s); build the target sample-data first\n",
                    qPrintable(sampleDir));
        return 0;
    }
    QDir::setCurrent(sampleDir);  // the page file is opened by its bare name
    auto median = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
    };
    median(benchmark::RegisterBenchmark("jet/bare_libmdb_scan", bareLibmdbScan));
    median(benchmark::RegisterBenchmark("jet/connect", jetConnect));
    median(benchmark::RegisterBenchmark("jet/connect_and_fill_every_table", jetConnectAndFillEveryTable));
    median(benchmark::RegisterBenchmark("startup/connect_and_first_listing", connectAndFirstListing));
    median(benchmark::RegisterBenchmark("list/every_character", listEveryCharacter));
    median(benchmark::RegisterBenchmark("search/by_character", search, QStringLiteral("丁")));
    median(benchmark::RegisterBenchmark("search/by_code", search, QStringLiteral("2A6D6")));
    median(benchmark::RegisterBenchmark("page/derive_key", deriveKey));
    median(benchmark::RegisterBenchmark("page/connect_key_kept", connectWithKeptKey));
    median(benchmark::RegisterBenchmark("page/decrypt_whole_file", decryptWholeFile));
    median(benchmark::RegisterBenchmark("page/first_row", firstPageRow));
    median(benchmark::RegisterBenchmark("entry/load", entryLoad));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
