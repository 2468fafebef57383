// The PDF component banner over a loopback server serving release archives.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/dialogs/pdfium_banner.hpp"
#include "app/ui/layout.hpp"
#include "core/downloads/pdfium_archive.hpp"
#include "tests/app/support/ui_harness.hpp"
#include "tests/core/http/loopback_server.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/app/support/job_watch.hpp"

namespace app::dialogs {
namespace {

namespace fs = std::filesystem;

// Runs the banner against a local server whose handlers answer on other threads, so `mutex` guards
// the archive they send. The members they use are declared before `server`: they exist before it
// starts and outlive it at teardown. Keep that order when adding one.
class Banner : public ::testing::Test {
protected:
    Banner()
        : server([this](httplib::Server& s, const test_support::LoopbackServer& self) {
              s.Get(R"(/releases/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
                  std::lock_guard lock(mutex);
                  ++gets;
                  // An empty `archive` is how a test asks for a 404. A name that differs by even
                  // one character, such as a leading slash, gets one too.
                  if (request.matches[1] != *core::downloads::pdfium_archive_name() || archive.empty()) {
                      response.status = 404;
                      return;
                  }
                  response.set_content(archive, "application/gzip");
              });
              s.Get(R"(/stall/(.*))", [&self](const httplib::Request&, httplib::Response& response) {
                  // Starts a download that can't complete. The first call, at offset 0, sends two
                  // bytes; the next, at offset 2, stalls and then returns false, which ends the
                  // response. That leaves the cancel test time to act.
                  response.set_chunked_content_provider("application/gzip",
                                                        [&self](size_t offset, httplib::DataSink& sink) {
                                                            if (offset == 0)
                                                                return sink.write("\x1f\x8b", 2);
                                                            self.stall(std::chrono::seconds(20));
                                                            return false;
                                                        });
              });
          }) {
        scene = [this](ui::Ui& ui) {
            ImRect area(ImVec2(0, 0), ImVec2(ImGui::GetIO().DisplaySize.x, 120));
            ui::begin_panel(ui, "banner", area, {IM_COL32(255, 255, 255, 255), 0, 0, 8});
            // Stored only when `show` returns something, so later frames that return nothing don't
            // wipe the result. An empty `outcome` means no result yet; a filled one holds either
            // the installed path or an error, hence the double dereference in the tests.
            if (auto done = banner.show(ui, i18n, runner, models(), dir / "pdfium"))
                outcome = std::move(done);
            ui::end_panel();
        };
    }

    // Built afresh on each frame, so a test can redirect the download by changing `base` before it
    // clicks.
    core::tessdata::ModelManager models() const {
        core::config::ModelSettings settings;
        // The extra slashes are deliberate input: the handler compares the rest of the path with
        // the exact archive name, so a download succeeds only if they are reduced to one.
        settings.pdfium_release_url = server.url(base + "//");
        return core::tessdata::ModelManager(dir / "tessdata", settings);
    }
    // A gzip tar holding `library` as the release's bin/ entry.
    void serve(const fs::path& library) {
        fs::create_directories(dir / "src/bin");
        // Overwriting lets a test call `serve` again with another library under the same name.
        fs::copy_file(library, dir / "src/bin" / core::downloads::pdfium_library_name(),
                      fs::copy_options::overwrite_existing);
        const fs::path out = dir / "release.tgz";
        // `-C` makes the entries start at `bin/` rather than at the temporary folder's full path.
        // A failed assert leaves only this helper, with `archive` unchanged.
        ASSERT_EQ(std::system(("tar czf '" + out.string() + "' -C '" + (dir / "src").string() + "' bin").c_str()), 0);
        std::ifstream in(out, std::ios::binary);
        std::lock_guard lock(mutex);
        archive.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Frames until the banner hands over the job's outcome.
    void run_download() {
        // `outcome` must be empty on entry, or the loop below ends at once with the earlier
        // result.
        harness.settle(scene);
        harness.click("pdfium.download", scene);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!outcome && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // The job runs beside the frames, and its result reaches the test only through a drawn
            // frame, so the wait has to keep drawing.
            harness.frame(scene);
        }
        ASSERT_TRUE(outcome) << "the download never ended";
    }
    std::vector<std::string> left_over() const {
        std::vector<std::string> names;
        // Lists folders as well as files, so a forgotten working folder shows up too. The iterator
        // throws if the folder doesn't exist, which is why each test creates `pdfium` first.
        for (const auto& entry : fs::recursive_directory_iterator(dir / "pdfium"))
            names.push_back(entry.path().filename().string());
        return names;
    }

    test_support::TempDir dir;
    std::mutex mutex;
    std::string archive;
    int gets = 0;
    std::string base = "/releases";
    test_support::LoopbackServer server;
    testing::JobWatch watch;
    jobs::JobRunner runner = watch.runner();
    testing::UiHarness harness;
    i18n::I18n i18n{"en"};
    PdfiumBanner banner{core::tessdata::PlainHttp::Loopback};
    std::optional<PdfiumBanner::Outcome> outcome;
    testing::UiHarness::Scene scene;
    const fs::path pinned = RAVILO_PDFIUM_LIBRARY;
};

TEST_F(Banner, InstallsThePinnedLibraryWithNothingLeftOver) {
    fs::create_directories(dir / "pdfium");
    serve(pinned);
    EXPECT_TRUE(banner.wanted(false));
    run_download();
    ASSERT_TRUE(*outcome) << "download failed";
    EXPECT_EQ(**outcome, dir / "pdfium" / core::downloads::pdfium_library_name());
    EXPECT_EQ(left_over(), std::vector<std::string>{core::downloads::pdfium_library_name()});
    EXPECT_FALSE(banner.running());
    EXPECT_FALSE(banner.wanted(true)) << "the banner goes once the library is there";
}

TEST_F(Banner, ATamperedArchiveOrAMissingOneLeavesNothing) {
    fs::create_directories(dir / "pdfium");
    const fs::path tampered = dir / "tampered";
    fs::copy_file(pinned, tampered);
    // One appended byte leaves the archive well formed and the entry name right, so the refusal
    // has to come from the library's own content.
    std::ofstream(tampered, std::ios::app) << "x";
    serve(tampered);
    run_download();
    ASSERT_FALSE(*outcome);
    EXPECT_EQ(left_over(), std::vector<std::string>{});

    // Without this reset the second `run_download` would return the first failure.
    outcome.reset();
    archive.clear(); // 404
    run_download();
    ASSERT_FALSE(*outcome);
    EXPECT_EQ(left_over(), std::vector<std::string>{});
    EXPECT_TRUE(banner.wanted(false)) << "the row with the button comes back";
}

TEST_F(Banner, CancelLeavesNothingAndLaterHidesTheBannerForTheRun) {
    fs::create_directories(dir / "pdfium");
    // Must come before the click, since the address is taken from `base` when the scene is drawn.
    base = "/stall";
    harness.settle(scene);
    harness.click("pdfium.download", scene);
    EXPECT_TRUE(banner.running());
    // The progress row and its cancel button are looked for only after another frame has drawn
    // them.
    harness.frame(scene);
    ASSERT_NE(harness.probes().find("pdfium.progress.cancel"), nullptr);
    harness.click("pdfium.progress.cancel", scene);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Cancelling is a request: the job ends in its own time and reports through a later frame, as
    // a finished download does.
    while (!outcome && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        harness.frame(scene);
    }
    ASSERT_TRUE(outcome);
    ASSERT_FALSE(*outcome);
    EXPECT_TRUE(std::holds_alternative<jobs::JobError::Cancelled>(outcome->error().value));
    EXPECT_EQ(left_over(), std::vector<std::string>{});

    // Draws the banner once more after the outcome, so that its Later button is there to click.
    harness.frame(scene);
    harness.click("pdfium.later", scene);
    EXPECT_TRUE(banner.hidden());
    EXPECT_FALSE(banner.wanted(false));
}

} // namespace
} // namespace app::dialogs
