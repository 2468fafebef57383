/*
 * Drives a CrashCenter against a loopback service that records what it receives. Tests plant
 * report files, poll the centre until its upload job is collected, then compare the bodies sent,
 * the files left on disk and the log. A report leaves the disk only after an accepting reply;
 * other replies end the run and hold the rest for a later attempt. Time is passed into each poll,
 * so retry intervals are crossed by moving a variable instead of waiting. The last test covers the
 * bootstrap after a session that left its lock behind.
 */
#include "app/centres/crash.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <thread>

#include "tests/app/centres/scripted_procedure.hpp"
#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using app::crash::CrashCenter;
using Clock = CrashCenter::Clock;

constexpr char procedure[] = "/ravilo.rovidiz.v1.RovidizService/ReportCrash";

// The crash procedure of the service.
struct CrashService : ScriptedProcedure {
    CrashService() : ScriptedProcedure(procedure) {}
};

// Holds what one test needs: a folder of its own, the service, the job runner and a clock moved by
// hand. Settings may be changed between polls, since each poll is given them anew.
struct Fixture {
    test_support::TempDir dir;
    core::paths::AppPaths paths;
    core::config::Settings settings = core::config::Settings::defaults();
    CrashService service;
    // The callback does nothing because the tests find finished jobs by polling.
    app::jobs::JobRunner runner{[] {}};
    // Stands still unless a test advances it, so a retry falls due at an exact, repeatable moment.
    Clock::time_point now = Clock::now();

    Fixture() {
        paths.data = dir / "data";
        paths.config = dir / "config";
        paths.cache = dir / "cache";
        settings.account.api_base_url = service.url();
        // Kept at one second so that the late reply below fails by timeout without holding up the
        // suite.
        settings.account.timeout_secs = 1;
        service.reply(200, R"({"accepted":true})");
    }

    // Raw files as the signal path leaves them: nothing scrubbed yet.
    void plant(const std::vector<std::string>& messages) {
        fs::create_directories(paths.crashes());
        // Counting from 100 keeps the number at three digits, so sorting the files by name gives
        // the order of planting: ...100, ...101, ...102.
        int n = 100;
        for (const std::string& message : messages) {
            core::crash::CrashReport report;
            report.kind = "panic";
            report.message = message;
            std::ofstream(paths.crashes() / fmt::format("1798000000000000{}-7.json", n++)) << report.to_json();
        }
    }
    std::vector<std::string> messages_sent() const {
        std::vector<std::string> out;
        for (const std::string& body : service.bodies())
            out.push_back(nlohmann::json::parse(body).at("message").get<std::string>());
        return out;
    }
    // Polls until the started upload has been collected.
    void run_upload(CrashCenter& centre, std::optional<std::string> token = std::nullopt) {
        // The first poll may start the upload and the later ones collect it. The loop waits 2000
        // times 5 ms, about ten seconds, before giving up. Where no upload starts, it is skipped
        // at once.
        centre.poll(runner, settings.account, settings, token, now);
        for (int i = 0; i < 2000 && centre.uploading(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            centre.poll(runner, settings.account, settings, token, now);
        }
        // A failed assert leaves only this helper; the calling test carries on with its own
        // checks.
        ASSERT_FALSE(centre.uploading());
    }
    // Asks a fresh centre over the same folder, so the count comes from the disk and not from what
    // the centre under test remembers.
    std::size_t files() const { return CrashCenter(paths, settings, {}).store().files().size(); }
    std::string log() const { return test_support::read_file(paths.app_log()); }
};

// Accepts every report but the one with `message`.
CrashService::Answer declining(std::string message) {
    // The message is captured by value because the script outlives this call and runs on the
    // server's side for each request.
    return [message](const httplib::Request& request, httplib::Response& response, const auto&) {
        const bool accept = nlohmann::json::parse(request.body).at("message") != message;
        response.set_content(accept ? R"({"accepted":true})" : R"({"accepted":false})", "application/json");
    };
}

// Moves on by one character after each hit, so overlapping matches count too: "aa" is found twice
// in "aaa".
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(CrashCenter, SendsThreeReportsInFileOrderDeletesThemAndStops) {
    Fixture f;
    f.plant({"r0", "r1", "r2"});
    CrashCenter centre(f.paths, f.settings, {});
    f.run_upload(centre, "access-1");
    EXPECT_EQ(f.messages_sent(), (std::vector<std::string>{"r0", "r1", "r2"}));
    EXPECT_EQ(f.service.authorization().front(), "Bearer access-1");
    EXPECT_EQ(f.files(), 0u);
    // One line for the whole run, not one per report; the newline stops 3 from matching a longer
    // number.
    EXPECT_EQ(count(f.log(), "INFO crash reports sent: 3\n"), 1u) << f.log();
    EXPECT_TRUE(centre.drained());
    // Moving the clock on shows that it is the drained state, not a pending retry time, that keeps
    // the centre quiet.
    f.now += std::chrono::hours(1);
    centre.poll(f.runner, f.settings.account, f.settings, std::nullopt, f.now);
    EXPECT_FALSE(centre.uploading()) << "one drained run sends no more";
}

TEST(CrashCenter, TheBodyIsTheScrubbedReportWithSortedKeys) {
    Fixture f;
    // The real home folder of the account running the test is planted in the message, since that
    // is the path the scrubbing has to recognise. The fallback keeps the test running where no
    // home is known.
    const std::string home = core::crash::home_dir().value_or("/nonexistent").string();
    f.plant({"Bearer abcDEF123 refresh_token=rt-1 {\"apiKey\":\"ak-2\"} aziz@example.uz " + home + "/x.docx"});
    CrashCenter centre(f.paths, f.settings, {});
    f.run_upload(centre);
    ASSERT_EQ(f.service.bodies().size(), 1u);
    const std::string body = f.service.bodies()[0];
    for (const char* secret : {"abcDEF123", "rt-1", "ak-2", "aziz@example.uz"})
        EXPECT_EQ(body.find(secret), std::string::npos) << secret << " in " << body;
    EXPECT_EQ(body.find(home + "/"), std::string::npos) << body;
    // With sorted keys "arch" comes first. It is empty because the planted report never set it.
    EXPECT_TRUE(body.starts_with(R"({"arch":"")")) << body;
    EXPECT_TRUE(f.service.authorization()[0].empty()) << "signed out: no Authorization";
}

// One reply that must not count as acceptance. The label becomes part of the test name, so it may
// hold only letters, digits and underscores.
struct KeptCase {
    const char* label;
    std::function<void(CrashService&)> script;
};

const KeptCase kept_cases[] = {
    {"declined", [](CrashService& s) { s.reply(200, R"({"accepted":false})"); }},
    {"empty_object", [](CrashService& s) { s.reply(200, "{}"); }},
    {"server_error", [](CrashService& s) { s.reply(500, R"({"code":"internal","message":"down"})"); }},
    {"not_json", [](CrashService& s) { s.reply(200, "accepted"); }},
    {"ten_seconds_late",
     [](CrashService& s) {
         s.answer([](const httplib::Request&, httplib::Response& response, const test_support::LoopbackServer& server) {
             // Ten seconds against a client timeout of one: the accepting body comes too late to
             // count.
             server.stall(std::chrono::seconds(10));
             response.set_content(R"({"accepted":true})", "application/json");
         });
     }},
    {"cut_connection",
     [](CrashService& s) {
         s.answer([](const httplib::Request&, httplib::Response& response, const auto&) {
             test_support::send_cut(response, R"({"accepted":true,"padding":"xxxxxxxxxxxxxxxx"})", 5);
         });
     }},
    {"oversize_reply",
     [](CrashService& s) {
         s.answer([](const httplib::Request&, httplib::Response& response, const auto&) {
             // Well-formed and accepting, but over 5 MiB long, so only its size can make the
             // upload fail.
             response.set_content(R"({"accepted":true,"padding":")" + std::string(5 << 20, 'x') + "\"}",
                                  "application/json");
         });
     }},
};

class CrashUploadKeeps : public testing::TestWithParam<KeptCase> {};

// Runs each case through a failed attempt, an early poll and a successful retry. One body for
// three files shows that the run stopped at "r0" without trying the others.
TEST_P(CrashUploadKeeps, EveryReportForTheNextAttemptAfterRetrySecs) {
    Fixture f;
    GetParam().script(f.service);
    f.plant({"r0", "r1", "r2"});
    CrashCenter centre(f.paths, f.settings, {});
    f.run_upload(centre);
    EXPECT_EQ(f.service.bodies().size(), 1u) << "the first failure ends the run";
    EXPECT_EQ(f.files(), 3u);
    EXPECT_EQ(f.log().find("crash reports sent"), std::string::npos);
    EXPECT_FALSE(centre.drained());
    f.service.reply(200, R"({"accepted":true})");
    // Checks both sides of the limit: one second short of retry_secs nothing starts, and exactly
    // at retry_secs the upload runs. The clock stood still during the first run, so the interval
    // counts from a known moment.
    f.now += std::chrono::seconds(f.settings.crash.retry_secs) - std::chrono::seconds(1);
    centre.poll(f.runner, f.settings.account, f.settings, std::nullopt, f.now);
    EXPECT_FALSE(centre.uploading());
    f.now += std::chrono::seconds(1);
    f.run_upload(centre);
    EXPECT_EQ(f.files(), 0u);
}

INSTANTIATE_TEST_SUITE_P(CrashCenter, CrashUploadKeeps, testing::ValuesIn(kept_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(CrashCenter, ADeclinedSecondReportStaysAndLeadsTheNextAttempt) {
    Fixture f;
    f.service.answer(declining("r1"));
    f.plant({"r0", "r1", "r2"});
    // No waiting time, so the second run can start at the same clock value as the first.
    f.settings.crash.retry_secs = 0;
    CrashCenter centre(f.paths, f.settings, {});
    f.run_upload(centre);
    EXPECT_EQ(f.files(), 2u);
    EXPECT_EQ(count(f.log(), "INFO crash reports sent: 1\n"), 1u);
    f.run_upload(centre);
    // The first run sends "r0" and stops at the declined "r1"; the second starts with "r1" again
    // and stops there. "r2" is not sent in either.
    EXPECT_EQ(f.messages_sent(), (std::vector<std::string>{"r0", "r1", "r1"}));
}

TEST(CrashCenter, AReportDeclinedFiveTimesNoLongerHoldsBackTheRest) {
    Fixture f;
    f.service.answer(declining("r0"));
    f.plant({"r0", "r1", "r2"});
    f.settings.crash.retry_secs = 0;
    CrashCenter centre(f.paths, f.settings, {});
    // Each of these runs sends "r0" alone and ends at its refusal, so all three files are still
    // there afterwards. The following run passes over "r0", delivers "r1" and "r2", and leaves one
    // file.
    for (unsigned i = 0; i < app::crash::declines_before_set_aside; ++i)
        f.run_upload(centre);
    EXPECT_EQ(f.files(), 3u);
    f.run_upload(centre);
    EXPECT_EQ(f.files(), 1u) << "the declined one stays on disk";
    EXPECT_TRUE(centre.drained());
}

TEST(CrashCenter, ReportingOffSendsNothingUntilTurnedOn) {
    Fixture f;
    f.plant({"r0"});
    f.settings.crash.report = false;
    CrashCenter centre(f.paths, f.settings, {});
    // A poll with reporting off must not mark the centre as drained, or the report would stay
    // unsent after the setting is turned on for the same centre.
    centre.poll(f.runner, f.settings.account, f.settings, std::nullopt, f.now);
    EXPECT_FALSE(centre.uploading());
    f.settings.crash.report = true;
    f.run_upload(centre);
    EXPECT_EQ(f.files(), 0u);
}

TEST(CrashCenter, AnEmptyFolderDrainsWithoutALogLine) {
    Fixture f;
    CrashCenter centre(f.paths, f.settings, {});
    f.run_upload(centre);
    EXPECT_TRUE(centre.drained());
    EXPECT_TRUE(f.service.bodies().empty());
    EXPECT_EQ(f.log().find("crash reports sent"), std::string::npos);
}

TEST(CrashCenter, ScreensAreLoggedOncePerChange) {
    Fixture f;
    CrashCenter centre(f.paths, f.settings, {});
    for (const char* screen : {"home", "home", "viewer", "home", "home"})
        centre.note_screen(screen);
    centre.note_state("ru", true);
    // Five calls make three changes: home, viewer, home. A repeat of the current screen writes
    // nothing, but a return to an earlier one does.
    EXPECT_EQ(count(f.log(), "INFO screen "), 3u) << f.log();
    EXPECT_EQ(centre.context().screen, "home");
    EXPECT_EQ(centre.context().locale, "ru");
    EXPECT_TRUE(centre.context().offline_mode);
}

TEST(CrashBootstrap, AnUncleanEndIsReportedAndWarnedBeforeTheStartLine) {
    Fixture f;
    // The folder has to exist first, as an ofstream creates the file but not its parents.
    fs::create_directories(f.paths.data);
    // A lock present before bootstrap stands for a session that never reached end().
    std::ofstream(f.paths.session_lock()) << "1";
    app::crash::Bootstrap started = app::crash::bootstrap(f.paths, f.settings);
    const std::string log = f.log();
    const std::size_t warn = log.find(" WARN previous session ended uncleanly\n");
    const std::size_t start = log.find(std::string(" INFO session started v") + RAVILO_VERSION + "\n");
    ASSERT_NE(warn, std::string::npos) << log;
    EXPECT_LT(warn, start) << log;
    // The unclean end is stored as an ordinary report, so it waits in the same store as crashes.
    // The pairs hold the report in second.
    const auto pending = started.centre.store().pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].second.kind, "unclean_exit");
    EXPECT_EQ(pending[0].second.version, RAVILO_VERSION);
    EXPECT_EQ(pending[0].second.arch, "x86_64");
    EXPECT_EQ(pending[0].second.locale, f.settings.ui_language);
    EXPECT_EQ(pending[0].second.device_id.size(), 32u);
    // Ends this session properly, so its own lock does not stay behind.
    started.marker.end();
}

} // namespace
