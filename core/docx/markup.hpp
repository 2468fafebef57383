// Element-level helpers the DOCX reader and writer share: schema order of
// property children, pruning, wrapper heads and run natives for unmodelled
// markup, visible text, and the small builders the writer edits with.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/document/model.hpp"
#include "core/package/xml_element.hpp"

namespace core::document::docx {

// Child orders of CT_RPr, CT_PPr, CT_TcPr and CT_SectPr (ECMA-376 Part 1),
// headerReference before footerReference.
extern const std::span<const std::string_view> run_property_order;
extern const std::span<const std::string_view> paragraph_property_order;
extern const std::span<const std::string_view> cell_property_order;
extern const std::span<const std::string_view> section_property_order;

// Stable sort by position in `order`; unlisted elements and other nodes last.
void sort_by_schema(std::vector<xml::Node>& children, std::span<const std::string_view> order);
void remove_children(std::vector<xml::Node>& children, const std::function<bool(const xml::Element&)>& remove);
void remove_attrs(std::vector<xml::Attribute>& attrs, std::initializer_list<std::string_view> local_names);
// Drops children of that local name left with no attributes and no children.
void prune(xml::Element& element, std::string_view local_name);
// gridCol widths in points; 0 where missing or unreadable.
std::vector<float> grid_widths(const xml::Element& grid);

// The element's name, attributes and its *Pr children only.
xml::Element wrapper_head(const xml::Element& element);
// The heads (outermost first) nested around a w:r holding `inner`; none
// without heads and inner element.
std::optional<Native> run_native(std::span<const xml::Element> heads, const std::optional<xml::Element>& inner);
// The element's name and attributes with only the children named in the list.
xml::Element properties_only(const xml::Element& element, std::initializer_list<std::string_view> local_names);
// Children of that local name, looking through sdt (its sdtContent) and customXml.
std::vector<const xml::Element*> content_children(const xml::Element& element, std::string_view local_name);
// The element's name and attributes with its children named in `kept`, the
// content controls and custom markup round its children of `local_name`
// (their properties and content), and in place of each of those children
// the next of `heads`, taken in order.
xml::Element framed_heads(const xml::Element& element, std::initializer_list<std::string_view> kept, std::string_view local_name,
                          std::vector<xml::Element> heads);
// `flat` (an element whose children of `local_name` stand bare after its
// other children) with those children put back in the controls round them
// in `frame`, as framed_heads left them. `flat` as it is where the counts
// differ or the frame wraps none of them.
xml::Element rewrap(xml::Element flat, const xml::Element& frame, std::string_view local_name);
// The first descendant of that local name, depth first, as a reader that
// understands no mc:Choice sees the markup: of an mc:AlternateContent only
// the Fallback (ECMA-376 Part 3, 10.2), the element's own too. Never the
// element itself.
const xml::Element* find_content(const xml::Element& element, std::string_view local_name);
// Every such descendant outside another of its name (a drawing's text boxes,
// those inside a box read with it), seen as find_content sees the markup.
std::vector<const xml::Element*> outer_contents(const xml::Element& element, std::string_view local_name);
// Text of t elements, tabs, and a line feed before each paragraph after the first.
void append_visible(const xml::Element& element, std::string& out);
std::string visible_text(const xml::Element& element);
// Per line of visible_text's text, the anchor of its first hyperlink ("#"
// and the bookmark's name), empty for a line without one; none at all when
// no line has one.
std::vector<std::string> visible_anchors(const xml::Element& element);

// Brings a stored w:ins or w:del in line with the revision: its name, and
// its author when that differs (the id, date and other attributes stay).
void reconcile_revision(xml::Element& head, const Revision& revision);
// A new w:ins or w:del for the revision, with its author and date.
xml::Element revision_head(const Revision& revision, std::string_view id);

// The target a HYPERLINK field instruction names: the address with its \\l
// location as the fragment, or the location alone; none for other fields.
std::optional<std::string> hyperlink_target(std::string_view instruction);

// The complex fields open at a point of a paragraph, followed one run child
// (fldChar, instrText) at a time: the text a HYPERLINK field shows is a link.
class FieldLinks {
public:
    void step(const xml::Element& run_child);
    // The target of the innermost link field whose shown text is being read.
    std::optional<std::string> link() const;

private:
    struct Open {
        std::string instruction;
        bool shown = false;  // past its "separate"
    };
    std::vector<Open> m_open;
};

// The first child of that local name, appended as "w:<name>" when missing.
xml::Element& child_entry(xml::Element& element, std::string_view local_name);
void apply_toggle(xml::Element& run_properties, std::initializer_list<std::string_view> names, bool on,
                  xml::Element new_element);
// Writes "w:<attribute>" as twentieths unless the stored value is within 0.01 pt.
void set_twips(xml::Element& element, std::string_view attribute, float points);
xml::Element num_pr(std::string_view num_id, std::uint8_t level);
xml::Element run_with(std::optional<xml::Element> run_properties, std::vector<xml::Element> children);
// Text as a w:r: tabs, line breaks and special hyphens become their elements,
// U+FFFC is dropped; `text_element` is "t" or "delText".
xml::Element text_run(std::string_view text, std::optional<xml::Element> run_properties, std::string_view text_element);
// "w:<name>" declaring the w, r and wp namespaces.
xml::Element part_root(std::string_view local_name);
xml::Element wel(std::string_view local_name);
bool only_val(const xml::Element& element, std::string_view value);
bool is_shading(const xml::Element& element, Rgb color);
// Largest "w:id" (exact name) in the subtree; 0 when none.
std::uint64_t max_annotation_id(const xml::Element& element);
bool same_paragraphs(std::span<const Paragraph> a, std::span<const Image> a_images, std::span<const Paragraph> b,
                     std::span<const Image> b_images);

} // namespace core::document::docx
