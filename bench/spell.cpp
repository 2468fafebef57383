// Spell checking over Debian's en_US, ru_RU and uz_UZ dictionaries: words per
// second of Speller::misspelled on a 10,000-word text (one in ten misspelled)
// from one and four threads sharing one speller, beside the hunspell program's
// -l on the same file; suggest latency (p50, p99 over 200 misspellings);
// load time and the resident memory a loaded dictionary adds.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/spell/speller.hpp"
#include "core/text/utf8.hpp"
#include "tests/core/spell/generated_text.hpp"

namespace {

namespace fs = std::filesystem;
using core::spell::Speller;

// Registers four kinds of row for each dictionary name during static initialization, so they exist
// before the benchmark runner starts. The misspelled, hunspell_program and suggest rows share one
// Sample per dictionary, built on first request and kept for the life of the process. They fetch
// it before their timed loops, so building it counts in no figure. The load row uses no Sample: it
// reads the dictionary files itself and builds a new speller in each iteration.
constexpr std::size_t text_words = 10000;
// Each name serves as the file stem under /usr/share/hunspell, the name given to Speller and the
// suffix of the row's name.
const char* const dictionaries[] = {"en_US", "ru_RU", "uz_UZ"};

// A file that cannot be opened gives an empty string, not an error.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A view, not a copy: `text` must outlive the span, which is why callers keep the file contents in
// named locals.
std::span<const std::byte> bytes(const std::string& text) { return std::as_bytes(std::span(text.data(), text.size())); }

struct Sample {
    std::unique_ptr<Speller> speller;
    // The same bytes as in `file`, so that both programs check identical input.
    std::string text;
    fs::path file;
    std::vector<std::string> misspelled; // the altered words, for suggest
};

Sample make(const std::string& name) {
    const std::string base = "/usr/share/hunspell/" + name;
    const std::string aff = read(base + ".aff"), dic = read(base + ".dic");
    Sample s;
    s.speller = std::make_unique<Speller>(
        Speller::from_bytes(name, core::spell::Apostrophes::Plain, bytes(aff), bytes(dic)).value());
    auto generated = spell_test::generated_text(spell_test::plain_stems(dic), text_words);
    s.text = std::move(generated.text);
    // The min only lets the list shrink: 1,000 altered words are cut to 200, while 120 stay 120
    // and no empty strings are added.
    generated.altered.resize(std::min<std::size_t>(generated.altered.size(), 200));
    s.misspelled = std::move(generated.altered);
    s.file = fs::temp_directory_path() / ("ravilo-bench-spell-" + name + "-" + std::to_string(::getpid()) + ".txt");
    // The temporary stream closes at the end of this statement, so the text is flushed before
    // hunspell opens the file.
    std::ofstream(s.file, std::ios::binary) << s.text;
    return s;
}

// Looks up before emplace because make(name) would run as an argument even if the key were
// present. Later insertions do not move map nodes, so returned references stay valid.
Sample& sample(const std::string& name) {
    static std::map<std::string, Sample> made;
    auto found = made.find(name);
    if (found == made.end())
        found = made.emplace(name, make(name)).first;
    return found->second;
}

void misspelled(benchmark::State& state, const char* name) {
    Sample& s = sample(name);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.speller->misspelled(s.text));
    // Five iterations in 0.1 s are 50,000 words, shown as 500,000 words/s.
    state.counters["words/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * text_words), benchmark::Counter::kIsRate);
}

void hunspell_program(benchmark::State& state, const char* name) {
    Sample& s = sample(name);
    // Each iteration pays for a shell, hunspell's start and its dictionary load, whereas the
    // misspelled row finds its speller already loaded.
    const std::string command =
        "LC_ALL=C.UTF-8 hunspell -i utf-8 -l -d /usr/share/hunspell/" + std::string(name) + " < '" + s.file.string() +
        "' > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("hunspell failed");
    state.counters["words/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * text_words), benchmark::Counter::kIsRate);
}

void suggest(benchmark::State& state, const char* name) {
    Sample& s = sample(name);
    std::vector<double> ms;
    for (auto _ : state) {
        // Keeps only the last pass, so the percentiles never mix iterations.
        ms.clear();
        for (const std::string& word : s.misspelled) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(s.speller->suggest(word));
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    std::sort(ms.begin(), ms.end());
    // With 200 sorted timings p50 is ms[100] and p99 is ms[198]; for any non-empty list both
    // indexes stay below its size.
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
}

// Takes the number after the six characters of "VmRSS:"; stol skips the blanks before it and stops
// at the unit. Gives 0 when the line is not found.
long resident_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:"))
            return std::stol(line.substr(6));
    return 0;
}

void load(benchmark::State& state, const char* name) {
    const std::string base = "/usr/share/hunspell/" + std::string(name);
    // Read before the loop, so disk time is not measured and these strings are already resident
    // when `before` is taken.
    const std::string aff = read(base + ".aff"), dic = read(base + ".dic");
    long added = 0;
    for (auto _ : state) {
        const long before = resident_kb();
        auto speller = Speller::from_bytes(name, core::spell::Apostrophes::Plain, bytes(aff), bytes(dic));
        // Later iterations reuse the memory the first one's speller gave back.
        added = std::max(added, resident_kb() - before);
        // The speller is still alive when memory is read above; it is destroyed at the end of the
        // iteration, inside the timed part.
        benchmark::DoNotOptimize(speller);
    }
    state.counters["rss_added_MB"] = static_cast<double>(added) / 1024.0;
}

// Nothing reads the value; the variable exists so that its initializer runs the registrations.
[[maybe_unused]] const bool registered = [] {
    for (const char* name : dictionaries) {
        benchmark::RegisterBenchmark((std::string("misspelled/") + name).c_str(), misspelled, name)
            ->Unit(benchmark::kMillisecond)
            ->Threads(1)
            ->Threads(4)
            ->UseRealTime();
        // Wall time, because the work happens in a child process whose processor time the
        // benchmark's own thread does not show.
        benchmark::RegisterBenchmark((std::string("hunspell_l/") + name).c_str(), hunspell_program, name)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        // One iteration is enough, since the body times each word separately.
        benchmark::RegisterBenchmark((std::string("suggest/") + name).c_str(), suggest, name)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark((std::string("load/") + name).c_str(), load, name)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    return true;
}();

} // namespace
