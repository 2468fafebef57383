// Frame time of the document translation panel's selection tree: 20,000
// segments in 300 open sections, drawn whole and with a filter that hides
// most of them.
#include <chrono>
#include <thread>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "app/doc_translate/doc_translate_panel.hpp"
#include "app/testing/fed_job.hpp"
#include "app/ui/layout.hpp"
#include "tests/app/support/ui_harness.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_package.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace app;

// The least a job view needs: real English strings, errors as their debug text, and requests to
// open or reveal a path ignored.
class Views final : public widgets::job_view::ViewContext {
public:
    const i18n::I18n& i18n() const override { return m_i18n; }
    std::string error_text(const jobs::JobError& error) const override { return error.debug(); }
    void open_path(const fs::path&) override {}
    void reveal_path(const fs::path&) override {}

private:
    i18n::I18n m_i18n{"en"};
};

// Stands in for the application around the panel. It has no engine key and an empty translator
// builder, since the benchmark prepares and draws a document but never translates it.
class Host final : public doc_translate::PanelHost {
public:
    explicit Host(const fs::path& root) {
        // All application paths lie under the given root, so a run does not touch the user's own
        // data or settings.
        m_kit.paths = core::paths::AppPaths::rooted(root / "data", root / "config", root / "cache");
        m_kit.settings = core::config::Settings::defaults();
    }
    std::optional<std::string> engine_key() const override { return std::nullopt; }
    jobs::JobHandle<std::vector<core::translate::Language>> start_load() override {
        // The job is finished before its handle is handed over, so the language list is there at
        // once, with no engine to wait for.
        auto job = testing::FedJob<std::vector<core::translate::Language>>::make();
        job.finish(std::vector<core::translate::Language>{{"kaa", "Karakalpak"}});
        return std::move(job.handle);
    }
    std::vector<std::string> model_languages() const override { return {"kaa"}; }
    std::string label(std::string_view code) const override { return std::string(code); }
    widgets::job_view::ViewContext& view_context() override { return m_views; }
    const i18n::I18n& i18n() const override { return m_views.i18n(); }
    const jobs::JobRunner& runner() const override { return m_runner; }
    kit::Kit kit() const override { return m_kit; }
    doc_translate::TranslatorBuilder translator() const override { return {}; }
    void report(const jobs::JobError&) override {}
    std::shared_ptr<const void> begin_document_translation() override { return nullptr; }
    void count_transliteration() override {}
    widgets::language_combo::OfflineMarks offline_marks() const override { return {}; }

private:
    Views m_views;
    kit::Kit m_kit;
    // The runner's callback does nothing, because tree_frames polls the panel itself.
    jobs::JobRunner m_runner{[] {}};
};

// 300 headers of 66 or 67 paragraphs each: 20,000 segments in 300 sections.
fs::path write_long_document(const fs::path& path) {
    using namespace test_support;
    // The main document body is empty, so all the segments come from the headers.
    Entries entries{{"_rels/.rels", package_rels}, {"word/document.xml", word_document("")}};
    std::string rels;
    // Counts on across headers, which gives every paragraph its own number from 0 to 19,999 for
    // the filter to find.
    int segment = 0;
    for (int header = 1; header <= 300; ++header) {
        std::string body;
        // 200 * 67 + 100 * 66 = 13,400 + 6,600 = 20,000. tree_frames checks this total, so change
        // both together.
        for (int i = 0; i < (header <= 200 ? 67 : 66); ++i)
            body += word_paragraph(fmt::format("Paragraph {} of the long report, with words to search", segment++));
        const auto name = fmt::format("header{}.xml", header);
        rels += relationship(fmt::format("rId{}", header), "header", name);
        entries.emplace_back("word/" + name, word_part("w:hdr", body));
    }
    // Added after the loop, once rels names all 300 headers.
    entries.emplace_back("word/_rels/document.xml.rels", relationships(rels));
    write_file(path, zip_of(entries));
    return path;
}

void tree_frames(benchmark::State& state, std::string filter) {
    test_support::TempDir dir;
    // The panel uses the host, so the host is declared first and destroyed after it.
    Host host(dir.path());
    doc_translate::DocTranslatePanel panel(write_long_document(dir / "long.docx"), host);
    // Preparation goes on while this thread sleeps; polling every 5 ms lets the panel take in the
    // result. None of it is timed.
    while (panel.preparing()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        panel.poll(host);
    }
    // A failed or partial preparation would draw a smaller tree and look fast, so it is reported
    // as an error instead of a time.
    if (!panel.extraction() || panel.extraction()->segments.size() != 20'000) {
        state.SkipWithError("the document did not prepare into 20,000 segments");
        return;
    }
    // Set before settle, so the work of applying a new filter falls outside the timed frames.
    panel.filter = std::move(filter);
    testing::UiHarness harness;
    auto scene = [&](ui::Ui& ui) {
        // The panel has a fixed size of 420 by 820, so that each run draws the same area.
        ui::begin_panel(ui, "side", ImRect(ImVec2(0, 0), ImVec2(420, 820)), {IM_COL32(255, 255, 255, 255), 0, 0, 12});
        (void)panel.ui(ui, host, false);
        ui::end_panel();
    };
    harness.settle(scene);
    for (auto _ : state)
        harness.frame(scene);
    // Counts the whole document, also when a filter hides most of the rows.
    state.counters["segments"] = static_cast<double>(panel.extraction()->segments.size());
}

void BM_TreeFrameUnfiltered(benchmark::State& state) { tree_frames(state, ""); }
// As a substring, ignoring case, this fits paragraph 1999 and 19990 to 19999: 11 of the 20,000.
void BM_TreeFrameFiltered(benchmark::State& state) { tree_frames(state, "paragraph 1999"); }

BENCHMARK(BM_TreeFrameUnfiltered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeFrameFiltered)->Unit(benchmark::kMillisecond);

} // namespace
