/*
 * Runs the OCR model screen end to end with a real download queue, a loopback server and a
 * temporary model folder. Each frame polls and pumps the queue before it draws, so downloads
 * advance only while a test keeps drawing. Jobs finish in their own time, which is why tests wait
 * for a condition instead of counting frames. The server's gate holds transfers open and its
 * scripts make requests fail; the probes, the queue and the files on disk then show the outcome.
 */
#include "app/screens/models/models_screen.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "app/files/files.hpp"
#include "app/ui/layout.hpp"
#include "core/platform/temp_dir.hpp"
#include "tests/app/models/model_server.hpp"
#include "tests/app/support/ui_harness.hpp"
#include "tests/app/support/job_watch.hpp"

namespace app::screens::models {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using core::tessdata::InstalledModel;

class Host final : public ModelsHost {
public:
    explicit Host(fs::path tessdata, core::config::ModelSettings settings)
        : m_tessdata(std::move(tessdata)), m_settings(std::move(settings)) {}

    const i18n::I18n& i18n() const override { return m_i18n; }
    std::string error_text(const jobs::JobError& error) const override { return "failed: " + error.debug(); }
    void open_path(const fs::path&) override {}
    void reveal_path(const fs::path&) override {}
    const jobs::JobRunner& runner() const override { return m_runner; }
    // Each call builds a fresh manager, so the download registry is handed to every one of them;
    // it is the part they have in common.
    core::tessdata::ModelManager model_manager() const override {
        return core::tessdata::ModelManager(m_tessdata, m_settings).with_downloads(m_locks);
    }
    downloads::ModelDownloads& downloads() override { return queue; }
    std::vector<std::string> recommended_ocr() const override { return recommended; }
    bool update_check_running() const override { return false; }
    std::vector<core::tessdata::UpdateCheck> update_checks() const override { return checks; }
    void check_updates(bool) override {}
    void update_models(std::vector<core::tessdata::UpdateCheck>) override {}
    void notify_success(std::string_view key) override { notices.push_back(std::string(key)); }
    // The prefix keeps failures apart from the bare success keys, so an unexpected error spoils a
    // comparison of the whole list.
    void report(const jobs::JobError& error) override { notices.push_back("error: " + error.debug()); }

    downloads::ModelDownloads queue;
    std::vector<std::string> recommended;
    std::vector<core::tessdata::UpdateCheck> checks;
    std::vector<std::string> notices;

private:
    fs::path m_tessdata;
    core::config::ModelSettings m_settings;
    core::downloads::DownloadRegistry m_locks;
    // Labels are not in English here, so tests compare with translated keys or with digits rather
    // than with English literals.
    i18n::I18n m_i18n{"uz"};
    // Must stay above m_runner, which is made from it: members are initialised in declaration
    // order.
    testing::JobWatch m_watch;
    jobs::JobRunner m_runner = m_watch.runner();
};

class ModelsScreenTest : public ::testing::Test {
protected:
    ModelsScreenTest() { host.i18n(); }
    // Copies a model from the system's Tesseract data, so that language has to be installed on the
    // machine. The copy throws if the target already exists, so install each pair once per test.
    void install(const std::string& variant, const std::string& code) {
        fs::create_directories(tessdata() / variant);
        fs::copy_file(testing::debian_tessdata / (code + ".traineddata"), tessdata() / variant / (code + ".traineddata"));
    }
    fs::path tessdata() const { return dir.path() / "tessdata"; }
    // One frame as the context and the shell run it.
    void frame() {
        harness.frame([&](ui::Ui& ui) { scene(ui); });
    }
    void scene(ui::Ui& ui) {
        host.queue.poll();
        host.queue.pump(host.model_manager(), host.runner());
        ui::begin_panel(ui, "central", ImRect(ImVec2(0, 0), display), {IM_COL32(255, 255, 255, 255), 0, 0, 0});
        screen.show(ui, host);
        ui::end_panel();
    }
    void click(std::string_view id) {
        harness.click(id, [&](ui::Ui& ui) { scene(ui); });
    }
    // Draws until the condition holds, for at most 60 seconds of real time. A condition that is
    // true at the start draws no frame at all. On a timeout the ASSERT leaves only this helper;
    // the calling test carries on, so check probes before using them there.
    template <typename Done>
    void frames_until(Done done) {
        const auto give_up = std::chrono::steady_clock::now() + 60s;
        while (!done() && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(2ms);
            frame();
        }
        ASSERT_TRUE(done());
    }
    const ui::Probe* probe(std::string_view id) const { return harness.probes().find(id); }
    std::string text(std::string_view id) const {
        const auto* p = probe(id);
        return p ? p->label : "<none: " + std::string(id) + ">";
    }
    // The list has loaded once the first catalog row is drawn.
    void loaded() {
        frames_until([&] { return probe("models.row.eng.name") != nullptr; });
        // New glyphs rebuild the atlas, and the rows move until it has them all.
        harness.settle([&](ui::Ui& ui) { scene(ui); });
    }
    // Lists what unfinished downloads left behind, in any variant folder. The model folder must
    // exist, because the iterator throws on a missing one.
    std::vector<std::string> part_files() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(tessdata()))
            if (entry.path().extension() == ".part")
                found.push_back(entry.path().string());
        return found;
    }

    // The order of these members matters. The host takes the folder and the server's addresses
    // when it is built, and the harness takes the display size. Destruction runs in reverse, so
    // the host and its runner go before the server and the folder they use.
    core::platform::TempDir dir = *core::platform::TempDir::create("models-screen-");
    testing::ModelServer server;
    Host host{tessdata(), server.model_settings()};
    // Tall enough for every catalog row, so that any row can be clicked.
    const ImVec2 display{1240, 12000};
    testing::UiHarness harness{display};
    ModelsScreen screen;
};

TEST_F(ModelsScreenTest, RowsShowTheStateInTheChosenVariant) {
    install("best", "eng");
    install("fast", "rus");
    install("pack", "uzb");
    loaded();
    // "best" is the variant chosen at the start, so the copy of eng there counts and the copy of
    // rus in "fast" does not.
    EXPECT_NE(probe("models.row.eng.remove"), nullptr);
    EXPECT_NE(probe("models.row.rus.download"), nullptr); // only in "fast"
    EXPECT_NE(probe("models.row.uzb.remove"), nullptr);   // a pack copy counts in every variant
    click("models.variant.fast");
    frame();
    EXPECT_NE(probe("models.row.rus.remove"), nullptr);
    EXPECT_NE(probe("models.row.eng.download"), nullptr);
    EXPECT_NE(probe("models.row.uzb.remove"), nullptr);
}

TEST_F(ModelsScreenTest, ADownloadShowsItsBarAndCancelLeavesNothing) {
    loaded();
    // Closed before the click; otherwise the transfer could finish before there is anything to
    // cancel.
    server.open = false;
    click("models.row.uzb_cyrl.download");
    // Waits for both sides: the row offers its cancel button and the server is really holding the
    // transfer.
    frames_until([&] { return probe("models.row.uzb_cyrl.cancel") != nullptr && server.in_flight() == 1; });
    EXPECT_NE(probe("models.row.uzb_cyrl.bar"), nullptr);
    click("models.row.uzb_cyrl.cancel");
    // The transfer stops while the server still holds the file back.
    frames_until([&] { return host.queue.active_count() == 0; });
    server.open = true;
    // The finished download reloads the list; the row is back to its offer.
    frames_until([&] { return probe("models.row.uzb_cyrl.download") != nullptr; });
    // A cancelled download is not recorded as a failed one.
    EXPECT_FALSE(host.queue.failure("uzb_cyrl", "best"));
    EXPECT_TRUE(part_files().empty());

    // The reload may have moved the rows, so the layout has to come to rest before the next click.
    // The second download then shows that the cancelled one blocks nothing.
    harness.settle([&](ui::Ui& ui) { scene(ui); });
    click("models.row.uzb_cyrl.download");
    frames_until([&] { return probe("models.row.uzb_cyrl.remove") != nullptr; });
    EXPECT_TRUE(fs::exists(tessdata() / "best/uzb_cyrl.traineddata"));
}

TEST_F(ModelsScreenTest, DownloadAllAsksTheSizesThenRunsAndRetriesTheBatch) {
    install("best", "eng");
    loaded();
    screen.search = "uzb";
    frame();
    // The button counts only rows that match the search and are not installed: uzb and uzb_cyrl.
    EXPECT_EQ(text("models.download-all").substr(text("models.download-all").size() - 3), "(2)");
    // This script stays in force, so the size of uzb_cyrl remains unknown. The GET script below is
    // used up by one request, which lets the later retry succeed.
    server.script("HEAD /best/uzb_cyrl.traineddata", {.status = 500});
    server.script("GET /best/uzb_cyrl.traineddata", {.status = 503, .once = true});
    click("models.download-all");
    // The button only opens the dialog; downloads wait for its start button.
    ASSERT_TRUE(screen.batch);
    frames_until([&] { return probe("models.batch.size") != nullptr; });
    const auto uzb = fs::file_size(testing::debian_tessdata / "uzb.traineddata");
    // One of the two sizes could not be fetched, so the total is the size of uzb alone and is
    // worded as an estimate.
    EXPECT_EQ(text("models.batch.size"),
              host.i18n().tf("models.batch_size_estimate", {{"size", files::human_size(host.i18n(), uzb)}}));
    // The size is asked for once, not again on each frame the dialog is open.
    EXPECT_EQ(server.count("HEAD", "/best/uzb.traineddata"), 1u);
    click("models.batch.start");
    EXPECT_FALSE(screen.batch);
    // The list reloads after each download and stays on screen meanwhile.
    bool list_kept = true;
    frames_until([&] {
        // Once false, this stays false, so a single frame without the row is enough to fail the
        // check below.
        list_kept = list_kept && probe("models.row.uzb_cyrl.name") != nullptr;
        // Failed downloads count as finished too: here one success and one failure.
        return host.queue.finished() == 2;
    });
    EXPECT_TRUE(list_kept);
    // Wait for the failed row's state rather than a number of frames.
    frames_until([&] {
        return probe("models.row.uzb_cyrl.name") && probe("models.row.uzb_cyrl.failed") &&
               probe("models.row.uzb_cyrl.retry") && probe("models.status.failed");
    });
    EXPECT_EQ(text("models.status.failed").find(host.i18n().tf("models.failed_count", {{"count", "1"}})) !=
                  std::string::npos,
              true)
        << text("models.status.failed");
    EXPECT_TRUE(fs::exists(tessdata() / "best/uzb.traineddata"));
    // The failed row keeps its mark, Retry and the name apart, on the row's one line.
    const auto* name = probe("models.row.uzb_cyrl.name");
    const auto* mark = probe("models.row.uzb_cyrl.failed");
    const auto* retry = probe("models.row.uzb_cyrl.retry");
    ASSERT_TRUE(name && mark && retry);
    EXPECT_LE(name->rect.x1, mark->rect.x0);
    EXPECT_LE(mark->rect.x1, retry->rect.x0);
    // Together with the next line this says that the vertical spans overlap. A button wrapped onto
    // a second line would start at or below the bottom of the name and fail here.
    EXPECT_LT(retry->rect.y0, name->rect.y1);
    EXPECT_LT(name->rect.y0, retry->rect.y1);
    click("models.status.retry");
    // The two downloads of the batch plus the retried one.
    frames_until([&] { return host.queue.finished() == 3; });
    frame();
    EXPECT_EQ(probe("models.status.failed"), nullptr);
    EXPECT_TRUE(fs::exists(tessdata() / "best/uzb_cyrl.traineddata"));
    EXPECT_LE(server.most_in_flight(), 3);
}

TEST_F(ModelsScreenTest, CancelAllLeavesNoFailureAndNoPart) {
    loaded();
    screen.search = "uzb";
    frame();
    server.open = false;
    click("models.download-all");
    frames_until([&] { return probe("models.batch.size") != nullptr; });
    click("models.batch.start");
    // Both transfers are now held at the gate, so the cancel meets running downloads and not just
    // waiting ones.
    frames_until([&] { return server.in_flight() == 2; });
    EXPECT_NE(probe("models.status.progress"), nullptr);
    click("models.status.cancel-all");
    server.open = true;
    frames_until([&] { return host.queue.active_count() == 0; });
    frame();
    EXPECT_TRUE(host.queue.failures().empty());
    EXPECT_EQ(probe("models.status.progress"), nullptr);
    EXPECT_TRUE(part_files().empty());
}

TEST_F(ModelsScreenTest, EscapeClosesTheBatchDialogAndQueuesNothing) {
    loaded();
    server.open = false; // the size probes are HEADs and answer anyway
    screen.search = "uzb";
    frame();
    click("models.download-all");
    harness.key(ui::Key::Escape, {}, [&](ui::Ui& ui) { scene(ui); });
    EXPECT_FALSE(screen.batch);
    // Opening the dialog queues nothing by itself, so closing it leaves nothing to undo.
    EXPECT_FALSE(host.queue.is_queued("uzb", "best"));
    server.open = true;
}

TEST_F(ModelsScreenTest, DroppedModelsImportAndEveryTaskReportsItsOwnOutcome) {
    install("best", "eng");
    loaded();
    // The upper-case extension must still be recognised. The import keeps the stem and normalises
    // the ending, giving custom/X.traineddata.
    const fs::path dropped = dir.path() / "X.TRAINEDDATA";
    fs::copy_file(testing::debian_tessdata / "uzb_cyrl.traineddata", dropped);
    // Holds real model data under another extension, so ignoring it shows that the file name
    // decides, not the content.
    fs::copy_file(testing::debian_tessdata / "eng.traineddata", dir.path() / "notes.pdf");
    screen.open_files({dir.path() / "notes.pdf"}, host); // not a model: nothing happens
    frame();
    // A removal and an import in quick succession.
    click("models.row.eng.remove");
    screen.open_files({dropped}, host);
    frames_until([&] { return host.notices.size() == 2; });
    // The removal and the import may finish in either order, so the notices are sorted before they
    // are compared.
    std::ranges::sort(host.notices);
    EXPECT_EQ(host.notices, (std::vector<std::string>{"models.imported", "models.removed"}));
    EXPECT_TRUE(fs::exists(tessdata() / "custom/X.traineddata"));
    EXPECT_FALSE(fs::exists(tessdata() / "best/eng.traineddata"));
    // The imported model appears only after the list has reloaded, hence another wait.
    frames_until([&] { return probe("models.custom.X.code") != nullptr; });
}

} // namespace
} // namespace app::screens::models
