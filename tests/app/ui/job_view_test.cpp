// The job views: progress texts, the running view and its Cancel, the
// compact status, the retry row and the result card of written files.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <imgui.h>

#include "app/jobs/job_runner.hpp"
#include "app/testing/fed_job.hpp"
#include "app/testing/scene_context.hpp"
#include "app/ui/job_view.hpp"
#include "app/ui/layout.hpp"
#include "tests/app/support/ui_harness.hpp"
#include "tests/app/support/job_watch.hpp"

namespace app::widgets::job_view {
namespace {

using jobs::JobError;
using Paths = std::vector<std::filesystem::path>;
using namespace std::chrono_literals;

// The colour expected for error texts; the tests look for it in the draw data within the rectangle
// of the text.
constexpr ImU32 red = IM_COL32(220, 38, 38, 255);

// A harness and a context in one locale. page sets the scene and settles it, and find and absent
// then read the probes that the drawn frames left.
struct Fixture {
    explicit Fixture(std::string_view locale) : context(locale, harness.platform(), harness.clock()) {}

    void page(const std::function<void(ui::Ui&)>& content) {
        // Keeps its own copy of the content for later frames and clicks. What the content captures
        // by reference has to live until the last frame that is drawn with it.
        scene = [this, content](ui::Ui& ui) {
            ui::begin_panel(ui, "page", ImRect(ImVec2(0, 0), ImGui::GetIO().DisplaySize),
                            {IM_COL32(255, 255, 255, 255), 0, 0, 24});
            content(ui);
            ui::end_panel();
        };
        harness.settle(scene);
    }
    const ui::Probe& find(std::string_view id) {
        const ui::Probe* probe = harness.probes().find(id);
        // A missing widget fails the test without stopping it, and the empty probe lets the rest
        // of the expression run without a null pointer.
        if (!probe) ADD_FAILURE() << "no widget " << id;
        // Static, because the caller gets a reference that has to outlive this call.
        static const ui::Probe none;
        return probe ? *probe : none;
    }
    // Matches by prefix, so it covers the parts of a widget too: with "out.retry" it also rules
    // out "out.retry.note".
    bool absent(std::string_view prefix) {
        for (const auto& p : harness.probes().probes())
            if (p.id.starts_with(prefix)) return false;
        return true;
    }

    // Has to stay above context, which is built from its platform and clock; members are
    // initialised in the order they are declared.
    testing::UiHarness harness;
    testing::SceneContext context;
    std::function<void(ui::Ui&)> scene;
};

TEST(JobView, ProgressTexts) {
    i18n::I18n en("en"), uz("uz");
    struct Case {
        std::uint64_t done, total;
        std::string_view want;
    };
    // The percentage is cut and not rounded, so 37.5 gives 37. It stops at 100 while the count is
    // shown as it is, 9 of 8. A total of zero means no percentage at all. For the largest 64-bit
    // count, done * 100 would overflow, and the result still has to be 100.
    for (const Case& c : {Case{3, 8, "3 of 8 (37%)"}, Case{0, 8, "0 of 8 (0%)"}, Case{9, 8, "9 of 8 (100%)"},
                          Case{5, 0, "Working…"}, Case{18446744073709551615u, 18446744073709551615u,
                                                       "18446744073709551615 of 18446744073709551615 (100%)"}})
        EXPECT_EQ(progress_label(en, c.done, c.total), c.want) << c.done << "/" << c.total;
    // The Uzbek text names the total before the count, so the translation decides the order of the
    // numbers.
    EXPECT_EQ(progress_label(uz, 3, 8), "8 dan 3 (37%)");

    struct Download {
        std::uint64_t total;
        std::string_view want;
    };
    // A download shows the total size and not the 7 bytes done. Units step by 1024, so 1536 bytes
    // are 1.5 KB, and GB is the largest: 2199023255552 bytes stay 2048 GB. With a total of zero
    // the size is left out.
    for (const Download& d : {Download{1048576, "Downloading the uz-en model… (1.0 MB)"},
                              Download{1023, "Downloading the uz-en model… (1023 bytes)"},
                              Download{1024, "Downloading the uz-en model… (1.0 KB)"},
                              Download{1536, "Downloading the uz-en model… (1.5 KB)"},
                              Download{2199023255552, "Downloading the uz-en model… (2048.0 GB)"},
                              Download{0, "Downloading the uz-en model…"}})
        EXPECT_EQ(progress_text(en, {"uz-en", 7, d.total, core::ProgressKind::Download}), d.want) << d.total;
    // A step's label is not shown.
    EXPECT_EQ(progress_text(en, {"page 3", 3, 8, core::ProgressKind::Step}), "3 of 8 (37%)");
}

TEST(JobView, ThreeOfEightFillsThreeEighthsAndCancelDisablesItself) {
    Fixture f("uz");
    // The test plays the working side itself through report and finish, and the view learns of it
    // when the scene polls the handle.
    auto job = testing::FedJob<std::string>::make();
    job.report(1, 8);
    // Both reports are waiting before the first poll, and the later one is shown.
    job.report(3, 8);
    // Captured by reference, so a label set between two frames replaces the counted text in the
    // next one, while the bar keeps its fill.
    std::optional<std::string_view> label;
    f.page([&](ui::Ui& ui) {
        job.handle.poll();
        progress_labeled(ui, "job", f.context.i18n(), job.handle, label);
    });
    EXPECT_EQ(f.find("job.text").label, "8 dan 3 (37%)");
    // The bar uses the exact share, 3 / 8 = 0.375, and not the 37% of the text.
    EXPECT_FLOAT_EQ(f.find("job.bar.fill").rect.width() / f.find("job.bar").rect.width(), 0.375f);
    EXPECT_FLOAT_EQ(f.find("job.bar").rect.height(), 10);
    EXPECT_FLOAT_EQ(f.find("job.cancel").rect.y0, f.find("job.bar").rect.y1 + 12);
    EXPECT_EQ(f.find("job.cancel").label, "\uE4F6  Bekor qilish");
    EXPECT_TRUE(f.find("job.cancel").enabled);

    label = "Sahifalar tanilmoqda";
    f.harness.frame(f.scene);
    EXPECT_EQ(f.find("job.text").label, "Sahifalar tanilmoqda");
    EXPECT_FLOAT_EQ(f.find("job.bar.fill").rect.width() / f.find("job.bar").rect.width(), 0.375f);

    f.harness.click("job.cancel", f.scene);
    EXPECT_TRUE(job.handle.is_cancelled());
    // Cancelling is a request. The job has not ended yet, so the view keeps the cancelling text
    // and the disabled button for as long as it is drawn.
    for (int i = 0; i < 3; ++i) {
        f.harness.frame(f.scene);
        // The cancelling text takes the given label's place too.
        EXPECT_EQ(f.find("job.text").label, "Bekor qilinmoqda…");
        EXPECT_FALSE(f.find("job.cancel").enabled);
    }
    // Once the job is over, a cancel is no longer pending.
    job.finish(std::unexpected(JobError(JobError::Cancelled{})));
    f.harness.frame(f.scene);
    EXPECT_EQ(f.find("job.text").label, "Sahifalar tanilmoqda");

    auto next = testing::FedJob<std::string>::make();
    f.page([&](ui::Ui& ui) {
        next.handle.poll();
        progress(ui, "job", f.context.i18n(), next.handle);
    });
    // More done than there is to do: the fill stops at the full width of the bar.
    next.report(9, 8);
    f.harness.frame(f.scene);
    EXPECT_FLOAT_EQ(f.find("job.bar.fill").rect.width(), f.find("job.bar").rect.width());
    // With no total, or with nothing done yet, there is no share to show, so the bar moves
    // instead.
    for (std::uint64_t total : {0u, 8u}) {
        next.report(0, total);
        f.harness.frame(f.scene);
        EXPECT_EQ(f.find("job.bar").label, "animated") << total;
    }
}

TEST(JobView, ACancelledJobThreadEndsInTheCardAsCancelled) {
    Fixture f("uz");
    testing::JobWatch watch;
    auto runner = watch.runner();
    // This job runs on a real thread and leaves its loop only when the cancel check fails, so a
    // cancel that didn't reach it would keep it running.
    auto handle = runner.spawn([](core::JobContext& job) -> core::Result<Paths> {
        job.report(3, 8, "");
        while (true) {
            if (auto stop = job.cancel.check(); !stop) return std::unexpected(stop.error());
            std::this_thread::sleep_for(2ms);
        }
    });
    OutputsAction action = OutputsAction::None;
    // The scenes with outputs_panel do not poll the handle, unlike those with progress or
    // inline_status; the panel takes in the job's events itself. action holds the answer of the
    // latest frame.
    f.page([&](ui::Ui& ui) { action = outputs_panel(ui, "out", f.context, handle); });
    // The thread reports in its own time, so frames are drawn until the progress is there. The
    // limit of 500 rounds of 2 ms, about a second, lets a missing report fail the test instead of
    // hanging it.
    for (int i = 0; i < 500 && !handle.progress(); ++i) {
        std::this_thread::sleep_for(2ms);
        f.harness.frame(f.scene);
    }
    f.harness.frame(f.scene);
    EXPECT_EQ(f.find("out.progress.text").label, "8 dan 3 (37%)");
    EXPECT_TRUE(f.absent("out.start_over"));

    f.harness.click("out.progress.cancel", f.scene);
    EXPECT_TRUE(handle.is_cancelled());
    for (int i = 0; i < 1000 && !handle.finished(); ++i) {
        std::this_thread::sleep_for(2ms);
        f.harness.frame(f.scene);
    }
    // Stops the test here if the job is still running, as the checks below expect the card of a
    // finished one.
    ASSERT_TRUE(handle.finished());
    f.harness.frame(f.scene);
    // A cancelled job: its text in red, no retry row, Start over below.
    EXPECT_EQ(f.find("out.error").label, "\uE4E2  " + std::string(f.context.texts.t("job.cancelled")));
    EXPECT_TRUE(testing::drawn_in(f.harness.draw_data(), f.find("out.error").rect, red));
    EXPECT_TRUE(f.absent("out.retry"));
    EXPECT_FLOAT_EQ(f.find("out.start_over").rect.y0, f.find("out").rect.y1 + 12);
    EXPECT_EQ(action, OutputsAction::None);
}

TEST(JobView, OutputsPanelListsTheFilesAndOpensThem) {
    Fixture f("en");
    auto job = testing::FedJob<Paths>::make();
    job.finish(Paths{"/tmp/out/report.docx", "/tmp/out/report.pdf"});
    OutputsAction last = OutputsAction::None;
    f.page([&](ui::Ui& ui) {
        // The panel answers None in frames without a click. Only other answers are kept, since a
        // later frame would otherwise overwrite the one from the click.
        if (auto action = outputs_panel(ui, "out", f.context, job.handle); action != OutputsAction::None) last = action;
    });
    EXPECT_EQ(f.find("out.title").label, "\uE184  Done!");
    EXPECT_EQ(f.find("out.file.0.name").label, "report.docx");
    EXPECT_EQ(f.find("out.file.1.name").label, "report.pdf");
    EXPECT_LT(f.find("out.file.0.name").rect.y1, f.find("out.file.1.name").rect.y0);
    const auto& card = f.find("out");
    const auto& reveal = f.find("out.file.0.reveal");
    const auto& open = f.find("out.file.0.open");
    EXPECT_EQ(reveal.label, "\uE256  Show in folder");
    // The last button of the row ends 18 inside the card's right edge, and Open stands to its
    // left.
    EXPECT_FLOAT_EQ(reveal.rect.x1, card.rect.x1 - 18);
    EXPECT_LT(open.rect.x1, reveal.rect.x0);
    // The row starts 12 below the title and is one ImGui frame high. The icon is centred in it,
    // which adds half of the height it leaves free.
    EXPECT_FLOAT_EQ(f.find("out.file.0.icon").rect.y0 - f.find("out.title").rect.y1, 12 + (ImGui::GetFrameHeight() - f.find("out.file.0.icon").rect.height()) / 2);

    f.harness.click("out.file.0.open", f.scene);
    f.harness.click("out.file.1.reveal", f.scene);
    // The harness's platform notes each request as text. The full path is passed on, though the
    // card shows just the file name.
    EXPECT_EQ(f.harness.platform().file_opener.opened,
              (std::vector<std::string>{"open /tmp/out/report.docx", "reveal /tmp/out/report.pdf"}));
    // Opening a file is handled inside the panel, so the caller gets no action for it.
    EXPECT_EQ(last, OutputsAction::None);
    f.harness.click("out.start_over", f.scene);
    EXPECT_EQ(last, OutputsAction::StartOver);
}

TEST(JobView, OutputsPanelOfAFailedOrEmptyJob) {
    Fixture f("en");
    auto offline = testing::FedJob<Paths>::make();
    offline.finish(std::unexpected(JobError(JobError::Offline{"connection refused"})));
    OutputsAction last = OutputsAction::None;
    f.page([&](ui::Ui& ui) {
        if (auto action = outputs_panel(ui, "out", f.context, offline.handle); action != OutputsAction::None)
            last = action;
    });
    EXPECT_EQ(f.find("out.error").label, "\uE4E2  " + std::string(f.context.texts.t("job.offline")));
    EXPECT_EQ(f.find("out.retry").label, "\uE036  Try again");
    EXPECT_FLOAT_EQ(f.find("out.retry").rect.y0, f.find("out.error").rect.y1 + 6);
    // The note comes with the offline error; the vanished job below gets the button without it.
    EXPECT_EQ(f.find("out.retry.note").label, "Needs an internet connection");
    EXPECT_GT(f.find("out.retry.note").rect.x0, f.find("out.retry").rect.x1);
    f.harness.click("out.retry", f.scene);
    EXPECT_EQ(last, OutputsAction::Retry);

    // A job thread gone without its final event.
    auto vanished = testing::FedJob<Paths>::make();
    // Without the sender no result can arrive any more. The panel shows this as an error that can
    // be retried, not as progress without end.
    vanished.sender.reset();
    f.page([&](ui::Ui& ui) { outputs_panel(ui, "out", f.context, vanished.handle); });
    EXPECT_EQ(f.find("out.error").label, "\uE4E2  " + std::string(f.context.texts.t("job.unavailable")));
    EXPECT_TRUE(f.absent("out.retry.note"));
    EXPECT_FALSE(f.absent("out.retry"));

    auto empty = testing::FedJob<Paths>::make();
    // An empty list is still a success: the title and Start over appear, with no file rows between
    // them.
    empty.finish(Paths{});
    f.page([&](ui::Ui& ui) { outputs_panel(ui, "out", f.context, empty.handle); });
    EXPECT_FALSE(f.absent("out.title"));
    EXPECT_TRUE(f.absent("out.file"));
    EXPECT_FALSE(f.absent("out.start_over"));

    // The owner took the outcome: an empty card, and Start over.
    (void)empty.handle.take_result();
    // The job is finished but has no result left to read, and the panel still has to draw.
    f.harness.frame(f.scene);
    EXPECT_TRUE(f.absent("out.title"));
    EXPECT_FALSE(f.absent("out.start_over"));
}

TEST(JobView, InlineStatusAndRetryRow) {
    Fixture f("en");
    auto job = testing::FedJob<int>::make();
    bool retried = false;
    // Empty at first, so the scene draws no retry row until a test step sets it.
    std::optional<JobError> error;
    f.page([&](ui::Ui& ui) {
        job.handle.poll();
        inline_status(ui, "status", f.context, job.handle);
        if (error && retry_button(ui, "retry", f.context, *error)) retried = true;
    });
    EXPECT_EQ(f.find("status.text").label, "Loading…");

    job.finish(42);
    f.harness.frame(f.scene);
    // Success leaves nothing behind: the prefix rules out the loading text and an error alike.
    EXPECT_TRUE(f.absent("status"));

    auto failed = testing::FedJob<int>::make();
    failed.finish(std::unexpected(JobError(JobError::DiskFull{})));
    f.page([&](ui::Ui& ui) {
        failed.handle.poll();
        inline_status(ui, "status", f.context, failed.handle);
        if (error && retry_button(ui, "retry", f.context, *error)) retried = true;
    });
    // The compact status shows the bare text, without the icon that the result card puts before
    // it.
    EXPECT_EQ(f.find("status.error").label, f.context.texts.t("job.disk_full"));
    EXPECT_TRUE(testing::drawn_in(f.harness.draw_data(), f.find("status.error").rect, red));

    // A cancelled job offers no retry, so retry_button draws nothing although the scene calls it.
    error = JobError(JobError::Cancelled{});
    f.harness.frame(f.scene);
    EXPECT_TRUE(f.absent("retry"));
    error = JobError(JobError::Failed{"boom"});
    f.harness.settle(f.scene);
    // This failure can be retried too, but without the note about the connection that the offline
    // error has.
    EXPECT_TRUE(f.absent("retry.note"));
    f.harness.click("retry", f.scene);
    EXPECT_TRUE(retried);
}

} // namespace
} // namespace app::widgets::job_view
