// Commands as a user runs them, each a whole process under GNU time beside
// its peer in the same run, the two taking turns: "ravilo-cli xlsx eval" of
// one cell and "ravilo-cli xlsx dump" of the workbook bench/make_book.py
// writes with openpyxl (10,000 rows of eight numbers, two texts and a SUM,
// no cached values) beside openpyxl loading it, and "ravilo-cli translit" of
// 20 MB of Uzbek Latin through a pipe beside the same input from a file.
// Each row gives both sides' median wall seconds and peak resident size, the
// medians of the ratios pair by pair (wall and processor time), and the load
// average at its end.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/timed_run.hpp"
#include "core/transliterate/transliterate.hpp"

namespace {

namespace fs = std::filesystem;
using bench::cli;
using bench::quoted;

const fs::path& folder() {
    static const fs::path made = bench::scratch_folder("commands");
    return made;
}

fs::path book() {
    const auto path = folder() / "book.xlsx";
    if (!fs::exists(path)) {
        // Debian's python3 carries python3-openpyxl.
        const auto command = "/usr/bin/python3 " + quoted(fs::path(RAVILO_SOURCE_DIR) / "bench" / "make_book.py") + " " + quoted(path);
        if (std::system(command.c_str()) != 0)
            return {};
    }
    return path;
}

fs::path openpyxl_load() {
    const auto path = folder() / "load.py";
    std::ofstream(path) << "import sys, openpyxl\nopenpyxl.load_workbook(sys.argv[1])\n";
    return path;
}

double load_average() {
    double one = 0;
    std::ifstream("/proc/loadavg") >> one;
    return one;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Runs `ours` and `peer` in turn once per iteration and sets the counters;
// false (the row skipped) when either fails.
bool in_turn(benchmark::State& state, const std::string& ours, const std::string& peer, bench::Shell shell) {
    std::vector<bench::Usage> mine, theirs;
    std::vector<double> speed, cpu, memory;
    for (auto _ : state) {
        const auto a = bench::timed(ours, folder() / "time.txt", shell);
        const auto b = bench::timed(peer, folder() / "time.txt", shell);
        if (!a || !b) {
            state.SkipWithError(("failed: " + (a ? peer : ours)).c_str());
            return false;
        }
        state.SetIterationTime(a->wall);
        mine.push_back(*a);
        theirs.push_back(*b);
        speed.push_back(b->wall / a->wall);
        cpu.push_back(b->cpu / a->cpu);
        memory.push_back(a->peak_mib / b->peak_mib);
    }
    const auto us = bench::median(mine), them = bench::median(theirs);
    state.counters["ours_wall_s"] = us.wall;
    state.counters["peer_wall_s"] = them.wall;
    state.counters["peer_over_ours"] = median(speed);
    // On a loaded machine the processor time is the steadier of the two.
    state.counters["peer_over_ours_cpu"] = median(cpu);
    state.counters["ours_peak_MiB"] = us.peak_mib;
    state.counters["peer_peak_MiB"] = them.peak_mib;
    state.counters["peak_ours_over_peer"] = median(memory);
    state.counters["load_1min"] = load_average();
    return true;
}

void XlsxEvalBesideOpenpyxlLoad(benchmark::State& state) {
    const auto path = book();
    in_turn(state, quoted(cli()) + " xlsx eval " + quoted(path) + " Sheet!K1",
            "/usr/bin/python3 " + quoted(openpyxl_load()) + " " + quoted(path), bench::Shell::No);
}

// written_MB_per_s is the dump's text over the time the dump takes beyond
// the eval of one cell, which loads the same workbook.
void XlsxDumpBesideOpenpyxlLoad(benchmark::State& state) {
    const auto path = book();
    const auto dumped = folder() / "dump.txt";
    const auto dump = quoted(cli()) + " xlsx dump " + quoted(path);
    if (std::system((dump + " > " + quoted(dumped)).c_str()) != 0) {
        state.SkipWithError("xlsx dump failed");
        return;
    }
    if (!in_turn(state, dump, "/usr/bin/python3 " + quoted(openpyxl_load()) + " " + quoted(path), bench::Shell::No))
        return;
    std::vector<bench::Usage> evals;
    for (int i = 0; i < 5; ++i)
        if (auto usage = bench::timed(quoted(cli()) + " xlsx eval " + quoted(path) + " Sheet!K1", folder() / "time.txt", bench::Shell::No))
            evals.push_back(*usage);
    const double megabytes = double(fs::file_size(dumped)) / 1e6;
    const double writing = state.counters["ours_wall_s"] - bench::median(evals).wall;
    state.counters["dump_MB"] = megabytes;
    state.counters["written_MB_per_s"] = writing > 0 ? megabytes / writing : 0;
}

// 20 MB of Latin paragraphs; with the argument 1, one line without a line feed.
fs::path latin_text(bool one_line) {
    const auto path = folder() / (one_line ? "latin-line.txt" : "latin.txt");
    if (fs::exists(path))
        return path;
    const std::string paragraph =
        "Ўзбекистон Республикаси Марказий Осиёнинг қоқ марказида жойлашган. Мамлакат пойтахти — Тошкент шаҳри. "
        "ШАҲАР аҳолиси йилдан-йилга кўпаймоқда, янги мактаблар, шифохоналар ва кутубхоналар қурилмоқда. "
        "Ёшлар чет тилларини ўрганиб, илм-фан ва ҳунармандчилик билан шуғулланмоқда; сҳема бўйича иш олиб борилади.\n\n";
    std::string latin = *core::transliterate::transliterate(paragraph, "uz_cyrillic", "uz_latin");
    if (one_line)
        std::replace(latin.begin(), latin.end(), '\n', ' ');
    std::string text;
    while (text.size() < 20'000'000)
        text += latin;
    text.resize(20'000'000);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// ours is the pipe, the peer the same input from a file.
void TranslitPipeBesideFile(benchmark::State& state) {
    const auto in = latin_text(state.range(0) == 1);
    const auto command = quoted(cli()) + " translit uz_latin uz_cyrillic";
    if (!in_turn(state, "cat " + quoted(in) + " | " + command, command + " < " + quoted(in), bench::Shell::Yes))
        return;
    const double megabytes = double(fs::file_size(in)) / 1e6;
    state.counters["pipe_MB_per_s"] = megabytes / state.counters["ours_wall_s"];
    state.counters["file_MB_per_s"] = megabytes / state.counters["peer_wall_s"];
}

void clean_up(benchmark::State& state) { bench::remove_after_rows(state, folder()); }

} // namespace

BENCHMARK(XlsxEvalBesideOpenpyxlLoad)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(XlsxDumpBesideOpenpyxlLoad)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(TranslitPipeBesideFile)->Arg(0)->Arg(1)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(clean_up)->UseManualTime()->Iterations(1);
