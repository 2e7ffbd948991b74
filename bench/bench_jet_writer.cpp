// Writing a Jet file the size of the sample set: 100,000 rows, about 9 MB of text.
#include "jet/jet_writer.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

// Builds one four-column table of 100,000 generated rows, summing their UTF-16 text bytes into the
// out-parameter; the benchmark writes it to one temporary path and reports both sizes in MB.
std::vector<jet::Table> sampleSizedTables(size_t& textBytes) {
    jet::Table t{"Chars",
                 {{"Id", jet::ColumnType::Long}, {"Zi", jet::ColumnType::Text}, {"Def", jet::ColumnType::Memo}, {"Strokes", jet::ColumnType::Integer}},
                 {}};
    textBytes = 0;
    for (int32_t i = 0; i < 100000; ++i) {
        std::u16string def;
        for (int k = 0; k < 35 + i % 20; ++k) def += char16_t(0x4E00 + (i * 7 + k) % 20000);
        // Odd rows take a character outside the BMP, held as two UTF-16 units.
        std::u16string zi = i % 2 ? u"\U00020001" : std::u16string(1, char16_t(0x4E00 + i % 20000));
        // Two bytes per UTF-16 unit: row 1 has 2 units of zi and 36 of def, adding 76.
        textBytes += 2 * (zi.size() + def.size());
        t.rows.push_back({jet::Cell::of(i), jet::Cell::of(zi), jet::Cell::of(def), jet::Cell::of(i % 30)});
    }
    return {t};
}

void BM_WriteSampleSizedFile(benchmark::State& state) {
    size_t textBytes = 0;
    const auto tables = sampleSizedTables(textBytes);
    const auto path = std::filesystem::temp_directory_path() / "bench_jet_writer.mdb";
    for (auto _ : state) jet::writeFile(path.string(), tables);
    state.counters["text_MB"] = double(textBytes) / 1e6;
    // Every iteration writes the same path, so this is the last write's size.
    state.counters["file_MB"] = double(std::filesystem::file_size(path)) / 1e6;
    std::filesystem::remove(path);
}
BENCHMARK(BM_WriteSampleSizedFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
