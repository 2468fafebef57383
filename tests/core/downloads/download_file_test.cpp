/*
 * Runs download_file against a loopback HTTP server and checks the bytes, hash, ETag, progress
 * reports and part file it leaves behind. Each test builds its own Fixture, requests one of the
 * paths registered in routes, and blocks in get until the coroutine finishes. Progress comes back
 * through the job context into a mutex-guarded vector, which the stalled-transfer test also polls
 * from a second thread to time its cancel. The English Tesseract model must be installed on the
 * machine, since it is both the served body and the expected result.
 */
#include "core/downloads/download_file.hpp"

#include <fstream>
#include <mutex>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/files.hpp"

#include "core/downloads/model_files.hpp"
#include "core/platform/temp_dir.hpp"
#include "tests/core/http/loopback_server.hpp"

using namespace core;
using namespace core::downloads;
using test_support::read_file;
using namespace std::chrono_literals;
using test_support::LoopbackServer;

namespace {

const std::filesystem::path eng = "/usr/share/tesseract-ocr/5/tessdata/eng.traineddata";

// Gets the expected digest from the system tool, independently of the hashing under test. The tool
// prints 64 hex digits before the file name, so reading stops at 64.
std::string sha256sum(const std::filesystem::path& path) {
    FILE* pipe = popen(("sha256sum '" + path.string() + "'").c_str(), "r");
    char digest[65] = {};
    const std::size_t n = std::fread(digest, 1, 64, pipe);
    pclose(pipe);
    return std::string(digest, n);
}

void routes(httplib::Server& server, const LoopbackServer& self) {
    server.Get("/eng.traineddata", [](const httplib::Request&, httplib::Response& response) {
        response.set_header("ETag", "W/\"abc-123\"");
        response.set_content(read_file(eng), "application/octet-stream");
    });
    server.Get("/chunked", [](const httplib::Request&, httplib::Response& response) {
        response.set_header("ETag", "\"caf\xc3\xa9\"");
        // Chunked encoding sends no Content-Length. The provider writes at offsets 0, 1000 and
        // 2000, then finishes at 3000, giving a 3000-byte body.
        response.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
            if (offset >= 3000) {
                sink.done();
                return true;
            }
            return sink.write(std::string(1000, 'x').data(), 1000);
        });
    });
    server.Get("/empty", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("", "application/octet-stream");
    });
    server.Get("/stall", [&self](const httplib::Request&, httplib::Response& response) {
        // The first call delivers three bytes; the next, at offset 3, stalls and then returns
        // false, which aborts the response instead of completing it.
        response.set_chunked_content_provider("application/octet-stream", [&self](size_t offset, httplib::DataSink& sink) {
            if (offset == 0)
                return sink.write("abc", 3);
            self.stall(10s);
            return false;
        });
    });
}

// Member order matters: part is derived from dir, and members are destroyed in reverse, so the
// server goes before the directory.
struct Fixture {
    platform::TempDir dir = platform::TempDir::create("downloads-test").value();
    LoopbackServer server{routes};
    std::filesystem::path part = part_path(dir.path() / "tessdata" / "best" / "eng.traineddata");
    std::mutex mutex;
    std::vector<Progress> progress;
    JobContext ctx{[this](Progress p) {
        std::lock_guard lock(mutex);
        progress.push_back(std::move(p));
    }};

    Result<Downloaded> get(const std::string& path) {
        return runtime::Runtime::shared().block_on(download_file(server.url(path), part, "English", ctx));
    }
    // Creates the parent directories first because an ofstream cannot. Tests that skip this helper
    // start without them.
    void leave_old_part() {
        std::filesystem::create_directories(part.parent_path());
        std::ofstream(part) << "old";
    }
};

TEST(DownloadFile, StreamsHashesAndReportsProgress) {
    Fixture f;
    const auto downloaded = f.get("/eng.traineddata");
    ASSERT_TRUE(downloaded) << downloaded.error().text();
    EXPECT_EQ(downloaded->sha256, sha256sum(eng));
    EXPECT_EQ(downloaded->size, std::filesystem::file_size(eng));
    // The weak marker and the quotes are stripped: W/"abc-123" becomes abc-123.
    EXPECT_EQ(downloaded->etag, "abc-123");
    EXPECT_EQ(read_file(f.part), read_file(eng));
    ASSERT_GE(f.progress.size(), 2u);
    EXPECT_EQ(f.progress.front().done, 0u);
    EXPECT_EQ(f.progress.front().total, downloaded->size);
    EXPECT_EQ(f.progress.back().done, downloaded->size);
    EXPECT_EQ(f.progress.back().kind, ProgressKind::Download);
    EXPECT_EQ(f.progress.back().label, "English");
}

TEST(DownloadFile, WithoutALengthTheTotalFollowsTheBytes) {
    Fixture f;
    const auto downloaded = f.get("/chunked");
    ASSERT_TRUE(downloaded) << downloaded.error().text();
    EXPECT_EQ(downloaded->size, 3000u);
    EXPECT_EQ(downloaded->etag, std::nullopt); // a byte above 0x7E
    // Starts at 1, leaving the opening report unchecked; later ones must have equal done and
    // total, such as 1000 of 1000.
    for (std::size_t i = 1; i < f.progress.size(); ++i)
        EXPECT_EQ(f.progress[i].done, f.progress[i].total);
}

TEST(DownloadFile, FailuresLeaveNoPartFile) {
    // /missing has no route and yields a 404, while /empty succeeds with zero bytes; both must
    // count as network errors and remove the old part.
    for (const std::string path : {"/missing", "/empty"}) {
        Fixture f;
        f.leave_old_part();
        const auto downloaded = f.get(path);
        ASSERT_FALSE(downloaded) << path;
        EXPECT_EQ(downloaded.error().kind(), ErrorKind::Network);
        EXPECT_FALSE(std::filesystem::exists(f.part)) << path;
        if (path == "/empty") {
            EXPECT_EQ(downloaded.error().text(), "network error: empty response from " + f.server.url(path));
        }
    }
}

TEST(DownloadFile, CancelBeforeTheStartTouchesNothing) {
    Fixture f;
    f.leave_old_part();
    f.ctx.cancel.cancel();
    EXPECT_EQ(f.get("/eng.traineddata").error(), CoreError::cancelled());
    // The old content survives only if cancellation is checked before the part file is opened for
    // writing.
    EXPECT_EQ(read_file(f.part), "old");
}

// A transfer that stops delivering data must still end on cancel.
TEST(DownloadFile, CancelDuringAStalledTransferRemovesThePart) {
    Fixture f;
    std::thread canceller([&] {
        while (true) {
            {
                std::lock_guard lock(f.mutex);
                // The opening report shows zero bytes, so waiting for a second one places the
                // cancel after the transfer has begun.
                if (f.progress.size() >= 2)
                    break;
            }
            std::this_thread::sleep_for(5ms);
        }
        f.ctx.cancel.cancel();
    });
    const auto downloaded = f.get("/stall");
    // Joined before the checks, because destroying a joinable std::thread terminates the program.
    canceller.join();
    EXPECT_EQ(downloaded.error(), CoreError::cancelled());
    EXPECT_FALSE(std::filesystem::exists(f.part));
}

} // namespace
