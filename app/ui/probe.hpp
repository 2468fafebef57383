// What each widget drew this frame: id, role, label, rectangle and state.
// Tests find widgets through it instead of guessing pixels; it is also the
// tree a screen reader layer would read.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app::ui {

enum class Role : std::uint8_t { Button, Text, TextField, Checkbox, Panel, Card, Modal, Backdrop, Floating };

std::string_view role_name(Role role);

struct ProbeRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0; // screen pixels, max exclusive
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
};

struct Probe {
    std::string id;
    Role role = Role::Text;
    std::string label;
    ProbeRect rect;
    bool enabled = true;
    bool hovered = false;
    bool pressed = false;
    bool selected = false;
    bool focused = false;
};

class ProbeRegistry {
public:
    void begin_frame(std::uint64_t frame);
    void record(Probe probe);

    std::uint64_t frame() const { return m_frame; }
    std::span<const Probe> probes() const { return m_probes; }
    // The first probe with this id, or null.
    const Probe* find(std::string_view id) const;
    // {"frame": N, "probes": [{"id", "role", "label", "rect": [x0, y0, x1, y1], ...}]}
    std::string to_json() const;

private:
    std::uint64_t m_frame = 0;
    std::vector<Probe> m_probes;
};

} // namespace app::ui
