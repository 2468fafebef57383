// Pages per second of "ravilo-cli ocr" against the tesseract program on the
// same pages, both using every core: the driver across one PDF's pages, the
// program as one process per page image.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int page_count = 8;
const char* const tessdata = "/usr/share/tesseract-ocr/5/tessdata";

struct Pages {
    fs::path folder;
    fs::path pdf;
    fs::path cli;
};

int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Eight grey pages at 300 dpi and a PDF of them, made once per process.
const Pages& pages() {
    static const Pages made = [] {
        Pages p;
        p.folder = fs::temp_directory_path() / ("ravilo-bench-ocr-" + std::to_string(::getpid()));
        fs::create_directories(p.folder);
        std::string list;
        for (int i = 0; i < page_count; ++i) {
            auto image = p.folder / ("page" + std::to_string(i) + ".png");
            std::string command = "convert -size 2480x1200 xc:white -font DejaVu-Sans -pointsize 12 -density 300 "
                                  "-units PixelsPerInch -fill black";
            for (int line = 0; line < 8; ++line)
                command += " -annotate +150+" + std::to_string(150 + line * 120) +
                           " 'Sahifa " + std::to_string(i + 1) + ": O‘zbekiston Respublikasi poytaxti Toshkent shahri'";
            run(command + " -colorspace Gray -alpha off -depth 8 '" + image.string() + "'");
            list += " '" + image.string() + "'";
        }
        p.cli = fs::canonical("/proc/self/exe").parent_path().parent_path() / "cli" / "ravilo-cli";
        p.pdf = p.folder / "scan.pdf";
        run("'" + p.cli.string() + "' pdf images '" + p.pdf.string() + "'" + list);
        return p;
    }();
    return made;
}

void ravilo_cli_ocr(benchmark::State& state) {
    const auto& p = pages();
    auto out = p.folder / "cli.txt";
    for (auto _ : state)
        if (run("OMP_THREAD_LIMIT=1 '" + p.cli.string() + "' ocr '" + p.pdf.string() + "' --lang uzb --tessdata " + tessdata +
                " --out '" + out.string() + "'") != 0)
            state.SkipWithError("ravilo-cli ocr failed");
    state.counters["pages_per_second"] =
        benchmark::Counter(static_cast<double>(page_count), benchmark::Counter::kIsIterationInvariantRate);
}

void tesseract_program(benchmark::State& state) {
    const auto& p = pages();
    auto jobs = std::to_string(std::max(1u, std::thread::hardware_concurrency()));
    for (auto _ : state)
        if (run("cd '" + p.folder.string() + "' && ls page*.png | xargs -P " + jobs +
                " -I{} env OMP_THREAD_LIMIT=1 tesseract {} {}.out -l uzb --tessdata-dir " + tessdata) != 0)
            state.SkipWithError("tesseract failed");
    state.counters["pages_per_second"] =
        benchmark::Counter(static_cast<double>(page_count), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(ravilo_cli_ocr)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(tesseract_program)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
