// The page-number field's text read as a page: a decimal number with an
// optional "+", bounded to the document. Anything else leaves the page alone.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace app::viewer {

// The zero-based page for `text`; 0 counts as the first page, a number past
// the end as the last one.
std::optional<std::size_t> parse_page(std::string_view text, std::size_t page_count);

} // namespace app::viewer
