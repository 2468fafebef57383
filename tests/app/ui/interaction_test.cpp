// Clicks, keys and modal dialogs driven through ImGui's own input path.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include <imgui.h>
#include <nlohmann/json.hpp>

#include "app/ui/layout.hpp"
#include "app/ui/modal.hpp"
#include "app/ui/widgets.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::ui {
namespace {

// Covers the display with one panel and runs the content between its begin and end, so a scene
// can't leave the panel open.
void screen_window(Ui& ui, const std::function<void()>& content) {
    ImRect area(ImVec2(0, 0), ImGui::GetIO().DisplaySize);
    begin_panel(ui, "screen", area, {IM_COL32(255, 255, 255, 255), 0, 0, 16});
    content();
    end_panel();
}

TEST(Widgets, ScriptedClickYieldsExactlyOneClick) {
    testing::UiHarness harness;
    int clicks = 0, disabled_clicks = 0;
    auto scene = [&](Ui& ui) {
        screen_window(ui, [&] {
            // A button reports its click through the return value of the frame in which it
            // happens, so the counter counts the frames that reported one.
            if (button(ui, "save", "Save")) ++clicks;
            if (button(ui, "off", "Disabled", Enabled::No)) ++disabled_clicks;
        });
    };
    harness.settle(scene);
    harness.click("save", scene);
    EXPECT_EQ(clicks, 1);
    // Two more frames without input: a click that was reported again would raise the count here.
    harness.frame(scene);
    harness.frame(scene);
    EXPECT_EQ(clicks, 1);
    harness.click("off", scene);
    EXPECT_EQ(disabled_clicks, 0);
    // A disabled button is still drawn and recorded with its role and label; what it lacks is the
    // click.
    const Probe* off = harness.probes().find("off");
    ASSERT_NE(off, nullptr);
    EXPECT_FALSE(off->enabled);
    EXPECT_EQ(off->role, Role::Button);
    EXPECT_EQ(off->label, "Disabled");
}

TEST(Widgets, ProbeRegistryWritesJson) {
    ProbeRegistry registry;
    registry.begin_frame(7);
    // The byte 0xFF can't occur in UTF-8. The three bytes looked for at the end are U+FFFD, the
    // replacement character, in UTF-8.
    registry.record({"ok", Role::Button, "O\u2018zbek \xFF", {1, 2, 30, 40}, false});
    std::string json = registry.to_json();
    EXPECT_NE(json.find("\"frame\":7"), std::string::npos) << json;
    EXPECT_NE(json.find("\"role\":\"button\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"rect\":[1.0,2.0,30.0,40.0]"), std::string::npos) << json;
    EXPECT_NE(json.find("\"enabled\":false"), std::string::npos) << json;
    // A stray byte in a label is replaced, not thrown on.
    EXPECT_NE(json.find("\xEF\xBF\xBD"), std::string::npos) << json;
}

// The registry writes its JSON itself: to the letter what the JSON library
// writes for the same document, whatever a label or a position holds.
TEST(Widgets, ProbeJsonIsWhatTheLibraryWrites) {
    using namespace std::string_literals;
    // JSON has no number for NaN or infinity. The library writes null for them, so the registry
    // has to as well.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The s suffix on the control characters keeps the zero byte and the x after it; a plain
    // literal would end at the zero. 16777217 has no float of its own and is already 16777216 in
    // the probe, so both writers see the same value. Members left out keep the defaults of Probe.
    const std::vector<Probe> probes = {
        {"sheet.cell.B3", Role::Text, "1.5", {52, 24.5f, 116.01f, 48}, true, false, false, true, false},
        {"quotes", Role::TextField, "say \"hi\" \\ C:\\path", {-0.0f, 0.1f, 1e20f, -3.25e-7f}, false, true, true},
        {"controls", Role::Panel, "tab\tline\nret\r\b\f\x01\x1f\x7f end\0x"s, {nan, inf, -inf, 1e15f}},
        {"unicode", Role::Modal, "O\u2018zbek \u0440\u0443\u0441 \u4e2d\U0001F600", {}, true, false, false, false, true},
        {"stray \xFF", Role::Floating, "cut \xE2\x82 and overlong \xC0\xAF and surrogate \xED\xA0\x80", {1, 2, 3, 4}},
        {"", Role::Backdrop, "", {16777217.0f, 3.4028235e38f, 1.17549435e-38f, 100}},
    };
    // Starts at zero for the empty array, then adds one probe a round, so the separators are
    // checked at each length. A new registry each round keeps earlier probes out.
    for (std::size_t count = 0; count <= probes.size(); ++count) {
        ProbeRegistry registry;
        registry.begin_frame(count * 1000003);
        auto list = nlohmann::json::array();
        for (std::size_t i = 0; i < count; ++i) {
            const Probe& p = probes[i];
            registry.record(p);
            // The library's default object sorts its keys, so their order here has no effect, and
            // the registry has to write them alphabetically, from enabled to selected. Floats are
            // widened to double on the way in: 0.1f comes out as 0.10000000149011612.
            list.push_back({{"id", p.id},
                            {"role", role_name(p.role)},
                            {"label", p.label},
                            {"rect", {p.rect.x0, p.rect.y0, p.rect.x1, p.rect.y1}},
                            {"enabled", p.enabled},
                            {"hovered", p.hovered},
                            {"pressed", p.pressed},
                            {"selected", p.selected},
                            {"focused", p.focused}});
        }
        // An indent of -1 gives one compact line, and false leaves non-ASCII letters as UTF-8. The
        // replace handler puts U+FFFD for broken bytes, where the default handler would throw.
        const std::string expected = nlohmann::json{{"frame", registry.frame()}, {"probes", std::move(list)}}.dump(
            -1, ' ', false, nlohmann::json::error_handler_t::replace);
        EXPECT_EQ(registry.to_json(), expected) << count;
    }
}

// A small application: a screen, two dialogs and a toast, drawn in that order in each frame. The
// flags say what is open, and the counters show which layer got a click or an Escape.
struct ModalScene {
    bool first_open = true;
    bool second_open = false;
    bool toast_open = true;
    int screen_clicks = 0;
    int screen_escapes = 0;
    int first_closes = 0;
    int second_closes = 0;

    void draw(Ui& ui) {
        screen_window(ui, [&] {
            // The screen asks for its input before the dialogs of this frame are begun. Keeping
            // Escape from it therefore has to rest on the dialogs of an earlier frame, and a test
            // has to draw a dialog before it sends input.
            if (ui.keys().shortcut(Key::Escape)) ++screen_escapes;
            if (button(ui, "under", "Under the backdrop")) ++screen_clicks;
        });
        if (first_open) {
            ui.modals().begin(ui, "first", 460);
            label(ui, "first.text", "First dialog");
            // end reports a request to close and leaves the flag to the caller. If the scene
            // didn't clear it, the dialog would be drawn again in the next frame.
            if (ui.modals().end(ui)) {
                ++first_closes;
                first_open = false;
            }
        }
        if (second_open) {
            ui.modals().begin(ui, "second", 300);
            label(ui, "second.text", "Second dialog");
            if (ui.modals().end(ui)) {
                ++second_closes;
                second_open = false;
            }
        }
        if (toast_open) {
            begin_floating(ui, "toast", ImVec2(1200, 780), ImVec2(1, 1));
            label(ui, "toast.text", "Saved");
            if (button(ui, "toast.close", "Close")) toast_open = false;
            end_floating(ui);
        }
    }
};

class Modals : public ::testing::Test {
protected:
    // Draws until the dialogs shown are the topmost of a previous frame.
    void show(bool second, bool toast) {
        state.second_open = second;
        state.toast_open = toast;
        harness.settle(scene);
        harness.frame(scene);
    }

    testing::UiHarness harness;
    ModalScene state;
    // Reads state anew at each draw, so a test can change a flag between two frames without
    // building another scene.
    testing::UiHarness::Scene scene = [this](Ui& ui) { state.draw(ui); };
};

TEST_F(Modals, ToastStaysClickableAndNothingUnderTheBackdropIs) {
    show(false, true);

    harness.click("under", scene); // lands on the backdrop: a close request for the dialog
    EXPECT_EQ(state.screen_clicks, 0);
    EXPECT_EQ(state.first_closes, 1);

    // The backdrop click above cleared this flag. The dialog is opened again and drawn for two
    // frames, so its backdrop is up when the toast is clicked.
    state.first_open = true;
    harness.frame(scene);
    harness.frame(scene);
    harness.click("toast.close", scene);
    EXPECT_FALSE(state.toast_open);
    EXPECT_TRUE(state.first_open) << "a click on the toast is no backdrop click";
    EXPECT_EQ(state.screen_clicks, 0);
}

TEST_F(Modals, EscapeClosesOnlyTheTopmostAndNeverReachesTheScreen) {
    show(true, false);

    // The second dialog is begun last and so is the topmost. Each Escape goes one layer down:
    // first to it, then to the first dialog, then to the screen.
    harness.key(Key::Escape, Mods::None, scene);
    EXPECT_EQ(state.second_closes, 1);
    EXPECT_EQ(state.first_closes, 0);
    EXPECT_TRUE(state.first_open);
    EXPECT_EQ(state.screen_escapes, 0);

    harness.key(Key::Escape, Mods::None, scene);
    EXPECT_EQ(state.first_closes, 1);
    EXPECT_EQ(state.screen_escapes, 0);

    harness.key(Key::Escape, Mods::None, scene); // no dialog left: the screen has it
    EXPECT_EQ(state.screen_escapes, 1);
}

TEST_F(Modals, BackdropClickReachesOnlyTheTopmost) {
    show(true, false);
    harness.click_at(ImVec2(10, 10), scene); // the backdrops' corner, outside both dialogs
    // The backdrops of both dialogs cover the clicked point, yet one click makes one close
    // request.
    EXPECT_EQ(state.second_closes, 1);
    EXPECT_EQ(state.first_closes, 0);
    // A click inside the remaining dialog is not a backdrop click.
    harness.frame(scene);
    // The frame above was drawn without the second dialog, so the first is the topmost one by the
    // time of this click.
    harness.click("first.text", scene);
    EXPECT_EQ(state.first_closes, 0);
}

TEST(Keys, ConsumedKeyReachesNoLaterWidgetAndShortcutsWaitForTextFields) {
    testing::UiHarness harness;
    std::string text;
    int first = 0, second = 0, shortcuts = 0;
    bool with_field = false;
    auto scene = [&](Ui& ui) {
        screen_window(ui, [&] {
            // Both calls ask for the same chord in the same frame. The first takes it, so the
            // second gets false.
            if (ui.keys().consume(Key::S, Mods::Ctrl)) ++first;
            if (ui.keys().consume(Key::S, Mods::Ctrl)) ++second;
            // Unlike a widget's own key, a shortcut has to give way to a focused text field: the
            // count stays at 1 in the last step below.
            if (ui.keys().shortcut(Key::N, Mods::Ctrl)) ++shortcuts;
            if (with_field) {
                // The buffer lives for one frame and text for the whole test: the buffer is filled
                // from text, edited by ImGui and copied back. string::copy adds no terminator, so
                // the zeroed array and the limit of 63 characters provide it.
                char buffer[64] = {};
                text.copy(buffer, sizeof buffer - 1);
                ImGui::InputText("##field", buffer, sizeof buffer);
                text = buffer;
                // The field is drawn by plain ImGui, so the scene records the probe by which click
                // finds it. This has to follow InputText directly, while the field is still
                // ImGui's last item.
                ui.probes().record({"field", Role::TextField, {}, {ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y,
                                                                    ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}});
            }
        });
    };
    harness.settle(scene);
    harness.key(Key::S, Mods::Ctrl, scene);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    harness.key(Key::N, Mods::Ctrl, scene);
    EXPECT_EQ(shortcuts, 1);

    with_field = true;
    // Draws the new field once, so that its probe exists before the click, which in turn gives it
    // the focus for typing.
    harness.frame(scene);
    harness.click("field", scene);
    harness.type("ab", scene);
    EXPECT_EQ(text, "ab");
    harness.key(Key::N, Mods::Ctrl, scene);
    EXPECT_EQ(shortcuts, 1) << "a shortcut fired while a text field had focus";
}

TEST(Layout, RightToLeftRowEndsExactlyAtTheRightEdge) {
    testing::UiHarness harness;
    float right_edge = 0;
    auto scene = [&](Ui& ui) {
        screen_window(ui, [&] {
            // ImGui gives the content region relative to the window, so the window position is
            // added to get the screen coordinates that the probes use.
            right_edge = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
            Row row(Direction::RightToLeft, 8);
            for (auto [id, text] : {std::pair{"ok", "OK"}, {"cancel", "Cancel"}, {"help", "Help me"}}) {
                // From the right, a button's left edge is the free edge minus its width, so the
                // row needs the width before the button is drawn. It has to be measured with the
                // same text.
                row.next(button_size(ui, text).x);
                button(ui, id, text);
            }
            row.end();
            button(ui, "below", "Below");
        });
    };
    harness.settle(scene);
    harness.frame(scene);
    const Probe* ok = harness.probes().find("ok");
    const Probe* cancel = harness.probes().find("cancel");
    const Probe* help = harness.probes().find("help");
    const Probe* below = harness.probes().find("below");
    ASSERT_TRUE(ok && cancel && help && below);
    EXPECT_FLOAT_EQ(ok->rect.x1, right_edge);
    EXPECT_FLOAT_EQ(cancel->rect.x1, ok->rect.x0 - 8);
    EXPECT_FLOAT_EQ(help->rect.x1, cancel->rect.x0 - 8);
    // The three buttons share one line, and the button drawn after row.end() starts below it.
    EXPECT_EQ(ok->rect.y0, help->rect.y0);
    EXPECT_GE(below->rect.y0, ok->rect.y1);
}

TEST(Layout, CardHeightFollowsItsContentInTheSameFrame) {
    testing::UiHarness harness;
    int rows = 1;
    auto scene = [&](Ui& ui) {
        screen_window(ui, [&] {
            begin_card(ui, "card");
            for (int i = 0; i < rows; ++i) label(ui, "row" + std::to_string(i), "Row");
            end_card(ui);
            label(ui, "after", "After");
        });
    };
    harness.settle(scene);
    const Probe* card = harness.probes().find("card");
    ASSERT_NE(card, nullptr);
    // Copied out before the next frame is drawn; the card's probe is looked up again after it.
    float one = card->rect.height();
    rows = 3;
    // One frame and no settling: a card sized from the frame before would still be one row high
    // here.
    harness.frame(scene);
    card = harness.probes().find("card");
    const Probe* last = harness.probes().find("row2");
    const Probe* after = harness.probes().find("after");
    ASSERT_TRUE(card && last && after);
    EXPECT_GT(card->rect.height(), one);
    // The card ends 18 below its last row, whatever the number of rows.
    EXPECT_FLOAT_EQ(card->rect.y1, last->rect.y1 + 18);
    EXPECT_GE(after->rect.y0, card->rect.y1);
}

TEST(Layout, BoundedChildIsAsTallAsItsContentUpToTheMaximum) {
    testing::UiHarness harness;
    int rows = 2;
    auto scene = [&](Ui& ui) {
        screen_window(ui, [&] {
            begin_bounded_child(ui, "list", ImVec2(400, 200));
            for (int i = 0; i < rows; ++i) label(ui, "row" + std::to_string(i), "Row");
            end_bounded_child();
            label(ui, "after", "After");
        });
    };
    harness.settle(scene);
    harness.frame(scene);
    const Probe* first = harness.probes().find("row0");
    const Probe* after = harness.probes().find("after");
    ASSERT_TRUE(first && after);
    // The height of the child is read from outside, as the distance from its first row to the
    // label after it. Two rows stay well under the maximum of 200.
    float short_list = after->rect.y0 - first->rect.y0;
    EXPECT_LT(short_list, 100);
    rows = 40;
    harness.frame(scene);
    harness.frame(scene);
    first = harness.probes().find("row0");
    after = harness.probes().find("after");
    ASSERT_TRUE(first && after);
    // Forty rows pass the maximum, so the child stops at 200 and the label follows after ImGui's
    // usual item spacing.
    EXPECT_NEAR(after->rect.y0 - first->rect.y0, 200 + ImGui::GetStyle().ItemSpacing.y, 1.0f);
}

} // namespace
} // namespace app::ui
