/*
 * Drives the model download queue against a local server, from request to installed file or
 * recorded failure. The fixture stands in for the frame loop: pump starts queued requests up to
 * the limit, poll collects the jobs that ended, and run_until repeats the two until a condition
 * holds. Closing the server keeps transfers under way, so a test can look at a full queue at
 * leisure. The finished count runs on over the whole life of a queue, with failures and cancelled
 * transfers included, so later waits in a test use higher numbers.
 */
#include "app/downloads/model_downloads.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <tesseract/capi.h>

#include "core/platform/temp_dir.hpp"
#include "tests/app/models/model_server.hpp"
#include "tests/app/support/job_watch.hpp"

namespace app::downloads {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using core::tessdata::CatalogEntry;
using core::tessdata::ModelManager;

class Downloads : public ::testing::Test {
protected:
    // Built anew for each use over the same folder and server settings, so it sees files that
    // earlier downloads installed.
    ModelManager manager() const { return ModelManager(dir.path() / "tessdata", server.model_settings()); }
    ModelRequest request(const std::string& code, bool update = false, const std::string& variant = "best") const {
        const auto catalog = manager().catalog();
        const auto entry = std::ranges::find(*catalog, code, &CatalogEntry::code);
        EXPECT_NE(entry, catalog->end()) << code;
        return ModelRequest::create(*entry, variant, update);
    }
    // Polls and pumps as the context does each frame, until `done` holds.
    template <typename Done>
    std::vector<Finished> run_until(Done done) {
        std::vector<Finished> ended;
        // A stuck download ends in a failed check after 60 seconds instead of a hang. done runs
        // before each pass and once more after the loop, so it must bear repeated calls; the batch
        // test uses it to sample progress.
        const auto give_up = std::chrono::steady_clock::now() + 60s;
        while (!done() && std::chrono::steady_clock::now() < give_up) {
            // Polling comes before pumping so that a slot freed by an ended job can be filled in
            // the same pass.
            for (Finished& f : queue.poll())
                ended.push_back(std::move(f));
            queue.pump(manager(), runner);
            EXPECT_LE(queue.active_count(), ModelDownloads::max_active);
            std::this_thread::sleep_for(2ms);
        }
        EXPECT_TRUE(done());
        return ended;
    }
    std::vector<std::string> part_files() const {
        std::vector<std::string> found;
        // The recursive iterator throws when its folder does not exist.
        if (fs::exists(dir.path()))
            for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
                if (entry.path().extension() == ".part")
                    found.push_back(entry.path().string());
        return found;
    }

    // Members are destroyed in reverse order: the queue and runner go first, then the watch the
    // runner came from and the server, and last the folder that the downloads write to.
    core::platform::TempDir dir = *core::platform::TempDir::create("model-downloads-");
    testing::ModelServer server;
    testing::JobWatch watch;
    jobs::JobRunner runner = watch.runner();
    ModelDownloads queue;
};

TEST_F(Downloads, NeverMoreThanThreeTransfersAndEveryOneEnds) {
    server.open = false;
    const std::vector<std::string> codes = {"eng", "rus", "uzb", "uzb_cyrl", "osd"};
    for (const auto& code : codes)
        EXPECT_TRUE(queue.request(request(code)));
    // The key is taken although nothing has started yet, so a queued request blocks a repeat just
    // as a running one does.
    EXPECT_FALSE(queue.request(request("eng"))); // one per key
    queue.pump(manager(), runner);
    EXPECT_EQ(queue.active_count(), 3u);
    EXPECT_TRUE(queue.job("eng", "best"));
    EXPECT_FALSE(queue.is_queued("eng", "best"));
    EXPECT_TRUE(queue.is_pending(request("eng").key()));
    EXPECT_TRUE(queue.is_queued("uzb_cyrl", "best"));
    // pump returns before its jobs have reached the server, so the test waits for the three
    // requests to arrive before it counts them.
    while (server.in_flight() < 3)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(100ms); // a fourth transfer would be under way by now
    EXPECT_EQ(server.in_flight(), 3);
    server.open = true;
    const auto ended = run_until([&] { return queue.finished() == codes.size(); });
    EXPECT_EQ(server.most_in_flight(), 3);
    // poll hands out each ending once, so the collected list is as long as the finished count.
    ASSERT_EQ(ended.size(), codes.size());
    for (const Finished& f : ended) {
        ASSERT_TRUE(f.result) << f.request.code;
        EXPECT_EQ(f.result->size, fs::file_size(testing::debian_tessdata / (f.request.code + ".traineddata")));
    }
    EXPECT_TRUE(queue.failures().empty());
    EXPECT_FALSE(queue.batch_progress());
}

TEST_F(Downloads, TheInstalledFileInitialisesTesseract) {
    ASSERT_TRUE(queue.request(request("eng")));
    const auto ended = run_until([&] { return queue.finished() == 1; });
    ASSERT_EQ(ended.size(), 1u);
    ASSERT_TRUE(ended[0].result);
    EXPECT_EQ(ended[0].result->path, dir.path() / "tessdata/best/eng.traineddata");
    TessBaseAPI* api = TessBaseAPICreate();
    // Init3 takes the folder that holds the file and returns 0 on success, so this shows that
    // Tesseract can load what was installed.
    EXPECT_EQ(TessBaseAPIInit3(api, (dir.path() / "tessdata/best").c_str(), "eng"), 0);
    TessBaseAPIDelete(api);
}

// A failed download counts as finished, keeps its update flag with the failure, and leaves no
// .part file. The first reply script answers 500 until the empty one replaces it.
TEST_F(Downloads, AFailureIsKeptUntilTheModelIsAskedForAgain) {
    server.script("GET /best/rus.traineddata", {.status = 500});
    ASSERT_TRUE(queue.request(request("rus", true)));
    run_until([&] { return queue.finished() == 1; });
    ASSERT_TRUE(queue.failure("rus", "best"));
    ASSERT_EQ(queue.failures().size(), 1u);
    EXPECT_TRUE(queue.failures()[0].update);
    EXPECT_TRUE(part_files().empty());
    // Asking again forgets the failure before anything runs.
    server.script("GET /best/rus.traineddata", {});
    ASSERT_TRUE(queue.request(request("rus", true)));
    EXPECT_FALSE(queue.failure("rus", "best"));
    run_until([&] { return queue.finished() == 2; });
    EXPECT_FALSE(queue.failure("rus", "best"));
}

TEST_F(Downloads, ABatchCountsFailuresAtTheirExpectedSizeAndRetries) {
    // Fails one request only, so the retry of the same URL further down succeeds.
    server.script("GET /best/rus.traineddata", {.status = 503, .once = true});
    const std::uint64_t eng = fs::file_size(testing::debian_tessdata / "eng.traineddata");
    const std::uint64_t rus = fs::file_size(testing::debian_tessdata / "rus.traineddata");
    const std::uint64_t uzb = fs::file_size(testing::debian_tessdata / "uzb_cyrl.traineddata");
    queue.start_batch({request("eng"), request("rus"), request("uzb_cyrl")},
                      {{request("eng").key(), eng}, {request("rus").key(), rus}, {request("uzb_cyrl").key(), uzb}});
    const auto started = queue.batch_progress();
    ASSERT_TRUE(started);
    EXPECT_EQ(*started, (BatchProgress{3, 0, 0, 0, eng + rus + uzb, true}));
    // batch_progress is empty once the batch has ended, so the last value seen is saved while
    // waiting.
    std::optional<BatchProgress> last;
    run_until([&] {
        if (auto p = queue.batch_progress())
            last = p;
        return queue.finished() == 3;
    });
    // The poll that recorded the last of them ended the batch.
    EXPECT_FALSE(queue.batch_progress());
    ASSERT_TRUE(last);
    EXPECT_LE(last->bytes, eng + rus + uzb);
    ASSERT_EQ(queue.failures().size(), 1u);
    EXPECT_EQ(queue.failures()[0].code, "rus");

    // Returns how many failures went back into the queue. The retried download is the fourth
    // ending, hence the wait for 4.
    EXPECT_EQ(queue.retry_failed(), 1u);
    EXPECT_TRUE(queue.failures().empty());
    EXPECT_TRUE(queue.is_queued("rus", "best"));
    run_until([&] { return queue.finished() == 4; });
    EXPECT_TRUE(queue.failures().empty());
    EXPECT_TRUE(fs::exists(dir.path() / "tessdata/best/rus.traineddata"));
}

// Endings are recorded by hand, with nothing run. Only rus has an expected size, so the sizes are
// not fully known and the expected total is 700. The failed rus adds its expected 700, the
// cancelled uzb adds 0 and is no failure, and eng adds its real 1000. The bytes reach 1700 and may
// thus exceed the expected total.
TEST_F(Downloads, RecordCountsEveryEndingOfABatch) {
    const jobs::JobError failed(jobs::JobError::Unavailable{"gone"});
    queue.start_batch({request("eng"), request("rus"), request("uzb")}, {{request("rus").key(), 700}});
    auto progress = queue.batch_progress();
    EXPECT_FALSE(progress->sizes_known);
    EXPECT_EQ(progress->expected_bytes, 700u);
    queue.cancel_all(); // nothing ran: the queue empties, the batch stays
    EXPECT_FALSE(queue.is_queued("eng", "best"));
    queue.record({request("rus"), std::unexpected(failed)});
    queue.record({request("uzb"), std::unexpected(jobs::JobError(jobs::JobError::Cancelled{}))});
    queue.record({request("eng"), core::tessdata::InstalledModel{"eng", "best", {}, 1000, false}});
    progress = queue.batch_progress();
    EXPECT_EQ(*progress, (BatchProgress{3, 3, 1, 700 + 0 + 1000, 700, false}));
    EXPECT_EQ(queue.finished(), 3u);
    // A cancellation leaves no failure.
    EXPECT_FALSE(queue.failure("uzb", "best"));
    EXPECT_TRUE(queue.failure("rus", "best"));
}

// cancel_all drops the two queued requests at once, but the three running ones stay active until
// their jobs end and poll collects them. That is why 3 endings are counted and not 5, why the
// batch still ends, and why osd is not requested from the server.
TEST_F(Downloads, CancelAllLeavesNoFailureAndNoPartFile) {
    server.open = false;
    const std::vector<std::string> codes = {"eng", "rus", "uzb", "uzb_cyrl", "osd"};
    std::vector<ModelRequest> requests;
    for (const auto& code : codes)
        requests.push_back(request(code));
    queue.start_batch(requests, {});
    queue.pump(manager(), runner);
    while (server.in_flight() < 3)
        std::this_thread::sleep_for(1ms);
    queue.cancel_all();
    EXPECT_FALSE(queue.is_queued("osd", "best"));
    EXPECT_EQ(queue.active_count(), 3u);
    server.open = true;
    const auto ended = run_until([&] { return queue.active_count() == 0; });
    EXPECT_EQ(ended.size(), 3u);
    EXPECT_EQ(queue.finished(), 3u);
    EXPECT_TRUE(queue.failures().empty());
    EXPECT_FALSE(queue.batch_progress());
    EXPECT_TRUE(part_files().empty());
    EXPECT_EQ(server.count("GET", "/best/osd.traineddata"), 0u);
}

} // namespace
} // namespace app::downloads
