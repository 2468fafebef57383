// The ribbon's small pure pieces: reading and writing sizes, paper and
// margin texts, zoom steps and the spelling status line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/centres/spelling.hpp"
#include "app/i18n/i18n.hpp"

namespace app::editor::ribbon {

// The width from which the ribbon has its full form, in pixels.
inline constexpr float wide_from = 1180.0f;
inline bool is_compact(float available_width) { return available_width < wide_from; }

// A typed font size: a comma may stand for the decimal point; only finite
// sizes above 0, brought into 1..1638.
std::optional<float> parse_size(std::string_view text);
// "11", "10.5": no decimals for a whole size, else one.
std::string format_size(float size);
// Two decimals, then trailing zeros and a trailing point dropped.
std::string format_number(float value);

// "A4   21 × 29.7 cm", papers 0..3 in menu order, portrait sides.
std::string paper_label(const i18n::I18n& i18n, std::size_t paper);
// The margins preset's four values in the catalog's detail line.
std::string preset_detail(const i18n::I18n& i18n, std::size_t preset);

// The centre of the grid picker's cell at a row or column index (from 1; 0 as 1).
inline float grid_offset(std::size_t index) { return 9.0f + 21.0f * float((index == 0 ? 1 : index) - 1); }

// One zoom step, kept within 0.5..3.
float zoom_in(float zoom);
float zoom_out(float zoom);

// The Review tab's status line; none when there is nothing to report.
std::optional<std::string> spell_status_line(const i18n::I18n& i18n, const std::optional<spell::SpellStatus>& status);

} // namespace app::editor::ribbon
