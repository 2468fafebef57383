// Test-only: what the document translation panel needs, over a real kit in
// a temporary layout and a loopback translation service, and the deck that
// the program's own presentation editor makes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/doc_translate/doc_translate_panel.hpp"
#include "app/testing/fed_job.hpp"
#include "tests/app/translate/fake_views.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_package.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/app/support/job_watch.hpp"

namespace app::testing {

// A loopback translation service that writes every text in capitals.
class CapitalsServer {
public:
    CapitalsServer() {
        // The handler runs on the server's worker threads, so what it shares with the test thread
        // is atomic or guarded by m_mutex.
        m_server.Post("/api/v1/translate", [this](const httplib::Request& request, httplib::Response& response) {
            auto text = nlohmann::json::parse(request.body)["body"]["text"].get<std::string>();
            // Only ASCII letters change: "salom dunyo" becomes "SALOM DUNYO", while the bytes of
            // other UTF-8 characters stay as they are.
            for (auto& c : text)
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
            {
                // waiting rises only while a request is blocked here, so a test can poll it to
                // learn that a run has reached the service.
                std::unique_lock lock(m_mutex);
                if (m_held) {
                    ++waiting;
                    m_released.wait(lock, [this] { return !m_held; });
                    --waiting;
                }
            }
            // Counted after the hold, so a blocked request is not in the total yet.
            ++requests;
            response.set_content(nlohmann::json{{"result", text}}.dump(), "application/json");
        });
        // Binding comes before the thread starts, so the port is known for url(). A free port lets
        // several servers run side by side.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Waits for the accept loop, so that neither a request nor stop() can come before it runs.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The order matters: a handler still blocked by hold() would keep the server from finishing,
    // and join() would then wait forever.
    ~CapitalsServer() {
        release();
        m_server.stop();
        m_thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // While held, requests wait for the release, so a run stays before its write.
    void hold() {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void release() {
        {
            // The lock ends before the notify, so a woken handler can take the mutex at once.
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_released.notify_all();
    }
    // Read by the test thread while handlers change it.
    std::atomic<int> requests = 0;
    std::atomic<int> waiting = 0;

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_held = false;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

// Stands in for the program around the panel: it runs real jobs and a real online client against
// the given address, and keeps counts and error texts for the tests to read.
class FakeDocHost final : public doc_translate::PanelHost {
public:
    FakeDocHost(const test_support::TempDir& dir, std::string url) : FakeDocHost(dir.path(), std::move(url)) {}
    FakeDocHost(const std::filesystem::path& root, std::string url) {
        // All folders lie below the test's own root, so nothing is read from or written to the
        // user's data.
        m_kit.paths = core::paths::AppPaths::rooted(root / "data", root / "config", root / "cache");
        m_kit.settings = core::config::Settings::defaults();
        m_kit.settings.translate.base_url = std::move(url);
        // A path that does not exist keeps tests off an installed LibreOffice; a test that wants
        // it resets this field.
        m_kit.settings.tools.soffice_path = "/nonexistent/soffice";
    }
    std::optional<std::string> engine_key() const override { return std::nullopt; }
    jobs::JobHandle<std::vector<core::translate::Language>> start_load() override {
        // The job is finished before its handle is returned, so the languages are there without a
        // request.
        auto job = FedJob<std::vector<core::translate::Language>>::make();
        job.finish(std::vector<core::translate::Language>{{"uzn_Latn", "Uzbek"}, {"kaa", "Karakalpak"}});
        return std::move(job.handle);
    }
    std::vector<std::string> model_languages() const override { return {"uz", "kaa"}; }
    widgets::language_combo::OfflineMarks offline_marks() const override { return {}; }
    std::string label(std::string_view code) const override { return std::string(code); }
    widgets::job_view::ViewContext& view_context() override { return m_views; }
    const i18n::I18n& i18n() const override { return english(); }
    const jobs::JobRunner& runner() const override { return m_runner; }
    kit::Kit kit() const override { return m_kit; }
    doc_translate::TranslatorBuilder translator() const override {
        // The settings are copied into the lambda, so it does not depend on the host, and later
        // changes to m_kit do not reach a builder already handed out.
        return [settings = m_kit.settings.translate](const core::JobContext&)
                   -> core::Result<std::pair<core::translate::TranslateClient, core::hybrid::SourceProbe>> {
            auto client = core::translate::TranslateClient::online(settings);
            if (!client)
                return core::fail(client.error());
            // The probe is marked Online by hand, which is what a finished run then gives as its
            // source.
            core::hybrid::SourceProbe probe;
            probe.record(core::hybrid::Online{});
            return std::pair(std::move(*client), probe);
        };
    }
    void report(const jobs::JobError& error) override { reports.push_back(error.debug()); }
    std::shared_ptr<const void> begin_document_translation() override {
        ++documents;
        // Only a non-null token is needed; the int behind it has no meaning.
        return std::make_shared<int>(0);
    }
    void count_transliteration() override { ++transliterations; }

    std::vector<std::string> reports;
    int documents = 0, transliterations = 0;
    // Public so that a test can change the settings before it builds a panel.
    kit::Kit m_kit;

private:
    FakeViews m_views;
    // Must stay above m_runner, whose initializer calls it; members are built in the order of
    // their declaration.
    JobWatch m_watch;
    jobs::JobRunner m_runner = m_watch.runner();
};

// A two-slide deck with speaker notes on its first slide, made by the program's own editor.
inline std::filesystem::path write_deck(const std::filesystem::path& dir) {
    // The edits apply from top to bottom. The first new slide becomes slide 0 and the second goes
    // in after it, which pushes the blank deck's own slide to index 2.
    test_support::write_file(
        dir / "edits.jsonl",
        "{\"op\":\"add-slide\",\"layout\":1}\n{\"op\":\"insert-text-box\",\"slide\":0}\n"
        "{\"op\":\"set-text\",\"slide\":0,\"target\":{\"shape\":0},\"text\":\"salom dunyo\"}\n"
        "{\"op\":\"format-text\",\"slide\":0,\"target\":{\"shape\":0},\"bold\":true}\n"
        "{\"op\":\"set-notes\",\"slide\":0,\"text\":\"eslatma matni\"}\n"
        "{\"op\":\"add-slide\",\"after\":0,\"layout\":1}\n{\"op\":\"insert-text-box\",\"slide\":1}\n"
        "{\"op\":\"set-text\",\"slide\":1,\"target\":{\"shape\":0},\"text\":\"ikkinchi slayd\"}\n");
    const std::string cli = RAVILO_CLI_PATH;
    const auto run = [](const std::string& command) { return std::system(command.c_str()); };
    // EXPECT is used because ASSERT cannot stand in a function that returns a value; after a
    // failure the path is still returned.
    EXPECT_EQ(run(cli + " pptx new '" + (dir / "blank.pptx").string() + "' >/dev/null"), 0);
    EXPECT_EQ(run(cli + " pptx edit '" + (dir / "blank.pptx").string() + "' '" + (dir / "deck.pptx").string() +
                  "' --script '" + (dir / "edits.jsonl").string() + "' >/dev/null"),
              0);
    return dir / "deck.pptx";
}

// The deck of write_deck without its third slide, the blank deck's empty title slide.
inline std::filesystem::path write_two_slide_deck(const std::filesystem::path& dir) {
    const auto deck = write_deck(dir);
    // Slide indexes start at 0, so 2 is the third slide.
    test_support::write_file(dir / "delete.jsonl", "{\"op\":\"delete-slide\",\"slide\":2}\n");
    const std::string cli = RAVILO_CLI_PATH;
    EXPECT_EQ(std::system((cli + " pptx edit '" + deck.string() + "' '" + (dir / "two.pptx").string() + "' --script '" +
                           (dir / "delete.jsonl").string() + "' >/dev/null")
                              .c_str()),
              0);
    return dir / "two.pptx";
}

// A workbook of two sheets with a text in each, made by the program's own workbook editor.
inline std::filesystem::path write_book(const std::filesystem::path& dir) {
    const std::string cli = RAVILO_CLI_PATH;
    const std::string book = "'" + (dir / "book.xlsx").string() + "'";
    // The order matters: the book must exist before a sheet is added, and Sheet2 before its cell
    // is set.
    for (const std::string& command : {" xlsx new " + book, " xlsx add-sheet " + book,
                                       " xlsx set " + book + " 'Sheet1!A1' 'salom'",
                                       " xlsx set " + book + " 'Sheet2!A1' 'dunyo'"})
        EXPECT_EQ(std::system((cli + command + " >/dev/null").c_str()), 0) << command;
    return dir / "book.xlsx";
}

// The text of every slide and notes page.
inline std::string deck_xml(const std::filesystem::path& pptx) {
    std::string xml;
    // The prefixes leave out layouts, masters and relationship parts. Whole XML is joined, so a
    // search can find formatting attributes as well as text.
    for (auto& entry : test_support::stored_entries(test_support::read_file(pptx)))
        if (entry.name.starts_with("ppt/slides/slide") || entry.name.starts_with("ppt/notesSlides/notesSlide"))
            xml += entry.data;
    return xml;
}

} // namespace app::testing
