// Moving and resizing slide items; a table's grid follows its frame.
#include <fmt/format.h>

#include "core/presentation/edit.hpp"
#include "core/presentation/presentation.hpp"

namespace core::document::presentation {

namespace {

// Writes a new frame into a slide item and carries the change into whatever depends on it.
// "set_frame" finds the item's element through its tree index and branches on the kind: a group
// gets its child space pinned first, a graphic frame has its table scaled by the same ratio, and
// other items get the transform in "spPr". The old frame must be read before the new one is
// written, and the slide is touched last.
void place_group(xml::Element& group, const Prefixes& prefixes, const std::optional<Frame>& old, const Frame& frame) {
    // Pin the child space to where the members stand now, so they keep their
    // place inside the group; a declared child space stays as it is.
    const Frame child = old.value_or(frame);
    xml::Element& properties = edit::child_or_insert(group, prefixes.presentation, "grpSpPr", 1);
    xml::Element& xfrm = edit::child_or_insert(properties, prefixes.drawing, "xfrm", 0);
    // Adds the child only when it is absent. Positions 2 and 3 leave room for "off" and "ext"
    // before it, and are clamped when the transform has fewer children.
    const auto pin = [&](std::string_view name, std::size_t position, std::string_view a, std::int64_t a_value,
                         std::string_view b, std::int64_t b_value) {
        if (xfrm.child(name) != nullptr) return;
        const auto at = std::min(position, xfrm.children.size());
        xfrm.children.insert(xfrm.children.begin() + static_cast<std::ptrdiff_t>(at),
                             xml::Node(xml::Element(qualified(prefixes.drawing, name))
                                           .with_attr(a, std::to_string(a_value))
                                           .with_attr(b, std::to_string(b_value))));
    };
    // A group that stood at x 100 and moves to x 500 gets "chOff" x 100, so a member stored at x
    // 100 is drawn at 500.
    pin("chOff", 2, "x", child.x, "y", child.y);
    pin("chExt", 3, "cx", child.cx, "cy", child.cy);
    edit::write_frame(xfrm, prefixes.drawing, frame);
}

void place_graphic_frame(xml::Element& graphic, const Prefixes& prefixes, std::optional<Frame> old,
                         const Frame& frame) {
    if (const xml::Element* own = graphic.child("xfrm"))
        if (auto declared = xfrm_frame(*own)) old = declared;
    xml::Element& xfrm = edit::child_or_insert(graphic, prefix_of(graphic.name), "xfrm", 1);
    edit::write_frame(xfrm, prefixes.drawing, frame);
    // The old extents are divisors below. With 4000 before and 6000 now, the columns grow by 1.5.
    if (!old || old->cx <= 0 || old->cy <= 0) return;
    if (xml::Element* tbl = table::table_of_mut(graphic))
        table::scale_table(*tbl, static_cast<double>(frame.cx) / static_cast<double>(old->cx),
                           static_cast<double>(frame.cy) / static_cast<double>(old->cy));
}

} // namespace

Result<void> Presentation::set_frame(std::size_t slide, std::size_t index, const Frame& frame) {
    const edit::SlideItem item = TRY(this->item(slide, index));
    // An unchanged frame returns before the slide is touched.
    if (item.frame == frame) return {};
    const Prefixes names = prefixes(slides, slide);
    xml::Element* tree = shape_tree(slides[slide].root);
    if (tree == nullptr) return fail(error("slide has no shape tree"));
    xml::Element* element = item.tree_index < tree->children.size() ? tree->children[item.tree_index].element() : nullptr;
    if (element == nullptr) return fail(error("shape moved"));
    if (element->is("grpSp")) {
        place_group(*element, names, item.frame, frame);
    } else if (element->is("graphicFrame")) {
        place_graphic_frame(*element, names, item.frame, frame);
    } else {
        xml::Element& properties = edit::child_or_insert(*element, prefix_of(element->name), "spPr", 1);
        edit::write_frame(edit::child_or_insert(properties, names.drawing, "xfrm", 0), names.drawing, frame);
    }
    touch(slide);
    return {};
}

} // namespace core::document::presentation
