// Comma- or tab-separated text split into rows of cell texts for a table
// preview: quotes are honoured, nothing is typed, trimmed or taken as a header.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace core::document::delimited {

// At most `limit` rows (one when `limit` is 0). Never fails.
std::vector<std::vector<std::string>> rows(std::string_view text, char delimiter, std::size_t limit);

} // namespace core::document::delimited
