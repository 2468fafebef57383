// XLSX loading and saving by patching: a 10,000 x 11 workbook written by
// python3-openpyxl with one SUM per row and no cached values (so loading
// evaluates every SUM), beside openpyxl's own load of the same file; and one
// edited cell saved in a workbook of 1,000,000 cells.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <fmt/format.h>

#include "core/xlsx/xlsx.hpp"

namespace {

using namespace core::workbook;

std::filesystem::path sums_file() {
    static const std::filesystem::path path = [] {
        auto dir = std::filesystem::temp_directory_path() / fmt::format("ravilo-bench-xlsx-{}", ::getpid());
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "make.py") << R"py(import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
for r in range(1, 10001):
    ws.append([r * c for c in range(1, 11)] + [f"=SUM(A{r}:J{r})"])
wb.save(sys.argv[1])
)py";
        // Debian's python3 carries python3-openpyxl.
        std::string command = fmt::format("/usr/bin/python3 '{}' '{}'", (dir / "make.py").string(), (dir / "sums.xlsx").string());
        if (std::system(command.c_str()) != 0)
            std::abort();
        // Removed when the program ends.
        static const struct Remove {
            std::filesystem::path dir;
            ~Remove() {
                std::error_code ignored;
                std::filesystem::remove_all(dir, ignored);
            }
        } remove{dir};
        return dir / "sums.xlsx";
    }();
    return path;
}

std::vector<std::byte> read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* data = reinterpret_cast<const std::byte*>(text.data());
    return {data, data + text.size()};
}

double peak_megabytes(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void LoadTenThousandSums(benchmark::State& state) {
    const auto bytes = read_all(sums_file());
    for (auto _ : state) {
        auto book = Workbook::from_bytes(bytes);
        if (!book || book->sheets[0].computed.size() != 10000)
            state.SkipWithError("the SUMs were not evaluated");
        benchmark::DoNotOptimize(book);
    }
    state.counters["peak_MB"] = peak_megabytes(RUSAGE_SELF);
}
BENCHMARK(LoadTenThousandSums)->Unit(benchmark::kMillisecond);

void OpenpyxlLoadsTheSameFile(benchmark::State& state) {
    // The child reports its own peak, so the program that made the file does not count.
    const std::string command = fmt::format(
        "/usr/bin/python3 -c \"import openpyxl, resource; openpyxl.load_workbook('{}'); "
        "print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)\"",
        sums_file().string());
    double peak = 0;
    for (auto _ : state) {
        std::FILE* pipe = ::popen(command.c_str(), "r");
        long kilobytes = 0;
        if (!pipe || std::fscanf(pipe, "%ld", &kilobytes) != 1)
            state.SkipWithError("openpyxl failed");
        if (pipe)
            ::pclose(pipe);
        peak = double(kilobytes) / 1024.0;
    }
    state.counters["peak_MB"] = peak;
}
BENCHMARK(OpenpyxlLoadsTheSameFile)->Unit(benchmark::kMillisecond)->Iterations(3);

Workbook million_cells() {
    std::string data;
    for (std::uint32_t r = 1; r <= 100000; ++r) {
        data += fmt::format("<row r=\"{}\">", r);
        for (std::uint32_t c = 0; c < 10; ++c)
            data += fmt::format("<c r=\"{}{}\"><v>{}</v></c>", CellRef::column_name(c), r, r * 10 + c);
        data += "</row>";
    }
    auto entries = template_parts::blank_entries();
    std::string& sheet = entries.back().second;
    sheet.replace(sheet.find("<sheetData/>"), 12, "<sheetData>" + data + "</sheetData>");
    return *Workbook::from_bytes(*package::build(entries));
}

void SaveOneEditInAMillionCells(benchmark::State& state) {
    Workbook book = million_cells();
    const CellRef at{50000, 5};
    book.sheets[0].cells[at].value = CellValue::number(42);
    book.sheets[0].edits[at] = Edit::Content;
    std::size_t written = 0;
    for (auto _ : state) {
        auto bytes = book.to_bytes();
        if (!bytes)
            state.SkipWithError("the save failed");
        written = bytes ? bytes->size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes_written"] = double(written);
}
BENCHMARK(SaveOneEditInAMillionCells)->Unit(benchmark::kMillisecond);

} // namespace
