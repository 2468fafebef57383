/*
 * Converts between the ribbon's numbers and its texts, keeping no state between calls. Typed sizes
 * go through parse_size, which gives a value within the size limits or nothing at all. Paper and
 * margin texts share format_number for their figures and take their words from the catalog, and an
 * index past the end of their tables falls back to the last entry.
 */
#include "app/editor/ribbon/numbers.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "app/editor/dialogs/margin_preset.hpp"
#include "core/document/page.hpp"

namespace app::editor::ribbon {

namespace doc = core::document;

std::optional<float> parse_size(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return std::nullopt;
    // Blanks inside the number stay and make it invalid; " 10,5 " becomes "10,5" and then "10.5".
    std::string number(text.substr(first, text.find_last_not_of(blanks) - first + 1));
    std::replace(number.begin(), number.end(), ',', '.');
    float value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // from_chars stops at the first character it can't use, so "12pt" fails on the end check. It
    // also accepts "inf" and "nan", hence isfinite. The sign is tested before the clamp: "0" is
    // refused, while "0.5" is raised to 1.
    if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return std::clamp(value, 1.0f, 1638.0f);
}

std::string format_size(float size) {
    if (std::fabs(size - std::trunc(size)) < 1.1920929e-7f)
        return fmt::format("{:.0f}", size);
    return fmt::format("{:.1f}", size);
}

std::string format_number(float value) {
    std::string text = fmt::format("{:.2f}", value);
    // The point stops this loop, so zeros of the whole part survive: "100.00" becomes "100." here
    // and "100" after the next loop.
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    while (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

std::string paper_label(const i18n::I18n& i18n, std::size_t paper) {
    static constexpr std::array<std::string_view, 4> names{"A4", "Letter", "A5", "Legal"};
    // Limits the index before it is used for both the name and the cast, so names must keep the
    // order of doc::PaperSize.
    paper = std::min<std::size_t>(paper, names.size() - 1);
    const doc::PaperSides sides = doc::paper_sides(static_cast<doc::PaperSize>(paper));
    return fmt::format("{}   {} \u00D7 {} {}", names[paper], format_number(dialogs::pt_to_cm(sides.short_side)),
                       format_number(dialogs::pt_to_cm(sides.long_side)), i18n.t("editor.unit_cm"));
}

std::string preset_detail(const i18n::I18n& i18n, std::size_t preset) {
    const auto& presets = dialogs::margin_presets();
    const dialogs::MarginPreset& p = presets[std::min(preset, presets.size() - 1)];
    const std::string top_bottom = format_number(p.top_bottom), left = format_number(p.left),
                      right = format_number(p.right);
    return i18n.tf("editor.margins_detail", {{"top", top_bottom}, {"bottom", top_bottom}, {"left", left}, {"right", right}});
}

// In and out are inverse steps except at the limits: 2.9 goes in to 3.0, not 3.19, and back out to
// about 2.73.
float zoom_in(float zoom) { return std::clamp(zoom * 1.1f, 0.5f, 3.0f); }
float zoom_out(float zoom) { return std::clamp(zoom / 1.1f, 0.5f, 3.0f); }

std::optional<std::string> spell_status_line(const i18n::I18n& i18n, const std::optional<spell::SpellStatus>& status) {
    if (!status)
        return std::nullopt;
    using Tag = spell::SpellStatus::Tag;
    switch (status->tag) {
    case Tag::Off:
        return std::string(i18n.t("editor.spell_off"));
    case Tag::NotInstalled:
    case Tag::Unavailable:
        return std::string(i18n.t("editor.spell_missing"));
    case Tag::Downloading:
        return i18n.tf("editor.spell_downloading", {{"percent", fmt::format("{:.0f}", status->fraction * 100.0f)}});
    case Tag::Loading:
        return std::string(i18n.t("spell.loading"));
    case Tag::Ready:
        return std::string(i18n.t("editor.spell_ready"));
    }
    return std::nullopt;
}

} // namespace app::editor::ribbon
