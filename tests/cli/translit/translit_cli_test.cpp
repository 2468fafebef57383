// The translit and translate-text commands, run as the user runs them.
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <httplib.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/cli.hpp"

namespace {

// Feeds `input` (no single quotes) on stdin through printf.
test_support::CliRun run_cli(const std::string& arguments, const std::string& input) {
    // The input stands inside single quotes in the shell line, and `%s` passes percent signs and
    // backslashes on unchanged with no newline added. `2>&1` puts error messages into `out` as
    // well.
    return test_support::run_shell("printf '%s' '" + input + "' | " RAVILO_CLI_PATH " " + arguments + " 2>&1");
}

TEST(CliTranslit, ConvertsStandardInput) {
    EXPECT_EQ(run_cli("translit uz_cyrillic uz_latin", "ШАҲАР Ўзбекистон").out, "SHAHAR O'zbekiston");
    EXPECT_EQ(run_cli("translit uz_cyrillic uz_latin_new", "Ўзбекистон").out, "Özbekiston");
    const auto refused = run_cli("translit kaa_cyrillic uz_latin", "x");
    EXPECT_NE(refused.status, 0);
    // The whole output is compared, so none of the input may be printed before the refusal.
    EXPECT_EQ(refused.out, "error: configuration error: no transliteration from kaa_cyrillic to uz_latin\n");
    EXPECT_NE(run_cli("translit uz_latin", "x").status, 0);
}

TEST(CliTranslateText, TranslatesThroughTheEndpoint) {
    httplib::Server server;
    // The reply joins the target language and the text it received, so the printed result shows
    // what the command sent.
    server.Post("/api/v1/translate", [](const httplib::Request& request, httplib::Response& response) {
        const auto body = nlohmann::json::parse(request.body)["body"];
        response.set_content(nlohmann::json{{"result", body["lang_to"].get<std::string>() + ":" +
                                                           body["text"].get<std::string>()}}
                                 .dump(),
                             "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    // The command must not start before the server loop runs in its thread.
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto url = "http://127.0.0.1:" + std::to_string(port);
    // The two leading spaces come out ahead of "kaa:", so they were kept out of the request and
    // put back.
    EXPECT_EQ(run_cli("translate-text --online " + url + " --from uzn_Latn --to kaa", "  Salom.").out, "  kaa:Salom.");
    EXPECT_NE(run_cli("translate-text --online " + url + " --from uzn_Latn", "x").status, 0);
    // The listening call returns only after the stop, so joining first would block forever.
    server.stop();
    thread.join();
}

} // namespace
