/*
 * Checks the wizard screen around a flow: which files it keeps, what it refuses while a job runs,
 * and how results are shown and cleared. TaskScreen owns the flow, so a test that has to set the
 * mode or read a counter keeps a reference from before the move. GatedFlow holds a run open for as
 * long as the test needs, while the merge test uses the real ToolsFlow on real PDFs. Clicks and
 * probes depend on what was drawn, so frames are drawn between actions and until a job reports
 * that it has finished.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "app/context/app_ctx.hpp"
#include "app/screens/task/task_screen.hpp"
#include "app/ui/layout.hpp"
#include "app/screens/task/tools_flow.hpp"
#include "tests/app/support/test_ctx.hpp"
#include "tests/app/support/ui_harness.hpp"
#include "tests/app/task/task_fixtures.hpp"

namespace app::screens::task {
namespace {

namespace fs = std::filesystem;
using tools::Mode;
using tools::ToolsFlow;

// A flow whose run waits until the test lets it go.
class GatedFlow final : public TaskFlow {
public:
    route::Route route() const override { return route::Route::Tools; }
    std::vector<files::FileKind> accepts() const override { return {files::FileKind::Pdf}; }
    bool multiple() const override { return true; }
    bool options(ui::Ui&, context::AppCtx&, const Paths&) override { return true; }
    std::string_view start_label(const Paths&) const override { return "wizard.start"; }
    OutputsJob start(context::AppCtx& ctx, const Paths& files) override {
        ++starts;
        // The job captures its own copies of gate and files, so the worker does not touch the
        // flow, and the gate lives on even if the flow is gone. It ignores the job context: only
        // setting gate to true ends it, so a test that starts a run must open the gate. The inputs
        // come back as the outputs and nothing is written.
        return ctx.jobs.spawn([gate = gate, files](core::JobContext&) -> core::Result<Paths> {
            while (!gate->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return files;
        });
    }
    void apply_intent(const context::Intent&) override {}

    std::shared_ptr<std::atomic<bool>> gate = std::make_shared<std::atomic<bool>>(false);
    // Counted in start and not in the job, so it shows how often a run was asked for even while
    // the gate is closed.
    int starts = 0;
};

using task_fixtures::frames_until;
using task_fixtures::whole;

class Screen : public ::testing::Test {
protected:
    void SetUp() override {
        // These are only paths; a test that needs real files writes them itself.
        for (const char* name : {"a.pdf", "b.pdf", "c.pdf"})
            pdfs.push_back(t.dir.path() / name);
    }
    testing::TestCtx t;
    Paths pdfs;
};

TEST_F(Screen, KeepsOnlyWhatTheModeTakes) {
    auto flow = std::make_unique<ToolsFlow>();
    ToolsFlow& tools = *flow;
    TaskScreen screen(std::move(flow));
    screen.open_files(pdfs, t.ctx);
    EXPECT_EQ(screen.files(), pdfs); // merge keeps all, in order
    EXPECT_TRUE(t.ctx.ui.recent.empty()) << "a run's inputs are not its recent files";

    // Split works on one file, so of the three offered just the first stays.
    tools.settings.mode = Mode::Split;
    screen.open_files(pdfs, t.ctx);
    EXPECT_EQ(screen.files(), Paths{pdfs.front()});

    // A file of a kind the mode does not take leaves the list as it was instead of emptying it.
    screen.open_files({t.dir.path() / "letter.docx"}, t.ctx);
    EXPECT_EQ(screen.files(), Paths{pdfs.front()});

    screen.apply_intent({context::Intent::Tools{6}});
    EXPECT_EQ(tools.settings.mode, Mode::Compress);
}

TEST_F(Screen, FilesArrivingDuringARunAreRefused) {
    auto flow = std::make_unique<GatedFlow>();
    GatedFlow& gated = *flow;
    TaskScreen screen(std::move(flow));
    testing::UiHarness harness;
    auto scene = [&](ui::Ui& ui) { whole(ui, [&] { screen.show(ui, t.ctx); }); };
    screen.open_files({pdfs[0]}, t.ctx);
    harness.settle(scene);
    harness.click("task.start", scene);
    harness.frame(scene);
    ASSERT_EQ(gated.starts, 1);
    ASSERT_TRUE(screen.job());
    EXPECT_FALSE(harness.probes().find("task.start")->enabled);

    // The gate still holds the run, so the new file must not enter the list; a toast tells the
    // user why.
    screen.open_files({pdfs[1]}, t.ctx);
    EXPECT_EQ(screen.files(), Paths{pdfs[0]});
    ASSERT_FALSE(t.ctx.toasts.list().empty());
    EXPECT_EQ(t.ctx.toasts.list().back().text, t.ctx.i18n.t("job.busy"));

    gated.gate->store(true);
    ASSERT_TRUE(frames_until(harness, scene, [&] { return screen.job()->finished(); }));
    harness.frame(scene);
    EXPECT_TRUE(harness.probes().find("task.start")->enabled);
    // An unchanged list keeps the result; Start over clears everything.
    EXPECT_TRUE(harness.probes().find("task.outputs.start_over"));
    harness.click("task.outputs.start_over", scene);
    EXPECT_FALSE(screen.job());
    EXPECT_TRUE(screen.files().empty());
    harness.frame(scene);
    // Without files there is no start button at all, unlike during a run, when it is drawn but
    // disabled.
    EXPECT_FALSE(harness.probes().find("task.start"));
}

// The files come through the picker; the result step lists what was
// written, opens it and shows it in its folder, and Start over clears it all.
TEST_F(Screen, MergesThroughTheWizardAndTakesTheResult) {
    fixtures::bind();
    fixtures::make_pdf(pdfs[0], {"alpha"});
    fixtures::make_pdf(pdfs[1], {"bravo", "charlie"});
    task_fixtures::RecordedPrograms programs(t.dir.path() / "programs");
    TaskScreen screen(std::make_unique<ToolsFlow>());
    testing::UiHarness harness(ImVec2(1240, 1600));
    auto scene = [&](ui::Ui& ui) { whole(ui, [&] { screen.show(ui, t.ctx); }); };
    harness.settle(scene);
    EXPECT_FALSE(harness.probes().find("task.step.2"));
    // Queued before the click because the dialog takes its answer during the click: the check
    // right after it already expects the files.
    harness.platform().file_dialogs.answers.push_back({pdfs[0], pdfs[1]});
    harness.click("task.files.choose", scene);
    EXPECT_EQ(screen.files(), (Paths{pdfs[0], pdfs[1]}));
    harness.settle(scene);
    EXPECT_TRUE(t.ctx.ui.recent.empty());
    ASSERT_TRUE(harness.probes().find("task.step.2"));
    EXPECT_FALSE(harness.probes().find("task.step.3"));
    ASSERT_TRUE(harness.probes().find("task.start"));
    EXPECT_TRUE(harness.probes().find("task.start")->enabled);
    harness.click("task.start", scene);
    ASSERT_TRUE(screen.job());
    ASSERT_TRUE(frames_until(harness, scene, [&] { return screen.job() && screen.job()->finished(); }));
    harness.settle(scene);
    const auto& result = screen.job()->result();
    // error() is read only if there is a result without a value; the empty text stands for the
    // other cases.
    ASSERT_TRUE(result && result->has_value()) << (result && !result->has_value() ? t.ctx.error_text(result->error()) : "");
    ASSERT_EQ((*result)->size(), 1u);
    fs::path merged = (*result)->front();
    // Named after the first input and written beside it: a.pdf gives a-merged.pdf. Its page count
    // below is 1 + 2 = 3.
    EXPECT_EQ(merged, t.dir.path() / "a-merged.pdf");
    EXPECT_EQ(t.ctx.ui.recent, (Paths{merged})) << "the merge is recent, not what went into it";
    EXPECT_EQ(*core::pdf::pdf_page_count(merged), 3u);
    EXPECT_TRUE(fixtures::qpdf_check(merged));
    EXPECT_TRUE(harness.probes().find("task.step.3"));
    ASSERT_TRUE(harness.probes().find("task.outputs.file.0.name"));
    EXPECT_EQ(harness.probes().find("task.outputs.file.0.name")->label, "a-merged.pdf");
    EXPECT_FALSE(harness.probes().find("task.outputs.file.1.name"));

    harness.click("task.outputs.file.0.open", scene);
    auto opened = programs.calls("xdg-open");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::vector<std::string>{merged.string()});
    harness.click("task.outputs.file.0.reveal", scene);
    auto revealed = programs.calls("gdbus");
    ASSERT_EQ(revealed.size(), 1u);
    // Searched for among the arguments, since only the list with the URI of the file matters here
    // and not the rest of the call.
    EXPECT_NE(std::find(revealed[0].begin(), revealed[0].end(), "['file://" + merged.string() + "']"), revealed[0].end());

    harness.click("task.outputs.start_over", scene);
    harness.frame(scene);
    EXPECT_FALSE(screen.job());
    EXPECT_TRUE(screen.files().empty());
    EXPECT_FALSE(harness.probes().find("task.step.2"));
    EXPECT_FALSE(harness.probes().find("task.step.3"));
    EXPECT_TRUE(harness.probes().find("task.files.choose"));
    EXPECT_TRUE(fs::exists(merged)) << "Start over keeps what was written";
}

} // namespace
} // namespace app::screens::task
