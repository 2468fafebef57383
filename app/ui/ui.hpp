// The interface's own state around Dear ImGui for one window: fonts, the key
// list, the modal stack, the probe registry, the clock and the platform.
// Every widget of this layer takes it; the window (or the test harness)
// brackets each frame with begin_frame and end_frame.
#pragma once

#include <chrono>
#include <cstdint>

#include "app/platform/platform.hpp"
#include "app/ui/font_atlas.hpp"
#include "app/ui/keys.hpp"
#include "app/ui/modal.hpp"
#include "app/ui/probe.hpp"
#include "app/ui/theme.hpp"

namespace app::ui {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::steady_clock::time_point now() const = 0;
};

class SteadyClock final : public Clock {
public:
    std::chrono::steady_clock::time_point now() const override { return std::chrono::steady_clock::now(); }
};

class Ui {
public:
    Ui(platform::Platform& platform, FontAtlas& fonts, const Clock& clock);

    // After ImGui::NewFrame: reads this frame's keys, lets the modal stack
    // take Escape for the topmost dialog, starts the probe list.
    void begin_frame();
    // Before ImGui::Render.
    void end_frame();

    platform::Platform& platform() { return m_platform; }
    FontAtlas& fonts() { return m_fonts; }
    KeyEvents& keys() { return m_keys; }
    ModalStack& modals() { return m_modals; }
    ProbeRegistry& probes() { return m_probes; }
    const ProbeRegistry& probes() const { return m_probes; }
    std::chrono::steady_clock::time_point now() const { return m_clock.now(); }
    // Seconds since this Ui was made, for animations.
    double seconds() const;
    std::uint64_t frame() const { return m_frame; }

    // Points to pixels.
    float px(float points) const { return points * m_fonts.scale(); }
    ImFont* font(Family family, float points) { return m_fonts.font(family, points); }

    // The colours of the theme last applied (theme::apply); light until then.
    const theme::Visuals& visuals() const { return m_visuals; }
    void set_visuals(const theme::Visuals& visuals) { m_visuals = visuals; }

private:
    platform::Platform& m_platform;
    FontAtlas& m_fonts;
    const Clock& m_clock;
    std::chrono::steady_clock::time_point m_start;
    KeyEvents m_keys;
    ModalStack m_modals;
    ProbeRegistry m_probes;
    std::uint64_t m_frame = 0;
    theme::Visuals m_visuals = theme::visuals(false);
};

} // namespace app::ui
