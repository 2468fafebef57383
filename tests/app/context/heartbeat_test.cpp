/*
 * Sends heartbeats to a fake service and checks the report, the handling of the reply and the
 * schedule. A poll either starts a heartbeat that is due or looks after the running one, and the
 * caller's usage counters are reduced only once the service confirms them. The counters can
 * therefore change while a request is in flight, which several tests provoke. The last tests cover
 * which addresses may receive the token and set version limits, and how the minimum in a reply
 * becomes a required update.
 */
#include "app/context/heartbeat.hpp"

#include <future>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/release/required_update.hpp"
#include "tests/app/support/job_watch.hpp"
#include "tests/core/account/fake_service.hpp"

namespace {

using app::context::Heartbeat;
using app::context::HeartbeatRequest;
using core::account::HeartbeatReply;
using core::usage::UsageCounters;
using Clock = Heartbeat::Clock;

const std::string path(app::context::heartbeat_path);

// An empty token stands for a signed-out user. The remaining values are fixed, so that the tests
// can compare them with what the service received.
HeartbeatRequest request_to(const std::string& base_url, std::optional<std::string> token) {
    HeartbeatRequest request;
    request.account.api_base_url = base_url;
    request.account.timeout_secs = 10;
    request.token = std::move(token);
    request.device_id = "0123456789abcdef0123456789abcdef";
    request.os = "windows 10.0.19045";
    request.locale = "kaa";
    return request;
}

// Frames until the running heartbeat was collected; its reply, if any.
std::optional<HeartbeatReply> collect(const app::jobs::JobRunner& runner, Heartbeat& heartbeat, Clock::time_point now,
                                      UsageCounters& usage, const HeartbeatRequest& request) {
    std::optional<HeartbeatReply> reply;
    // Polls before it asks whether anything runs, because the first poll is the one that starts
    // the heartbeat. If none is due, that poll starts nothing and the loop ends with an empty
    // reply. The time passed in stays the same throughout, so the real duration of the request
    // does not shift the schedule.
    do {
        reply = heartbeat.poll(now, 60, usage, runner, [&] { return request; });
        if (heartbeat.running())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (heartbeat.running());
    return reply;
}

TEST(Heartbeat, SendsTheReportWithItsHeadersAndKeys) {
    test_support::FakeService service;
    // Its jobs end before the service does.
    app::testing::JobWatch watch;
    const app::jobs::JobRunner jobs = watch.runner();
    service.reply(path, 200, R"({"ok":true,"minSupportedVersion":"0.1.0","latestVersion":"0.2.0"})");
    // Eight different numbers, so that two counters swapped in the JSON would show up below.
    UsageCounters usage{1, 2, 3, 4, 5, 6, 7, 8};
    Heartbeat heartbeat;
    const std::optional<HeartbeatReply> reply =
        collect(jobs, heartbeat, Clock::now(), usage, request_to(service.base_url(), "access-1"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->min_supported_version, "0.1.0");

    const std::vector<test_support::Received> received = service.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].path, path);
    EXPECT_EQ(received[0].header("Connect-Protocol-Version"), "1");
    EXPECT_EQ(received[0].header("Authorization"), "Bearer access-1");
    const nlohmann::json body = nlohmann::json::parse(received[0].body);
    EXPECT_EQ(body["deviceId"], "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(body["version"], RAVILO_VERSION);
    EXPECT_EQ(body["os"], "windows 10.0.19045");
    EXPECT_EQ(body["locale"], "kaa");
    // Not part of the request built above: the sender adds the architecture itself, as it does the
    // version.
    EXPECT_EQ(body["arch"], "x86_64");
    EXPECT_EQ(body["usage"], nlohmann::json::parse(R"({"onlineTranslations":1,"offlineTranslations":2,
        "documents":3,"transliterations":4,"conversions":5,"sessions":6,"activeMinutes":7,"automationSuspected":8})"));
    EXPECT_EQ(usage, UsageCounters{}); // all confirmed
}

// A confirmed report subtracts what was sent instead of clearing the counters, so that use during
// the request is not lost. A reply with ok false confirms nothing and leaves the counters as they
// are.
TEST(Heartbeat, ConfirmedCountsLeaveWhatGrewMeanwhile) {
    for (const bool ok : {true, false}) {
        test_support::FakeService service;
        // Its jobs end before the service does.
        app::testing::JobWatch watch;
        const app::jobs::JobRunner jobs = watch.runner();
        // Holds the service's answer back until the test has changed the counters, so the request
        // is certain to be in flight at that moment.
        std::promise<void> counted;
        std::shared_future<void> go = counted.get_future().share();
        service.on(path, [go, ok](const httplib::Request&, httplib::Response& response) {
            go.wait();
            response.set_content(ok ? R"({"ok":true})" : R"({"ok":false})", "application/json");
        });
        UsageCounters usage;
        usage.online_translations = 10;
        usage.documents = 5;
        Heartbeat heartbeat;
        const HeartbeatRequest request = request_to(service.base_url(), std::nullopt);
        const Clock::time_point now = Clock::now();
        // This poll sends 10 translations and 5 documents and returns without a reply, because the
        // service is still waiting.
        EXPECT_FALSE(heartbeat.poll(now, 60, usage, jobs, [&] { return request; }));
        ASSERT_TRUE(heartbeat.running());
        usage.online_translations = 12; // grew while in flight
        usage.documents = 3;            // reset below what was sent
        counted.set_value();
        const std::optional<HeartbeatReply> reply = collect(jobs, heartbeat, now, usage, request);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->ok, ok);
        // Confirmed: 12 now minus 10 sent leaves 2.
        EXPECT_EQ(usage.online_translations, ok ? 2u : 12u);
        // Here 3 minus 5 would wrap around in an unsigned counter; the result stops at 0.
        EXPECT_EQ(usage.documents, ok ? 0u : 3u);
        // The reply is kept even when the service said ok false.
        ASSERT_TRUE(heartbeat.reply());
        EXPECT_EQ(heartbeat.reply()->ok, ok);
    }
}

// The header must be absent, not sent with an empty value.
TEST(Heartbeat, SignedOutSendsNoAuthorization) {
    test_support::FakeService service;
    // Its jobs end before the service does.
    app::testing::JobWatch watch;
    const app::jobs::JobRunner jobs = watch.runner();
    service.reply(path, 200, R"({"ok":true})");
    UsageCounters usage;
    Heartbeat heartbeat;
    ASSERT_TRUE(collect(jobs, heartbeat, Clock::now(), usage, request_to(service.base_url(), std::nullopt)));
    ASSERT_EQ(service.received().size(), 1u);
    EXPECT_FALSE(service.received()[0].has("Authorization"));
}

TEST(Heartbeat, AnErrorWithoutABodyIsItsStatusAndIsDropped) {
    test_support::FakeService service;
    // Its jobs end before the service does.
    app::testing::JobWatch watch;
    const app::jobs::JobRunner jobs = watch.runner();
    service.reply(path, 200, R"({"ok":true,"latestVersion":"0.2.0"})");
    UsageCounters usage;
    usage.sessions = 4;
    Heartbeat heartbeat;
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(collect(jobs, heartbeat, start, usage, request_to(service.base_url(), std::nullopt)));
    // The first heartbeat was confirmed and took the 4 away. They are set again so that a failure
    // that wrongly subtracts would be seen.
    usage.sessions = 4;

    service.reply(path, 502, "", "text/plain");
    // Calls the sender directly, because a poll gives no reply on failure and would hide the error
    // text. This request does not touch the heartbeat's schedule.
    core::Result<HeartbeatReply> failed = jobs.runtime().block_on(
        app::context::send_heartbeat(request_to(service.base_url(), std::nullopt).account, std::nullopt, {}));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), core::ErrorKind::Service);
    ASSERT_TRUE(failed.error().as_text());
    EXPECT_EQ(*failed.error().as_text(), "HTTP 502");

    // Through the schedule: due again an hour later, the failure changes nothing.
    EXPECT_FALSE(collect(jobs, heartbeat, start + std::chrono::minutes(60), usage,
                         request_to(service.base_url(), std::nullopt)));
    // The first heartbeat, the direct call and the scheduled one.
    EXPECT_EQ(service.count(path), 3u);
    EXPECT_EQ(usage.sessions, 4u);
    ASSERT_TRUE(heartbeat.reply());
    // The reply from before the failure stays in place, so a passing server error does not erase
    // what is known.
    EXPECT_EQ(heartbeat.reply()->latest_version, "0.2.0");
}

// The next time is the start of the last heartbeat plus the interval in minutes, not the moment
// its reply came. With 60 minutes, a poll at 59 starts nothing.
TEST(Heartbeat, DueTimesCountFromEachStart) {
    test_support::FakeService service;
    // Its jobs end before the service does.
    app::testing::JobWatch watch;
    const app::jobs::JobRunner jobs = watch.runner();
    service.reply(path, 200, R"({"ok":true})");
    UsageCounters usage;
    const HeartbeatRequest request = request_to(service.base_url(), std::nullopt);
    const Clock::time_point start = Clock::now();
    Heartbeat heartbeat;
    ASSERT_TRUE(collect(jobs, heartbeat, start, usage, request));
    EXPECT_EQ(heartbeat.next(), start + std::chrono::minutes(60));
    // Not due yet: nothing starts.
    EXPECT_FALSE(heartbeat.poll(start + std::chrono::minutes(59), 60, usage, jobs, [&] { return request; }));
    EXPECT_FALSE(heartbeat.running());
    EXPECT_EQ(service.count(path), 1u);

    // An interval of 0 starts the next one in the first frame after a reply;
    // one too large to add never comes due again.
    Heartbeat eager;
    // Both rounds use the same time point, so with an interval of 0 being due does not need the
    // clock to advance.
    for (int i = 0; i < 2; ++i) {
        do {
            (void)eager.poll(start, 0, usage, jobs, [&] { return request; });
        } while (eager.running());
    }
    // One from the first heartbeat and two from this loop.
    EXPECT_EQ(service.count(path), 3u);
    // A new heartbeat starts its first request at once whatever the interval is; only the time
    // after it is out of range and is held at the clock's maximum.
    Heartbeat never;
    do {
        (void)never.poll(start, std::numeric_limits<std::uint64_t>::max(), usage, jobs, [&] { return request; });
    } while (never.running());
    EXPECT_EQ(never.next(), Clock::time_point::max());
}

TEST(Heartbeat, TrustedServices) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://api.example.org", true},  {"HTTPS://api.example.org/v1", true},
        {"http://127.0.0.1:8080", true},    {"http://localhost:1", true},
        {"http://[::1]:9", true},           {"http://api.example.org", false},
        {"http://127.0.0.2:8080", false},   {"ftp://api.example.org", false},
    };
    for (const auto& [url, trusted] : cases)
        EXPECT_EQ(app::context::trusted_service(url), trusted) << url;
}

// A service on a plain-http address that is not the loopback host by name:
// it gets no token, and its version fields are not believed.
TEST(Heartbeat, PlainHttpGetsNoTokenAndNoVersionGating) {
    httplib::Server server;
    // Handlers run on the server's own threads, so the list they fill needs a lock.
    std::mutex lock;
    std::vector<std::string> authorizations;
    server.Post(R"(/(.+))", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard guard(lock);
        // httplib returns an empty string for a missing header, so a request without a token is
        // recorded as "".
        authorizations.push_back(request.get_header_value("Authorization"));
        response.set_content(R"({"ok":true,"minSupportedVersion":"99.0.0","latestVersion":"99.0.0",)"
                             R"("updateMessage":"Update now"})",
                             "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.2");
    if (port <= 0)
        GTEST_SKIP() << "127.0.0.2 cannot be bound here";
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    UsageCounters usage;
    usage.conversions = 3;
    Heartbeat heartbeat;
    app::testing::JobWatch watch;
    const app::jobs::JobRunner jobs = watch.runner();
    // A token is passed in here, so the empty header found below means that the sender withheld
    // it.
    const std::optional<HeartbeatReply> reply =
        collect(jobs, heartbeat, Clock::now(), usage, request_to("http://127.0.0.2:" + std::to_string(port), "access-1"));
    // Stopped and joined before the checks, so that no handler can still write to the list, which
    // is read without the lock from here on.
    server.stop();
    thread.join();

    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->ok);
    // The report itself still counts: the service confirmed it and the counters are cleared. Only
    // the token and the version fields are treated differently.
    EXPECT_EQ(usage.conversions, 0u);
    EXPECT_EQ(reply->min_supported_version, "");
    EXPECT_EQ(reply->latest_version, "");
    EXPECT_EQ(reply->update_message, "");
    ASSERT_EQ(authorizations.size(), 1u);
    EXPECT_EQ(authorizations[0], "");
}

TEST(Heartbeat, TheReplysMinimumIsTheRequiredUpdate) {
    test_support::FakeService service;
    // Its jobs end before the service does.
    app::testing::JobWatch watch;
    const app::jobs::JobRunner jobs = watch.runner();
    // The spaces around the version are there to be trimmed; the expected value has none.
    service.reply(path, 200, R"({"ok":true,"minSupportedVersion":" 99.1.0 "})");
    UsageCounters usage;
    Heartbeat heartbeat;
    const std::optional<HeartbeatReply> reply =
        collect(jobs, heartbeat, Clock::now(), usage, request_to(service.base_url(), std::nullopt));
    ASSERT_TRUE(reply);
    // The running version is below 99.1.0, so the minimum itself comes back as the version to
    // update to.
    EXPECT_EQ(core::release::required_update(RAVILO_VERSION, reply->min_supported_version, std::nullopt), "99.1.0");
}

} // namespace
