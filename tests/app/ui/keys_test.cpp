#include "app/ui/keys.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "tests/app/support/ui_harness.hpp"

namespace app::ui {
namespace {

using testing::UiHarness;

// A key held down for `frames` frames of 1/60 s, the scene asking `take` once
// a frame and then a later widget asking for the same key, repeats counted:
// how often each got it.
struct Held {
    int taken = 0;
    int later = 0;
};

Held hold(Key key, Mods mods, int frames, const std::function<bool(KeyEvents&)>& take) {
    UiHarness harness;
    Held held;
    const UiHarness::Scene scene = [&](Ui& ui) {
        held.taken += take(ui.keys());
        held.later += ui.keys().consume(key, mods, Repeats::Counted);
    };
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = (static_cast<int>(mods) & static_cast<int>(Mods::Ctrl)) != 0;
    io.KeyShift = (static_cast<int>(mods) & static_cast<int>(Mods::Shift)) != 0;
    io.KeysDown[static_cast<int>(key)] = true;
    for (int frame = 0; frame < frames; ++frame)
        harness.frame(scene);
    io.KeysDown[static_cast<int>(key)] = false;
    io.KeyCtrl = io.KeyShift = false;
    harness.frame(scene);
    return held;
}

struct HeldCase {
    const char* label;
    Key key;
    Mods mods;
    std::function<bool(KeyEvents&)> take;
    bool follows_repeats;
};

// 24 frames are 400 ms: past the toolkit's repeat delay, so the key repeats.
const HeldCase held_cases[] = {
    {"ctrl_s_combination", Key::S, Mods::Ctrl, [](KeyEvents& k) { return k.take_combination(Key::S, Mods::Ctrl); },
     false},
    {"ctrl_b_with_shift_loose", Key::B, Mods::Ctrl, [](KeyEvents& k) { return k.consume_with(Key::B, Mods::Ctrl); },
     false},
    {"ctrl_p_exact", Key::P, Mods::Ctrl, [](KeyEvents& k) { return k.consume(Key::P, Mods::Ctrl); }, false},
    {"escape_shortcut", Key::Escape, Mods::None, [](KeyEvents& k) { return k.shortcut(Key::Escape); }, false},
    {"arrow_moving_the_caret", Key::Right, Mods::None,
     [](KeyEvents& k) { return k.consume(Key::Right, Mods::None, Repeats::Counted); }, true},
    {"shift_arrow_combination", Key::Down, Mods::Shift,
     [](KeyEvents& k) { return k.take_combination(Key::Down, Mods::Shift, Repeats::Counted); }, true},
};

class HeldKeys : public ::testing::TestWithParam<HeldCase> {};

TEST_P(HeldKeys, CommandsFireOnThePressAloneAndMovesFollowTheRepeat) {
    const HeldCase& c = GetParam();
    const Held held = hold(c.key, c.mods, 24, c.take);
    if (c.follows_repeats) {
        EXPECT_GT(held.taken, 1);
    } else {
        EXPECT_EQ(held.taken, 1);
        // An ignored repeat is taken all the same: nothing after acts on it.
        EXPECT_EQ(held.later, 0);
    }
}

// One second held: the press, then a repeat every 50 ms after the 275 ms
// delay, however often a widget took the key before.
TEST(KeyEvents, AHeldArrowRepeatsAtTheToolkitsPace) {
    const Held held = hold(Key::Right, Mods::None, 60,
                           [](KeyEvents& k) { return k.consume(Key::Right, Mods::None, Repeats::Counted); });
    EXPECT_GE(held.taken, 14);
    EXPECT_LE(held.taken, 17);
}

INSTANTIATE_TEST_SUITE_P(KeyEvents, HeldKeys, ::testing::ValuesIn(held_cases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace app::ui
