/*
 * Runs the command-line program against a fake service inside the test and checks exit status,
 * printed text and the requests that arrived. A reply has to be registered under its procedure's
 * path before the program runs. Status 0 means success, 1 an error from the service and 2 a
 * request refused as malformed.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/core/account/fake_service.hpp"
#include "tests/support/cli.hpp"

namespace {

using test_support::CliRun;
using test_support::run_cli;

TEST(AccountCli, CallsAProcedureAndPrintsItsReply) {
    test_support::FakeService fake;
    fake.reply("ravilo.rovidiz.v1.RovidizService/Heartbeat", 200, R"({"ok": true, "latestVersion": "1.0"})");
    const CliRun run = run_cli("account call ravilo.rovidiz.v1.RovidizService/Heartbeat '{\"b\":1,\"a\":2}' --base-url " +
                            fake.base_url() + " --token tok");
    EXPECT_EQ(run.status, 0) << run.out;
    // The reply is printed without extra blanks and with its keys in the order received, whereas
    // the request below is sent with its keys sorted.
    EXPECT_EQ(run.out, "{\"ok\":true,\"latestVersion\":\"1.0\"}\n");
    const auto got = fake.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].body, R"({"a":2,"b":1})");
    EXPECT_EQ(got[0].header("Authorization"), "Bearer tok");
}

TEST(AccountCli, ReportsTheServiceError) {
    test_support::FakeService fake;
    fake.reply("ravilo.auth.v1.AuthService/GetDetails", 404, R"({"code":"not_found","message":"no such user"})");
    const CliRun run = run_cli("account call ravilo.auth.v1.AuthService/GetDetails '{}' --base-url " + fake.base_url());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "error: no such user\n");
}

TEST(AccountCli, TakesTheBaseUrlFromTheSettings) {
    test_support::FakeService fake;
    fake.reply("ravilo.rovidiz.v1.RovidizService/Heartbeat", 200, "{}");
    const auto home = std::filesystem::temp_directory_path() / ("ravilo-cli-account-" + std::to_string(getpid()));
    std::filesystem::create_directories(home / "config" / "ravilo-rovidiz");
    // The stream is a temporary, so the file is closed at the end of this statement, before the
    // program reads it. The address ends in a slash, which must not be doubled when the
    // procedure's path is added.
    std::ofstream(home / "config" / "ravilo-rovidiz" / "settings.toml")
        << "[account]\napi_base_url = \"" << fake.base_url() << "/\"\n";
    // Pointing all three directories into the scratch folder keeps the user's own settings out of
    // the test. The blank at the end separates the variables from the command.
    const std::string env = "XDG_CONFIG_HOME=" + (home / "config").string() + " XDG_DATA_HOME=" +
                            (home / "data").string() + " XDG_CACHE_HOME=" + (home / "cache").string() + " ";
    const CliRun run = run_cli("account call ravilo.rovidiz.v1.RovidizService/Heartbeat '{}'", env);
    std::filesystem::remove_all(home);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(fake.count("ravilo.rovidiz.v1.RovidizService/Heartbeat"), 1u);
}

TEST(AccountCli, RefusesARequestThatIsNotJson) {
    // The first call has an unclosed object as its body, the second has no body at all.
    EXPECT_EQ(run_cli("account call a/B '{' --base-url http://127.0.0.1:1").status, 2);
    EXPECT_EQ(run_cli("account call a/B").status, 2);
}

} // namespace
