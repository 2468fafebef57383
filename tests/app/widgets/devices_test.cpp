/*
 * These tests draw the device list in a headless UI and check what it shows and which action it
 * returns. A scene lambda passes the current list and busy flag to device_list on each frame, and
 * the tests change those variables between frames to move the widget from one state to the next.
 * Results are read from named probes and from the returned action.
 */
#include "app/widgets/devices.hpp"

#include <gtest/gtest.h>

#include "app/ui/layout.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::widgets::devices {
namespace {

using testing::UiHarness;

const i18n::I18n& english() {
    // Built on the first call and shared by the tests in this file, so the returned reference
    // stays valid between frames.
    static const i18n::I18n catalogs("en");
    return catalogs;
}

void region(ui::Ui& ui, const std::function<void()>& content) {
    ui::begin_panel(ui, "region", ImRect(ImVec2(0, 0), ImVec2(600, 600)), {IM_COL32(255, 255, 255, 255), 0, 0, 0});
    content();
    ui::end_panel();
}

Device device(std::string id, std::string name, bool current) {
    // The two timestamps fall on different days, so the row's "last used 27.12.2026" proves that
    // the second one is shown.
    return Device{std::move(id), std::move(name), "linux", "2026-01-02T00:00:00Z", "2026-12-27T09:30:00Z", current};
}

TEST(UsageLine, CountsAndLimits) {
    struct Case {
        std::size_t devices;
        std::int32_t limit;
        std::string_view text;
    };
    // A limit of zero or less means no limit, which also changes the wording from "in use" to
    // "connected".
    for (const Case& c : {Case{0, 3, "0 of 3 devices in use"}, Case{2, 3, "2 of 3 devices in use"},
                          Case{2, 0, "2 devices connected, no limit"}, Case{0, -1, "0 devices connected, no limit"}}) {
        DeviceList list;
        list.devices.assign(c.devices, device("d", "n", false));
        list.limit = c.limit;
        EXPECT_EQ(usage_line(english(), list), c.text);
    }
}

TEST(DeviceList, ThisComputerIsMarkedAndEveryOtherCanBeRemoved) {
    UiHarness harness;
    DeviceList list{{device("pc-1", "Office", false), device("pc-2", "Home", true), device("pc-3", "", false)}, 3};
    bool busy = false;
    std::optional<DeviceAction> action;
    // Each frame overwrites action, so it must be read straight after the click, before another
    // frame is drawn.
    auto scene = [&](ui::Ui& ui) { region(ui, [&] { action = device_list(ui, english(), list, busy); }); };
    harness.settle(scene);
    const auto& probes = harness.probes();
    EXPECT_EQ(probes.find("devices.usage")->label, "3 of 3 devices in use");
    EXPECT_EQ(probes.find("devices.row.0.seen")->label, "linux \u00B7 last used 27.12.2026");
    EXPECT_EQ(probes.find("devices.row.1.this")->label, "This computer");
    // The current computer has no remove button at all, which differs from the disabled button
    // that a busy list shows.
    EXPECT_EQ(probes.find("devices.row.1.remove"), nullptr);
    EXPECT_EQ(probes.find("devices.row.2.name")->label, "Unnamed computer");
    EXPECT_TRUE(testing::drawn_in(harness.draw_data(), probes.find("devices.row.1.this")->rect, IM_COL32(22, 163, 74, 255)));
    for (const char* id : {"devices.row.0.remove", "devices.row.2.remove"}) {
        ASSERT_NE(probes.find(id), nullptr) << id;
        EXPECT_TRUE(probes.find(id)->enabled);
        // Right-aligned at the row's end (the region has no padding).
        EXPECT_NEAR(probes.find(id)->rect.x1, 600, 1.5f);
    }
    harness.click("devices.row.2.remove", scene);
    ASSERT_TRUE(action);
    EXPECT_EQ(std::get<DeviceAction::Remove>(action->value).device_id, "pc-3");

    // The flag takes effect only when a frame is drawn, so one runs before the probe is read.
    busy = true;
    harness.frame(scene);
    EXPECT_FALSE(harness.probes().find("devices.row.0.remove")->enabled);
    harness.click("devices.row.0.remove", scene);
    EXPECT_FALSE(action);
}

TEST(DeviceList, WithoutAListAButtonOrASpinner) {
    UiHarness harness;
    std::optional<DeviceList> list;
    bool busy = false;
    std::optional<DeviceAction> action;
    auto scene = [&](ui::Ui& ui) { region(ui, [&] { action = device_list(ui, english(), list, busy); }); };
    harness.settle(scene);
    EXPECT_EQ(harness.probes().find("devices.load")->label, "Show devices");
    harness.click("devices.load", scene);
    ASSERT_TRUE(action);
    EXPECT_TRUE(std::holds_alternative<DeviceAction::Load>(action->value));
    // Without a list, busy alone decides between the button and the spinner.
    busy = true;
    harness.frame(scene);
    EXPECT_EQ(harness.probes().find("devices.load"), nullptr);
    EXPECT_NE(harness.probes().find("devices.spinner"), nullptr);
    // busy is still true here: once a list exists, even an empty one, it is shown instead of the
    // spinner.
    list = DeviceList{};
    harness.frame(scene);
    EXPECT_EQ(harness.probes().find("devices.usage")->label, "0 devices connected, no limit");
}

} // namespace
} // namespace app::widgets::devices
