// Texts as lists and searches show them: one line of a longer text, and
// full Unicode lower-casing for case-free matching.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace app::widgets {

// White space runs as one blank, none at the ends; past `limit` characters
// the first `limit` followed by "…".
std::string one_line(std::string_view text, std::size_t limit);
std::string lower_text(std::string_view text);

} // namespace app::widgets
