/*
 * Advances per-frame state in a fixed order: keys are read first because the modal stack works on
 * them.
 */
#include "app/ui/ui.hpp"

#include <imgui.h>

namespace app::ui {

Ui::Ui(platform::Platform& platform, FontAtlas& fonts, const Clock& clock)
    : m_platform(platform), m_fonts(fonts), m_clock(clock), m_start(clock.now()) {}

void Ui::begin_frame() {
    ++m_frame;
    ImGuiIO& io = ImGui::GetIO();
    m_keys.begin_frame(m_keys.read(io), io.WantTextInput);
    m_modals.begin_frame(m_keys, ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
    m_probes.begin_frame(m_frame);
}

void Ui::end_frame() {
    // A true result from the modal stack asks for another frame, which might otherwise not come
    // without input.
    if (m_modals.end_frame())
        m_platform.request_repaint();
}

double Ui::seconds() const { return std::chrono::duration<double>(m_clock.now() - m_start).count(); }

} // namespace app::ui
