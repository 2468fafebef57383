/*
 * Feeds hand-made notifications to the bell, the list and the critical notice, drawn in a headless
 * harness, and reads the result back through named probes. Each scene stores what the widget
 * returned in a local of the test, so after a harness call that local holds the answer of the last
 * frame drawn. The scenes capture their data by reference: a test changes the data, draws again
 * and looks at the new probes.
 */
#include "app/widgets/notifications.hpp"

#include <gtest/gtest.h>

#include "app/ui/layout.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::widgets::notifications {
namespace {

using core::notifications::RovidizNotification;
using testing::UiHarness;

void region(ui::Ui& ui, const std::function<void()>& content) {
    ui::begin_panel(ui, "region", ImRect(ImVec2(0, 0), ImVec2(460, 700)), {IM_COL32(255, 255, 255, 255), 0, 0, 0});
    content();
    ui::end_panel();
}

// One static instance serves all the tests, since the scenes need a reference that outlives every
// frame.
const i18n::I18n& english() {
    static const i18n::I18n texts("en");
    return texts;
}

TEST(Bell, ShowsTheUnreadCountUncapped) {
    // Zero gives the icon alone. Any other count adds a space and the number, so 250 stays "250"
    // and is not shortened.
    EXPECT_EQ(bell_label(0), "\uE0CE");
    EXPECT_EQ(bell_label(1), "\uE5E8 1");
    EXPECT_EQ(bell_label(250), "\uE5E8 250");
    UiHarness harness;
    bool clicked = false;
    auto scene = [&](ui::Ui& ui) { region(ui, [&] { clicked = bell(ui, english(), 12); }); };
    harness.settle(scene);
    EXPECT_EQ(harness.probes().find("notifications.bell")->label, "\uE5E8 12");
    harness.click("notifications.bell", scene);
    EXPECT_TRUE(clicked);
}

TEST(NotificationList, EveryEntryLargestFirstWithItsDateAndOnlyWebLinks) {
    UiHarness harness;
    std::vector<RovidizNotification> list;
    std::optional<NotificationAction> action;
    auto scene = [&](ui::Ui& ui) { region(ui, [&] { action = notification_list(ui, english(), list); }); };
    harness.settle(scene);
    EXPECT_EQ(harness.probes().find("notifications.empty")->label, "No notifications yet.");

    // The rows pair link and date cases: a time after the date is dropped, "2026-1-2" becomes
    // "2.1.2026", and text that is no date is shown as it came. Only http and https links get an
    // open button.
    list = {{5, "Five", "Body", "https://example.com/5", "", "2026-12-01T10:00:00Z"},
            {4, "Four", "", "javascript:alert(1)", "", ""},
            {3, "Three", "", "file:///etc/passwd", "", "2026-1-2"},
            {2, "Two", "", "\\\\host\\x", "", "garbled"},
            {1, "One", "", " http://example.com/1 ", "", "2026-11-30"}};
    harness.settle(scene);
    EXPECT_FALSE(harness.probes().find("notifications.empty"));
    const char* titles[] = {"Five", "Four", "Three", "Two", "One"};
    const char* dates[] = {"01.12.2026", "", "2.1.2026", "garbled", "30.11.2026"};
    const bool links[] = {true, false, false, false, true};
    for (int n = 0; n < 5; ++n) {
        const std::string id = "notifications." + std::to_string(n);
        ASSERT_TRUE(harness.probes().find(id + ".title")) << id;
        EXPECT_EQ(harness.probes().find(id + ".title")->label, titles[n]);
        EXPECT_EQ(harness.probes().find(id + ".date")->label, dates[n]) << id;
        // Only the first entry has a body; an empty one must leave no probe behind.
        EXPECT_EQ(harness.probes().find(id + ".body") != nullptr, n == 0) << id;
        EXPECT_EQ(harness.probes().find(id + ".open") != nullptr, links[n]) << id;
    }
    EXPECT_LT(harness.probes().find("notifications.0.title")->rect.y1,
              harness.probes().find("notifications.1.title")->rect.y0);
    // Entry 4's link has spaces around it in the data; the action carries it trimmed.
    harness.click("notifications.4.open", scene);
    ASSERT_TRUE(action);
    EXPECT_EQ(std::get<NotificationAction::Open>(action->value).link, "http://example.com/1");
}

TEST(CriticalNotice, OpenKeepsItAndCloseDismisses) {
    UiHarness harness;
    RovidizNotification notice{.title = "Service notice", .body = "Body", .url = "https://example.org/notice",
                               .level = "critical"};
    std::optional<NotificationAction> action;
    // The notice is drawn between the modal's begin and end, which the scene has to pair in each
    // frame.
    auto scene = [&](ui::Ui& ui) {
        ui.modals().begin(ui, "critical", 460);
        action = critical_notice(ui, english(), notice);
        (void)ui.modals().end(ui);
    };
    harness.settle(scene);
    EXPECT_EQ(harness.probes().find("critical.title")->label, "\uE4E0  Service notice");
    harness.click("critical.entry.open", scene);
    ASSERT_TRUE(action);
    EXPECT_EQ(std::get<NotificationAction::Open>(action->value).link, "https://example.org/notice");
    // A frame without a click gives no action, so one click is not reported twice.
    harness.frame(scene);
    EXPECT_FALSE(action);
    // The same notice loses its open button as soon as its link is not a web link, in the very
    // next frame.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", ""}) {
        notice.url = url;
        harness.frame(scene);
        EXPECT_FALSE(harness.probes().find("critical.entry.open")) << url;
    }
    harness.click("critical.close", scene);
    ASSERT_TRUE(action);
    EXPECT_TRUE(std::holds_alternative<NotificationAction::Dismiss>(action->value));
}

} // namespace
} // namespace app::widgets::notifications
