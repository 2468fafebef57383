#include "app/ui/probe.hpp"

#include <nlohmann/json.hpp>

namespace app::ui {

std::string_view role_name(Role role) {
    switch (role) {
    case Role::Button: return "button";
    case Role::Text: return "text";
    case Role::TextField: return "text_field";
    case Role::Checkbox: return "checkbox";
    case Role::Panel: return "panel";
    case Role::Card: return "card";
    case Role::Modal: return "modal";
    case Role::Backdrop: return "backdrop";
    case Role::Floating: return "floating";
    }
    return "text";
}

void ProbeRegistry::begin_frame(std::uint64_t frame) {
    m_frame = frame;
    m_probes.clear();
}

void ProbeRegistry::record(Probe probe) { m_probes.push_back(std::move(probe)); }

const Probe* ProbeRegistry::find(std::string_view id) const {
    for (const auto& probe : m_probes)
        if (probe.id == id) return &probe;
    return nullptr;
}

std::string ProbeRegistry::to_json() const {
    auto list = nlohmann::json::array();
    for (const auto& p : m_probes) {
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
    // Labels come from documents too: invalid UTF-8 must not throw here.
    return nlohmann::json{{"frame", m_frame}, {"probes", std::move(list)}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace app::ui
