// A 200-slide PPTX with 100 MB of pictures (one 500 KB PNG of noise per
// slide, so nothing compresses), written by bench/make_deck.py: opened, one
// title rewritten and saved in process; resaved by "ravilo-cli pptx resave";
// and converted to PPTX by LibreOffice, the last two under GNU time. The
// ratios row gives wall_vs_soffice and peak_vs_soffice (ravilo-cli over
// LibreOffice) and checks that every picture of our saved file kept its
// compressed bytes, CRC and method.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/timed_run.hpp"
#include "core/presentation/presentation.hpp"
#include "core/presentation/runs.hpp"

namespace {

namespace fs = std::filesystem;
namespace presentation = core::document::presentation;
using bench::quoted;

// Paths shared by the rows that work on the deck. What the rows write goes under folder; cli lies
// outside it, in the build tree.
struct Files {
    fs::path folder;
    fs::path deck;
    fs::path cli;
};

// Every picture of the second file has the method, CRC and compressed size of
// the first one's.
constexpr const char* compare_pictures = R"py(import sys, zipfile
a, b = (zipfile.ZipFile(p) for p in sys.argv[1:3])
pictures = [i for i in a.infolist() if i.filename.startswith("ppt/media/")]
other = {i.filename: i for i in b.infolist()}
same = all(i.filename in other and (i.compress_type, i.CRC, i.compress_size) ==
           (other[i.filename].compress_type, other[i.filename].CRC, other[i.filename].compress_size) for i in pictures)
sys.exit(0 if pictures and same else 1)
)py";

// The static runs the setup once, on the first call, which the rows make before their timed loops.
// A deck that cannot be made is only reported here; the rows that open it then fail by themselves.
const Files& files() {
    static const Files made = [] {
        Files f;
        f.folder = fs::temp_directory_path() / ("ravilo-bench-pptx-" + std::to_string(::getpid()));
        fs::create_directories(f.folder);
        // Found from the running binary: build/bench/program leads two levels up to build, then to
        // build/cli/ravilo-cli. /proc makes this Linux-only.
        f.cli = fs::canonical("/proc/self/exe").parent_path().parent_path() / "cli" / "ravilo-cli";
        f.deck = f.folder / "harvest.pptx";
        // The temporary stream closes at the end of the statement, so the script is complete
        // before ratios runs it.
        std::ofstream(f.folder / "compare.py") << compare_pictures;
        // The 200 is the slide count that open_deck checks for; change both together.
        auto command = "/usr/bin/python3 " + quoted(fs::path(RAVILO_SOURCE_DIR) / "bench" / "make_deck.py") + " " + quoted(f.deck) + " 200 408";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "cannot make the deck\n");
        return f;
    }();
    return made;
}

// Linux gives ru_maxrss in KiB. It is the highest value since the process started and never falls,
// so a row also shows the peak of rows before it.
double peak_mib() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A 200,000-line paste into a new slide, saved, then pasted over with its
// first and last lines changed and saved again; first, so that the peak is
// the paste's alone.
void paste_and_save(benchmark::State& state) {
    std::string lines;
    for (int i = 0; i < 200'000; ++i) lines += "line number " + std::to_string(i) + " of the paste\n";
    // The 200,000 old lines stay as they were, with a new line put in front and "last" after their
    // final newline. Together that is 6,288,908 bytes, about 6.0 MiB.
    const std::string changed = "changed first\n" + lines + "last";
    const auto folder = fs::temp_directory_path() / ("ravilo-bench-paste-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const presentation::edit::TextTarget body{presentation::edit::TextTarget::Shape{1}};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto deck = presentation::Presentation::blank();
        // The order matters: the deck is tested before it is used, and the slide must exist before
        // its text is set. Both saves go to one path, so the second replaces the first's file.
        if (!deck || !deck->add_slide(std::nullopt, 1) || !deck->set_text(0, body, lines) ||
            !deck->save(folder / "paste.pptx") || !deck->set_text(0, body, changed) || !deck->save(folder / "paste.pptx")) {
            state.SkipWithError("the paste did not save");
            // Leaves the loop rather than the function, so the folder is still removed below.
            break;
        }
        state.SetIterationTime(seconds_since(start));
    }
    state.counters["paste_MiB"] = double(changed.size()) / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = peak_mib();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

void open_deck(benchmark::State& state) {
    const auto& f = files();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto deck = presentation::Presentation::open(f.deck);
        // The time is taken before the slide count is checked, so the check costs the row nothing.
        state.SetIterationTime(seconds_since(start));
        if (!deck || deck->views.size() != 200) {
            state.SkipWithError("the deck did not load");
            return;
        }
    }
    state.counters["input_MiB"] = double(fs::file_size(f.deck)) / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = peak_mib();
}

void open_edit_save(benchmark::State& state) {
    const auto& f = files();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto deck = presentation::Presentation::open(f.deck);
        if (!deck) {
            state.SkipWithError("the deck did not load");
            return;
        }
        // Writes straight into the first slide's tree, which must hold a paragraph. touch has to
        // name the same slide, and to come before the save.
        presentation::runs::write_paragraph(*deck->slides[0].root.find("p"), "Slide 1 of the grain harvest");
        deck->touch(0);
        // The saved file stays in the folder, because ratios compares its pictures later.
        if (!deck->save(f.folder / "edited.pptx")) {
            state.SkipWithError("the deck did not save");
            return;
        }
        state.SetIterationTime(seconds_since(start));
    }
    state.counters["peak_MiB"] = peak_mib();
}

void ravilo_cli_resave(benchmark::State& state) {
    const auto& f = files();
    // ratios looks the result up under this name, and "soffice" below, so the names must match
    // there.
    bench::program(state, "ravilo",
                   quoted(f.cli) + " pptx resave " + quoted(f.deck) + " " + quoted(f.folder / "resaved.pptx"),
                   f.folder / "time.txt");
}

// Uses the same profile folder as the conversion row and runs before it, so creating the profile
// is not counted in the conversion.
void soffice_warm_up(benchmark::State& state) { bench::soffice_warm_up(state, files().folder / "profile"); }

void soffice_convert_to_pptx(benchmark::State& state) {
    const auto& f = files();
    bench::program(state, "soffice",
                   "soffice -env:UserInstallation=file://" + (f.folder / "profile").string() +
                       " --headless --convert-to pptx --outdir " + quoted(f.folder / "soffice") + " " + quoted(f.deck),
                   f.folder / "time.txt");
}

void ratios(benchmark::State& state) {
    const auto& f = files();
    // Nothing is measured here, but a manual-time row still has to run its loop and set a time.
    for (auto _ : state)
        state.SetIterationTime(0);
    auto compare = [&](const fs::path& saved) {
        // 1 means that the script found pictures and all of them match; a missing file or a deck
        // with no pictures gives 0.
        auto command = "/usr/bin/python3 " + quoted(f.folder / "compare.py") + " " + quoted(f.deck) + " " + quoted(saved);
        return std::system(command.c_str()) == 0 ? 1.0 : 0.0;
    };
    state.counters["raw_pictures_edited"] = compare(f.folder / "edited.pptx");
    state.counters["raw_pictures_resaved"] = compare(f.folder / "resaved.pptx");
    auto& m = bench::medians();
    // Looked up with contains first, as indexing a missing name would add an empty entry and
    // divide by it. A ratio below 1 favours ravilo-cli: 2 s against 8 s gives 0.25.
    if (m.contains("ravilo") && m.contains("soffice")) {
        state.counters["wall_vs_soffice"] = m["ravilo"].wall / m["soffice"].wall;
        state.counters["peak_vs_soffice"] = m["ravilo"].peak_mib / m["soffice"].peak_mib;
    } else {
        state.SkipWithError("a program row failed");
    }
    std::error_code ignored;
    // files() will not make the folder again in this process, so this row has to stay the last one
    // registered.
    fs::remove_all(f.folder, ignored);
}

BENCHMARK(paste_and_save)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(open_deck)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(open_edit_save)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ravilo_cli_resave)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(soffice_warm_up)->UseManualTime()->Iterations(1);
BENCHMARK(soffice_convert_to_pptx)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(ratios)->UseManualTime()->Iterations(1);

} // namespace
