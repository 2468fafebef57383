// End to end: a pack release made here, served by a loopback channel, is
// installed by the driver and then translates through the real engine.
#include <array>
#include <cstdio>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include "core/platform/temp_dir.hpp"
#include "tests/core/offline/tiny_release.hpp"
#include "tests/support/cli.hpp"

namespace {
namespace fs = std::filesystem;

using Ran = test_support::CliRun;
using test_support::run_shell;

TEST(CliPacks, InstallsAServedReleaseAndTranslatesOfflineWithIt) {
    // 64 hex digits make a key of 32 bytes. The release is sealed with it and the driver gets the
    // same text in its environment; the two must agree.
    const std::string key_text(64, 'c');
    auto key = *core::model_crypto::ModelKey::from_hex(key_text);
    core::offline::fixtures::TinyRelease release(key);
    httplib::Server channel;
    channel.Get("/models/manifest.json", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(release.manifest, "application/json");
    });
    // The rest of the path is the key into the sealed files, so a name the release does not hold
    // gets 404.
    channel.Get(R"(/models/tiny/(.+))", [&](const httplib::Request& req, httplib::Response& res) {
        auto found = release.sealed.find(req.matches[1]);
        if (found == release.sealed.end())
            res.status = 404;
        else
            res.set_content(found->second, "application/octet-stream");
    });
    // Binding comes before the thread starts, so the port is known here; listening blocks and
    // needs a thread of its own.
    int port = channel.bind_to_any_port("127.0.0.1");
    std::thread server([&] { channel.listen_after_bind(); });
    while (!channel.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));

    auto home = *core::platform::TempDir::create("cli-packs-home-");
    fs::path store = home.path() / "store";
    // With the XDG variables unset, the user's own folders can't leak in through them. The string
    // ends with the program, and each run appends its arguments.
    std::string env = fmt::format("env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME HOME='{}' RAVILO_MODEL_KEY={} '{}'",
                                  home.path().string(), key_text, RAVILO_CLI_PATH);
    auto installed = run_shell(fmt::format("{} packs install --store '{}' --url http://127.0.0.1:{}/models 2>&1", env,
                                     store.string(), port));
    EXPECT_EQ(installed.status, 0) << installed.out;
    EXPECT_NE(installed.out.find("release tiny Tiny"), std::string::npos) << installed.out;
    EXPECT_NE(installed.out.find("kaa\tinstalled"), std::string::npos) << installed.out;

    auto translated = run_shell(fmt::format("{} translate-text --offline --store '{}' --from uzn_Latn --to kaa 'Salom dunyo.' 2>&1",
                                      env, store.string()));
    EXPECT_EQ(translated.status, 0) << translated.out;
    // Only some text beyond a lone newline is asked for, not particular words.
    EXPECT_GT(translated.out.size(), 1u);

    auto listed = run_shell(fmt::format("{} packs list --store '{}'", env, store.string()));
    // The listed size is 28 bytes below that of the stored file: 1028 bytes on disk are shown as
    // 1000.
    EXPECT_EQ(listed.out, "uzn_Latn\tinstalled\t" + std::to_string(fs::file_size(store / "uzn_Latn.gguf.enc") - 28) +
                                 "\nkaa\tinstalled\t" + std::to_string(fs::file_size(store / "kaa_Cyrl.gguf.enc") - 28) + "\n");
    // listen_after_bind returns only after the stop, so joining first would wait for ever.
    channel.stop();
    server.join();
}

} // namespace
