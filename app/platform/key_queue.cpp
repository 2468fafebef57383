#include "app/platform/key_queue.hpp"

#include <algorithm>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace app::platform {

std::vector<InputEvent> KeyQueue::take_frame() {
    std::vector<InputEvent> frame;
    std::vector<int> changed;
    while (!m_events.empty()) {
        if (const auto* key = std::get_if<KeyEvent>(&m_events.front())) {
            // A repeat changes no state; a second change waits for the next frame.
            const bool change = key->action != GLFW_REPEAT;
            if (change && std::ranges::find(changed, key->key) != changed.end())
                break;
            if (change)
                changed.push_back(key->key);
        }
        frame.push_back(m_events.front());
        m_events.pop_front();
    }
    return frame;
}

} // namespace app::platform
