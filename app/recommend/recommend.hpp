// Recognition models to propose before the user chose any: those that fit
// the given interface and system languages, then the ones every
// recommendation carries. The table is a TOML text built into the program.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app::recommend {

struct LocaleTable {
    std::vector<std::string> always;
    std::map<std::string, std::vector<std::string>, std::less<>> locales;
};

// The built-in table's text.
std::string_view builtin_table();
// None unless both `always` and `locales` are present with the right types.
std::optional<LocaleTable> parse_table(std::string_view text);

// Distinct model codes, first occurrence first: each code's row (exact,
// case-sensitive keys; an empty code stands for an unknown language), then
// `always`. A table that does not parse gives nothing.
std::vector<std::string> recommended_ocr(std::span<const std::string_view> codes);
std::vector<std::string> recommended_ocr(std::span<const std::string_view> codes, std::string_view table_text);

} // namespace app::recommend
