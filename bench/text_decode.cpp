// Decoding 100 MB of windows-1251 text (detection included) against the
// uchardet program followed by iconv on the same file. Most of decode's time
// is the detector reading the whole input, then four candidate decodings.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/text/decode.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t target_size = 100u << 20;

struct Sample {
    fs::path file;
    std::string bytes;
};

// Russian prose in windows-1251, repeated to 100 MB; written once per process.
const Sample& sample() {
    static const Sample made = [] {
        // "Москва - столица России. В этом городе живёт много людей.\r\n" in windows-1251.
        const std::string line =
            "\xCC\xEE\xF1\xEA\xE2\xE0 - \xF1\xF2\xEE\xEB\xE8\xF6\xE0 \xD0\xEE\xF1\xF1\xE8\xE8. \xC2 \xFD\xF2\xEE\xEC "
            "\xE3\xEE\xF0\xEE\xE4\xE5 \xE6\xE8\xE2\xB8\xF2 \xEC\xED\xEE\xE3\xEE \xEB\xFE\xE4\xE5\xE9.\r\n";
        Sample s;
        s.bytes.reserve(target_size + line.size());
        while (s.bytes.size() < target_size)
            s.bytes += line;
        s.file = fs::temp_directory_path() / ("ravilo-bench-text-" + std::to_string(::getpid()) + ".txt");
        std::ofstream(s.file, std::ios::binary).write(s.bytes.data(), static_cast<std::streamsize>(s.bytes.size()));
        std::atexit([] {
            std::error_code ec;
            fs::remove(sample().file, ec);
        });
        return s;
    }();
    return made;
}

void set_rate(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample().bytes.size()));
}

void text_decode(benchmark::State& state) {
    const auto& s = sample();
    auto bytes = std::span(reinterpret_cast<const std::byte*>(s.bytes.data()), s.bytes.size());
    for (auto _ : state) {
        auto decoded = core::text::decode(bytes);
        if (decoded.encoding != core::text::Encoding::windows_1251())
            state.SkipWithError("detected the wrong encoding");
        benchmark::DoNotOptimize(decoded.text.data());
    }
    set_rate(state);
}

void uchardet_then_iconv(benchmark::State& state) {
    const auto& s = sample();
    std::string command = "enc=$(uchardet '" + s.file.string() + "') && iconv -f \"$enc\" -t UTF-8 '" + s.file.string() +
                          "' > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("uchardet or iconv failed");
    set_rate(state);
}

BENCHMARK(text_decode)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(uchardet_then_iconv)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
