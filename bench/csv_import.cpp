// "ravilo-cli xlsx from-csv" as a user runs it, a whole process under GNU
// time, over CSV files of 12 and 49 MB (rows of numbers, dates as text,
// words and quoted fields with commas): the median wall seconds, the peak
// resident size, that peak against the input's and the output's size, and
// the output's size. The rows are written into the sheet as they are read,
// so the peak follows the text and the package, not the cells.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/timed_run.hpp"

namespace {

namespace fs = std::filesystem;
using bench::quoted;

const fs::path& folder() {
    static const fs::path made = bench::scratch_folder("csv");
    return made;
}

// A CSV of about `megabytes` MB, made once per size.
fs::path sample(int megabytes) {
    const fs::path path = folder() / fmt::format("rows-{}mb.csv", megabytes);
    if (fs::exists(path))
        return path;
    std::ofstream out(path, std::ios::binary);
    out << "id,amount,ratio,date,name,note,flag,code\n";
    const char* words[] = {"olma", "non", "kitob", "daftar", "qalam", "maktab", "shahar", "bozor"};
    const std::uintmax_t target = std::uintmax_t(megabytes) * 1000 * 1000;
    std::string row;
    for (std::uint64_t i = 0; std::uintmax_t(out.tellp()) < target; ++i) {
        row = fmt::format("{},{}.{:02},{},2024-{:02}-{:02},{} {},\"{}, {}\",{},{:06}\n", i, i * 37 % 100000, i % 100,
                          double(i % 997) / 7.0, 1 + i % 12, 1 + i % 28, words[i % 8], words[(i / 8) % 8],
                          words[(i / 3) % 8], words[(i / 5) % 8], i % 2 ? "TRUE" : "FALSE", i % 1000000);
        out << row;
    }
    return path;
}

void import(benchmark::State& state, int megabytes) {
    const fs::path in = sample(megabytes);
    const fs::path out = folder() / fmt::format("rows-{}mb.xlsx", megabytes);
    const std::string command = quoted(bench::cli()) + " xlsx from-csv " + quoted(in) + " " + quoted(out);
    bench::program(state, fmt::format("from-csv {} MB", megabytes), command, folder() / "time.txt");
    const auto kept = bench::medians()[fmt::format("from-csv {} MB", megabytes)];
    const double input = double(fs::file_size(in));
    const double output = fs::exists(out) ? double(fs::file_size(out)) : 0.0;
    state.counters["input_MB"] = input / 1e6;
    state.counters["output_MB"] = output / 1e6;
    state.counters["peak_per_input"] = kept.peak_mib * 1024 * 1024 / input;
    state.counters["peak_per_output"] = output > 0 ? kept.peak_mib * 1024 * 1024 / output : 0.0;
}

void remove_samples(benchmark::State& state) { bench::remove_after_rows(state, folder()); }

BENCHMARK_CAPTURE(import, small, 12)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(import, large, 49)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(remove_samples)->UseManualTime()->Iterations(1);

} // namespace
