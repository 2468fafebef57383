/*
 * Runs the download paths of ModelManager against an HTTP server on the loopback interface. Server
 * answers with real language data, broken bodies, stalled transfers or a library archive, and
 * counts the GETs, so a test can tell a reused file from a new transfer. Fetch points one source
 * per variant at those routes and runs the coroutines to completion on the shared runtime; Pdfium
 * adds release archives built with Python. Handlers run on other threads than the test, so the
 * state they share is atomic or guarded by the server's mutex. The results are judged by the
 * returned value, the files left on disk and the request counts together.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "core/downloads/model_files.hpp"
#include "core/downloads/provenance.hpp"
#include "core/downloads/sha256.hpp"
#include "core/pdf/pdfium_library.hpp"
#include "core/tessdata/model_manager.hpp"
#include "tests/core/http/loopback_server.hpp"

namespace core::tessdata {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using runtime::Runtime;
using test_support::LoopbackServer;

// The tests need Tesseract's English, Russian and Uzbek data installed here. They also count on
// "kaz" being absent, as the 404 case asks for it.
const fs::path debian = "/usr/share/tesseract-ocr/5/tessdata";

// Reads in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// string, not an error.
std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Serves Debian's language data under /best/ and /fast/, failures under other
// folders, and a PDFium release archive; counts the GETs per path.
class Server {
public:
    // The routes capture this object and the loopback server by reference, so neither may be moved
    // or copied once the server runs.
    Server() : m_server([this](httplib::Server& server, const LoopbackServer& self) { routes(server, self); }) {}

    std::string url(const std::string& path) const { return m_server.url(path); }
    // Looking up a path that was not requested inserts a zero, which is why this method is not
    // const. The lock is needed because handlers may be counting at the same moment.
    int gets(const std::string& path) {
        std::lock_guard lock(m_mutex);
        return m_gets[path];
    }
    // Replaces the archive for later requests. While it is empty the release route answers 404.
    void serve_archive(std::string bytes) {
        std::lock_guard lock(m_mutex);
        m_archive = std::move(bytes);
    }
    // GETs of language data wait until this is set.
    std::atomic<bool> open{true};

private:
    void count(const httplib::Request& request) {
        // The HTTP library sends HEAD requests to the Get handlers as well; counting them would
        // spoil the "one transfer" checks.
        if (request.method == "GET") {
            std::lock_guard lock(m_mutex);
            ++m_gets[request.path];
        }
    }
    void routes(httplib::Server& server, const LoopbackServer& self) {
        // Both folders serve the same Debian file, so a test can only tell the variants apart by
        // path. The pattern \w+ has no slash, so codes under script/ do not match this route.
        server.Get(R"(/(best|fast)/(\w+)\.traineddata)", [this, &self](const httplib::Request& request,
                                                                       httplib::Response& response) {
            // Counts before waiting on the gate, so a test that has closed it can see from gets()
            // that a request is in flight.
            count(request);
            while (!open)
                self.stall(5ms);
            const fs::path file = debian / (request.matches[2].str() + ".traineddata");
            if (!fs::exists(file)) {
                response.status = 404;
                return;
            }
            // HTTP puts the tag in quotes; the provenance record is expected to hold it without
            // them.
            response.set_header("ETag", "\"debian-" + request.matches[2].str() + "\"");
            response.set_content(slurp(file), "application/octet-stream");
        });
        // A complete, successful reply whose body is no language file: the transfer works and the
        // content check has to refuse it.
        server.Get(R"(/junk/.*)", [this](const httplib::Request& request, httplib::Response& response) {
            count(request);
            response.set_content(std::string(4096, '\0'), "application/octet-stream");
        });
        // Status 200 with no body, which the downloader has to treat as a failure in spite of the
        // status.
        server.Get(R"(/empty/.*)", [this](const httplib::Request& request, httplib::Response& response) {
            count(request);
            response.set_content("", "application/octet-stream");
        });
        server.Get(R"(/stall/.*)", [this, &self](const httplib::Request& request, httplib::Response& response) {
            count(request);
            response.set_chunked_content_provider("application/octet-stream",
                                                  [&self](size_t offset, httplib::DataSink& sink) {
                                                      // The first call has offset 0 and sends four bytes,
                                                      // enough to make the client report progress. The
                                                      // next call comes with offset 4, stalls, and returns
                                                      // false to break the transfer off.
                                                      if (offset == 0)
                                                          return sink.write("\x01\x00\x00\x00", 4);
                                                      self.stall(10s);
                                                      return false;
                                                  });
        });
        server.Get(R"(/releases/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
            count(request);
            std::lock_guard lock(m_mutex);
            // Only the exact asset name for 64-bit Linux is answered, so a wrongly built URL shows
            // up as a 404.
            if (request.matches[1] != "pdfium-linux-x64.tgz" || m_archive.empty()) {
                response.status = 404;
                return;
            }
            response.set_content(m_archive, "application/gzip");
        });
    }

    std::mutex m_mutex;
    std::map<std::string, int> m_gets;
    std::string m_archive;
    // Stays the last member: its handlers use the mutex, the counts and the archive, which
    // therefore exist before the server starts and are destroyed after it.
    LoopbackServer m_server;
};

class Fetch : public testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("fetch-test-" + std::to_string(std::random_device{}()));
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    ModelManager manager() const {
        config::ModelSettings settings;
        // The variant name doubles as the first folder of the URL, so choosing a variant in a test
        // chooses the server's behaviour.
        for (const char* variant : {"best", "fast", "junk", "empty", "stall", "gone"})
            settings.sources.push_back({variant, variant, server.url("/" + std::string(variant) + "/{code}.traineddata")});
        // The address ends in two slashes on purpose. The requests are counted under
        // /releases/pdfium-linux-x64.tgz, so trailing slashes have to be dropped before the asset
        // name is added.
        settings.pdfium_release_url = server.url("/releases//");
        // The store lies one level below root, so that scratch files of the tests do not show up
        // in files().
        return ModelManager(root / "td", settings);
    }
    // Blocks the calling thread until the coroutine is done; a test that needs two calls at once
    // has to bring its own threads.
    Result<InstalledModel> ensure(const ModelManager& models, const std::string& code, const std::string& variant) {
        return Runtime::shared().block_on(models.ensure(code, variant, ctx));
    }
    // Every file below the tessdata folder, as relative paths.
    std::vector<std::string> files() const {
        std::vector<std::string> found;
        if (fs::exists(root / "td"))
            for (const auto& entry : fs::recursive_directory_iterator(root / "td"))
                if (entry.is_regular_file())
                    found.push_back(entry.path().lexically_relative(root / "td").string());
        // Directory iteration has no fixed order, so the list is sorted before it is compared.
        std::ranges::sort(found);
        return found;
    }

    fs::path root;
    Server server;
    JobContext ctx = JobContext::silent();
};

TEST_F(Fetch, EnsureDownloadsChecksAndRecordsTheFile) {
    const ModelManager models = manager();
    const auto model = ensure(models, "eng", "best");
    ASSERT_TRUE(model) << model.error().text();
    const fs::path file = root / "td/best/eng.traineddata";
    EXPECT_EQ(*model, (InstalledModel{"eng", "best", file, fs::file_size(debian / "eng.traineddata"), false}));
    EXPECT_EQ(slurp(file), slurp(debian / "eng.traineddata"));
    const auto record = downloads::Provenance::read(file);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->url, server.url("/best/eng.traineddata"));
    // The server sent the tag as "debian-eng" with quotes around it, and the record holds the bare
    // text.
    EXPECT_EQ(record->etag, "debian-eng");
    EXPECT_EQ(record->sha256, downloads::sha256_file(debian / "eng.traineddata").value());
    EXPECT_EQ(record->size, model->size);
    EXPECT_GT(record->downloaded_at.value_or(0), 0u);
    // The complete listing also proves that no .part file stayed behind after the file was put in
    // place.
    EXPECT_EQ(files(), (std::vector<std::string>{"best/eng.traineddata", "best/eng.traineddata.meta.json"}));
}

// The second call starts once the first one's transfer is under way, and so
// waits for the lock; after it, both entry points find the new file.
TEST_F(Fetch, TwoCallsForOneFileMakeOneRequest) {
    const ModelManager models = manager();
    for (const bool download : {false, true}) {
        // Each round uses its own code, so it starts without an installed file and with a request
        // count of zero.
        const std::string code = download ? "rus" : "uzb";
        const std::string path = "/best/" + code + ".traineddata";
        const auto call = [&] {
            return download ? Runtime::shared().block_on(models.download(code, "best", ctx)) : ensure(models, code, "best");
        };
        // The gate closes before the first thread starts; otherwise its transfer could be over
        // before the second call begins.
        server.open = false;
        // Both start as errors, so a call that left no result could not pass for a success.
        Result<InstalledModel> first = fail(CoreError::cancelled()), second = first;
        std::thread one([&] { first = call(); });
        // Once the count is nonzero, the first call's request has reached the server and is held
        // at the gate.
        while (server.gets(path) == 0)
            std::this_thread::sleep_for(1ms);
        std::thread two([&] { second = call(); });
        std::this_thread::sleep_for(300ms); // lets the second call reach the lock
        // The order matters most for download(): a call that starts after the file is in place
        // fetches it again, so only a call already waiting for the lock shares the first one's
        // transfer.
        server.open = true;
        one.join();
        two.join();
        // Checked only after both joins, because an ASSERT returns from the test, and destroying a
        // thread that is still joinable ends the program.
        ASSERT_TRUE(first) << first.error().text();
        EXPECT_EQ(first, second) << path;
        EXPECT_EQ(server.gets(path), 1) << path;
    }
}

TEST_F(Fetch, AnyInstalledVariantSatisfiesEnsureButDownloadFetchesAgain) {
    const ModelManager models = manager();
    ASSERT_TRUE(ensure(models, "eng", "fast"));
    const auto found = ensure(models, "eng", "best");
    ASSERT_TRUE(found);
    // The result names the variant that was found, not the one asked for, so callers cannot assume
    // they got "best".
    EXPECT_EQ(found->variant, "fast");
    EXPECT_EQ(server.gets("/best/eng.traineddata"), 0);
    const auto again = Runtime::shared().block_on(models.download("eng", "fast", ctx));
    ASSERT_TRUE(again);
    // One GET from ensure() and one from download(), which fetches even though the file is there.
    EXPECT_EQ(server.gets("/fast/eng.traineddata"), 2);
}

TEST_F(Fetch, FailedDownloadsLeaveNoPartAndNoFile) {
    const ModelManager models = manager();
    // Each case fails at another stage: "junk" at the content check, "kaz" on the server's 404,
    // "empty" on the missing body, "nowhere" for want of a source, and "klingon" because the
    // catalogue has no such code.
    const struct {
        const char* variant;
        std::string code;
        ErrorKind kind;
        std::string text; // a piece of the error's text
    } cases[] = {
        {"junk", "eng", ErrorKind::Config, "is not a valid traineddata file: missing component table"},
        {"best", "kaz", ErrorKind::Network, "404"},
        {"empty", "eng", ErrorKind::Network, "empty response from "},
        {"nowhere", "eng", ErrorKind::Config, "no nowhere source for model eng"},
        {"best", "klingon", ErrorKind::ModelMissing, "klingon"},
    };
    for (const auto& c : cases) {
        const auto model = ensure(models, c.code, c.variant);
        ASSERT_FALSE(model) << c.variant;
        EXPECT_EQ(model.error().kind(), c.kind) << model.error().text();
        EXPECT_NE(model.error().text().find(c.text), std::string::npos) << model.error().text();
    }
    // files() lists regular files only, so folders created for a failed download may remain.
    // front() is evaluated only if the check fails, when the list has an entry.
    const auto empty_folders = files();
    EXPECT_TRUE(empty_folders.empty()) << empty_folders.front();
}

TEST_F(Fetch, CancellingAStalledDownloadLeavesNoPart) {
    const ModelManager models = manager();
    std::atomic<bool> started = false;
    // Replaces the silent context with one that notes the first received bytes. The flag is atomic
    // because the cancelling thread polls it.
    ctx = JobContext([&](Progress p) {
        if (p.done > 0)
            started = true;
    });
    std::thread canceller([&] {
        // Waits for progress so that the cancel hits a transfer under way and not one that has yet
        // to begin.
        while (!started)
            std::this_thread::sleep_for(1ms);
        ctx.cancel.cancel();
    });
    const auto model = ensure(models, "eng", "stall");
    canceller.join();
    // Cancelling comes back as its own error, not as a network failure from the broken transfer.
    EXPECT_EQ(model.error(), CoreError::cancelled());
    EXPECT_TRUE(files().empty());
}

// Release archives built here; entry names are kept as given, even absolute ones.
class Pdfium : public Fetch {
protected:
    std::string archive(const std::vector<std::pair<std::string, fs::path>>& entries) const {
        // The name is set after gettarinfo() because that call strips leading slashes, which would
        // turn the absolute entry into a relative one. Paths and names are pasted between single
        // quotes, so they must not contain any.
        std::string script = "import sys, tarfile\nt = tarfile.open(sys.argv[1], 'w:gz', compresslevel=1)\n";
        for (const auto& [name, file] : entries)
            script += "i = t.gettarinfo('" + file.string() + "'); i.name = '" + name + "'; t.addfile(i, open('" +
                      file.string() + "', 'rb'))\n";
        script += "t.close()\n";
        // The temporary stream closes with this statement, so the script is complete on disk when
        // Python starts.
        std::ofstream(root / "make.py") << script;
        const fs::path out = root / "release.tgz";
        EXPECT_EQ(std::system(("python3 '" + (root / "make.py").string() + "' '" + out.string() + "'").c_str()), 0);
        return slurp(out);
    }
    // The test server speaks plain HTTP, so the default permits it for loopback addresses. The
    // last refusal check passes Refused instead.
    Result<fs::path> ensure_pdfium(const ModelManager& models, PlainHttp plain = PlainHttp::Loopback) {
        return Runtime::shared().block_on(models.ensure_pdfium(root / "pdfium", ctx, plain));
    }
    std::vector<std::string> pdfium_files() const {
        std::vector<std::string> found;
        // Lists every entry of the folder whatever its name, so a leftover archive or partial file
        // fails the comparison. A folder that was not created counts as empty.
        if (fs::exists(root / "pdfium"))
            for (const auto& entry : fs::directory_iterator(root / "pdfium"))
                found.push_back(entry.path().filename().string());
        return found;
    }

    // Set by the build. The install test passes only if this file has the digest in
    // pinned_pdfium_sha256.
    const fs::path pinned = RAVILO_PDFIUM_LIBRARY;
};

TEST_F(Pdfium, InstallsThePinnedLibraryFromTheReleaseArchive) {
    // The header entry comes first, so the installer has to pass over an entry it does not want
    // before it reaches the library. Its content does not matter, hence the same source file.
    server.serve_archive(archive({{"include/fpdfview.h", pinned}, {"bin/libpdfium.so", pinned}}));
    const auto installed = ensure_pdfium(manager());
    ASSERT_TRUE(installed) << installed.error().text();
    EXPECT_EQ(*installed, root / "pdfium/libpdfium.so");
    EXPECT_EQ(pdf::file_sha256(*installed).value(), pdf::pinned_pdfium_sha256);
    EXPECT_EQ(pdfium_files(), std::vector<std::string>{"libpdfium.so"});
    EXPECT_EQ(server.gets("/releases/pdfium-linux-x64.tgz"), 1);
    // Present now: no second download.
    EXPECT_EQ(ensure_pdfium(manager()).value(), *installed);
    EXPECT_EQ(server.gets("/releases/pdfium-linux-x64.tgz"), 1);
}

TEST_F(Pdfium, RefusesTamperedOrEscapingArchivesAndPlainHttp) {
    const fs::path tampered = root / "tampered.so";
    fs::copy_file(pinned, tampered);
    // One appended byte changes the digest while the entry name stays right, so only the checksum
    // can catch it.
    std::ofstream(tampered, std::ios::app) << "x";
    // "climbing" and "absolute" also hold a proper bin/libpdfium.so after the bad entry: one bad
    // path refuses the whole archive and is not just skipped. "elsewhere" has the right file name
    // in the wrong folder.
    const struct {
        const char* label;
        std::vector<std::pair<std::string, fs::path>> entries;
        ErrorKind kind;
    } cases[] = {
        {"tampered", {{"bin/libpdfium.so", tampered}}, ErrorKind::Checksum},
        {"climbing", {{"../libpdfium.so", pinned}, {"bin/libpdfium.so", pinned}}, ErrorKind::Config},
        {"absolute", {{"/tmp/libpdfium.so", pinned}, {"bin/libpdfium.so", pinned}}, ErrorKind::Config},
        {"elsewhere", {{"lib/libpdfium.so", pinned}}, ErrorKind::Config},
    };
    for (const auto& c : cases) {
        server.serve_archive(archive(c.entries));
        const auto installed = ensure_pdfium(manager());
        ASSERT_FALSE(installed) << c.label;
        EXPECT_EQ(installed.error().kind(), c.kind) << c.label << ": " << installed.error().text();
        EXPECT_EQ(pdfium_files(), std::vector<std::string>{}) << c.label;
        // This is where "../libpdfium.so" would land if it were unpacked relative to the pdfium
        // folder.
        EXPECT_FALSE(fs::exists(root / "libpdfium.so")) << c.label;
    }
    // A good archive is served again, so the refusal below can only come from the plain HTTP
    // setting. The unchanged count shows that it happens before any request.
    server.serve_archive(archive({{"bin/libpdfium.so", pinned}}));
    const int before = server.gets("/releases/pdfium-linux-x64.tgz");
    const auto plain = ensure_pdfium(manager(), PlainHttp::Refused);
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error().kind(), ErrorKind::Config);
    EXPECT_EQ(server.gets("/releases/pdfium-linux-x64.tgz"), before);
}

TEST_F(Pdfium, ABundledLibraryWinsWithoutADownload) {
    fs::create_directories(root / "bundled");
    fs::create_directories(root / "pdfium");
    // The two files hold different short texts and neither is a library; the returned path alone
    // shows which one was chosen.
    std::ofstream(root / "bundled/libpdfium.so") << "bundled";
    std::ofstream(root / "pdfium/libpdfium.so") << "downloaded";
    const ModelManager models = manager().with_bundled_pdfium(root / "bundled");
    EXPECT_EQ(ensure_pdfium(models).value(), root / "bundled/libpdfium.so");
    EXPECT_EQ(server.gets("/releases/pdfium-linux-x64.tgz"), 0);
}

} // namespace
} // namespace core::tessdata
