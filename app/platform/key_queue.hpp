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

} // namespace app::platform
