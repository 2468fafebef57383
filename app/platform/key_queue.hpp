// GLFW's key and character events, held until the frame that may take them.
// The toolkit samples each key's state once a frame, so a press and a release
// that arrive between two frames would never be seen: each frame takes the
// events in order up to the first that changes a key already changed in it.
#pragma once

#include <cstddef>
#include <deque>
#include <variant>
#include <vector>

namespace app::platform {

struct KeyEvent {
    int key = 0;
    int scancode = 0;
    int action = 0; // GLFW_PRESS, GLFW_RELEASE or GLFW_REPEAT
    int mods = 0;
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};
struct CharEvent {
    unsigned codepoint = 0;
    friend bool operator==(const CharEvent&, const CharEvent&) = default;
};
using InputEvent = std::variant<KeyEvent, CharEvent>;

class KeyQueue {
public:
    void push(InputEvent event) { m_events.push_back(event); }
    // This frame's events, in the order they came.
    std::vector<InputEvent> take_frame();
    bool empty() const { return m_events.empty(); }

private:
    std::deque<InputEvent> m_events;
};

// The pointer's events, held the same way: the toolkit reads the pointer and
// its buttons once a frame, so a press, moves and a release that a slow frame
// let pile up would read as one click where the pointer ended. A frame takes
// the moves up to the next button change, or that one change alone.
struct PointerMove {
    double x = 0;
    double y = 0;
    friend bool operator==(const PointerMove&, const PointerMove&) = default;
};
struct ButtonEvent {
    int button = 0;
    int action = 0; // GLFW_PRESS or GLFW_RELEASE
    friend bool operator==(const ButtonEvent&, const ButtonEvent&) = default;
};
using PointerEvent = std::variant<PointerMove, ButtonEvent>;

class PointerQueue {
public:
    void push(PointerEvent event) { m_events.push_back(event); }
    std::vector<PointerEvent> take_frame();
    bool empty() const { return m_events.empty(); }

private:
    std::deque<PointerEvent> m_events;
};

} // namespace app::platform
