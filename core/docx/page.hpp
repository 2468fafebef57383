// Page geometry of a DOCX section.
#pragma once

#include "core/document/page.hpp"
#include "core/package/xml_element.hpp"

namespace core::document::docx {

// The page size and margins of a w:sectPr (A4 portrait where absent or
// unreadable); header and footer references and columns are not read here.
// A side in the twentieth nearest a named paper's side reads as that side.
PageSetup read_page(const xml::Element* section_properties);

} // namespace core::document::docx
