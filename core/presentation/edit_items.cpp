// Inserting preset shapes, text boxes and pictures, and deleting items.
#include <algorithm>

#include <fmt/format.h>

#include "core/package/package_helpers.hpp"
#include "core/picture/jpeg_reader.hpp"
#include "core/picture/png_reader.hpp"
#include "core/presentation/edit.hpp"
#include "core/presentation/image_header.hpp"
#include "core/presentation/presentation.hpp"

namespace core::document::presentation {

namespace {

// Builds the markup for new shapes, text boxes and pictures, puts it into a slide's shape tree,
// and takes items out again. Each insert checks its input, works out a centred frame, asks
// "next_id" for a shape id and hands the finished element to "insert_element", which returns the
// item's index in the slide's view. Pictures also need a media part, a content type and a
// relationship, which are stored before the element and taken back when the insert fails. Deleting
// works the other way round and drops the relationships that only the deleted item named.
constexpr std::string_view image_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
// An inch is 914400 EMU, so this takes images at 96 pixels per inch.
constexpr std::int64_t emu_per_pixel = 9525;

struct SlideSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// One side below 1 replaces both, so the result keeps a real 16:9 shape and later divisions and
// centring never start from a zero size.
SlideSize usable(std::pair<std::int64_t, std::int64_t> size) {
    if (size.first < 1 || size.second < 1) return {12192000, 6858000};
    return {size.first, size.second};
}

// An extent of 6096000 on a width of 12192000 gives an offset of 3048000. An item larger than the
// slide would get a negative offset.
Frame centred(SlideSize slide, std::int64_t cx, std::int64_t cy) {
    return Frame{(slide.width - cx) / 2, (slide.height - cy) / 2, cx, cy};
}

// Also decides which geometries can be inserted: "insert_shape" refuses those without a name here.
std::optional<std::string_view> preset_name(edit::Geometry geometry) {
    switch (geometry) {
    case edit::Geometry::Rectangle: return "rect";
    case edit::Geometry::Rounded: return "roundRect";
    case edit::Geometry::Ellipse: return "ellipse";
    case edit::Geometry::Arrow: return "rightArrow";
    case edit::Geometry::Other: break;
    }
    return std::nullopt;
}

std::string_view base_name(edit::Geometry geometry) {
    switch (geometry) {
    case edit::Geometry::Rounded: return "Rounded Rectangle";
    case edit::Geometry::Ellipse: return "Oval";
    case edit::Geometry::Arrow: return "Right Arrow";
    default: return "Rectangle";
    }
}

// The geometry must have a preset name, since the optional is dereferenced unchecked. The schema
// fixes the order of children: inside "spPr" the transform, then geometry, fill and line.
xml::Element shape_element(const Prefixes& n, std::uint32_t id, edit::Geometry geometry, const Frame& frame) {
    const std::string& a = n.drawing;
    const auto el = [&](std::string_view local) { return xml::Element(qualified(a, local)); };
    return xml::Element(qualified(n.presentation, "sp"))
        .with_child(edit::non_visual(n.presentation, "nvSpPr", id, base_name(geometry),
                                     xml::Element(qualified(n.presentation, "cNvSpPr"))))
        .with_child(xml::Element(qualified(n.presentation, "spPr"))
                        .with_child(edit::xfrm(a, a, frame))
                        .with_child(edit::preset(a, *preset_name(geometry)))
                        .with_child(color::Color::scheme("accent1").solid_fill(a))
                        .with_child(el("ln").with_attr("w", "12700").with_child(el("solidFill").with_child(
                            el("schemeClr").with_attr("val", "accent1").with_child(el("shade").with_attr("val", "50000"))))))
        .with_child(xml::Element(qualified(n.presentation, "txBody"))
                        .with_child(el("bodyPr").with_attr("rtlCol", "0").with_attr("anchor", "ctr"))
                        .with_child(el("lstStyle"))
                        .with_child(el("p")
                                        .with_child(el("pPr").with_attr("algn", "ctr"))
                                        .with_child(el("endParaRPr").with_attr("sz", "1800").with_child(
                                            color::Color::scheme("bg1").solid_fill(a)))));
}

// With square wrapping and "spAutoFit" the width stays as set and the height follows the text.
// Font sizes are in hundredths of a point, so 1800 is 18 pt.
xml::Element text_box_element(const Prefixes& n, std::uint32_t id, const Frame& frame) {
    const std::string& a = n.drawing;
    const auto el = [&](std::string_view local) { return xml::Element(qualified(a, local)); };
    return xml::Element(qualified(n.presentation, "sp"))
        .with_child(edit::non_visual(n.presentation, "nvSpPr", id, "TextBox",
                                     xml::Element(qualified(n.presentation, "cNvSpPr")).with_attr("txBox", "1")))
        .with_child(xml::Element(qualified(n.presentation, "spPr"))
                        .with_child(edit::xfrm(a, a, frame))
                        .with_child(edit::preset(a, "rect"))
                        .with_child(el("noFill")))
        .with_child(xml::Element(qualified(n.presentation, "txBody"))
                        .with_child(el("bodyPr").with_attr("wrap", "square").with_attr("rtlCol", "0").with_child(
                            el("spAutoFit")))
                        .with_child(el("lstStyle"))
                        .with_child(el("p").with_child(el("endParaRPr").with_attr("sz", "1800"))));
}

// The relationship id must belong to the slide that receives the element, because "embed" is
// resolved through that slide's relationships. The attribute takes the relationships prefix,
// unlike the drawing elements around it.
xml::Element picture_element(const Prefixes& n, std::uint32_t id, std::string_view relationship, const Frame& frame) {
    const std::string& a = n.drawing;
    const auto el = [&](std::string_view local) { return xml::Element(qualified(a, local)); };
    return xml::Element(qualified(n.presentation, "pic"))
        .with_child(edit::non_visual(n.presentation, "nvPicPr", id, "Picture",
                                     xml::Element(qualified(n.presentation, "cNvPicPr"))
                                         .with_child(el("picLocks").with_attr("noChangeAspect", "1"))))
        .with_child(xml::Element(qualified(n.presentation, "blipFill"))
                        .with_child(el("blip").with_attr(qualified(n.relationships, "embed"), relationship))
                        .with_child(el("stretch").with_child(el("fillRect"))))
        .with_child(xml::Element(qualified(n.presentation, "spPr"))
                        .with_child(edit::xfrm(a, a, frame))
                        .with_child(edit::preset(a, "rect")));
}

// "extLst" has to stay last in the tree, so new items go just before it, which also draws them on
// top of the others. The result counts nodes of every sort, not only elements, as "tree_index"
// does.
std::size_t insert_position(const xml::Element& tree) {
    for (std::size_t i = 0; i < tree.children.size(); ++i)
        if (const xml::Element* child = tree.children[i].element(); child != nullptr && child->is("extLst")) return i;
    return tree.children.size();
}

// Shrinks the picture to fit within 80 percent of the slide on both axes and never enlarges it.
// For 4000 by 3000 pixels on a 12192000 by 6858000 slide the limits are 0.256 and 0.192, so the
// factor is 0.192 and the frame 7315200 by 5486400. Both pixel counts must be above zero, as they
// end up in divisors.
Frame picture_frame(SlideSize slide, image::Size size) {
    const double natural_cx = static_cast<double>(size.width) * emu_per_pixel;
    const double natural_cy = static_cast<double>(size.height) * emu_per_pixel;
    const double f = std::min({static_cast<double>(slide.width) * 0.8 / natural_cx,
                               static_cast<double>(slide.height) * 0.8 / natural_cy, 1.0});
    return centred(slide, saturate(natural_cx * f), saturate(natural_cy * f));
}

} // namespace

// The slide index is not checked here; callers do that first.
Result<std::uint32_t> Presentation::next_id(std::size_t slide) const {
    const xml::Element* tree = shape_tree(slides[slide].root);
    if (tree == nullptr) return fail(error("slide has no shape tree"));
    return next_shape_id(*tree);
}

Result<std::size_t> Presentation::insert_element(std::size_t slide, xml::Element element) {
    xml::Element* tree = shape_tree(slides[slide].root);
    if (tree == nullptr) return fail(error("slide has no shape tree"));
    const std::size_t position = insert_position(*tree);
    tree->children.insert(tree->children.begin() + static_cast<std::ptrdiff_t>(position), xml::Node(std::move(element)));
    // The lookup below reads the slide's view, so it has to come after this call.
    touch(slide);
    const auto& items = views[slide].items;
    // The caller needs an index into the view's items, which can differ from the node position in
    // the tree.
    const auto found = std::ranges::find_if(items, [&](const edit::SlideItem& i) { return i.tree_index == position; });
    if (found == items.end()) return fail(error("inserted element is not on the slide"));
    return static_cast<std::size_t>(found - items.begin());
}

Result<std::size_t> Presentation::insert_shape(std::size_t slide, edit::Geometry geometry) {
    if (slide >= slides.size()) return fail(error(fmt::format("no slide {}", slide)));
    // Must come before "shape_element", which relies on the name being there.
    if (!preset_name(geometry)) return fail(error("unsupported geometry"));
    const SlideSize size = usable(slide_size);
    // On a 12192000 by 6858000 slide the height is 35 percent of 6858000, which is 2400300, and
    // the width 1.6 times that, 3840480. An ellipse gets equal sides and so starts as a circle.
    const double s = static_cast<double>(std::min(size.width, size.height)) * 0.35;
    const std::int64_t cy = saturate(s);
    const std::int64_t cx = saturate(s * (geometry == edit::Geometry::Ellipse ? 1.0 : 1.6));
    const std::uint32_t id = TRY(next_id(slide));
    const Prefixes names = prefixes(slides, slide);
    return insert_element(slide, shape_element(names, id, geometry, centred(size, cx, cy)));
}

Result<std::size_t> Presentation::insert_text_box(std::size_t slide) {
    if (slide >= slides.size()) return fail(error(fmt::format("no slide {}", slide)));
    const SlideSize size = usable(slide_size);
    // Half the slide's width and 12 percent of its height: 6096000 by 822960 on a 12192000 by
    // 6858000 slide.
    const Frame frame = centred(size, saturate(static_cast<double>(size.width) * 0.5),
                                saturate(static_cast<double>(size.height) * 0.12));
    const std::uint32_t id = TRY(next_id(slide));
    const Prefixes names = prefixes(slides, slide);
    return insert_element(slide, text_box_element(names, id, frame));
}

Result<std::size_t> Presentation::insert_image(std::size_t slide, std::string_view bytes) {
    if (slide >= slides.size()) return fail(error(fmt::format("no slide {}", slide)));
    const auto data = std::as_bytes(std::span(bytes.data(), bytes.size()));
    const image::Format format = image::format_of(data);
    if (format == image::Format::Unknown) return fail(error("only PNG and JPEG images can be inserted"));
    auto pixels = image::read_size(data);
    if (!pixels) return fail(error(fmt::format("image: {}", pixels.error().as_text() ? *pixels.error().as_text() : "")));
    // A zero here would become a zero divisor in "picture_frame".
    if (pixels->width == 0 || pixels->height == 0) return fail(error("image has no pixels"));
    // A picture that does not decode would be stored whole and drawn by no reader.
    auto decoded = format == image::Format::Png ? picture::check_png(data, image::max_pixels)
                                                : picture::check_jpeg(data, image::max_pixels);
    if (!decoded) return fail(error(fmt::format("image does not decode: {}", *decoded.error().as_text())));
    const Frame frame = picture_frame(usable(slide_size), *pixels);
    // The last step that can fail before anything is stored; up to here an error leaves the
    // package and the slide as they were.
    const std::uint32_t id = TRY(next_id(slide));

    const std::string extension = format == image::Format::Png ? "png" : "jpeg";
    const std::string part = package.unique_name("ppt/media/image", extension);
    // The default for the extension may already exist because of another image, so a failure
    // restores this whole copy instead of removing the entry.
    const opc::ContentTypes types_before = content_types;
    package.put(part, std::string(bytes));
    content_types.ensure_default(extension, package::media_type(extension));
    reachable.insert(part);
    SlideEntry& entry = slides[slide];
    // The relationship comes before the element because the element has to carry its id.
    const std::string relationship = entry.relationships.add_part(image_type, part);
    const Prefixes names = prefixes(slides, slide);
    auto inserted = insert_element(slide, picture_element(names, id, relationship, frame));
    if (!inserted) {
        // Leave no media part, type or relationship behind the failure.
        package.remove(part);
        content_types = types_before;
        reachable.erase(part);
        entry.relationships.remove(relationship);
    }
    return inserted;
}

Result<void> Presentation::delete_item(std::size_t slide, std::size_t index) {
    const edit::SlideItem item = TRY(this->item(slide, index));
    SlideEntry& entry = slides[slide];
    xml::Element* tree = shape_tree(entry.root);
    if (tree == nullptr) return fail(error("slide has no shape tree"));
    if (item.tree_index >= tree->children.size() || tree->children[item.tree_index].element() == nullptr)
        return fail(error("shape moved"));
    // The element is kept beyond the erase so that its relationship ids can still be collected.
    const xml::Element removed = std::move(*tree->children[item.tree_index].element());
    tree->children.erase(tree->children.begin() + static_cast<std::ptrdiff_t>(item.tree_index));
    std::set<std::string, std::less<>> used;
    std::set<std::string, std::less<>> remaining;
    edit::prefixed_values(removed, used);
    // Runs after the erase, so ids found here are still named by something else on the slide.
    edit::prefixed_values(entry.root, remaining);
    std::vector<std::string> dropped;
    for (const xml::Element& relationship : entry.relationships.root().elements()) {
        if (!relationship.is("Relationship")) continue;
        auto id = relationship.attr("Id");
        // Two pictures may share one relationship; deleting the first keeps it and deleting the
        // second drops it. A relationship the item never named, such as the one to the layout, is
        // not a candidate. Ids are gathered first because removing them here would change the list
        // being walked.
        if (id && used.contains(*id) && !remaining.contains(*id)) dropped.emplace_back(*id);
    }
    for (const std::string& id : dropped) entry.relationships.remove(id);
    touch(slide);
    return {};
}

} // namespace core::document::presentation
