#include "app/ui/probe.hpp"

#include <cmath>
#include <iterator>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/text/utf8.hpp"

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

namespace {

// A JSON string as the JSON library writes one. Labels come from documents
// too: a text that is not UTF-8 goes through the library, which replaces its
// stray bytes instead of throwing.
void put_string(std::string& out, std::string_view text) {
    if (!core::text::utf8::is_valid(text)) {
        out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
    }
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                fmt::format_to(std::back_inserter(out), "\\u{:04x}", static_cast<unsigned>(c));
            else
                out += c;
        }
    }
    out += '"';
}

// The shortest text that reads back as the same double, with ".0" on a whole
// number as the library writes it; not a number or an infinity is null.
void put_number(std::string& out, float value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    const std::size_t start = out.size();
    fmt::format_to(std::back_inserter(out), "{}", static_cast<double>(value));
    if (out.find_first_of(".e", start) == std::string::npos)
        out += ".0";
}

void put_flag(std::string& out, std::string_view key, bool value) {
    out += key;
    out += value ? "true" : "false";
}

} // namespace

// Written directly rather than through a document tree: a sheet's frame
// holds hundreds of probes, and the tree took milliseconds of every frame.
// The keys come in the order the library sorts them.
std::string ProbeRegistry::to_json() const {
    std::string out;
    out.reserve(64 + m_probes.size() * 200);
    fmt::format_to(std::back_inserter(out), "{{\"frame\":{},\"probes\":[", m_frame);
    for (std::size_t i = 0; i < m_probes.size(); ++i) {
        const Probe& p = m_probes[i];
        if (i > 0)
            out += ',';
        put_flag(out, "{\"enabled\":", p.enabled);
        put_flag(out, ",\"focused\":", p.focused);
        put_flag(out, ",\"hovered\":", p.hovered);
        out += ",\"id\":";
        put_string(out, p.id);
        out += ",\"label\":";
        put_string(out, p.label);
        put_flag(out, ",\"pressed\":", p.pressed);
        out += ",\"rect\":[";
        put_number(out, p.rect.x0);
        out += ',';
        put_number(out, p.rect.y0);
        out += ',';
        put_number(out, p.rect.x1);
        out += ',';
        put_number(out, p.rect.y1);
        out += "],\"role\":";
        put_string(out, role_name(p.role));
        put_flag(out, ",\"selected\":", p.selected);
        out += '}';
    }
    out += "]}";
    return out;
}

} // namespace app::ui
