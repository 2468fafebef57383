// Sheet names: the rules a new name must pass, turning arbitrary text into a
// usable name, the one case-insensitive comparison of sheet names, and the
// rewrite of formula texts after sheets are renamed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/error/core_error.hpp"

namespace core::workbook::names {

// Unicode lower case (root locale, full mapping): the key sheet names are
// compared by everywhere, so 'жами'!A5 names the sheet "Жами".
std::string fold(std::string_view name);
bool same_sheet(std::string_view a, std::string_view b);

// "sheet name \"x\" is empty" and the other reasons.
Result<void> validate(std::string_view name, const std::vector<std::string>& others);
std::string clean(std::string_view text);
// Keys are folded old names. None when nothing was rewritten.
using RenameMap = std::unordered_map<std::string, std::string>;
std::optional<std::string> rename_references(std::string_view formula, const RenameMap& map);
std::optional<std::string> rename_span(std::string_view prefix, const RenameMap& map);

} // namespace core::workbook::names
