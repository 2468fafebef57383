/*
 * Checks how announcements from a server reply are read, limited, merged into the held list and
 * counted as unread. A feed is read into notifications, merge() puts them into the list and
 * returns the fresh ones, and the ledger carries two marks between calls: the highest id seen and
 * the highest id read. The remaining tests cover which links may be opened, how a critical level
 * is recognised and how the query is written. Ids drive the whole flow, so several tests reduce
 * lists to their ids before comparing.
 */
#include "core/notifications/notification.hpp"

#include <algorithm>
#include <iterator>

#include <gtest/gtest.h>

#include "core/wire/record.hpp"

namespace core::notifications {
namespace {

// Keeps the list's order, so comparing the result checks sorting as well as content.
std::vector<std::int64_t> ids(const std::vector<RovidizNotification>& list) {
    std::vector<std::int64_t> out;
    for (const RovidizNotification& n : list)
        out.push_back(n.id);
    return out;
}

std::vector<RovidizNotification> with_ids(std::initializer_list<std::int64_t> list) {
    std::vector<RovidizNotification> out;
    for (std::int64_t id : list)
        out.push_back({id, "t" + std::to_string(id)});
    return out;
}

TEST(Notifications, MergeAnnouncesOnlyWhatIsNewerThanTheMark) {
    struct Case {
        const char* name;
        NotificationLedger ledger;
        std::vector<std::int64_t> held, reply, fresh, list;
        std::int64_t last_seen;
    };
    // The ledger is written as last seen, last read. With a mark of 9, no held entries and a reply
    // of 8 and 10, just 10 is fresh, yet both are listed as 10, 8 and the mark moves to 10. Fresh
    // entries keep the reply's order while the list is sorted downwards. An id of 0 is not above
    // the starting mark of 0, so it is listed without being announced, and a negative mark comes
    // back as 0.
    const Case cases[] = {
        {"empty into empty", {-3, 0}, {}, {}, {}, {}, 0},
        {"reply order kept, list sorted", {}, {}, {5, 3, 9}, {5, 3, 9}, {9, 5, 3}, 9},
        {"the same reply again adds nothing", {9, 0}, {9, 5, 3}, {5, 3, 9}, {}, {9, 5, 3}, 9},
        {"first of an id wins", {}, {}, {7, 7, 0, 0}, {7}, {7, 0}, 7},
        {"a new run with a stored mark", {9, 0}, {}, {8, 10}, {10}, {10, 8}, 10},
        {"ids of 0 are listed, never fresh", {}, {}, {0}, {}, {0}, 0},
    };
    for (const Case& c : cases) {
        // merge() changes the ledger and the list in place, so it gets a copy of the constant
        // case.
        NotificationLedger ledger = c.ledger;
        std::vector<RovidizNotification> list;
        for (std::int64_t id : c.held)
            list.push_back({id});
        std::vector<RovidizNotification> reply;
        for (std::int64_t id : c.reply)
            reply.push_back({id, "t" + std::to_string(reply.size())});
        const auto fresh = merge(ledger, list, reply);
        EXPECT_EQ(ids(fresh), c.fresh) << c.name;
        EXPECT_EQ(ids(list), c.list) << c.name;
        EXPECT_EQ(ledger.last_seen, c.last_seen) << c.name;
    }
    // The first copy of an id is the one kept.
    NotificationLedger ledger;
    std::vector<RovidizNotification> list;
    merge(ledger, list, {{7, "first"}, {7, "second"}});
    EXPECT_EQ(list.at(0).title, "first");
}

TEST(Notifications, UnreadAndMarkRead) {
    // The read mark is 5, so of 9, 5 and 3 just the 9 counts as unread.
    NotificationLedger ledger{0, 5};
    const auto list = with_ids({9, 5, 3});
    EXPECT_EQ(unread(ledger, list), 1u);
    mark_read(ledger, list);
    EXPECT_EQ(ledger.last_read, 9);
    EXPECT_EQ(unread(ledger, list), 0u);
    // An empty list still lifts a negative mark to 0.
    NotificationLedger negative{0, -4};
    mark_read(negative, {});
    EXPECT_EQ(negative.last_read, 0);
    mark_read(ledger, with_ids({2}));
    EXPECT_EQ(ledger.last_read, 9); // never lowered
}

TEST(Notifications, SafeUrlOffersOnlyWebLinksWithAHost) {
    struct Case {
        std::string_view link;
        std::optional<std::string> offered;
    };
    // Surrounding blanks are trimmed, including the wide space U+3000, and the letter case is
    // handed back unchanged. A blank or line break inside the link refuses it altogether instead
    // of being removed.
    const Case cases[] = {
        {"https://example.com/news", "https://example.com/news"},
        {"  http://example.com/a?b=1 \u3000", "http://example.com/a?b=1"},
        {"HTTPS://Example.com/X", "HTTPS://Example.com/X"},
        {"javascript:alert(1)", {}},
        {"file:///etc/passwd", {}},
        {"data:text/html,<b>x</b>", {}},
        {"\\\\host\\x", {}},
        {"mailto:a@example.com", {}},
        {"/news/1", {}},
        {"example.com", {}},
        {"https://", {}},
        {"", {}},
        {"https://example.com/\nx", {}},
        {"ftp://example.com/f", {}},
        // The URL parser would read a host out of these; a browser need not.
        {"http:///path", {}},
        {"https:////example.com", {}},
        {"https://exa mple.com/", {}},
        {"https://example.com/a\u3000b", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(safe_url(c.link), c.offered) << c.link;
    // link() applies the same rules to the url field, so the stored text may differ from what is
    // offered.
    EXPECT_EQ((RovidizNotification{.url = " https://example.com "}).link(), "https://example.com");
    EXPECT_EQ((RovidizNotification{.url = "http:///path"}).link(), std::nullopt) << "no Open for it";
}

TEST(Notifications, CriticalIsTheWordInAnyCase) {
    for (std::string_view level : {"critical", "Critical", "CRITICAL", "cRiTiCaL"})
        EXPECT_TRUE((RovidizNotification{.level = std::string(level)}).critical()) << level;
    // The level is compared as a whole word and not trimmed: a leading space or one extra letter
    // makes it ordinary.
    for (std::string_view level : {"", " critical", "critical!", "crit", "warning", "criticals"})
        EXPECT_FALSE((RovidizNotification{.level = std::string(level)}).critical()) << level;
}

TEST(Notifications, ReadsObjectsAndArraysAndRefusesBadTexts) {
    // The texts must be valid JSON, since the parse result is taken unchecked; a refusal therefore
    // comes from from_wire() and concerns the shape of the value.
    auto read = [](std::string_view json) { return RovidizNotification::from_wire(wire::parse(json).value()); };
    struct Case {
        std::string_view json;
        std::int64_t id;
    };
    // An id may be a number or a text with a sign. Whatever does not fit a 64-bit integer becomes
    // 0 instead of an error: 9223372036854775808 is one above the largest value, and 1.5, null and
    // a missing id end the same way.
    const Case ids_read[] = {
        {R"({"id": 42})", 42},        {R"({"id": "42"})", 42},  {R"({"id": "-7"})", -7}, {R"({"id": "+7"})", 7},
        {R"({"id": 1.5})", 0},        {R"({"id": "x1"})", 0},   {R"({"id": null})", 0},  {R"({})", 0},
        {R"({"id": 9223372036854775808})", 0},
    };
    for (const Case& c : ids_read) {
        auto n = read(c.json);
        ASSERT_TRUE(n) << c.json << " " << n.error().text();
        EXPECT_EQ(n->id, c.id) << c.json;
    }
    // The unknown key "extra" is ignored.
    const auto full = read(R"({"id": 3, "title": "T", "body": "B", "url": "u", "level": "critical",
                               "createdAt": "2026-12-01T00:00:00Z", "expiresAt": "e", "extra": {"a": 1}})");
    ASSERT_TRUE(full);
    EXPECT_EQ(*full, (RovidizNotification{3, "T", "B", "u", "critical", "2026-12-01T00:00:00Z", "e"}));
    // The array form fills the fields by position, and those left out keep their defaults.
    EXPECT_EQ(*read(R"([4, "T", "B"])"), (RovidizNotification{4, "T", "B"}));
    // Unlike a bad id, a title that is null or a number refuses the whole object. So do a repeated
    // key, a bare scalar and an array of eight values for seven fields.
    for (std::string_view bad : {R"({"title": null})", R"({"title": 5})", R"({"id": 1, "id": 2})", R"("x")", "7",
                                 R"([1, "a", "b", "c", "d", "e", "f", "g"])"})
        EXPECT_FALSE(read(bad)) << bad;
    EXPECT_NE(read(R"("x")").error().text().find("struct RovidizNotification"), std::string::npos);
}

TEST(Notifications, AFeedSkipsBadElementsAndKeepsToItsLimits) {
    auto feed = [](std::string_view json) { return read_feed(wire::parse(json).value()); };
    struct Case {
        std::string_view json;
        std::vector<std::int64_t> ids;
    };
    // A bad element costs just itself: the null title, the bare "x" and the repeated id are
    // dropped, leaving 2 and 3.
    const Case read[] = {
        {R"({})", {}},
        {R"({"notifications": [], "extra": 1})", {}},
        {R"({"notifications": [{"id": 1, "title": null}, {"id": 2}, "x", [3, "T"], {"id": 4, "id": 5}]})", {2, 3}},
    };
    for (const Case& c : read) {
        const auto list = feed(c.json);
        ASSERT_TRUE(list) << c.json << " " << list.error().text();
        EXPECT_EQ(ids(*list), c.ids) << c.json;
    }
    // Faults in the envelope, unlike those in an element, fail the whole feed.
    for (std::string_view bad : {R"({"notifications": 7})", R"([])", R"({"notifications": [], "notifications": []})"})
        EXPECT_FALSE(feed(bad)) << bad;

    // Ten thousand entries keep the newest 200, in the reply's order.
    wire::Array many;
    // Both 7919 and 10007 are prime, so the ids are scrambled but never repeat or reach 0: the
    // first is 7919, the second 15838 - 10007 = 5831.
    for (std::int64_t id = 1; id <= 10'000; ++id)
        many.push_back(wire::Object{{"id", (id * 7919) % 10'007}});
    const auto kept = read_feed(wire::Object{{"notifications", many}});
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->size(), max_feed_entries);
    std::vector<std::int64_t> all, expected;
    for (const wire::Value& element : many)
        all.push_back(wire::int64(*element.find("id")));
    std::vector<std::int64_t> newest = all;
    std::ranges::sort(newest, std::ranges::greater{});
    // The smallest id that still belongs to the newest max_feed_entries. As no id repeats, keeping
    // those at or above it selects exactly that many, and copy_if leaves them in reply order.
    const std::int64_t edge = newest[max_feed_entries - 1];
    std::ranges::copy_if(all, std::back_inserter(expected), [edge](std::int64_t id) { return id >= edge; });
    EXPECT_EQ(ids(*kept), expected);

    // Texts are cut at a character, a link too long is no link at all.
    const std::string latin(100'000, 'x');
    std::string long_title;
    for (int i = 0; i < 50'000; ++i)
        long_title += "ж";
    // The first link is 20 + 5000 characters and is dropped; the second is 20 + 3980 = 4000 and
    // stays usable.
    const auto cut = read_feed(wire::Object{
        {"notifications", wire::Array{wire::Object{{"id", 1},
                                                   {"title", long_title},
                                                   {"body", latin},
                                                   {"url", "https://example.com/" + std::string(5000, 'a')}},
                                      wire::Object{{"id", 2}, {"url", "https://example.com/" + std::string(3980, 'a')}}}}});
    ASSERT_TRUE(cut);
    ASSERT_EQ(cut->size(), 2u);
    // The limit counts characters: "ж" takes two bytes in UTF-8, so the cut title has twice as
    // many bytes as the Latin body.
    EXPECT_EQ(cut->at(0).title.size(), 2 * max_feed_text);
    EXPECT_EQ(cut->at(0).body.size(), max_feed_text);
    EXPECT_EQ(cut->at(0).url, "");
    EXPECT_TRUE(cut->at(1).link());
}

TEST(Notifications, QueryKeysAreSortedAndTexts) {
    const NotificationQuery query{"-5", "dev-1", "0.2.14", "windows", "uz"};
    // Keys come out in alphabetical order, not field order, and afterId stays a quoted text even
    // though it holds a number.
    EXPECT_EQ(query.to_json().dump(),
              R"({"afterId":"-5","deviceId":"dev-1","locale":"uz","os":"windows","version":"0.2.14"})");
}

} // namespace
} // namespace core::notifications
