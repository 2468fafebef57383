/*
 * Drives the account centre against a fake service: browser sign-in, token refresh, sync, avatar
 * and authorised jobs. A test builds its own Fixture, sets how the service answers a method, signs
 * in, and waits with poll_until or settle, because job results reach the centre when it is polled.
 * Answers and delays must be set before the job that should meet them starts. The stored session
 * is checked beside the one in memory, since either could bring an account back.
 */
#include "app/account/account_center.hpp"

#include <future>
#include <regex>

#include <gtest/gtest.h>

#include "app/account/account_task.hpp"
#include "core/account/loopback_login.hpp"
#include "tests/app/account/account_service.hpp"
#include "tests/core/picture/png.hpp"
#include "tests/support/fake_browser.hpp"

using namespace std::chrono_literals;
using app::account::AccountCenter;
using app::account::AccountEvent;
using app::account::AccountTask;
using app::jobs::JobError;
using core::account::AccountClient;
using core::account::Session;
using test_support::AccountService;
using test_support::Answer;

namespace {

using Fixture = test_support::CentreParts;

// What the sign-in URL tells a browser. The tests play that browser: they call port with state,
// and compare challenge with the verifier sent later.
struct BrowserStart {
    std::uint16_t port;
    std::string challenge, state;
};

// EXPECT rather than ASSERT, as ASSERT cannot be used in a function that returns a value. After a
// mismatch the captures are empty and std::stoi throws, which also fails the test. The 43
// characters are the length of an unpadded base64url SHA-256 digest.
BrowserStart parse_url(const std::string& url) {
    std::smatch m;
    EXPECT_TRUE(std::regex_match(url, m, std::regex(R"(https://ravilo\.uz/en/rovidiz-login\?port=(\d+)&challenge=([A-Za-z0-9_-]{43})&state=([A-Za-z0-9_-]{32}))")))
        << url;
    return {static_cast<std::uint16_t>(std::stoi(m[1])), m[2], m[3]};
}

// The table spells out the rule: with no earlier sync one is due; otherwise at least 300 seconds
// must have passed and the session must expire within 3600 seconds or have no known expiry. Both
// limits are inclusive. A since of -5s puts the last sync in the future and is not due.
TEST(ShouldSync, TheAutomaticSyncRule) {
    const auto now = std::chrono::steady_clock::time_point(10h);
    const std::uint64_t unix = 1'800'000'000;
    struct Case {
        std::optional<std::uint64_t> expires_at;
        std::optional<std::chrono::seconds> since;
        bool due;
    };
    const std::vector<Case> cases = {
        {unix + 7200, std::nullopt, true}, {unix + 7200, 600s, false}, {unix + 3000, 299s, false},
        {unix + 3000, 300s, true},         {std::nullopt, 299s, false}, {std::nullopt, 300s, true},
        {unix + 3600, 300s, true},         {UINT64_MAX, 300s, false},   {unix + 3000, -5s, false},
    };
    for (const Case& c : cases) {
        std::optional<std::chrono::steady_clock::time_point> last;
        if (c.since)
            last = now - *c.since;
        EXPECT_EQ(app::account::should_sync(c.expires_at, last, unix, now), c.due)
            << (c.since ? c.since->count() : -1) << " " << c.expires_at.value_or(0);
    }
    // UINT64_MAX - 10 plus 3600 would wrap to 3589, and an expiry of UINT64_MAX would look far
    // away. Held at UINT64_MAX, the sum still reaches it, so a sync is due.
    EXPECT_TRUE(app::account::should_sync(UINT64_MAX, now - 300s, UINT64_MAX - 10, now)) << "the addition saturates";
}

TEST(BrowserSignIn, ExchangesTheCodeWithTheVerifierAndSavesTheSession) {
    Fixture f;
    const std::string url = f.centre.sign_in(f.runner, f.settings, f.i18n).value();
    const BrowserStart start = parse_url(url);
    EXPECT_EQ(f.centre.login()->url, url);
    std::future<std::string> page =
        std::async(std::launch::async, [&] { return test_support::get(start.port, "/callback?code=c0de&state=" + start.state); });
    ASSERT_TRUE(f.poll_until([&] { return !f.events.empty(); }));
    ASSERT_TRUE(std::holds_alternative<AccountEvent::SignedIn>(f.events[0].value));
    EXPECT_TRUE(page.get().ends_with(
        core::account::CallbackPage{"Signed in", "You can close this tab and return to Ravilo."}.html()));
    ASSERT_TRUE(f.centre.session());
    EXPECT_EQ(f.centre.session()->user_id, AccountService::user_id);
    EXPECT_TRUE(f.stored());
    EXPECT_TRUE(f.centre.syncing()) << "the poll that took the session started a sync";

    // This copy is the snapshot that exchange refers into. The exchange is at the front, since the
    // sync begun after sign-in may have added requests behind it.
    const auto exchanges = f.service.fake.received();
    const auto& exchange = exchanges.front();
    EXPECT_EQ(exchange.path, test_support::auth + "ExchangeRovidizCode");
    EXPECT_EQ(exchange.header("Connect-Protocol-Version"), "1");
    EXPECT_FALSE(exchange.has("Authorization"));
    const auto body = nlohmann::json::parse(exchange.body);
    // The whole body is compared as text, which pins the field order and the port as a number. The
    // verifier is not known beforehand, so it is read back from the body and then tied to the URL:
    // its hash has to equal the challenge the browser was given.
    EXPECT_EQ(exchange.body, R"({"code":"c0de","codeVerifier":")" + body["codeVerifier"].get<std::string>() +
                                 R"(","redirectPort":)" + std::to_string(start.port) + "}");
    EXPECT_EQ(core::account::Pkce::challenge_for(body["codeVerifier"].get<std::string>()), start.challenge);
    f.settle();
}

// A refusal, an unreadable reply and a cut connection must all end alike: SignInFailed, no
// session, nothing stored. An error passed on by the browser itself is told apart and reported as
// BrowserSignInCancelled.
TEST(BrowserSignIn, ARefusalOrAFailedExchangeStoresNothing) {
    for (const Answer answer : {Answer::Unauthenticated, Answer::Unreadable, Answer::Cut}) {
        Fixture f;
        f.service.set("ExchangeRovidizCode", answer);
        const BrowserStart start = parse_url(f.centre.sign_in(f.runner, f.settings, f.i18n).value());
        // Fetched on this thread with no poll in between, so the page must be answered by the job
        // itself and not wait for the centre.
        const std::string page = test_support::get(start.port, "/callback?code=x&state=" + start.state);
        EXPECT_NE(page.find("Sign-in was not completed"), std::string::npos);
        ASSERT_TRUE(f.poll_until([&] { return !f.events.empty(); }));
        EXPECT_TRUE(std::holds_alternative<AccountEvent::SignInFailed>(f.events[0].value));
        EXPECT_FALSE(f.stored());
        EXPECT_FALSE(f.centre.session());
    }
    Fixture f;
    const BrowserStart start = parse_url(f.centre.sign_in(f.runner, f.settings, f.i18n).value());
    (void)test_support::get(start.port, "/callback?error=access_denied&state=" + start.state);
    ASSERT_TRUE(f.poll_until([&] { return !f.events.empty(); }));
    EXPECT_TRUE(std::holds_alternative<AccountEvent::BrowserSignInCancelled>(f.events[0].value));
    EXPECT_FALSE(f.stored());
}

TEST(BrowserSignIn, ASecondStartClosesTheFirstListener) {
    Fixture f;
    const BrowserStart first = parse_url(f.centre.sign_in(f.runner, f.settings, f.i18n).value());
    const BrowserStart second = parse_url(f.centre.sign_in(f.runner, f.settings, f.i18n).value());
    EXPECT_NE(first.state, second.state);
    EXPECT_NE(first.port, second.port);
    // The old job notices its cancel within a pass of its loop.
    for (int i = 0; i < 100 && test_support::get(first.port, "/x") != "refused"; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(test_support::get(first.port, "/x"), "refused");
    f.centre.cancel_login();
    EXPECT_FALSE(f.centre.login());
}

// Late results: none of them may bring a session back.
TEST(LateResults, CancellingTheBrowserWaitDuringTheExchangeStoresNothing) {
    Fixture f;
    f.service.set("ExchangeRovidizCode", Answer::Delay);
    f.service.delay = 800ms;
    const BrowserStart start = parse_url(f.centre.sign_in(f.runner, f.settings, f.i18n).value());
    // Needs its own thread: the page comes only once the job has an outcome, and this thread has
    // to cancel before that.
    std::future<std::string> page =
        std::async(std::launch::async, [&] { return test_support::get(start.port, "/callback?code=x&state=" + start.state); });
    // Once the request has reached the service, the cancel falls after the code was sent and not
    // before.
    ASSERT_TRUE(f.poll_until([&] { return f.service.fake.count(test_support::auth + "ExchangeRovidizCode") == 1; }));
    f.centre.cancel_login();
    // Waiting for the page first means the job has made its decision before the store is checked.
    EXPECT_NE(page.get().find("Sign-in was not completed"), std::string::npos) << "the job ended refusing the save";
    EXPECT_FALSE(f.stored());
    f.poll();
    EXPECT_FALSE(f.centre.session());
    EXPECT_TRUE(f.events.empty());
    // A new centre over the same store stands for the next start of the program: it must finish
    // loading, within about 5 seconds, and find no account.
    AccountCenter restarted(f.store);
    restarted.load(f.runner, f.store);
    for (int i = 0; i < 1000 && restarted.loading(); ++i) {
        (void)restarted.poll(f.runner, f.settings);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_FALSE(restarted.loading());
    EXPECT_FALSE(restarted.session());
}

TEST(LateResults, SignOutDuringAnAuthorisedJobKeepsTheAccountForgotten) {
    Fixture f;
    f.sign_in_with(f.service.session(4'000'000'000));
    f.settle();
    // Set after settle, so that the job below is slowed and not the first sync.
    f.service.set("GetDetails", Answer::Delay);
    f.service.delay = 1000ms;
    // Near expiry: the job refreshes (and stores that at once), then waits on its call.
    Session near = *f.centre.session();
    near.expires_at = core::account::unix_now() + 100;
    f.centre.adopt(near, f.centre.mark());
    AccountTask<core::account::Details> task;
    task.start(f.centre.spawn_authorized<core::account::Details>(
        f.runner, f.settings, [](const AccountClient& client, Session& session) {
            return client.authorized<core::account::Details>(session, test_support::auth + "GetDetails", {},
                                                             core::account::unix_now());
        }));
    ASSERT_TRUE(task.running());
    // The first GetDetails came from the sync, the second is the job's. By then the refresh is
    // done and stored while the call still waits, which is the moment to sign out.
    ASSERT_TRUE(f.poll_until([&] { return f.service.fake.count(test_support::auth + "GetDetails") >= 2; }));
    EXPECT_EQ(f.service.refreshes, 1);
    EXPECT_EQ(Session::load(*f.store).value()->refresh_token, "refresh-1");
    ASSERT_TRUE(f.centre.sign_out());
    EXPECT_FALSE(f.stored());
    std::optional<app::jobs::Outcome<core::account::Details>> done;
    ASSERT_TRUE(f.poll_until([&] { return (done = task.poll(f.centre)).has_value(); }));
    EXPECT_TRUE(*done) << "the value still arrives";
    EXPECT_FALSE(f.centre.session()) << "its session is not adopted";
    EXPECT_FALSE(f.stored()) << "nor written back";
}

// Four jobs near expiry; the service spends a refresh token on its first use.
TEST(Refresh, JobsShareOneRefreshAndKeepItWhenTheWorkFails) {
    Fixture f;
    f.service.rotating = true;
    f.service.delay = 0ms;
    f.sign_in_with(f.service.session(core::account::unix_now() + 100));
    f.settle(); // the first sync refreshed once
    ASSERT_EQ(f.service.refreshes, 1);
    EXPECT_EQ(f.centre.session()->refresh_token, "refresh-1");

    // Again near expiry, four at once.
    Session near = *f.centre.session();
    // 100 seconds is near enough to expiry for a job to refresh first. If each of the four did so
    // with refresh-1, only the first would succeed; the others have to use its result.
    near.expires_at = core::account::unix_now() + 100;
    f.centre.adopt(near, f.centre.mark());
    std::vector<AccountTask<core::account::Usage>> tasks(4);
    for (auto& task : tasks)
        task.start(f.centre.spawn_authorized<core::account::Usage>(
            f.runner, f.settings,
            [](const AccountClient& client, Session& session) { return client.paper_usage(session, core::account::unix_now()); }));
    int finished = 0;
    // A task yields its outcome once and is then empty, so finished counts each task a single time
    // and can stop at exactly 4.
    ASSERT_TRUE(f.poll_until([&] {
        for (auto& task : tasks)
            if (auto done = task.poll(f.centre)) {
                EXPECT_TRUE(*done) << done->error().debug();
                ++finished;
            }
        return finished == 4;
    }));
    EXPECT_EQ(f.service.refreshes, 2) << "one refresh for the four";
    EXPECT_EQ(f.centre.session()->refresh_token, "refresh-2");

    // A call failing after a refresh keeps the new session, stored and adopted.
    near = *f.centre.session();
    near.expires_at = core::account::unix_now() + 100;
    f.centre.adopt(near, f.centre.mark());
    // The refresh succeeds and only the call after it fails. Dropping the new session along with
    // the failed result would leave refresh-2, which is spent by then.
    f.service.set("GetUsage", Answer::Unavailable);
    AccountTask<core::account::Usage> failing;
    failing.start(f.centre.spawn_authorized<core::account::Usage>(
        f.runner, f.settings,
        [](const AccountClient& client, Session& session) { return client.paper_usage(session, core::account::unix_now()); }));
    std::optional<app::jobs::Outcome<core::account::Usage>> done;
    ASSERT_TRUE(f.poll_until([&] { return (done = failing.poll(f.centre)).has_value(); }));
    ASSERT_FALSE(*done);
    EXPECT_EQ(f.centre.session()->refresh_token, "refresh-3");
    EXPECT_EQ(Session::load(*f.store).value()->refresh_token, "refresh-3");

    f.service.set("GetUsage", Answer::Ok);
    f.centre.sync(f.runner, f.settings);
    f.settle();
    EXPECT_FALSE(f.centre.sync_error()) << f.centre.sync_error()->debug();
    EXPECT_TRUE(f.centre.session());
    EXPECT_TRUE(f.events.empty());
}

// sign_in_with starts a sync, and a GetDetails refused as unauthenticated there ends the session
// both in memory and in the store.
TEST(Sync, ARejectedSessionSignsOut) {
    Fixture f;
    f.service.set("GetDetails", Answer::Unauthenticated);
    f.sign_in_with(f.service.session(4'000'000'000));
    ASSERT_TRUE(f.poll_until([&] { return !f.events.empty(); }));
    EXPECT_TRUE(std::holds_alternative<AccountEvent::SessionEnded>(f.events[0].value));
    EXPECT_FALSE(f.centre.session());
    EXPECT_FALSE(f.stored());
}

// An unavailable service must not sign the user out. GetDetails is left to succeed here, yet
// profile() stays empty: details without usage do not make a profile.
TEST(Sync, OtherFailuresAreKeptForTheProfileScreen) {
    Fixture f;
    f.service.set("GetUsage", Answer::Unavailable);
    f.sign_in_with(f.service.session(4'000'000'000));
    f.settle();
    ASSERT_TRUE(f.centre.sync_error());
    EXPECT_TRUE(f.centre.session());
    EXPECT_FALSE(f.centre.profile());
    f.service.set("GetUsage", Answer::Ok);
    f.centre.sync(f.runner, f.settings);
    EXPECT_FALSE(f.centre.sync_error()) << "cleared when a sync starts";
    f.settle();
    ASSERT_TRUE(f.centre.profile());
    EXPECT_EQ(f.centre.profile()->details.user.name, "Ali");
    EXPECT_EQ(f.centre.profile()->usage.usage.at("slide").used, 2);
}

TEST(Avatar, DecodedAndScaledOrDroppedForTheInitials) {
    const test_support::LoopbackServer pictures([](httplib::Server& server, const test_support::LoopbackServer&) {
        server.Get("/p.png", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(test_support::png(512, 300), "image/png");
        });
    });
    const std::string elsewhere = "http://localhost:" + std::to_string(pictures.port()) + "/p.png";
    struct Case {
        std::string name;
        std::function<void(httplib::Response&)> answer;
        bool shown;
    };
    // The text case is labelled image/png but holds HTML, so the content decides and not the
    // header. The huge one claims 20000 by 20000, 400 million pixels, and must be turned down. The
    // endless one never finishes, so the fetch has to stop by itself. A redirect to a file URL
    // yields no picture, while one to another HTTP host does.
    const std::vector<Case> cases = {
        {"png", [](httplib::Response& r) { r.set_content(test_support::png(512, 300), "image/png"); }, true},
        {"404", [](httplib::Response& r) { r.status = 404; }, false},
        {"text", [](httplib::Response& r) { r.set_content("<html>hello</html>", "image/png"); }, false},
        {"huge", [](httplib::Response& r) { r.set_content(test_support::png_header(20000, 20000), "image/png"); }, false},
        {"endless",
         [](httplib::Response& r) {
             r.set_content_provider("image/png", [](std::size_t, httplib::DataSink& sink) {
                 static const std::string block(256 * 1024, 'x');
                 return sink.write(block.data(), block.size());
             });
         },
         false},
        {"redirect", [](httplib::Response& r) { r.set_redirect("file:///etc/hostname"); }, false},
        // The picture lives on another host, as a service's pictures often do.
        {"elsewhere", [&elsewhere](httplib::Response& r) { r.set_redirect(elsewhere); }, true},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.service.fake.on("avatar/" + c.name, [answer = c.answer](const httplib::Request&, httplib::Response& r) { answer(r); });
        f.service.set_avatar("/avatar/" + c.name);
        f.sign_in_with(f.service.session(4'000'000'000));
        f.settle();
        EXPECT_EQ(f.centre.avatar_image().has_value(), c.shown) << c.name;
        // The longer side goes from 512 to 256, a factor of one half, so 300 becomes 150 and the
        // proportions hold.
        if (c.shown) {
            EXPECT_EQ(f.centre.avatar_image()->width, 256);
            EXPECT_EQ(f.centre.avatar_image()->height, 150);
        }
    }
}

TEST(AccountTask, StartsOnlySignedInAndOneAtATime) {
    Fixture f;
    const auto work = [](const AccountClient& client, Session& session) {
        return client.paper_usage(session, core::account::unix_now());
    };
    AccountTask<core::account::Usage> task;
    task.start(f.centre.spawn_authorized<core::account::Usage>(f.runner, f.settings, work));
    EXPECT_FALSE(task.running()) << "signed out: nothing starts";
    EXPECT_FALSE(task.poll(f.centre));

    f.sign_in_with(f.service.session(4'000'000'000));
    f.settle();
    // Set after settle, so the sync has already succeeded and the task alone meets the refusal.
    f.service.set("GetUsage", Answer::Unauthenticated);
    task.start(f.centre.spawn_authorized<core::account::Usage>(f.runner, f.settings, work));
    // The first outcome has not been polled yet, so this start meets a busy task. Its argument is
    // evaluated first, so spawn_authorized runs before start can decide.
    task.start(f.centre.spawn_authorized<core::account::Usage>(f.runner, f.settings, work));
    std::optional<app::jobs::Outcome<core::account::Usage>> done;
    ASSERT_TRUE(f.poll_until([&] { return (done = task.poll(f.centre)).has_value(); }));
    ASSERT_FALSE(*done);
    EXPECT_TRUE(done->error().is<JobError::Rejected>());
    EXPECT_TRUE(f.centre.session()) << "only the centre's own sync signs out";

    task.start(f.centre.spawn_authorized<core::account::Usage>(f.runner, f.settings, work));
    task.cancel();
    EXPECT_FALSE(task.running());
    EXPECT_FALSE(task.poll(f.centre));
    task.cancel(); // idle: nothing
    std::this_thread::sleep_for(300ms); // the dropped jobs end on their own
}

} // namespace
