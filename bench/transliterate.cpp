// Transliteration throughput on a large Uzbek text, in process and through the
// command-line driver as a whole process, beside ICU's own
// transliterator run as `uconv -x` on the same bytes. Bytes per second are
// input bytes; the uconv rows include its process start and file I/O, so
// they are a yardstick, not a like-for-like comparison.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

#include "core/translate/segment.hpp"
#include "core/transliterate/transliterate.hpp"

namespace {

const char* const cyrillic_paragraph =
    "Ўзбекистон Республикаси Марказий Осиёнинг қоқ марказида жойлашган. Мамлакат пойтахти — Тошкент шаҳри. "
    "ШАҲАР аҳолиси йилдан-йилга кўпаймоқда, янги мактаблар, шифохоналар ва кутубхоналар қурилмоқда. "
    "Ёшлар чет тилларини ўрганиб, илм-фан ва ҳунармандчилик билан шуғулланмоқда; сҳема бўйича иш олиб борилади.\n\n";

// About `mib` MiB of whole paragraphs.
const std::string& uzbek_text(std::string_view script, std::int64_t mib = 8) {
    static std::map<std::pair<std::string, std::int64_t>, std::string> made;
    auto& text = made[{std::string(script), mib}];
    if (text.empty()) {
        std::string cyrillic;
        while (cyrillic.size() < static_cast<std::size_t>(mib << 20))
            cyrillic += cyrillic_paragraph;
        text = script == "latin" ? *core::transliterate::transliterate(cyrillic, "uz_cyrillic", "uz_latin")
                                 : std::move(cyrillic);
    }
    return text;
}

// The size in MiB is the argument: equal rates at every size show the pass is linear.
void run_ours(benchmark::State& state, std::string_view script, const char* from, const char* to) {
    const auto& text = uzbek_text(script, state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(core::transliterate::transliterate(text, from, to));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_OursCyrillicToLatin(benchmark::State& state) { run_ours(state, "cyrillic", "uz_cyrillic", "uz_latin"); }
void BM_OursLatinToCyrillic(benchmark::State& state) { run_ours(state, "latin", "uz_latin", "uz_cyrillic"); }
void BM_OursCyrillicToNewLatin(benchmark::State& state) {
    run_ours(state, "cyrillic", "uz_cyrillic", "uz_latin_new");
}

void run_uconv(benchmark::State& state, std::string_view script, const char* transform) {
    const auto dir = std::filesystem::temp_directory_path() / ("ravilo-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto input = dir / "input.txt";
    std::ofstream(input, std::ios::binary) << uzbek_text(script);
    const std::string command = "uconv -f utf-8 -t utf-8 -x " + std::string(transform) + " -o '" +
                                (dir / "output.txt").string() + "' '" + input.string() + "'";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("uconv failed (is icu-devtools installed?)");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * uzbek_text(script).size()));
    std::filesystem::remove_all(dir);
}

void BM_UconvCyrillicToLatin(benchmark::State& state) { run_uconv(state, "cyrillic", "uz_Cyrl-uz_Latn"); }
void BM_UconvLatinToCyrillic(benchmark::State& state) { run_uconv(state, "latin", "uz_Latn-uz_Cyrl"); }

// The whole process as a user runs it: 10 MiB of Latin text through
// "ravilo-cli translit", start-up and output included, from a file or from
// a pipe that cat fills (cat's own time included: a pipe has a writer); the
// rate is set beside the in-process one of BM_OursLatinToCyrillic.
void run_driver(benchmark::State& state, bool from_pipe) {
    const auto dir = std::filesystem::temp_directory_path() / ("ravilo-bench-driver-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto input = dir / "input.txt";
    std::string text;
    while (text.size() < (std::size_t{10} << 20))
        text += uzbek_text("latin", 1);
    std::ofstream(input, std::ios::binary) << text;
    const auto cli = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "cli" / "ravilo-cli";
    const std::string converter = "'" + cli.string() + "' translit uz_latin uz_cyrillic";
    const std::string command = from_pipe ? "cat '" + input.string() + "' | " + converter + " > /dev/null"
                                          : converter + " < '" + input.string() + "' > /dev/null";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ravilo-cli translit failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    std::filesystem::remove_all(dir);
}

void BM_DriverLatinToCyrillic(benchmark::State& state) { run_driver(state, false); }
void BM_DriverLatinToCyrillicFromPipe(benchmark::State& state) { run_driver(state, true); }

void BM_SegmentText(benchmark::State& state) {
    const auto& text = uzbek_text("latin");
    for (auto _ : state)
        benchmark::DoNotOptimize(core::translate::segment_text(text, 1800));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

} // namespace

BENCHMARK(BM_OursCyrillicToLatin)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UconvCyrillicToLatin)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursLatinToCyrillic)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UconvLatinToCyrillic)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DriverLatinToCyrillic)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DriverLatinToCyrillicFromPipe)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursCyrillicToNewLatin)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegmentText)->Unit(benchmark::kMillisecond);
