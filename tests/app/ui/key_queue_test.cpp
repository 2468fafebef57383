#include "app/platform/key_queue.hpp"

#include <gtest/gtest.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace app::platform {
namespace {

KeyEvent down(int key) { return {key, 0, GLFW_PRESS, 0}; }
KeyEvent up(int key) { return {key, 0, GLFW_RELEASE, 0}; }
KeyEvent again(int key) { return {key, 0, GLFW_REPEAT, 0}; }

std::vector<std::vector<InputEvent>> frames_of(const std::vector<InputEvent>& events) {
    KeyQueue queue;
    for (const auto& event : events)
        queue.push(event);
    std::vector<std::vector<InputEvent>> frames;
    while (!queue.empty())
        frames.push_back(queue.take_frame());
    return frames;
}

TEST(KeyQueue, EachFrameSeesEveryKeyInOneStateAndTheOrderHolds) {
    using Frames = std::vector<std::vector<InputEvent>>;
    const int ctrl = GLFW_KEY_LEFT_CONTROL, f = GLFW_KEY_F, a = GLFW_KEY_A, b = GLFW_KEY_B;
    const int shift = GLFW_KEY_LEFT_SHIFT, right = GLFW_KEY_RIGHT;
    struct Case {
        const char* name;
        std::vector<InputEvent> events;
        Frames frames;
    } cases[] = {
        // A tap of ctrl+f between two frames: the first frame sees both held.
        {"shortcut tap", {down(ctrl), down(f), up(f), up(ctrl)}, {{down(ctrl), down(f)}, {up(f), up(ctrl)}}},
        // Ctrl let go before f, and both events between two frames.
        {"modifier let go first", {down(ctrl), down(f), up(ctrl), up(f)}, {{down(ctrl), down(f)}, {up(ctrl), up(f)}}},
        {"press after the frame took ctrl", {down(f), up(ctrl), up(f)}, {{down(f)}, {up(ctrl), up(f)}}},
        // Ctrl pressed after f is not ctrl+f.
        {"modifier after the key", {down(f), down(ctrl), up(f), up(ctrl)}, {{down(f)}, {down(ctrl), up(f)}, {up(ctrl)}}},
        // Typing: every character arrives, in order, with its key.
        {"typing",
         {down(a), CharEvent{'a'}, up(a), down(b), CharEvent{'b'}, up(b), down(a), CharEvent{'a'}, up(a)},
         {{down(a), CharEvent{'a'}}, {up(a), down(b), CharEvent{'b'}}, {up(b), down(a), CharEvent{'a'}}, {up(a)}}},
        // Shift+Right tapped twice between two frames, shift let go first or last: each
        // press gets a frame of its own with shift held, so a selection grows by two.
        {"taps of one combination",
         {down(shift), down(right), up(shift), up(right), down(shift), down(right), up(right), up(shift)},
         {{down(shift), down(right)}, {up(shift), up(right)}, {down(shift), down(right)}, {up(right), up(shift)}}},
        {"taps of one key", {down(right), up(right), down(right), up(right)},
         {{down(right)}, {up(right)}, {down(right)}, {up(right)}}},
        // Repeats change no state and pass with the press.
        {"held key", {down(a), again(a), again(a), up(a)}, {{down(a), again(a), again(a)}, {up(a)}}},
        {"characters alone", {CharEvent{0x49E}, CharEvent{'x'}}, {{CharEvent{0x49E}, CharEvent{'x'}}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frames_of(c.events), c.frames) << c.name;
}

TEST(PointerQueue, APressMovesAndAReleaseBetweenTwoFramesEachGetTheirOwnFrame) {
    using Frames = std::vector<std::vector<PointerEvent>>;
    const PointerEvent press = ButtonEvent{0, GLFW_PRESS}, release = ButtonEvent{0, GLFW_RELEASE};
    const PointerEvent at_start = PointerMove{10, 10}, halfway = PointerMove{50, 30}, at_end = PointerMove{90, 50};
    struct Case {
        const char* name;
        std::vector<PointerEvent> events;
        Frames frames;
    } cases[] = {
        // A drag: the press where it started, the release where it ended.
        {"drag",
         {at_start, press, halfway, at_end, release},
         {{at_start}, {press}, {halfway, at_end}, {release}}},
        // A double click: both presses and both releases are seen.
        {"double click", {press, release, press, release}, {{press}, {release}, {press}, {release}}},
        {"moves alone", {at_start, halfway}, {{at_start, halfway}}},
    };
    for (const auto& c : cases) {
        PointerQueue queue;
        for (const auto& event : c.events)
            queue.push(event);
        Frames frames;
        while (!queue.empty())
            frames.push_back(queue.take_frame());
        EXPECT_EQ(frames, c.frames) << c.name;
    }
}

} // namespace
} // namespace app::platform
