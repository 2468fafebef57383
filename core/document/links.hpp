// Which link targets a document may carry: the web, mail, a place in the page
// and relative paths. Script and data schemes, and every other scheme, are not
// kept when a document is read or written as HTML or Markdown.
#pragma once

#include <string_view>

namespace core::document {

bool link_allowed(std::string_view target);

} // namespace core::document
