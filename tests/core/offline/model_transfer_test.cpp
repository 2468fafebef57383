/*
 * Runs manifest fetches, updates and single transfers against HTTP servers on the loopback
 * address, then inspects the folder they leave behind. Release builds enciphered files and a
 * matching manifest in memory, Channel serves them and records the Range header of file requests,
 * and RangeIgnoringServer answers on a raw socket with a plain 200. A ModelStore ties a temporary
 * folder to the server's URL, and the shared runtime blocks on the asynchronous calls. Servers run
 * on their own threads, so the state they share with a test is atomic or guarded by a mutex.
 */
#include "core/offline/model_transfer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/platform/temp_dir.hpp"
#include "tests/core/http/loopback_server.hpp"
#include "tests/support/long_reply.hpp"

namespace core::offline {
namespace {
namespace fs = std::filesystem;
using runtime::Runtime;

// Release enciphers with this key and the stores decipher with it, so both sides have to use the
// same one.
const auto key = *model_crypto::ModelKey::from_hex(std::string(64, '3'));

// A private folder for one test, removed afterwards.
struct TempDir {
    // Declared before path, which is a reference into it: members are initialized in the order of
    // declaration.
    platform::TempDir dir = *platform::TempDir::create("model-transfer-");
    const fs::path& path = dir.path();
};

// Passes the length along with the pointer, so zero bytes inside enciphered data do not end the
// string early.
std::string as_string(const std::vector<std::byte>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A release as the channel serves it: the manifest and <core_id>/<path>.enc.
struct Release {
    std::string core_id;
    std::string manifest;
    std::map<std::string, std::string> files; // remote name → enciphered bytes
    std::map<std::string, std::string> plain; // path → plain content

    // The packs are pairs of language code and plain content; a pack's path is the code followed
    // by .bin. The manifest is written last, once add has collected an entry for the core and each
    // pack.
    Release(std::string id, std::vector<std::pair<std::string, std::string>> packs, std::size_t core_size = 200'000)
        : core_id(std::move(id)) {
        std::string entries;
        // The manifest gets the size and digest of the plain content, while the served bytes are
        // the enciphered ones. A download can therefore be checked against its digest only after
        // deciphering.
        auto add = [&](const std::string& path, const std::string& kind, const std::string& lang, const std::string& content) {
            auto sealed = *key.encrypt(std::as_bytes(std::span(content.data(), content.size())));
            files[core_id + "/" + path + ".enc"] = as_string(sealed);
            plain[path] = content;
            entries += fmt::format(R"({}{{"path":"{}","kind":"{}","size":{},"sha256":"{}"{}}})", entries.empty() ? "" : ",",
                                   path, kind, content.size(),
                                   sha256_hex(std::as_bytes(std::span(content.data(), content.size()))),
                                   lang.empty() ? "" : fmt::format(R"(,"lang":"{}")", lang));
        };
        // Fills the core with a pattern that shifts along the file. With i * 7 alone the bytes
        // would repeat every 256; i / 251 changes that, so byte 0 is 0 but byte 256 is 1792 + 1,
        // which truncates to 1. A piece written at the wrong offset thus alters the content.
        std::string core(core_size, '\0');
        for (std::size_t i = 0; i < core.size(); ++i)
            core[i] = static_cast<char>(i * 7 + i / 251);
        add("core.bin", "core", "", core);
        for (const auto& [lang, content] : packs)
            add(lang + ".bin", "pack", lang, content);
        manifest = fmt::format(R"({{"core_id":"{}","files":[{}]}})", core_id, entries);
    }
};

// Serves one Release over HTTP from a background thread. The handlers keep a reference to the
// release, so it must outlive the channel, and a test may switch cut_at and corrupt between
// transfers to change how files are answered.
class Channel {
public:
    explicit Channel(const Release& release) {
        m_server.Get("/packs/stable/manifest.json", [this, &release](const httplib::Request&, httplib::Response& res) {
            res.set_content(release.manifest, "application/json");
        });
        // This pattern would match manifest.json too. The manifest route is registered first and
        // takes that request, which keeps manifest fetches out of m_ranges.
        m_server.Get(R"(/packs/stable/(.+))", [this, &release](const httplib::Request& req, httplib::Response& res) {
            std::string name = req.matches[1];
            {
                std::lock_guard lock(m_mutex);
                // A request without a Range header adds an empty string, so the length of the list
                // is the number of file requests, including those answered with 404.
                m_ranges.push_back(req.get_header_value("Range"));
            }
            auto found = release.files.find(name);
            if (found == release.files.end()) {
                res.status = 404;
                return;
            }
            std::string body = found->second;
            // Flips one bit in the middle of a copy. The length stays right, so the damage shows
            // only when the content is checked.
            if (corrupt)
                body[body.size() / 2] ^= 1;
            // The fraction is taken of the enciphered size: for the default core of 200,028 bytes,
            // 0.4 gives a cut after 80,011 bytes.
            if (cut_at > 0) {
                // Sends the first part, then drops the connection.
                const auto cut = static_cast<std::size_t>(body.size() * cut_at);
                test_support::send_cut(res, std::move(body), cut);
                return;
            }
            res.set_content(body, "application/octet-stream"); // answers Range with 206
        });
        // The port is bound before the thread starts, so url() has its final value by the time the
        // constructor returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Waits until the server is running, so that a test can send its first request at once.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~Channel() {
        // Stopping makes listen_after_bind return; joining first would wait forever.
        m_server.stop();
        m_thread.join();
    }
    std::string url() const { return fmt::format("http://127.0.0.1:{}/packs/stable/", m_port); }
    std::vector<std::string> ranges() {
        std::lock_guard lock(m_mutex);
        return m_ranges;
    }

    // Atomic because a test writes these while the server's threads may read them.
    std::atomic<double> cut_at = 0;
    std::atomic<bool> corrupt = false;

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::string> m_ranges;
};

// Answers every request with the whole file and 200, whatever Range asked.
class RangeIgnoringServer {
public:
    // Opens the listening socket in the constructor and leaves accepting to the thread. It takes a
    // single connection and answers one request on it, which is enough for one fetch.
    explicit RangeIgnoringServer(std::string body) : m_body(std::move(body)) {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the port is 0 and the system picks a free one; getsockname below reads back
        // which.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_socket, 4);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            // Fails when the destructor shuts the socket down before a client has come, which lets
            // the thread end.
            int client = ::accept(m_socket, nullptr, nullptr);
            if (client < 0)
                return;
            char buffer[4096];
            std::string request;
            // A request may arrive in several reads, so they are gathered until the blank line
            // that ends the headers.
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            saw_range = request.find("Range: bytes=") != std::string::npos;
            std::string reply = fmt::format("HTTP/1.1 200 OK\r\nContent-Length: {}\r\nConnection: close\r\n\r\n", m_body.size()) + m_body;
            // One write may take only part of the reply, so the loop goes on from where the last
            // one ended.
            for (std::size_t at = 0; at < reply.size();) {
                ssize_t n = ::write(client, reply.data() + at, reply.size() - at);
                if (n <= 0)
                    break;
                at += static_cast<std::size_t>(n);
            }
            ::close(client);
        });
    }
    ~RangeIgnoringServer() {
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        // Joined after the socket is shut down, since the thread may still be waiting in accept.
        // It also uses m_body, which must live until the thread has ended.
        m_thread.join();
    }
    std::string url() const { return fmt::format("http://127.0.0.1:{}/", m_port); }
    std::atomic<bool> saw_range = false;

private:
    std::string m_body;
    int m_socket = -1;
    int m_port = 0;
    std::thread m_thread;
};

TEST(ModelTransfer, InstallsAReleaseInPlaceAndSkipsWhatIsThere) {
    Release release("m1", {{"uzn_Latn", "uz module"}, {"kaa_Cyrl", "kaa module"}});
    Channel channel(release);
    TempDir dir;
    ModelStore store(dir.path, channel.url(), key);
    auto& rt = Runtime::shared();
    auto remote = rt.block_on(fetch_manifest(store));
    ASSERT_TRUE(remote) << remote.error().text();
    std::vector<Progress> progress;
    JobContext ctx([&](Progress p) { progress.push_back(std::move(p)); });
    auto installed = rt.block_on(update(store, *remote, {"uzn_Latn"}, ctx));
    ASSERT_TRUE(installed) << installed.error().text();
    auto status = **store.status();
    EXPECT_EQ(status.core_id, "m1");
    EXPECT_EQ(status.installed_codes(), std::vector<std::string>{"uzn_Latn"});
    ASSERT_FALSE(progress.empty());
    // The last report counts the whole download for the chosen language: the core and the uzn_Latn
    // pack, without the pack that was not asked for.
    EXPECT_EQ(progress.back().done, remote->download_size(std::vector<std::string>{"uzn_Latn"}).value());
    EXPECT_EQ(progress.back().kind, ProgressKind::Download);

    // The Karakalpak catalog code maps to the model's; a present pack is not fetched again.
    auto requests = channel.ranges().size();
    ASSERT_TRUE(rt.block_on(ensure_language(store, "kaa", JobContext::silent())));
    ASSERT_TRUE(rt.block_on(ensure_language(store, "uzn_Latn", JobContext::silent())));
    // The kaa call fetches one file and the uzn_Latn call none, hence one more request than
    // before.
    EXPECT_EQ(channel.ranges().size(), requests + 1);
    EXPECT_EQ((*store.status())->installed.size(), 2u);
}

TEST(ModelTransfer, ACutTransferResumesWithARange) {
    Release release("m1", {});
    Channel channel(release);
    TempDir dir;
    ModelStore store(dir.path, channel.url(), key);
    auto& rt = Runtime::shared();
    auto remote = *rt.block_on(fetch_manifest(store));
    // The connection now drops partway through the core, which has to surface as a network error
    // and leave the received bytes in the .part file.
    channel.cut_at = 0.4;
    auto first = rt.block_on(update(store, remote, {}, JobContext::silent()));
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().kind(), ErrorKind::Network) << first.error().text();
    fs::path partial = dir.path / "core.bin.enc.part";
    ASSERT_TRUE(fs::exists(partial));
    // Read before the second update, which takes the partial file away when it completes.
    auto kept = fs::file_size(partial);
    EXPECT_GT(kept, 0u);
    channel.cut_at = 0;
    auto second = rt.block_on(update(store, remote, {}, JobContext::silent()));
    ASSERT_TRUE(second) << second.error().text();
    // The second request asks for the rest from the exact size of the partial file: with 80,011
    // bytes kept it reads bytes=80011-.
    EXPECT_EQ(channel.ranges().back(), fmt::format("bytes={}-", kept));
    EXPECT_TRUE(*store.status());
    EXPECT_FALSE(fs::exists(partial));
}

TEST(ModelTransfer, ACorruptFileFailsItsChecksumAndIsDeleted) {
    Release release("m1", {});
    Channel channel(release);
    channel.corrupt = true;
    TempDir dir;
    ModelStore store(dir.path, channel.url(), key);
    auto& rt = Runtime::shared();
    auto remote = *rt.block_on(fetch_manifest(store));
    auto result = rt.block_on(update(store, remote, {}, JobContext::silent()));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "core.bin does not match the manifest");
    // Neither name may remain: a damaged partial file would otherwise be resumed, and a damaged
    // finished one taken for an installed core.
    EXPECT_FALSE(fs::exists(dir.path / "core.bin.enc.part"));
    EXPECT_FALSE(fs::exists(dir.path / "core.bin.enc"));
}

TEST(ModelTransfer, CancelKeepsThePartialFileForResume) {
    Release release("m1", {}, 2'000'000);
    Channel channel(release);
    TempDir dir;
    ModelStore store(dir.path, channel.url(), key);
    auto& rt = Runtime::shared();
    auto remote = *rt.block_on(fetch_manifest(store));
    // The callback needs the context it is itself passed to, so it goes through this pointer,
    // which stays null until the context exists.
    JobContext* self = nullptr;
    JobContext ctx([&](Progress p) {
        // Waits for a report with some bytes done, so that there is something to keep. The
        // 2,000,000-byte core leaves plenty still to come at that point.
        if (p.done > 0 && self)
            self->cancel.cancel();
    });
    self = &ctx;
    auto result = rt.block_on(update(store, remote, {}, ctx));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "operation cancelled");
    fs::path partial = dir.path / "core.bin.enc.part";
    ASSERT_TRUE(fs::exists(partial));
    EXPECT_GT(fs::file_size(partial), 0u);
    EXPECT_LT(fs::file_size(partial), remote.manifest.core()->stored_size());
}

TEST(ModelTransfer, ATwoHundredAnswerToARangeRestartsFromZero) {
    Release release("m1", {});
    const std::string& body = release.files.at("m1/core.bin.enc");
    RangeIgnoringServer server(body);
    TempDir dir;
    ModelStore store(dir.path, server.url(), key);
    auto manifest = *ModelManifest::parse(release.manifest);
    fs::path partial = dir.path / "core.bin.enc.part";
    {
        // The inner scope closes the stream, so the stale bytes are on disk before the transfer
        // looks at the file.
        std::ofstream out(partial, std::ios::binary);
        out << "stale bytes that are not the file";
    }
    std::vector<Progress> progress;
    JobContext ctx([&](Progress p) { progress.push_back(std::move(p)); });
    auto transfer = *Transfer::open(store, dir.path, manifest, manifest.core()->stored_size(), ctx);
    auto fetched = Runtime::shared().block_on(transfer.fetch(*manifest.core()));
    ASSERT_TRUE(fetched) << fetched.error().text();
    // Shows that the client did try to resume, so the restart came from the 200 answer and not
    // from ignoring the partial file.
    EXPECT_TRUE(server.saw_range);
    // The stale text is 33 bytes long. Counting it would give 200,061 instead of the stored size
    // of 200,028.
    EXPECT_EQ(transfer.done(), manifest.core()->stored_size()); // the stale bytes were not counted
    EXPECT_EQ(locate(dir.path, *manifest.core()).form, Located::Form::Enciphered);
}

// A part that is no file of the store's own (a link planted in its place,
// a folder) is never resumed or written through: the download starts afresh
// and the file the link names stays as it was.
TEST(ModelTransfer, APartThatIsALinkOrFolderIsNotResumedThroughIt) {
    Release release("m1", {});
    const std::string& body = release.files.at("m1/core.bin.enc");
    for (const bool link : {true, false}) {
        Channel channel(release);
        TempDir dir;
        ModelStore store(dir.path, channel.url(), key);
        auto manifest = *ModelManifest::parse(release.manifest);
        const fs::path partial = dir.path / "core.bin.enc.part";
        const fs::path elsewhere = dir.path / "elsewhere";
        // These are the true first 66,676 bytes of the file, so a client that followed the link
        // could resume from them and still end with a valid download. The checks below therefore
        // look at the request and the files, not just at success.
        const std::string head = body.substr(0, body.size() / 3);
        std::ofstream(elsewhere, std::ios::binary) << head;
        // The folder case has a folder inside it, so removing a single empty directory would not
        // clear the way.
        if (link)
            fs::create_symlink(elsewhere, partial);
        else
            fs::create_directories(partial / "inside");
        const JobContext ctx = JobContext::silent(); // held by the transfer
        auto transfer = *Transfer::open(store, dir.path, manifest, manifest.core()->stored_size(), ctx);
        auto fetched = Runtime::shared().block_on(transfer.fetch(*manifest.core()));
        ASSERT_TRUE(fetched) << (link ? "link: " : "folder: ") << fetched.error().text();
        // An empty entry means that the request carried no Range header.
        EXPECT_EQ(channel.ranges().back(), "") << "nothing is resumed";
        // symlink_status does not follow links, so a link moved to the final name would fail here
        // even if it led to a good file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path / "core.bin.enc")));
        EXPECT_EQ(locate(dir.path, *manifest.core()).form, Located::Form::Enciphered);
        EXPECT_EQ(fs::file_size(elsewhere), head.size());
        // Looks at the name itself, so a link left behind would count even if its target were
        // gone.
        EXPECT_FALSE(fs::exists(fs::symlink_status(partial)));
    }
}

TEST(ModelTransfer, AMissingReleaseNamesTheServersAnswer) {
    Release release("m1", {});
    Channel channel(release);
    TempDir dir;
    ModelStore store(dir.path, channel.url(), key);
    // The channel has no file under gone/, so its lookup answers 404 before the size or digest
    // given here matters.
    auto missing = *ModelManifest::parse(fmt::format(R"({{"core_id":"gone","files":[{{"path":"core.bin","kind":"core","size":5,"sha256":"{}"}}]}})",
                                                     std::string(64, 'a')));
    // The transfer keeps the context by reference: it must outlive the transfer.
    const auto ctx = JobContext::silent();
    // 33 is the stored size of the 5-byte core: 5 + 28.
    auto transfer = *Transfer::open(store, dir.path, missing, 33, ctx);
    auto result = Runtime::shared().block_on(transfer.fetch(*missing.core()));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "the model server answered 404 for gone/core.bin.enc");
    // The failed fetch has left no installed release in the folder, so adding a language is
    // refused.
    EXPECT_EQ(Runtime::shared().block_on(ensure_language(store, "ru", JobContext::silent())).error().text(),
              "the offline model is not installed");
}

// A release's manifest takes kilobytes: a channel that sends 100 MB is cut
// off at the client's cap as the bytes arrive.
TEST(ModelTransfer, AHundredMegabyteManifestIsRefusedAtTheCap) {
    const test_support::LoopbackServer server([](httplib::Server& routes, const test_support::LoopbackServer&) {
        routes.Get("/packs/stable/manifest.json", [](const httplib::Request&, httplib::Response& res) {
            test_support::long_reply(res, std::size_t{100} << 20);
        });
    });
    TempDir dir;
    ModelStore store(dir.path, server.url("/packs/stable/"), key);
    // The peak never falls, so it is read before the fetch and only the growth is judged. Holding
    // the whole 100 MiB reply would exceed the 32 MiB allowed, while the client's cap is 1 MiB.
    const std::size_t before = test_support::peak_resident_bytes();
    auto remote = Runtime::shared().block_on(fetch_manifest(store));
    ASSERT_FALSE(remote);
    EXPECT_EQ(remote.error().text(), "the reply is larger than 1048576 bytes");
    EXPECT_LT(test_support::peak_resident_bytes() - before, std::size_t{32} << 20);
}

TEST(ModelTransfer, AnOutdatedProgramIsRefusedBeforeAnyDownload) {
    Release release("m1", {});
    // Position 1 is just after the opening brace, so the member brings a trailing comma to join it
    // to core_id.
    release.manifest.insert(1, R"("min_app_version":"99.0.0",)");
    Channel channel(release);
    TempDir dir;
    ModelStore store(dir.path, channel.url(), key);
    auto remote = *Runtime::shared().block_on(fetch_manifest(store));
    // The last argument gives the program version to compare with the manifest's 99.0.0.
    auto result = Runtime::shared().block_on(update(store, remote, {}, JobContext::silent(), "0.1.0"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "the offline model needs Ravilo Rovidiz 99.0.0 or newer");
    // The manifest request is not recorded, so an empty list means that no model file was asked
    // for.
    EXPECT_TRUE(channel.ranges().empty());
}

TEST(ModelTransfer, ANewCoreIsStagedAndSwitchedIn) {
    TempDir dir;
    auto& rt = Runtime::shared();
    {
        Release old_release("m1", {{"uzn_Latn", "old uz"}}, 1000);
        Channel channel(old_release);
        ModelStore store(dir.path, channel.url(), key);
        auto remote = *rt.block_on(fetch_manifest(store));
        ASSERT_TRUE(rt.block_on(update(store, remote, {"uzn_Latn"}, JobContext::silent())));
    }
    // The core id differs from the installed m1, which makes the store outdated and sends the
    // update through the staging folder update-m2.
    Release new_release("m2", {{"uzn_Latn", "new uz"}}, 1000);
    Channel channel(new_release);
    ModelStore store(dir.path, channel.url(), key);
    auto remote = *rt.block_on(fetch_manifest(store));
    EXPECT_TRUE(store.outdated_by(remote.manifest));
    auto updated = rt.block_on(update(store, remote, {"uzn_Latn"}, JobContext::silent()));
    ASSERT_TRUE(updated) << updated.error().text();
    EXPECT_EQ((*store.status())->core_id, "m2");
    EXPECT_FALSE(fs::exists(dir.path / "update-m2"));
    // Both releases name this pack uzn_Latn.bin.enc, so its presence proves nothing; deciphering
    // it shows which release it came from.
    auto plain = decrypt_verified(key, dir.path / "uzn_Latn.bin.enc", *remote.manifest.pack("uzn_Latn"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(as_string(*plain), "new uz");
}

} // namespace
} // namespace core::offline
