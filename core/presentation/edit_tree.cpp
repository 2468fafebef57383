/*
 * Finds, builds and repairs the pieces of slide XML that editing operations need: shape trees and
 * ids, text bodies, frames, and table cells. The functions work straight on the element tree and
 * mostly return references or pointers into it, which hold until the child list around them
 * changes. Where an element is missing, the helpers that promise one create it at a place that
 * fits the schema order. None of them marks a slide as changed, so that stays with the caller.
 */
#include "core/presentation/edit.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace core::document::presentation {

namespace {

// Inserts child ahead of the first element whose local name is listed, or at the end if there is
// none. The index goes out through position because the insertion may move the siblings, so
// callers look the new element up afterwards.
void insert_before(xml::Element& parent, xml::Element child, std::initializer_list<std::string_view> names,
                   std::size_t& position) {
    position = parent.children.size();
    for (std::size_t i = 0; i < parent.children.size(); ++i) {
        const xml::Element* existing = parent.children[i].element();
        if (existing == nullptr) continue;
        if (std::ranges::find(names, existing->local()) != names.end()) {
            position = i;
            break;
        }
    }
    parent.children.insert(parent.children.begin() + static_cast<std::ptrdiff_t>(position), xml::Node(std::move(child)));
}

} // namespace

// Rounds to the nearest integer, halves away from zero (2.5 gives 3, -2.5 gives -3). Casting a
// double outside the 64-bit range is undefined behaviour, so such values are pinned to the limits
// first and NaN becomes 0.
std::int64_t saturate(double value) {
    if (std::isnan(value)) return 0;
    const double rounded = std::round(value);
    // The literal is 2^63, one more than the largest int64, which a double cannot hold exactly;
    // hence >= and not >.
    if (rounded >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (rounded <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(rounded);
}

xml::Element* find_mut(xml::Element& element, std::string_view local_name) { return element.find(local_name); }

xml::Element* shape_tree(xml::Element& root) {
    xml::Element* c_sld = root.child("cSld");
    return c_sld == nullptr ? nullptr : c_sld->child("spTree");
}

const xml::Element* shape_tree(const xml::Element& root) {
    const xml::Element* c_sld = root.child("cSld");
    return c_sld == nullptr ? nullptr : c_sld->child("spTree");
}

// Gives one more than the largest id in use, so ids 2 and 5 give 6, not 3. A tree without readable
// ids gives 1; ids that are not 32-bit numbers are ignored.
std::uint32_t next_shape_id(const xml::Element& tree) {
    std::set<std::uint32_t> used;
    for (const xml::Element* c_nv_pr : tree.descendants("cNvPr"))
        if (auto id = c_nv_pr->attr("id"))
            if (auto value = parse_u32(*id)) used.insert(*value);
    if (used.empty()) return 1;
    if (*used.rbegin() < std::numeric_limits<std::uint32_t>::max()) return *used.rbegin() + 1;
    // The largest id is taken: an id past it would wrap to 0, so reuse a gap.
    std::uint32_t candidate = 1;
    // The set is in ascending order, so the first id above the candidate proves a gap. With 1, 2,
    // 4 and the maximum taken, the candidate goes to 2, then 3, and stops at 4.
    for (std::uint32_t id : used) {
        if (id > candidate) break;
        if (id == candidate) ++candidate;
    }
    return candidate;
}

// Changes the id of the shape itself, held in its first child whose name starts with "nv". Shapes
// nested in a group keep their ids, and a shape without a cNvPr is left as it is.
void set_shape_id(xml::Element& shape, std::uint32_t id) {
    for (xml::Element& child : shape.elements_mut()) {
        if (!child.local().starts_with("nv")) continue;
        if (xml::Element* c_nv_pr = child.child("cNvPr")) c_nv_pr->set_attr("id", std::to_string(id));
        return;
    }
}

// Removes slide list entries and click or hover links that use the relationship, at any depth
// below element. The element passed in is not tested itself. Returns whether anything went.
bool remove_references(xml::Element& element, std::string_view relationship_id) {
    bool removed = false;
    for (std::size_t i = 0; i < element.children.size();) {
        xml::Element* child = element.children[i].element();
        if (child == nullptr) {
            ++i;
            continue;
        }
        const std::string_view name = child->local();
        if ((name == "sld" || name == "hlinkClick" || name == "hlinkHover") && r_id(*child) == relationship_id) {
            // The index stays put, because the next sibling has just moved into this place.
            element.children.erase(element.children.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
            continue;
        }
        // The recursive call stands first so that an earlier removal does not short-circuit it and
        // leave later references behind.
        removed = remove_references(*child, relationship_id) || removed;
        ++i;
    }
    return removed;
}

// The first child starting with "nv" decides; null means the shape is not a placeholder.
const xml::Element* placeholder_of(const xml::Element& shape) {
    for (const xml::Element& child : shape.elements()) {
        if (!child.local().starts_with("nv")) continue;
        const xml::Element* nv_pr = child.child("nvPr");
        return nv_pr == nullptr ? nullptr : nv_pr->child("ph");
    }
    return nullptr;
}

// The children follow the schema order, with one empty paragraph because a text body must have at
// least one. Two prefixes are needed since a shape's txBody belongs to the presentation namespace
// but its content to the drawing one.
xml::Element empty_text_body(std::string_view shape_prefix, std::string_view drawing_prefix) {
    return xml::Element(qualified(shape_prefix, "txBody"))
        .with_child(xml::Element(qualified(drawing_prefix, "bodyPr")))
        .with_child(xml::Element(qualified(drawing_prefix, "lstStyle")))
        .with_child(xml::Element(qualified(drawing_prefix, "p")));
}

xml::Element& ensure_text_body(xml::Element& shape) {
    if (xml::Element* body = shape.child("txBody")) return *body;
    // Any spLocks inside the shape shows which prefix the drawing namespace has here. Without one
    // the prefix is "a", which must be bound on the slide; text_body_mut sees to that beforehand.
    const xml::Element* locks = shape.find("spLocks");
    const std::string drawing(locks == nullptr ? std::string_view("a") : prefix_of(locks->name));
    std::size_t position = 0;
    insert_before(shape, empty_text_body(prefix_of(shape.name), drawing), {"extLst"}, position);
    return *shape.children[position].element();
}

} // namespace core::document::presentation

namespace core::document::presentation::edit {

// An existing child is returned wherever it stands; position applies just to a new one and is cut
// to the end of a shorter list.
xml::Element& child_or_insert(xml::Element& parent, std::string_view prefix, std::string_view local_name,
                              std::size_t position) {
    if (xml::Element* existing = parent.child(local_name)) return *existing;
    const auto at = std::min(position, parent.children.size());
    auto inserted = parent.children.insert(parent.children.begin() + static_cast<std::ptrdiff_t>(at),
                                           xml::Node(xml::Element(qualified(prefix, local_name))));
    return *inserted->element();
}

void write_frame(xml::Element& xfrm, std::string_view prefix, const Frame& frame) {
    xml::Element& off = child_or_insert(xfrm, prefix, "off", 0);
    off.set_attr("x", std::to_string(frame.x));
    off.set_attr("y", std::to_string(frame.y));
    // Inserting ext can move its siblings, so off must not be used after this line.
    xml::Element& ext = child_or_insert(xfrm, prefix, "ext", 1);
    // The schema allows no negative extents, so they are written as 0; the offsets above may be
    // negative.
    ext.set_attr("cx", std::to_string(std::max<std::int64_t>(frame.cx, 0)));
    ext.set_attr("cy", std::to_string(std::max<std::int64_t>(frame.cy, 0)));
}

// The prefixes can differ: in a graphic frame xfrm is a presentation element while off and ext are
// drawing elements.
xml::Element xfrm(std::string_view xfrm_prefix, std::string_view child_prefix, const Frame& frame) {
    xml::Element out(qualified(xfrm_prefix, "xfrm"));
    write_frame(out, child_prefix, frame);
    return out;
}

xml::Element non_visual(std::string_view prefix, std::string_view kind, std::uint32_t id, std::string_view base_name,
                        xml::Element properties) {
    // The number in the name is one below the id: id 5 with base "Shape" gives "Shape 4". Id 0 is
    // kept at 0, as the unsigned subtraction would wrap.
    const std::uint32_t number = id == 0 ? 0 : id - 1;
    return xml::Element(qualified(prefix, kind))
        .with_child(xml::Element(qualified(prefix, "cNvPr"))
                        .with_attr("id", std::to_string(id))
                        .with_attr("name", fmt::format("{} {}", base_name, number)))
        .with_child(std::move(properties))
        .with_child(xml::Element(qualified(prefix, "nvPr")));
}

xml::Element preset(std::string_view prefix, std::string_view preset_name) {
    return xml::Element(qualified(prefix, "prstGeom"))
        .with_attr("prst", preset_name)
        .with_child(xml::Element(qualified(prefix, "avLst")));
}

// Gathers the values of prefixed attributes in the whole subtree, which takes in relationship ids
// such as r:id and r:embed. Other prefixed attributes come along too, so a value found here need
// not be a relationship. Earlier content of out stays.
void prefixed_values(const xml::Element& element, std::set<std::string, std::less<>>& out) {
    for (const auto& attribute : element.attrs)
        if (attribute.name.find(':') != std::string::npos && !attribute.name.starts_with("xmlns"))
            out.insert(attribute.value);
    for (const xml::Element& child : element.elements()) prefixed_values(child, out);
}

// Both prefixes are the cell's own, because a cell's txBody is a drawing element, unlike a
// shape's. It has to stand before tcPr.
xml::Element& ensure_cell_body(xml::Element& cell) {
    if (xml::Element* body = cell.child("txBody")) return *body;
    const std::string_view prefix = prefix_of(cell.name);
    std::size_t position = 0;
    insert_before(cell, empty_text_body(prefix, prefix), {"tcPr", "extLst"}, position);
    return *cell.children[position].element();
}

} // namespace core::document::presentation::edit

namespace core::document::presentation::table {

// Scales column widths and row heights separately: a column of 914400 at 1.5 becomes 1371600. A
// missing or malformed size reads as 0 and is written back as 0.
void scale_table(xml::Element& tbl, double horizontal, double vertical) {
    if (xml::Element* grid = tbl.child("tblGrid"))
        for (xml::Element& column : grid->elements_mut())
            if (column.is("gridCol"))
                column.set_attr("w", std::to_string(saturate(static_cast<double>(emu(column, "w")) * horizontal)));
    for (xml::Element& row : tbl.elements_mut())
        if (row.is("tr")) row.set_attr("h", std::to_string(saturate(static_cast<double>(emu(row, "h")) * vertical)));
}

xml::Element* cell_mut(xml::Element& tbl, std::size_t row, std::size_t column) {
    for (xml::Element& tr : tbl.elements_mut()) {
        if (!tr.is("tr")) continue;
        // Counts down to the wanted row. The last decrement wraps the unsigned value, which does
        // no harm as both ways out below return.
        if (row-- > 0) continue;
        for (xml::Element& tc : tr.elements_mut()) {
            // Counts the tc elements as they stand, including those covered by a merged neighbour.
            // A column past the end gives null and does not run on into the next row.
            if (!tc.is("tc")) continue;
            if (column-- == 0) return &tc;
        }
        return nullptr;
    }
    return nullptr;
}

xml::Element* table_of_mut(xml::Element& element) { return find_mut(element, "tbl"); }

} // namespace core::document::presentation::table
