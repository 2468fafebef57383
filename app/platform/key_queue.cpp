#include "app/platform/key_queue.hpp"

#include <algorithm>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace app::platform {

std::vector<InputEvent> KeyQueue::take_frame() {
    std::vector<InputEvent> frame;
    std::vector<int> changed;
    bool pressed = false; // a key other than a modifier went down this frame
    while (!m_events.empty()) {
        if (const auto* key = std::get_if<KeyEvent>(&m_events.front())) {
            // A repeat changes no state; a second change waits for the next frame.
            const bool change = key->action != GLFW_REPEAT;
            if (change && std::ranges::find(changed, key->key) != changed.end())
                break;
            // Modifiers are read as one state per frame: one let go after a
            // press, as ctrl often is before f, would take the shortcut away.
            const bool modifier = key->key >= GLFW_KEY_LEFT_SHIFT && key->key <= GLFW_KEY_RIGHT_SUPER;
            if (change && modifier && pressed)
                break;
            if (change)
                changed.push_back(key->key);
            if (key->action == GLFW_PRESS && !modifier)
                pressed = true;
        }
        frame.push_back(m_events.front());
        m_events.pop_front();
    }
    return frame;
}

std::vector<PointerEvent> PointerQueue::take_frame() {
    std::vector<PointerEvent> frame;
    if (!m_events.empty() && std::holds_alternative<ButtonEvent>(m_events.front())) {
        frame.push_back(m_events.front());
        m_events.pop_front();
        return frame;
    }
    while (!m_events.empty() && std::holds_alternative<PointerMove>(m_events.front())) {
        frame.push_back(m_events.front());
        m_events.pop_front();
    }
    return frame;
}

} // namespace app::platform
