// Which kinds of content an office package holds that the editors keep on save
// but cannot show (charts, macros, embedded objects, …). Looks at entry names
// only; no entry is read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/core_error.hpp"

namespace core::document::preserved {

// Ordered: results come sorted in this order.
enum class Preserved : std::uint8_t { Charts, Diagrams, Macros, Embedded, PivotTables, Comments };

// Each kind at most once, in enumeration order. Io error when the file cannot
// be opened; "broken package: " Convert error when it is not a zip.
Result<std::vector<Preserved>> preserved_file(const std::filesystem::path& path);
Result<std::vector<Preserved>> preserved_parts(std::string_view bytes);
// The kinds the entry names show, in the rules above.
std::vector<Preserved> preserved_in(const std::vector<std::string>& names);

} // namespace core::document::preserved
