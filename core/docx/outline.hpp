// A readable outline of a document as the DOCX reader saw it: blocks with
// their roles and lists, notes, comments and page setup. For inspection
// tools; the layout of the text is not a stable format.
#pragma once

#include <string>

#include "core/document/model.hpp"

namespace core::document::docx {

std::string outline(const Document& document);

} // namespace core::document::docx
