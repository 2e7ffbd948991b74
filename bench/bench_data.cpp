// The data layer on the full sample set: connecting the Jet file (file, catalog and definitions;
// each table is filled when a statement first names it) and connecting with every table filled,
// against a bare libmdb scan of the same tables (the floor, measured in the same run); the
// start-up's connect with its first listing; listing every character, searching by character
// and by code, the page file (key derivation, connecting with the key kept, decrypting every
// page, a fresh connection to its first row) and one entry load (entry row plus page row).
// Files built to cost more than their size, generated in a temporary folder: the sample's tables
// beside 100,000 more catalog rows (connect and first listing, against the sample's), and the
// sample followed by unused pages to 1 GiB; `kangxi-data dump` of kangxi from each, as a child
// process, with its time and peak RSS (BENCH_KANGXI_DATA names more builds of it to compare).
#include "data/jet_connection.h"
#include "data/page_codec.h"
#include "data/page_connection.h"
#include "data/query.h"
#include "data/settings.h"
#include "jet/jet_writer.h"
#include "kangxi.h"
#include "kangxi_data/files.h"
#include "lookup/statements.h"

#include <glib.h>
#include <mdbtools.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>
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

data::JetConnection jetConnection(const QString& file = jetFile) {
    data::JetConnection jet;
    jet.setConnectionString(data::JetConnection::connectionStringFor(file));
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
void connectAndFirstListing(benchmark::State& state, const QString& file) {
    for (auto _ : state) {
        data::JetConnection jet = jetConnection(file);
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

// The generated files, in a folder removed at the end.
struct BoundsFiles {
    QTemporaryDir dir;
    QString catalogRows, gigabyte;
};

// The sample's tables read back and written again beside catalogRows more catalog rows (sharing
// kxbs's definition), and the sample followed by unused pages up to 1 GiB (a sparse file).
bool writeBoundsFiles(BoundsFiles& f, int catalogRows) {
    if (!f.dir.isValid()) return false;
    data::JetConnection jet = jetConnection();
    std::vector<kxdata::CharRow> kangxi;
    for (const auto& r : jet.execute(QStringLiteral("select id, zi, uc, yin, lu, shu, bs from kangxi"), {}).rows)
        kangxi.push_back({r[0].toInt(), r[1], r[2], r[3], r[4], r[5], r[6]});
    std::vector<kxdata::RadicalRow> kxbs;
    for (const auto& r : jet.execute(QStringLiteral("select bs, bhs from kxbs"), {}).rows) kxbs.push_back({r[0], r[1].toInt()});
    std::vector<kxdata::PyRow> py;
    for (const auto& r : jet.execute(QStringLiteral("select id, zi, py from py"), {}).rows) py.push_back({r[0].toInt(), r[1], r[2]});
    std::vector<jet::CatalogRow> extra;
    for (int i = 0; i < catalogRows; ++i) extra.push_back({u"extra" + QString::number(i).toStdU16String(), "kxbs"});
    f.catalogRows = f.dir.filePath(QStringLiteral("catalog-rows.dbx"));
    jet::writeFile(QFile::encodeName(f.catalogRows).toStdString(), kxdata::jetTables(kangxi, kxbs, py), extra);
    f.gigabyte = f.dir.filePath(QStringLiteral("gigabyte.dbx"));
    return QFile::copy(jetFile, f.gigabyte) && ::truncate(QFile::encodeName(f.gigabyte).constData(), off_t(1) << 30) == 0;
}

struct ChildRun {
    bool ok = false;
    double seconds = 0;
    double peakMb = 0;
};

// program args..., through peak-rss (which starts it from a small process of its own).
ChildRun runChild(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(TELVARIN_SAMPLE_DIR "/bench/peak-rss"), QStringList{program} + args);
    ChildRun run;
    if (!p.waitForFinished(-1)) return run;
    const QStringList figures = QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char(' '));
    if (figures.size() != 2) return run;
    run.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    run.seconds = figures[0].toDouble();
    run.peakMb = figures[1].trimmed().toDouble() / 1024.0;
    return run;
}

// `kangxi-data dump FILE kangxi` of each build on the sample and on both generated files: the
// median time of three runs and the largest peak RSS.
void reportDumps(const BoundsFiles& f) {
    QStringList programs = QString::fromLocal8Bit(qgetenv("BENCH_KANGXI_DATA")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (programs.isEmpty()) programs << QStringLiteral(TELVARIN_SAMPLE_DIR "/kangxi-data");
    std::printf("\n%-44s %-16s %10s %12s\n", "kangxi-data dump FILE kangxi", "file", "time (s)", "peak RSS (MB)");
    const std::pair<const char*, QString> files[] = {{"sample", jetFile}, {"catalog rows", f.catalogRows}, {"1 GiB", f.gigabyte}};
    for (const QString& program : programs) {
        for (const auto& [name, file] : files) {
            std::vector<double> times;
            double peak = 0;
            bool ok = true;
            for (int i = 0; i < 3; ++i) {
                const ChildRun r = runChild(program, {QStringLiteral("dump"), file, QStringLiteral("kangxi")});
                ok = ok && r.ok;
                times.push_back(r.seconds);
                peak = std::max(peak, r.peakMb);
            }
            std::sort(times.begin(), times.end());
            std::printf("%-44s %-16s %10.2f %12.1f%s\n", qPrintable(program.right(44)), name, times[1], peak, ok ? "" : "  (failed)");
        }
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
    median(benchmark::RegisterBenchmark("startup/connect_and_first_listing", connectAndFirstListing, jetFile));
    BoundsFiles bounds;
    const int catalogRows = qEnvironmentVariableIsSet("BENCH_CATALOG_ROWS") ? qEnvironmentVariableIntValue("BENCH_CATALOG_ROWS") : 100000;
    if (!writeBoundsFiles(bounds, catalogRows)) {
        std::printf("bench_data: the generated files could not be written\n");
        return 1;
    }
    median(benchmark::RegisterBenchmark("bounds/connect_and_first_listing/catalog_rows", connectAndFirstListing, bounds.catalogRows));
    median(benchmark::RegisterBenchmark("bounds/connect_and_first_listing/1GiB", connectAndFirstListing, bounds.gigabyte));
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
    reportDumps(bounds);
    return 0;
}
