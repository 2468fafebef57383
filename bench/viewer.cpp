// The viewer's page pipeline on a 300-page PDF: the time from opening to the
// first page's image through the render thread, and pages per second at
// scale 1 and 2, beside pdftoppm rendering the same pages at the same
// resolution (72 and 144 dpi).
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "app/screens/viewer/open.hpp"
#include "app/screens/viewer/renderer.hpp"
#include "bench/timed_run.hpp"
#include "core/pdf/pdf.hpp"

namespace {

namespace fs = std::filesystem;
using namespace app::viewer;

constexpr int page_count = 300;
constexpr int measured_pages = 20;

const fs::path& folder() {
    static const fs::path made = [] {
        auto path = fs::temp_directory_path() / fmt::format("ravilo-bench-viewer-{}", ::getpid());
        fs::create_directories(path);
        return path;
    }();
    return made;
}

app::viewer::PdfAccess engine() {
    return [] { return core::Result<core::pdf::PdfEngine*>(&core::pdf::PdfEngine::shared()); };
}

// A4 pages of body text in DejaVu Sans, made once per process.
const fs::path& document() {
    static const fs::path made = [] {
        auto path = folder() / "book.pdf";
        auto writer = core::pdf::PdfWriter::create();
        auto bytes = core::pdf::read_file_bytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        if (!writer || !bytes)
            return fs::path();
        auto font = writer->load_font(*bytes);
        if (!font)
            return fs::path();
        for (int page = 0; page < page_count; ++page) {
            auto handle = writer->add_page(595, 842);
            if (!handle)
                return fs::path();
            for (int line = 0; line < 45; ++line) {
                auto text = fmt::format("Sahifa {} satr {}: O\u02BBzbekiston, \u0422\u043E\u0448\u043A\u0435\u043D\u0442, "
                                        "the quick brown fox jumps over the lazy dog.",
                                        page + 1, line + 1);
                (void)writer->add_text(*handle, *font, 10, text,
                                       core::pdf::Matrix{1, 0, 0, 1, 50, 790 - 16.0 * line}, {});
            }
        }
        if (!writer->save(path))
            return fs::path();
        return path;
    }();
    return made;
}

bool ready(benchmark::State& state) {
    auto bound = core::pdf::bind_pdfium(fs::path(RAVILO_PDFIUM_LIBRARY).parent_path());
    if (!bound || document().empty()) {
        state.SkipWithError("PDFium or the generated PDF is not available");
        return false;
    }
    return true;
}

app::jobs::Repaint no_repaint() {
    return std::make_shared<const std::function<void()>>([] {});
}

app::platform::Texture no_upload(const core::pdf::RgbaImage&, const std::string&) {
    return {};
}

RenderContext context_of(const Prepared& prepared) {
    return {prepared.source, engine(), prepared.page_sizes, {}};
}

// Open, start the render thread, ask for page 1 and wait for its image.
void BM_FirstPage(benchmark::State& state) {
    if (!ready(state))
        return;
    OpenServices services{folder() / "cache", {}, engine()};
    for (auto _ : state) {
        auto prepared = open_pdf(services, document(), core::CancelToken());
        if (!prepared) {
            state.SkipWithError(prepared.error().text().c_str());
            return;
        }
        PageTextures textures(PageRenderer(source_renderer(context_of(*prepared)), no_repaint()), no_upload);
        textures.request_visible(Surface::Page, 0, 1, 1.0f);
        while (!textures.get(Surface::Page, 0)) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            textures.receive();
        }
    }
}
BENCHMARK(BM_FirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Twenty pages through the render thread at a scale of 1 or 2 device pixels per point.
void BM_RenderThroughput(benchmark::State& state) {
    if (!ready(state))
        return;
    float scale = static_cast<float>(state.range(0));
    OpenServices services{folder() / "cache", {}, engine()};
    auto prepared = open_pdf(services, document(), core::CancelToken());
    if (!prepared) {
        state.SkipWithError(prepared.error().text().c_str());
        return;
    }
    std::uint32_t key = 0;
    for (auto _ : state) {
        PageRenderer renderer(source_renderer(context_of(*prepared)), no_repaint());
        // A new scale key each round, so nothing is skipped as pending.
        ++key;
        for (std::size_t page = 0; page < measured_pages; ++page)
            renderer.request({page, Surface::Page, key}, scale);
        int received = 0;
        while (received < measured_pages) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            for (const auto& rendered : renderer.drain())
                received += rendered.image ? 1 : 0;
        }
    }
    state.SetItemsProcessed(state.iterations() * measured_pages);
}
BENCHMARK(BM_RenderThroughput)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// pdftoppm on the same twenty pages at 72 or 144 dpi.
void BM_Pdftoppm(benchmark::State& state) {
    if (!ready(state))
        return;
    auto dpi = state.range(0);
    auto command = fmt::format("pdftoppm -r {} -f 1 -l {} {} {}", dpi, measured_pages, bench::quoted(document()),
                               bench::quoted(folder() / "ppm"));
    bench::program(state, fmt::format("pdftoppm-{}", dpi), command, folder() / "time.txt");
    state.SetItemsProcessed(state.iterations() * measured_pages);
}
BENCHMARK(BM_Pdftoppm)->Arg(72)->Arg(144)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
