// translate-doc over the online engine (a loopback endpoint) and the offline
// engine (a generated tiny model installed as the data directory's store).
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "core/doc_translate/package.hpp"
#include "tests/core/doc_translate/office_fixture.hpp"
#include "tests/core/offline/tiny_release.hpp"
#include "tests/support/shell.hpp"

namespace {

namespace fs = std::filesystem;
namespace fixture = core::doc_translate::testing_fixture;

// Standard output and error together.
test_support::CliRun run(const std::string& command) { return test_support::run_shell("{ " + command + " 2>&1; }"); }

// Returns an empty string when the package does not open, the read fails or the part is absent. A
// check that some text is missing would pass on that, so it needs a positive check beside it.
std::string document_xml(const fs::path& docx) {
    const auto bytes = fixture::read_file(docx);
    auto package = core::doc_translate::package::Package::open(bytes);
    if (!package)
        return {};
    auto part = package->read("word/document.xml");
    return part && *part ? **part : std::string();
}

// The last line printed is the path of the copy.
fs::path written_path(const std::string& output) {
    // Trailing newlines go first, or the last line would be empty. For "Translated
    // 2\n/tmp/in.kaa.docx\n" the result is "/tmp/in.kaa.docx"; with no newline left, npos + 1
    // wraps to 0 and the whole text is taken.
    auto trimmed = output.substr(0, output.find_last_not_of('\n') + 1);
    return trimmed.substr(trimmed.find_last_of('\n') + 1);
}

class TranslateDocEngines : public testing::Test {
protected:
    void SetUp() override {
        // Two paragraphs, which is where "Translated 2" in the tests comes from; the bold word
        // splits the first into several runs.
        docx = fixture::docx_from_html(dir, "<html><body><p>Salom <b>dunyo</b>!</p><p>Yaxshi kun.</p></body></html>");
        ASSERT_TRUE(docx);
    }

    // A home of its own, so no settings or store of the machine are seen.
    std::string cli(const std::string& extra_env = "") const {
        // The XDG variables take precedence over the defaults below HOME, so setting HOME alone
        // would not be enough. The extra text must be NAME=value assignments, as env reads them
        // before the program's path.
        return fmt::format("env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME HOME='{}' {} '{}'",
                           dir.path().string(), extra_env, RAVILO_CLI_PATH);
    }

    fixture::TempDir dir;
    std::optional<fs::path> docx;
};

TEST_F(TranslateDocEngines, TranslatesThroughTheOnlineEndpoint) {
    httplib::Server server;
    server.Post("/api/v1/translate", [](const httplib::Request& request, httplib::Response& response) {
        auto text = nlohmann::json::parse(request.body)["body"]["text"].get<std::string>();
        for (auto& c : text)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        response.set_content(nlohmann::json{{"result", text}}.dump(), "application/json");
    });
    // The system picks a free port, and binding before the thread starts makes the number known
    // for the command line.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    const auto command = fmt::format("{} translate-doc '{}' --from uzn_Latn --to kaa --engine online http://127.0.0.1:{}",
                                     cli(), docx->string(), port);
    const auto ran = run(command);
    // A second run takes a name of its own; a failed one leaves no file behind.
    const auto second = run(command);
    // Stopping here makes the third run meet a closed port. The join also has to come before the
    // first ASSERT, because an early return would destroy a joinable thread and end the program.
    server.stop();
    thread.join();
    const auto failed = run(command);
    ASSERT_EQ(ran.status, 0) << ran.out;
    EXPECT_NE(ran.out.find("Translated 2 · simplified 0 · skipped 0\n"), std::string::npos) << ran.out;
    const auto copy = written_path(ran.out);
    EXPECT_EQ(copy, dir.path() / "in.kaa.docx");
    const auto xml = document_xml(copy);
    // The trailing space and the bold mark show that the runs kept their borders and formatting.
    EXPECT_NE(xml.find("SALOM "), std::string::npos) << xml;
    EXPECT_NE(xml.find("<w:b/>"), std::string::npos);
    EXPECT_NE(xml.find("DUNYO"), std::string::npos);
    EXPECT_EQ(xml.find("Yaxshi"), std::string::npos);

    EXPECT_EQ(second.status, 0) << second.out;
    EXPECT_EQ(written_path(second.out), dir.path() / "in.kaa (2).docx");
    // Read again after the second run, to show that the first copy was not overwritten.
    EXPECT_EQ(document_xml(copy), xml);
    EXPECT_NE(failed.status, 0);
    EXPECT_NE(failed.out.find("error: "), std::string::npos) << failed.out;
    // The name a third successful run would have taken.
    EXPECT_FALSE(fs::exists(dir.path() / "in.kaa (3).docx"));
}

TEST_F(TranslateDocEngines, TheOnlineEngineWaitsAsTheUsersSettingsSay) {
    // A service that answers long after the one second the user allows.
    httplib::Server server;
    server.Post("/api/v1/translate", [](const httplib::Request&, httplib::Response& response) {
        // Eight seconds against a limit of one leaves a wide margin: a client that ignored the
        // setting could still get "late" and write the file.
        std::this_thread::sleep_for(std::chrono::seconds(8));
        response.set_content(nlohmann::json{{"result", "late"}}.dump(), "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The setting is stored by one process and read by the next, which works because both get the
    // same HOME from cli().
    const auto set = run(cli() + " settings set translate.timeout_secs 1");
    ASSERT_EQ(set.status, 0) << set.out;
    const auto ran = run(fmt::format("{} translate-doc '{}' --out '{}' --from uzn_Latn --to kaa --engine online http://127.0.0.1:{}",
                                     cli(), docx->string(), (dir.path() / "late.docx").string(), port));
    server.stop();
    thread.join();
    EXPECT_EQ(ran.status, 1) << ran.out;
    EXPECT_FALSE(fs::exists(dir.path() / "late.docx"));
}

TEST_F(TranslateDocEngines, TranslatesWithTheInstalledOfflineModel) {
    const std::string key_text(64, 'c');
    // 64 hex digits make a 32-byte key. The same text seals the release and reaches the program
    // through the environment, so the two must match.
    const auto key = *core::model_crypto::ModelKey::from_hex(key_text);
    core::offline::fixtures::TinyRelease release(key);
    // The default data directory below HOME, which applies because cli() removes XDG_DATA_HOME.
    const auto store = dir.path() / ".local/share/ravilo-rovidiz/offline";
    fs::create_directories(store);
    release.install(store);

    const auto ran = run(fmt::format("{} translate-doc '{}' --from uzn_Latn --to kaa --engine offline --out '{}'",
                                     cli("RAVILO_MODEL_KEY=" + key_text), docx->string(),
                                     (dir.path() / "out.docx").string()));
    ASSERT_EQ(ran.status, 0) << ran.out;
    EXPECT_NE(ran.out.find("Translated 2 · "), std::string::npos) << ran.out;
    EXPECT_EQ(written_path(ran.out), dir.path() / "out.docx");
    const auto xml = document_xml(dir.path() / "out.docx");
    // Without this, an unreadable copy would pass the next check. The model's wording is not
    // tested, only that the source sentence is gone.
    EXPECT_FALSE(xml.empty());
    EXPECT_EQ(xml.find("Yaxshi kun."), std::string::npos) << xml;
}

// In turn: an engine that does not exist, online without an address, no target language, and no
// file. No in.docx is made here, so status 2 has to come from the arguments alone, unlike the 1 of
// a translation that fails while running.
TEST(TranslateDoc, RefusesUnknownEnginesAndMissingCodes) {
    const std::string cli = RAVILO_CLI_PATH;
    const auto status = [&](const std::string& arguments) {
        return run(cli + " translate-doc " + arguments).status;
    };
    EXPECT_EQ(status("in.docx --from a --to b --engine magic"), 2);
    EXPECT_EQ(status("in.docx --from a --to b --engine online"), 2);
    EXPECT_EQ(status("in.docx --from a"), 2);
    EXPECT_EQ(status("--to b --from a"), 2);
}

} // namespace
