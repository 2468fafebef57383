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
    FeedService() : ScriptedProcedure("/ravilo.rovidiz.v1.RovidizService/ListNotifications") { reply(200, "{}"); }
};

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
        settings.poll_secs = 1800;
    }
    std::vector<RovidizNotification> fetch(std::optional<std::string> token = std::nullopt) {
        centre.fetch(runner, account, settings, FetchRequest{"dev-1", "0.2.14", "windows", "uz", std::move(token)});
        std::vector<RovidizNotification> fresh;
        for (int i = 0; i < 2000 && centre.fetching(); ++i) {
            fresh = centre.poll(ledger);
            if (centre.fetching())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_FALSE(centre.fetching());
        return fresh;
    }
};

std::vector<std::int64_t> ids(const std::vector<RovidizNotification>& list) {
    std::vector<std::int64_t> out;
    for (const auto& n : list)
        out.push_back(n.id);
    return out;
}

TEST(NotificationCenter, FetchesMergesAndQueuesTheCriticalOnes) {
    Fixture f;
    f.ledger.last_seen = 3;
    f.service.reply(200, R"({"notifications": [
        {"id": "5", "title": "News", "url": "https://example.com/n"},
        {"id": 3, "title": "Old"},
        {"id": 9, "title": "Down tonight", "level": "Critical"}], "extra": 1})");
    const auto fresh = f.fetch();
    EXPECT_EQ(ids(fresh), (std::vector<std::int64_t>{5, 9}));
    EXPECT_EQ(ids(f.centre.list), (std::vector<std::int64_t>{9, 5, 3}));
    EXPECT_EQ(ids(f.centre.critical), (std::vector<std::int64_t>{9}));
    EXPECT_EQ(f.ledger.last_seen, 9);
    ASSERT_TRUE(f.centre.next_fetch);
    EXPECT_GT(*f.centre.next_fetch, std::chrono::steady_clock::now() + std::chrono::minutes(29));

    // The next fetch asks after the newest held and sends the token.
    f.service.reply(200, R"({"notifications": [{"id": 9, "title": "again"}]})");
    EXPECT_TRUE(f.fetch("tok").empty());
    const auto bodies = f.service.bodies();
    ASSERT_EQ(bodies.size(), 2u);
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
        {200, R"({"notifications": [{"id": 1, "title": null}]})"}, // one bad element fails the reply
        {200, R"({"notifications": 7})"},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.service.reply(c.status, c.body);
        EXPECT_TRUE(f.fetch().empty()) << c.body;
        EXPECT_TRUE(f.centre.list.empty()) << c.body;
        EXPECT_EQ(f.ledger, NotificationLedger{}) << c.body;
    }
    Fixture down;
    down.account.api_base_url = "http://127.0.0.1:1";
    EXPECT_TRUE(down.fetch().empty());
}

TEST(NotificationCenter, AnEndlessIntervalIsNeverDue) {
    Fixture f;
    f.settings.poll_secs = std::numeric_limits<std::uint64_t>::max();
    f.fetch();
    EXPECT_EQ(f.centre.next_fetch, std::chrono::steady_clock::time_point::max());
}

} // namespace
