// The layout engine on a 300-page LibreOffice-made DOCX (Uzbek Latin and
// Cyrillic, Karakalpak and Russian text, headings, lists, tables, pictures,
// footnotes, "Page N of M" bands): the whole layout beside LibreOffice
// converting the same file to PDF, the same on web layout's one sheet, the
// relayout after one keystroke, and the glyph atlas drawing pages at its cap.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <unistd.h>

#include "app/editor/fonts/glyph_atlas.hpp"
#include "app/editor/fonts/faces.hpp"
#include "app/editor/layout/layout.hpp"
#include "core/document/io.hpp"
#include "core/docx/docx.hpp"

namespace {
namespace doc = core::document;
namespace fs = std::filesystem;

// Times document layout, relayout after an edit and glyph drawing on one generated DOCX, with
// LibreOffice's conversion of the same file as the yardstick. The first row to call sample() has a
// Python script write the file and parses it; later rows share the result, which stays const. Rows
// that lay out or draw need the parsed document, while the LibreOffice row needs only the file,
// and each skips itself with an error when its part is absent. Preparation happens before the
// timed loops, and the counters report what was produced so that a time can be judged beside it.
struct Sample {
    fs::path dir, docx;
    std::shared_ptr<const doc::Document> document;
};

const Sample& sample() {
    static const Sample made = [] {
        Sample s;
        s.dir = fs::temp_directory_path() / fmt::format("ravilo-bench-typeset-{}", ::getpid());
        fs::create_directories(s.dir);
        s.docx = s.dir / "sample.docx";
        std::string command = fmt::format("python3 '{}/tests/core/typeset/sample_doc.py' '{}' 400", RAVILO_SOURCE_DIR,
                                          s.docx.string());
        // Returns with `docx` set but `document` null, so rows must test for what they use and not
        // assume that a set path means a file.
        if (std::system(command.c_str()) != 0)
            return s;
        doc::docx::install_reader(doc::FormatRegistry::shared());
        // A file that fails to parse leaves `document` null but stays on disk, so the LibreOffice
        // row can still run.
        if (auto read = doc::read_path(s.docx, doc::DocFormat::Docx))
            s.document = std::make_shared<const doc::Document>(std::move(*read));
        return s;
    }();
    return made;
}

void BM_LayOutDocx(benchmark::State& state) {
    const auto& s = sample();
    if (!s.document)
        return state.SkipWithError("no sample document");
    const auto& catalog = core::fonts::FontCatalog::shared();
    std::size_t pages = 0;
    for (auto _ : state) {
        auto laid = app::editor::layout::lay_out_document(*s.document, catalog);
        // A failed layout does not skip the row; it shows as a `pages` counter of 0, which makes
        // its time meaningless.
        pages = laid ? laid->count() : 0;
    }
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_LayOutDocx)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same on web layout's one sheet, 1200 px wide at zoom 1: what every edit costs there.
void BM_LayOutDocxOnOneSheet(benchmark::State& state) {
    const auto& s = sample();
    if (!s.document)
        return state.SkipWithError("no sample document");
    const auto& catalog = core::fonts::FontCatalog::shared();
    // Made before the loop, so every iteration is handed the same OpenFaces.
    auto faces = std::make_shared<core::typeset::OpenFaces>();
    // Converts pixels to points at 96 pixels to 72 points: 1200 px become a sheet about 900 pt
    // wide.
    const core::typeset::Sheet sheet{1200 / 1.3333334f};
    float height = 0;
    for (auto _ : state) {
        auto laid = app::editor::layout::lay_out_document(*s.document, catalog, {}, faces, sheet);
        // Stays 0 unless the layout succeeded with exactly one page; the count is tested before
        // front() is reached.
        height = laid && laid->count() == 1 ? laid->pages.front()->height : 0;
    }
    state.counters["sheet_pt"] = static_cast<double>(height);
}
BENCHMARK(BM_LayOutDocxOnOneSheet)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibreOfficeDocxToPdf(benchmark::State& state) {
    const auto& s = sample();
    // Tests the file, not `document`: soffice reads the DOCX itself and does not depend on our
    // reader.
    if (s.docx.empty() || !fs::exists(s.docx))
        return state.SkipWithError("no sample document");
    // A profile inside the sample's folder keeps the run apart from the user's own. It does not
    // exist at first, so the first of the two iterations also builds it.
    std::string command = fmt::format(
        "soffice -env:UserInstallation=file://{}/profile --headless --convert-to pdf --outdir '{}' '{}' >/dev/null 2>&1",
        s.dir.string(), s.dir.string(), s.docx.string());
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("soffice failed");
}
BENCHMARK(BM_LibreOfficeDocxToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// One character typed into the first paragraph on page 150, then taken away again.
void BM_RelayoutAfterKeystroke(benchmark::State& state) {
    const auto& s = sample();
    if (!s.document)
        return state.SkipWithError("no sample document");
    const auto& catalog = core::fonts::FontCatalog::shared();
    app::editor::layout::Paginator paginator(catalog);
    // The paginator must hold a full layout first: it supplies the page start below and is what
    // the relayouts begin from.
    if (!paginator.lay_out(s.document))
        return state.SkipWithError("layout failed");
    // Index 149 is page 150. The block that opens the page may have begun on the page before, so
    // the search starts one later: if the page starts in block 700 and 701 is a table, a paragraph
    // at 702 is chosen.
    std::size_t block = paginator.layout()[149].start.block + 1;
    while (block < s.document->blocks.size() && !std::holds_alternative<doc::Paragraph>(s.document->blocks[block]))
        ++block;
    // Edits a copy, since the other rows share the original; both versions exist before timing
    // starts, so copying is not measured.
    auto typed = std::make_shared<doc::Document>(*s.document);
    auto& runs = std::get<doc::Paragraph>(typed->blocks[block]).runs;
    runs.front().text = "x" + runs.front().text;
    std::shared_ptr<const doc::Document> versions[] = {typed, s.document};
    std::size_t turn = 0, laid = 0;
    for (auto _ : state) {
        // Starts with the typed version because the paginator holds the original. Turns 0, 1, 2
        // pass typed, original, typed, so each call meets a real change of one character.
        auto relaid = paginator.relayout(versions[turn++ % 2], block, 0);
        if (!relaid || !relaid->converged)
            return state.SkipWithError("relayout did not converge");
        // Overwritten each time: the counter gives the pages of the last relayout, not a sum or a
        // mean.
        laid = relaid->pages_laid;
    }
    state.counters["pages_laid"] = static_cast<double>(laid);
}
BENCHMARK(BM_RelayoutAfterKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every page drawn in turn at two zooms: the atlas stays within its cap.
void BM_AtlasOverTheDocument(benchmark::State& state) {
    const auto& s = sample();
    if (!s.document)
        return state.SkipWithError("no sample document");
    // Laid out once before the loop, so the row times only the glyph requests.
    auto laid = app::editor::layout::lay_out_document(*s.document, core::fonts::FontCatalog::shared());
    if (!laid)
        return state.SkipWithError("layout failed");
    // Set before the atlas is built from it, and read again at the end to work out the cap.
    app::editor::fonts::GlyphAtlas::Limits limits;
    limits.gl = false;
    app::editor::fonts::GlyphAtlas atlas(limits);
    std::size_t most = 0;
    for (auto _ : state) {
        // The zoom changes the pixel size asked for: 12 pt text is requested at about 16 px, then
        // at 40 px, so the second round adds new sizes to the same atlas.
        for (float zoom : {1.0f, 2.5f})
            for (std::size_t p = 0; p < laid->count(); ++p) {
                // Each page counts as one frame of its own.
                atlas.begin_frame();
                for (const auto& mark : (*laid)[p].marks)
                    if (const auto* text = std::get_if<core::typeset::PlacedText>(&mark)) {
                        const auto& face = text->face->face();
                        // Built once per piece of text, since its glyphs share one face.
                        std::string key = app::editor::fonts::atlas_family(face);
                        for (const auto& glyph : text->glyphs)
                            atlas.glyph(key, face, glyph.id, text->size * 1.3333334f * zoom, 0);
                    }
                // Sampled after each page, not only at the end, so a peak followed by a drop is
                // still seen.
                most = std::max(most, atlas.bytes());
            }
    }
    state.counters["atlas_peak_MB"] = static_cast<double>(most) / (1 << 20);
    // Set beside the peak for comparison; the row reports both but does not fail if the peak is
    // higher. Four pages of 1024 by 1024 would give 32 here.
    state.counters["atlas_cap_MB"] = static_cast<double>(limits.max_pages * limits.page_size * limits.page_size * 8) / (1 << 20);
}
// One iteration already goes through all pages twice, and a second would start with the atlas
// filled by the first.
BENCHMARK(BM_AtlasOverTheDocument)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
