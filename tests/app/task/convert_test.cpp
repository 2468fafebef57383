/*
 * Drives the convert wizard as a user would and checks the files, labels and navigation that come
 * out; one test calls convert_all directly. A wizard test hands a ConvertFlow to a TaskScreen,
 * keeps a reference to it, opens files and draws frames until background work has found the
 * possible targets. Before that there is no chosen format to check. Harness probes stand for what
 * is on screen. The steps of a test share one context and one temporary folder, so later checks
 * also see the files of earlier runs.
 */
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "app/context/app_ctx.hpp"
#include "app/screens/task/convert_flow.hpp"
#include "app/screens/task/task_screen.hpp"
#include "app/ui/job_view.hpp"
#include "app/ui/layout.hpp"
#include "core/pdf/pdf_tools.hpp"
#include "core/runtime/runtime.hpp"
#include "tests/app/support/test_ctx.hpp"
#include "tests/app/support/ui_harness.hpp"
#include "tests/app/task/task_fixtures.hpp"
#include "tests/core/ocr/ocr_support.hpp"

namespace app::screens::convert {
namespace {

namespace fs = std::filesystem;

using task_fixtures::frames_until;
using task_fixtures::whole;

// One page with no text layer: a picture only, as a scanner makes.
void make_scan(const fs::path& pdf, const fs::path& folder) {
    // The picture is removed afterwards so that only the PDF is left of the two. A failed ASSERT
    // leaves just this helper, not the test that called it.
    auto png = folder / "scan.png";
    task_fixtures::make_png(png);
    ASSERT_TRUE(core::pdf::images_to_pdf(std::vector<fs::path>{png}, pdf, core::JobContext::silent()));
    fs::remove(png);
}

class Convert : public ::testing::Test {
protected:
    void SetUp() override { fixtures::bind(); }
    testing::TestCtx t;
    testing::UiHarness harness{ImVec2(1240, 1600)};
};

TEST_F(Convert, OneScanToTextOpensTheOcrScreenInstead) {
    fs::path scan = t.dir.path() / "scan.pdf";
    make_scan(scan, t.dir.path());
    auto flow = std::make_unique<ConvertFlow>();
    // Taken before the move. The screen then owns the flow, but the object stays where it is, so
    // the reference is good for as long as the screen keeps it.
    ConvertFlow& convert = *flow;
    task::TaskScreen screen(std::move(flow));
    auto scene = [&](ui::Ui& ui) { whole(ui, [&] { screen.show(ui, t.ctx); }); };
    // Applied before there are files. The number picks the target, here Txt for 1, which shows up
    // in chosen once the targets of the file are known.
    screen.apply_intent({context::Intent::Convert{1}});
    screen.open_files({scan}, t.ctx);
    ASSERT_TRUE(frames_until(harness, scene, [&] { return convert.chosen.has_value(); }));
    harness.settle(scene);
    EXPECT_EQ(*convert.chosen, Format::Txt);
    const auto* start = harness.probes().find("task.start");
    ASSERT_TRUE(start);
    EXPECT_EQ(start->label, t.ctx.i18n.t("convert.open_editor"));
    EXPECT_TRUE(harness.probes().find("convert.opens_editor"));
    harness.click("task.start", scene);
    // Start makes no job here; it leaves a navigation request to the OCR screen that carries the
    // same file.
    EXPECT_FALSE(screen.job());
    ASSERT_TRUE(t.ctx.pending_nav);
    EXPECT_EQ(t.ctx.pending_nav->route, route::Route::Ocr);
    EXPECT_EQ(t.ctx.pending_nav->files, std::vector<fs::path>{scan});

    // The requested target stays while offered; PDF to PNG is a plain run.
    screen.apply_intent({context::Intent::Convert{6}});
    harness.frame(scene);
    EXPECT_EQ(*convert.chosen, Format::Png);
    EXPECT_EQ(harness.probes().find("task.start")->label, t.ctx.i18n.t("convert.start"));
}

// Two scans to text run recognition first, with the languages of the OCR
// screen's language step; the step's choice becomes the confirmed one.
TEST(ConvertScans, RecogniseWithTheLanguagesOfTheStep) {
    fixtures::bind();
    // Only the English data is copied into the folders of this context, while the saved language
    // is set to "uzb" below. The "eng" expected at the end can therefore come only from the
    // clicks.
    testing::TestCtx t(testing::test_settings(), [](const core::paths::AppPaths& paths) {
        fs::create_directories(paths.tessdata() / "best");
        fs::copy_file(support::tessdata / "eng.traineddata", paths.tessdata() / "best" / "eng.traineddata");
    });
    t.ctx.settings.ocr.languages = {"uzb"};
    std::vector<fs::path> scans;
    for (const char* word : {"Harbor", "Meadow"}) {
        // Each scan has its own word, so the texts also show that the results keep the order of
        // the inputs.
        auto png = t.dir.path() / (std::string(word) + ".png");
        support::make_page(png, {std::string(word) + " lighthouse keeper"});
        scans.push_back(t.dir.path() / (std::string(word) + ".pdf"));
        ASSERT_TRUE(core::pdf::images_to_pdf(std::vector<fs::path>{png}, scans.back(), core::JobContext::silent()));
    }
    auto flow = std::make_unique<ConvertFlow>();
    ConvertFlow& convert = *flow;
    task::TaskScreen screen(std::move(flow));
    testing::UiHarness harness{ImVec2(1240, 1600)};
    auto scene = [&](ui::Ui& ui) { whole(ui, [&] { screen.show(ui, t.ctx); }); };
    screen.apply_intent({context::Intent::Convert{1}});
    screen.open_files(scans, t.ctx);
    ASSERT_TRUE(frames_until(harness, scene, [&] { return convert.chosen.has_value(); }));
    // The language list is filled separately from the targets and needs its own wait.
    ASSERT_TRUE(frames_until(harness, scene, [&] { return !convert.languages.options().empty(); }));
    harness.settle(scene);
    ASSERT_EQ(*convert.chosen, Format::Txt);
    EXPECT_TRUE(convert.recognizes(scans));
    EXPECT_FALSE(harness.probes().find("convert.opens_editor"));
    EXPECT_EQ(harness.probes().find("task.start")->label, t.ctx.i18n.t("convert.start"));
    ASSERT_TRUE(harness.probes().find("ocr-step.pick.uzb"));
    EXPECT_TRUE(harness.probes().find("ocr-step.pick.uzb")->selected);

    // With no language chosen nothing can start.
    harness.click("ocr-step.pick.uzb", scene);
    // The click took away the only language. The extra frame draws the button from the new state;
    // a probe read before it could still show the old one.
    harness.frame(scene);
    EXPECT_FALSE(harness.probes().find("task.start")->enabled);
    EXPECT_TRUE(harness.probes().find("convert.pick_languages"));
    harness.click("ocr-step.pick.eng", scene);
    harness.frame(scene);
    ASSERT_TRUE(harness.probes().find("task.start")->enabled);
    harness.click("task.start", scene);
    ASSERT_TRUE(screen.job());
    ASSERT_TRUE(frames_until(harness, scene, [&] { return screen.job()->finished(); }));
    const auto& result = screen.job()->result();
    // The result exists once the job has finished, and holds either the list of written files or
    // an error. That is why two dereferences are needed to reach the list.
    ASSERT_TRUE(result->has_value()) << t.ctx.error_text(result->error());
    ASSERT_EQ((*result)->size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        std::ifstream in((**result)[i]);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(i == 0 ? "Harbor" : "Meadow"), std::string::npos) << text;
        EXPECT_NE(text.find("lighthouse"), std::string::npos) << text;
    }
    EXPECT_EQ(t.ctx.ocr_choice().languages, std::vector<std::string>{"eng"});
    EXPECT_EQ(t.ctx.settings.ocr.languages, std::vector<std::string>{"eng"});
}

// A file that does not read shows why in step 2, and nothing can start.
TEST_F(Convert, AFileThatDoesNotReadStopsAtItsError) {
    fs::path broken = t.dir.path() / "broken.pdf";
    // The stream is a temporary, so the file is closed and complete when the statement ends. Its
    // header looks like a PDF, but what follows does not parse.
    std::ofstream(broken) << "%PDF-1.7\nnot really";
    auto flow = std::make_unique<ConvertFlow>();
    ConvertFlow& convert = *flow;
    task::TaskScreen screen(std::move(flow));
    auto scene = [&](ui::Ui& ui) { whole(ui, [&] { screen.show(ui, t.ctx); }); };
    screen.open_files({broken}, t.ctx);
    // Waits for the job that looks up the targets. chosen stays empty for a file that does not
    // read, so waiting for it would use up the full two minutes.
    ASSERT_TRUE(frames_until(harness, scene, [&] {
        return convert.targets_job() && convert.targets_job()->finished();
    }));
    harness.settle(scene);
    ASSERT_TRUE(harness.probes().find("convert.error"));
    EXPECT_FALSE(harness.probes().find("task.start")->enabled);
    EXPECT_FALSE(convert.chosen);
}

TEST_F(Convert, PdfToPngWritesAFolderOfPages) {
    fs::path pdf = t.dir.path() / "three.pdf";
    fixtures::make_pdf(pdf, {"alpha", "bravo", "charlie"});
    auto written = core::runtime::Runtime::shared().block_on(
        convert_all(t.ctx.kit(), {pdf}, Format::Png, {}, t.ctx.ocr_choice(), core::JobContext::silent()));
    ASSERT_TRUE(written) << written.error().text();
    ASSERT_EQ(written->size(), 1u);
    // One input gives one result, and that is the folder, not the pages inside it.
    ASSERT_TRUE(fs::is_directory(written->front()));
    std::size_t pages = 0;
    for (const auto& entry : fs::directory_iterator(written->front()))
        pages += entry.path().extension() == ".png";
    EXPECT_EQ(pages, 3u);

    // A second run claims another folder instead of writing into the first.
    auto again = core::runtime::Runtime::shared().block_on(
        convert_all(t.ctx.kit(), {pdf}, Format::Png, {}, t.ctx.ocr_choice(), core::JobContext::silent()));
    ASSERT_TRUE(again);
    EXPECT_NE(again->front(), written->front());

    auto cancelled = core::JobContext::silent();
    // Cancelled before the run begins, so not even the first of the two inputs may leave an output
    // behind.
    cancelled.cancel.cancel();
    // Counted after both earlier runs, so their folders are part of the number.
    auto before = std::distance(fs::directory_iterator(t.dir.path()), fs::directory_iterator());
    auto stopped = core::runtime::Runtime::shared().block_on(
        convert_all(t.ctx.kit(), {pdf, pdf}, Format::Txt, {}, t.ctx.ocr_choice(), cancelled));
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().kind(), core::ErrorKind::Cancelled);
    EXPECT_EQ(std::distance(fs::directory_iterator(t.dir.path()), fs::directory_iterator()), before);
}

TEST_F(Convert, ThreeDocxToPdfThroughTheWizard) {
    if (!t.ctx.kit().soffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    std::vector<fs::path> docs;
    for (const char* name : {"bir", "ikki", "uch"}) {
        auto md = t.dir.path() / (std::string(name) + ".md");
        std::ofstream(md) << "# " << name << "\n\nMatn " << name << ".\n";
        docs.push_back(t.dir.path() / (std::string(name) + ".docx"));
        // Needs pandoc on the machine; without it the test fails here and is not skipped.
        ASSERT_EQ(fixtures::shell("pandoc -o '" + docs.back().string() + "' '" + md.string() + "'").status, 0);
    }
    auto flow = std::make_unique<ConvertFlow>();
    ConvertFlow& convert = *flow;
    task::TaskScreen screen(std::move(flow));
    auto scene = [&](ui::Ui& ui) { whole(ui, [&] { screen.show(ui, t.ctx); }); };
    screen.apply_intent({context::Intent::Convert{0}});
    screen.open_files(docs, t.ctx);
    ASSERT_TRUE(frames_until(harness, scene, [&] { return convert.chosen.has_value(); }));
    harness.settle(scene);
    EXPECT_EQ(*convert.chosen, Format::Pdf);
    EXPECT_TRUE(harness.probes().find("convert.office_hint"));
    harness.click("task.start", scene);
    ASSERT_TRUE(screen.job());
    // The run shows its progress with a Cancel button until it ends.
    std::vector<std::string> labels;
    // The condition runs after each frame, so it also samples the progress text. Equal neighbours
    // are dropped, which makes labels the list of changes.
    ASSERT_TRUE(frames_until(harness, scene, [&] {
        if (const auto* text = harness.probes().find("task.outputs.progress.text")) {
            EXPECT_TRUE(harness.probes().find("task.outputs.progress.cancel"));
            if (labels.empty() || labels.back() != text->label)
                labels.push_back(text->label);
        }
        return screen.job()->finished();
    }));
    // It counts files, whatever steps LibreOffice reports within one.
    EXPECT_NE(std::find(labels.begin(), labels.end(), widgets::job_view::progress_label(t.ctx.i18n, 1, 3)), labels.end())
        << ::testing::PrintToString(labels);
    // Each text must be the general working one or a count out of 3, from 0 to 3. A count of pages
    // or steps within one document would fail.
    for (const auto& label : labels) {
        bool counted = label == t.ctx.i18n.t("job.working");
        for (int done = 0; done <= 3; ++done)
            counted = counted || label == widgets::job_view::progress_label(t.ctx.i18n, done, 3);
        EXPECT_TRUE(counted) << label;
    }
    const auto& result = screen.job()->result();
    ASSERT_TRUE(result->has_value()) << t.ctx.error_text(result->error());
    ASSERT_EQ((*result)->size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // The results lie beside their sources, in input order: bir.docx gives bir.pdf.
        EXPECT_EQ((**result)[i], fs::path(docs[i]).replace_extension(".pdf"));
        EXPECT_EQ(fixtures::shell("pdfinfo '" + (**result)[i].string() + "'").status, 0);
    }

    // A second run, cancelled while LibreOffice works, leaves nothing of its own.
    auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(t.dir.path()))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified, so the names are sorted to make two listings comparable.
        std::sort(names.begin(), names.end());
        return names;
    };
    // Taken after the first run, so it includes the three PDFs. Equality at the end shows that the
    // cancelled run added nothing and also did not delete the earlier results.
    auto before = listing();
    harness.frame(scene);
    harness.click("task.start", scene);
    ASSERT_TRUE(harness.probes().find("task.outputs.progress.cancel"));
    harness.click("task.outputs.progress.cancel", scene);
    ASSERT_TRUE(frames_until(harness, scene, [&] { return screen.job()->finished(); }));
    harness.frame(scene);
    const auto& stopped = screen.job()->result();
    ASSERT_FALSE(stopped->has_value());
    EXPECT_TRUE(stopped->error().is<jobs::JobError::Cancelled>());
    EXPECT_TRUE(harness.probes().find("task.outputs.error"));
    // A cancelled run appears as an error in the result step, but without the offer to retry.
    EXPECT_FALSE(harness.probes().find("task.outputs.retry"));
    EXPECT_EQ(listing(), before);
}

} // namespace
} // namespace app::screens::convert
