// Which link targets a document may carry: the web, mail, a place in the page,
// relative paths and schemes that only name something elsewhere (irc:, tel:).
// Script, data and local-file schemes, and the handlers a system runs a
// program for, are not kept when a document is read or written as HTML or
// Markdown. Opening a link from the window has its own, narrower policy.
#pragma once

#include <string_view>

namespace core::document {

bool link_allowed(std::string_view target);

} // namespace core::document
