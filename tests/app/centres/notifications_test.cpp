/*
 * Runs a NotificationCenter against a scripted loopback feed. A fetch starts a job, and polling
 * collects its reply, merges it into the list and the caller's ledger, and returns the entries
 * that are new. The tests follow this path for good, broken, oversized, cut and slow replies, and
 * check that a failed one leaves list and ledger alone. The rest covers when a fetch is due, which
 * links and how many entries are kept, and how many notifications a first start announces.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "app/centres/feeds.hpp"
#include "tests/app/centres/scripted_procedure.hpp"

namespace {

using app::notifications::FetchRequest;
using app::notifications::NotificationCenter;
using core::notifications::NotificationLedger;
using core::notifications::RovidizNotification;

// ListNotifications of the service, answering {} until told otherwise.
struct FeedService : ScriptedProcedure {
    // An empty object is a valid feed without entries, so a test that sets no reply still gets a
    // successful fetch.
    FeedService() : ScriptedProcedure("/ravilo.rovidiz.v1.RovidizService/ListNotifications") { reply(200, "{}"); }
};

// The centre and the ledger are separate: the centre holds the list, while the ledger carries the
// last seen id and is handed to each poll.
struct Fixture {
    FeedService service;
    app::jobs::JobRunner runner{[] {}};
    core::config::AccountSettings account;
    core::config::NotificationSettings settings;
    NotificationCenter centre;
    NotificationLedger ledger;

    Fixture() {
        account.api_base_url = service.url();
        account.timeout_secs = 2;
        settings.enabled = true;
        // Half an hour; the tests below probe one minute to either side of it.
        settings.poll_secs = 1800;
    }
    std::vector<RovidizNotification> fetch(std::optional<std::string> token = std::nullopt) {
        centre.fetch(runner, account, settings, FetchRequest{"dev-1", "0.2.14", "windows", "uz", std::move(token)});
        std::vector<RovidizNotification> fresh;
        // Each poll overwrites the result, so what remains is from the poll that ended the fetch.
        // The loop gives up after 2000 rounds of 2 ms, at least four seconds, which leaves room
        // for the two-second timeout.
        for (int i = 0; i < 2000 && centre.fetching(); ++i) {
            fresh = centre.poll(ledger);
            if (centre.fetching())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_FALSE(centre.fetching());
        return fresh;
    }
};

// Keeps the order of the list, so comparisons check sorting as well as content.
std::vector<std::int64_t> ids(const std::vector<RovidizNotification>& list) {
    std::vector<std::int64_t> out;
    for (const auto& n : list)
        out.push_back(n.id);
    return out;
}

TEST(NotificationCenter, FetchesMergesAndQueuesTheCriticalOnes) {
    Fixture f;
    // With 3 already seen, entry 3 joins the list but is not returned as new. Ids are read from
    // text ("5") and from numbers (9) alike.
    f.ledger.last_seen = 3;
    f.service.reply(200, R"({"notifications": [
        {"id": "5", "title": "News", "url": "https://example.com/n"},
        {"id": 3, "title": "Old"},
        {"id": 9, "title": "Down tonight", "level": "Critical"}], "extra": 1})");
    const auto fresh = f.fetch();
    EXPECT_EQ(ids(fresh), (std::vector<std::int64_t>{5, 9}));
    // Newest first, whatever the order in the reply.
    EXPECT_EQ(ids(f.centre.list), (std::vector<std::int64_t>{9, 5, 3}));
    EXPECT_EQ(ids(f.centre.critical_queue), (std::vector<std::int64_t>{9}));
    f.centre.dismiss_critical();
    EXPECT_TRUE(f.centre.critical_queue.empty());
    // Dismissing with an empty queue changes nothing.
    f.centre.dismiss_critical();
    EXPECT_EQ(f.ledger.last_seen, 9);
    ASSERT_TRUE(f.centre.next_fetch);
    // The interval is 30 minutes; checking against 29 leaves a minute for the time the test itself
    // takes.
    EXPECT_GT(*f.centre.next_fetch, std::chrono::steady_clock::now() + std::chrono::minutes(29));

    // The next fetch asks after the newest held and sends the token.
    f.service.reply(200, R"({"notifications": [{"id": 9, "title": "again"}]})");
    EXPECT_TRUE(f.fetch("tok").empty());
    const auto bodies = f.service.bodies();
    ASSERT_EQ(bodies.size(), 2u);
    // The id asked after comes from the list held, not from the ledger: it is 0 here although
    // last_seen began at 3, and 9 in the second request. It travels as text.
    EXPECT_EQ(bodies[0], R"({"afterId":"0","deviceId":"dev-1","locale":"uz","os":"windows","version":"0.2.14"})");
    EXPECT_EQ(nlohmann::json::parse(bodies[1]).at("afterId"), "9");
    EXPECT_EQ(f.service.authorization(), (std::vector<std::string>{"", "Bearer tok"}));
}

TEST(NotificationCenter, AFailedFetchChangesNothing) {
    struct Case {
        int status;
        std::string body;
    };
    const Case cases[] = {
        {500, R"({"code": "internal", "message": "boom"})"},
        {200, "not json"},
        {200, R"({"notifications": 7})"},
        {200, R"({"notifications": [)" + std::string(5 << 20, ' ') + "]}"}, // past the size a feed may have
    };
    for (const Case& c : cases) {
        Fixture f;
        f.service.reply(c.status, c.body);
        EXPECT_TRUE(f.fetch().empty()) << c.body;
        EXPECT_TRUE(f.centre.list.empty()) << c.body;
        EXPECT_EQ(f.ledger, NotificationLedger{}) << c.body;
    }
    Fixture down;
    // Nothing is expected to listen on this port, so the connection itself fails and no reply is
    // ever read.
    down.account.api_base_url = "http://127.0.0.1:1";
    EXPECT_TRUE(down.fetch().empty());
}

TEST(NotificationCenter, DueWhenEnabledIdleAndTheIntervalHasPassed) {
    Fixture f;
    const auto now = std::chrono::steady_clock::now();
    EXPECT_TRUE(f.centre.due(f.settings, now)) << "a new centre fetches on its first frame";
    f.settings.enabled = false;
    EXPECT_FALSE(f.centre.due(f.settings, now));
    f.settings.enabled = true;
    f.fetch();
    // The moment was taken before the fetch, so the next one lies at least 30 minutes after it: 29
    // is too early, and 31 is late enough if the fetch took under a minute.
    EXPECT_FALSE(f.centre.due(f.settings, now + std::chrono::minutes(29)));
    EXPECT_TRUE(f.centre.due(f.settings, now + std::chrono::minutes(31)));

    // So many seconds cannot be added to the clock without overflow. The next fetch must stop at
    // the latest time point rather than wrap into the past and be due at once.
    f.settings.poll_secs = std::numeric_limits<std::uint64_t>::max();
    f.fetch();
    EXPECT_EQ(f.centre.next_fetch, std::chrono::steady_clock::time_point::max());
    EXPECT_FALSE(f.centre.due(f.settings, std::chrono::steady_clock::time_point::max() - std::chrono::hours(1)));
}

TEST(NotificationCenter, AHostileFeedIsReadWithinItsLimits) {
    Fixture f;
    // The j delimiter is needed because the text contains a bracket followed by a quote, which
    // would end a plain raw string early.
    std::string many = R"({"notifications": [{"id": 1, "title": null}, {"id": 2, "title": ")" +
                       std::string(100'000, 't') + R"j(", "url": "javascript:alert(1)"})j";
    for (int id = 3; id <= 10'000; ++id)
        many += R"(, {"id": )" + std::to_string(id) + "}";
    many += R"(, {"id": 20000, "url": "file:///etc/passwd"}, {"id": 20001, "url": "data:text/html,x"},)"
            R"( {"id": 20002, "url": "\\\\host\\x"}, {"id": 20003, "url": " https://example.com/ok "}]})";
    f.service.reply(200, many);
    const auto fresh = f.fetch();
    ASSERT_EQ(f.centre.list.size(), core::notifications::max_feed_entries);
    EXPECT_EQ(f.centre.list.front().id, 20003);
    // The cap keeps the newest entries, not the first ones read. Four ids from 20000 up plus 9805
    // to 10000, which are 196, make 200.
    EXPECT_EQ(f.centre.list.back().id, 10'000 - 195);
    EXPECT_EQ(fresh.size(), f.centre.list.size());
    // Only the last entry has a usable link, and it is accepted despite the blanks around it.
    // Entries without a url have none either.
    for (const auto& n : f.centre.list)
        EXPECT_EQ(n.link().has_value(), n.id == 20003) << n.id << " " << n.url;

    Fixture cut;
    cut.service.reply(200, R"({"notifications": [{"id": 1, "title": null}, {"id": 2, "title": ")" +
                               std::string(100'000, 't') + R"("}]})");
    // A null title drops entry 1, while the overlong title of entry 2 is shortened to the limit
    // and the entry kept.
    ASSERT_EQ(ids(cut.fetch()), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(cut.centre.list.front().title, std::string(core::notifications::max_feed_text, 't'));
}

TEST(NotificationCenter, ACutOrSlowReplyIsAFailedFetch) {
    Fixture f;
    f.service.answer([](const httplib::Request&, httplib::Response& response, const auto&) {
        response.set_content_provider(1 << 20, "application/json", [](std::size_t, std::size_t, httplib::DataSink& sink) {
            // Announces 1 MiB but sends 29 bytes, which include one complete entry. That entry
            // must not show up in the list.
            sink.write(R"({"notifications": [{"id": 1},)", 29);
            return false; // the connection drops part-way
        });
    });
    EXPECT_TRUE(f.fetch().empty());
    f.account.timeout_secs = 1;
    f.service.answer([](const httplib::Request&, httplib::Response& response, const auto&) {
        // Three seconds against a timeout of one, so a valid feed arrives after the client has
        // given up.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        response.set_content(R"({"notifications": [{"id": 1}]})", "application/json");
    });
    EXPECT_TRUE(f.fetch().empty());
    EXPECT_TRUE(f.centre.list.empty());
    EXPECT_EQ(f.ledger, NotificationLedger{});
}

TEST(NotificationCenter, AFirstStartAnnouncesOnlyTheNewestFew) {
    std::vector<RovidizNotification> fresh;
    for (std::int64_t id : {4, 9, 1, 7, 8, 2})
        fresh.push_back({id, "t"});
    // A mark of 0 means nothing was seen before. The three highest ids are chosen but stay in the
    // order given: 9, 7, 8.
    EXPECT_EQ(ids(app::notifications::to_announce(fresh, 0)), (std::vector<std::int64_t>{9, 7, 8}));
    EXPECT_EQ(ids(app::notifications::to_announce(fresh, 3)), ids(fresh)) << "a known mark announces everything";
    // Leaves 4 and 9, fewer than the limit, so both are announced.
    fresh.resize(2);
    EXPECT_EQ(ids(app::notifications::to_announce(fresh, 0)), (std::vector<std::int64_t>{4, 9}));
}

} // namespace
