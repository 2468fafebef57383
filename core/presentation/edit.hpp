// The tree operations behind the slide edits: transforms, shape ids, the
// non-visual block of new items, text bodies, table grids and the removal of
// links to a relationship. They change the element given and nothing else.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "core/package/xml_element.hpp"
#include "core/presentation/presentation.hpp"

namespace core::document::presentation {

// Rounded half away from zero and clamped to the 64-bit range; NaN gives 0.
std::int64_t saturate(double value);
// The first descendant (never `element` itself) with the local name.
xml::Element* find_mut(xml::Element& element, std::string_view local_name);
// The shape tree of a slide, notes or layout root: "cSld" then "spTree".
xml::Element* shape_tree(xml::Element& root);
const xml::Element* shape_tree(const xml::Element& root);

// One more than the largest "cNvPr" id below the tree, or the smallest unused
// id when the largest is already the highest an id can be.
std::uint32_t next_shape_id(const xml::Element& tree);
// Writes the id into the "cNvPr" of the shape's first "nv…" child.
void set_shape_id(xml::Element& shape, std::uint32_t id);

// Drops every "sld", "hlinkClick" and "hlinkHover" below `element` that names
// the relationship; true when one was dropped.
bool remove_references(xml::Element& element, std::string_view relationship_id);

// The "ph" of a shape: its first "nv…" child, then "nvPr", then "ph".
const xml::Element* placeholder_of(const xml::Element& shape);

xml::Element empty_text_body(std::string_view shape_prefix, std::string_view drawing_prefix);
xml::Element& ensure_text_body(xml::Element& shape);
// Replaces the body's text, keeping each paragraph whose text is unchanged and
// rewriting changed ones in place; true when the paragraphs changed.
bool set_body_text(xml::Element& body, std::string_view text);

} // namespace core::document::presentation

namespace core::document::presentation::edit {

// The first child with the local name, else a new one inserted at node
// position min(position, child count).
xml::Element& child_or_insert(xml::Element& parent, std::string_view prefix, std::string_view local_name,
                              std::size_t position);
// "off" and "ext" of the frame into the transform; a negative extent is 0.
void write_frame(xml::Element& xfrm, std::string_view prefix, const Frame& frame);
xml::Element xfrm(std::string_view xfrm_prefix, std::string_view child_prefix, const Frame& frame);

xml::Element non_visual(std::string_view prefix, std::string_view kind, std::uint32_t id, std::string_view base_name,
                        xml::Element properties);
xml::Element preset(std::string_view prefix, std::string_view preset_name);
// Values of the prefixed, non-"xmlns" attributes of the element and all below:
// the relationship ids it names.
void prefixed_values(const xml::Element& element, std::set<std::string, std::less<>>& out);

xml::Element& ensure_cell_body(xml::Element& cell);

} // namespace core::document::presentation::edit

namespace core::document::presentation::table {

// Multiplies the grid's column widths and the row heights.
void scale_table(xml::Element& tbl, double horizontal, double vertical);
xml::Element* cell_mut(xml::Element& tbl, std::size_t row, std::size_t column);
xml::Element* table_of_mut(xml::Element& element);

} // namespace core::document::presentation::table
