// Page geometry of a DOCX section.
#pragma once

#include "core/document/page.hpp"
#include "core/package/xml_element.hpp"

#include <optional>
#include <vector>

namespace core::document::docx {

// The page size and margins of a w:sectPr (A4 portrait where absent or
// unreadable); header and footer references and columns are not read here.
// A side in the twentieth nearest a named paper's side reads as that side.
PageSetup read_page(const xml::Element* section_properties);

// The body's w:sectPr elements, each with the header and footer references
// it names or, for a kind and type it names none of, the nearest earlier
// section's: a section shows the bands it inherits.
struct Sections {
    std::vector<xml::Element> earlier;  // of the body's paragraphs, in order
    std::optional<xml::Element> last;   // the body's own; none when absent
};
Sections body_sections(const xml::Element& body);
std::optional<xml::Element> final_section(const xml::Element& body);

} // namespace core::document::docx
