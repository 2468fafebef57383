// One-cell edits in large workbooks: OneCellEdit rebuilds the dependency graph
// and re-evaluates the dependents, as eval::recalc does; KeptGraphEdit is the
// editor's path, over the graph the workbook keeps. Median
// and 95th percentile come from the repetitions; peak_rss_mb is the process
// peak, so run one scenario at a time (--benchmark_filter) to read it.
// LibreOffice/<scenario> times Calc's always-recalculate conversion of the
// same workbook written by openpyxl, for comparison.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "core/workbook/eval/eval.hpp"

namespace {

using namespace core::workbook;

// The values travel through the benchmark library as plain integers and are cast back in each
// benchmark, so TenReaders appears as "scenario:4" in the names. Reordering them changes which
// names a filter matches.
enum Scenario : int { RunningTotals, WholeColumnSums, Lookups, AbsoluteSums, TenReaders };

// `edited` is a zero-based cell on sheets[0] that holds a plain number, not a formula, so a
// benchmark can overwrite its value without breaking the dependency pattern.
struct Workload {
    std::vector<Sheet> sheets;
    CellRef edited;
};

void put(Sheet& sheet, std::uint32_t row, std::uint32_t column, double value) {
    sheet.cells[{row, column}].value = CellValue::number(value);
}
// The formula is stored without a leading "=", and the cell's value is left for a later evaluation
// to supply.
void put(Sheet& sheet, std::uint32_t row, std::uint32_t column, std::string formula) {
    sheet.cells[{row, column}].formula = std::move(formula);
}

Workload workload(Scenario scenario) {
    Sheet sheet = Sheet::empty("Sheet1", {});
    CellRef edited{0, 0};
    switch (scenario) {
    case RunningTotals:
        for (std::uint32_t r = 0; r < 100'000; ++r) {
            put(sheet, r, 0, 1.0);
            // Rows count from 0 here but from 1 in formula text: r = 1 gives B2 the text "B1+A2".
            // Each total reads the one above it, so editing A1 reaches all 100,000 formulas
            // through one long chain.
            put(sheet, r, 1, r == 0 ? std::string("A1") : fmt::format("B{}+A{}", r, r + 1));
        }
        break;
    case WholeColumnSums:
        // Every formula reads the whole of column A, so one edit there makes 10,000 sums stale.
        // They sit in column B, outside their own range, which avoids a cycle.
        for (std::uint32_t r = 0; r < 10'000; ++r) {
            put(sheet, r, 0, double(r));
            put(sheet, r, 1, std::string("SUM(A:A)"));
        }
        edited = {5'000, 0};
        break;
    case Lookups:
        for (std::uint32_t r = 0; r < 10'000; ++r) {
            put(sheet, r, 0, double(r));
            put(sheet, r, 1, double(r) * 2);
            // 7919 shares no factor with 10,000, so the keys are a scattered permutation of 0 to
            // 9,999 and each lookup finds exactly one row.
            put(sheet, r, 2, double((r * 7919) % 10'000));
            put(sheet, r, 3, fmt::format("VLOOKUP(C{},$A$1:$B$10000,2,FALSE)", r + 1));
        }
        // B5001 lies inside the table range of all 10,000 lookups, yet only D5001 returns it:
        // 5,000 * 7919 ends in 5000, so C5001 holds the key 5000.
        edited = {5'000, 1};
        break;
    case AbsoluteSums:
        // The formulas all name the same fixed range, and numbers fill only the 4,000 rows it
        // covers. The edited cell stays at the default A1, which is inside it.
        for (std::uint32_t r = 0; r < 10'000; ++r) {
            if (r < 4'000)
                put(sheet, r, 0, double(r));
            put(sheet, r, 1, std::string("SUM($A$1:$A$4000)"));
        }
        break;
    case TenReaders:
        // 100,000 formulas; the edited cell is read by ten of them.
        for (std::uint32_t r = 0; r < 100'000; ++r) {
            put(sheet, r, 0, double(r));
            put(sheet, r, 1, fmt::format("A{}*2", r + 1));
        }
        for (std::uint32_t k = 0; k < 10; ++k)
            put(sheet, k, 2, fmt::format("$Z$1*{}", k + 1));
        // Column index 25 is Z, so this is the $Z$1 that the ten formulas above read.
        put(sheet, 0, 25, 1.0);
        edited = {0, 25};
        break;
    }
    std::vector<Sheet> sheets{std::move(sheet)};
    // Evaluates the formulas once during setup, so an edit starts from a workbook that already has
    // its results.
    Workbook::fill_missing_values(sheets);
    return {std::move(sheets), edited};
}

// On Linux ru_maxrss is in kilobytes. It is a high-water mark that never falls, so earlier
// benchmarks in the same process also count.
double peak_rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// `values` must not be empty, since size() - 1 would wrap around. With the five repetitions used
// here the index is 5 * 95 / 100 = 4, the slowest run.
double percentile_95(const std::vector<double>& values) {
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)];
}

void scenarios(benchmark::internal::Benchmark* bench) {
    bench->ArgName("scenario")->Arg(RunningTotals)->Arg(WholeColumnSums)->Arg(Lookups)->Arg(AbsoluteSums)->Arg(TenReaders);
    // One iteration per repetition: the benchmark function runs again for each repetition, so each
    // edit meets a newly built workload.
    bench->Unit(benchmark::kMillisecond)->Iterations(1)->ReportAggregatesOnly(true);
}

void OneCellEdit(benchmark::State& state) {
    Workload work = workload(static_cast<Scenario>(state.range(0)));
    double value = 0;
    for (auto _ : state) {
        work.sheets[0].cells[work.edited].value = CellValue::number(++value);
        benchmark::DoNotOptimize(eval::recalc(work.sheets, {{0, work.edited}}));
    }
    state.counters["peak_rss_mb"] = peak_rss_mb();
}
BENCHMARK(OneCellEdit)->Apply(scenarios)->Repetitions(5)->ComputeStatistics("p95", percentile_95);

// The editor's path: the workbook keeps its graph and updates it for the
// written cell, so an edit costs its dependents only.
void KeptGraphEdit(benchmark::State& state) {
    Workload work = workload(static_cast<Scenario>(state.range(0)));
    Workbook book;
    book.sheets = std::move(work.sheets);
    // This first recalculation stays outside the loop, so the cost of preparing the graph is not
    // charged to the timed edits.
    book.recalculate({{0, work.edited}});
    double value = 0;
    for (auto _ : state) {
        book.sheets[0].cells[work.edited].value = CellValue::number(++value);
        book.recalculate({{0, work.edited}});
    }
    state.counters["peak_rss_mb"] = peak_rss_mb();
}
BENCHMARK(KeptGraphEdit)->ArgName("scenario")->Arg(TenReaders)->Unit(benchmark::kMicrosecond)
    ->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);

// The evaluation at load of a workbook without cached values: 10,000 rows
// of eight numbers and the SUM of the row, as bench/make_book.py writes it.
void FillMissingRowSums(benchmark::State& state) {
    Sheet sheet = Sheet::empty("Sheet", {});
    for (std::uint32_t r = 0; r < 10'000; ++r) {
        for (std::uint32_t c = 0; c < 8; ++c)
            put(sheet, r, c, double(r * 8 + c) * 0.37);
        // Column index 10 is K, clear of the summed cells A to H; the first row gets "SUM(A1:H1)".
        put(sheet, r, 10, fmt::format("SUM(A{0}:H{0})", r + 1));
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Filling writes results into the sheets, so each round needs a fresh copy that still
        // lacks them. The copy is made with the clock stopped.
        std::vector<Sheet> sheets{sheet};
        state.ResumeTiming();
        Workbook::fill_missing_values(sheets);
        benchmark::DoNotOptimize(sheets);
        state.PauseTiming();
        // Destroying the cells here keeps that cost out of the measurement. The timer must run
        // again afterwards, because the next round begins by pausing it.
        sheets.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(FillMissingRowSums)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same workbook as an XLSX without cached values, through Calc.
void LibreOffice(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / fmt::format("ravilo-bench-calc-{}", ::getpid());
    fs::create_directories(dir / "profile" / "user");
    fs::create_directories(dir / "out");
    // A profile of its own keeps the user's settings out of the run and carries the option that
    // makes Calc recalculate on load.
    std::ofstream(dir / "profile" / "user" / "registrymodifications.xcu")
        << R"(<?xml version="1.0" encoding="UTF-8"?><oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item></oor:items>)";
    const Workload work = workload(static_cast<Scenario>(state.range(0)));
    {
        // The inner scope closes the script before Python reads it; otherwise its buffered end
        // might not be on disk yet.
        std::ofstream script(dir / "make.py");
        script << "import openpyxl\nbook = openpyxl.Workbook()\nsheet = book.active\n";
        script << "cells = [\n";
        // openpyxl counts rows and columns from 1 and takes text starting with "=" as a formula,
        // so C1 of TenReaders becomes (1,3,'=$Z$1*1'). The single quotes around it mean a workload
        // formula must not contain one.
        for (const auto& [ref, cell] : work.sheets[0].cells)
            script << fmt::format("({},{},{}),\n", ref.row + 1, ref.column + 1,
                                  cell.formula ? "'=" + *cell.formula + "'" : fmt::format("{}", cell.value.as_number()));
        script << "]\nfor r, c, v in cells: sheet.cell(row=r, column=c, value=v)\n";
        script << "book.save('" << (dir / "in.xlsx").string() << "')\n";
    }
    if (std::system(("/usr/bin/python3 '" + (dir / "make.py").string() + "'").c_str()) != 0) {
        state.SkipWithError("openpyxl could not write the workbook");
        return;
    }
    // The output has the same name as the input, so it needs a directory of its own.
    const std::string convert = fmt::format(
        "soffice -env:UserInstallation=file://{} --headless --convert-to xlsx --outdir '{}' '{}' >/dev/null 2>&1",
        (dir / "profile").string(), (dir / "out").string(), (dir / "in.xlsx").string());
    // Each round covers starting soffice, loading, recalculating and saving. That work happens in
    // a child process, so the wall-clock time is the figure to read, not the CPU time.
    for (auto _ : state) {
        // Removing the previous output makes the existence check below prove that this round wrote
        // the file, even if soffice exits with 0.
        fs::remove(dir / "out" / "in.xlsx");
        if (std::system(convert.c_str()) != 0 || !fs::exists(dir / "out" / "in.xlsx"))
            state.SkipWithError("soffice wrote no output");
    }
    fs::remove_all(dir);
}
BENCHMARK(LibreOffice)->Apply(scenarios)->Repetitions(3);

} // namespace
