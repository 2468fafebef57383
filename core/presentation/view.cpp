/*
 * Turns the parsed XML of a slide into the plain Slide value kept in views. Presentation::view
 * gathers the layout, master and palette, then walk goes down the shape tree with a group
 * transform and a path of child indexes. Elements become text shapes, tables or other objects,
 * with frames mapped to slide coordinates. What a placeholder leaves out is looked up on the
 * layout, then on the master. touch and refresh_all store the results, so views must be rebuilt
 * after the XML changes.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/presentation/edit.hpp"
#include "core/presentation/presentation.hpp"

namespace core::document::presentation {

namespace {

// Maps the child coordinates of a group to slide coordinates: subtract child, multiply by scale,
// add offset. The defaults are the identity, used for the top of the tree.
struct GroupTransform {
    std::int64_t offset_x = 0;
    std::int64_t offset_y = 0;
    double scale_x = 1.0;
    double scale_y = 1.0;
    std::int64_t child_x = 0;
    std::int64_t child_y = 0;
};

// What a slide's shapes fall back on. The pointers are borrowed from the presentation and are null
// when the slide has no layout or the layout's master is not found.
struct Inheritance {
    color::Palette palette;
    const LayoutEntry* layout = nullptr;
    const xml::Element* master = nullptr;
};

// Collected over the whole walk, nested groups included, while items receives top-level entries
// only. ShapeItem and TableItem hold positions in shapes and tables, so those vectors must not be
// reordered.
struct Output {
    std::vector<TextShape> shapes;
    std::vector<SlideObject> objects;
    std::vector<table::SlideTable> tables;
    std::vector<edit::SlideItem> items;
};

// With child_x 200, scale_x 0.5 and offset_x 1000, an x of 600 becomes (600 - 200) * 0.5 + 1000 =
// 1200. Extents are lengths, so they are scaled but not shifted: a cx of 800 becomes 400.
Frame map(const GroupTransform& t, const Frame& f) {
    return Frame{saturate((static_cast<double>(f.x) - static_cast<double>(t.child_x)) * t.scale_x +
                          static_cast<double>(t.offset_x)),
                 saturate((static_cast<double>(f.y) - static_cast<double>(t.child_y)) * t.scale_y +
                          static_cast<double>(t.offset_y)),
                 saturate(static_cast<double>(f.cx) * t.scale_x), saturate(static_cast<double>(f.cy) * t.scale_y)};
}

// The whole text must be a number: "18pt", an empty string or a leading plus sign gives nullopt,
// since from_chars stops early or fails.
std::optional<float> parse_float(std::string_view text) {
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The attribute counts hundredths of a point, so sz="1800" gives 18. A malformed value reads as
// absent, which lets callers go on to the next source.
std::optional<float> size_of(const xml::Element& properties) {
    auto sz = properties.attr("sz");
    if (!sz) return std::nullopt;
    auto value = parse_float(*sz);
    if (!value) return std::nullopt;
    return *value / 100.0f;
}

// A missing attribute and any text other than "1" or "true" both count as off.
bool flag(const xml::Element& properties, std::string_view name) {
    auto value = properties.attr(name);
    return value && (*value == "1" || *value == "true");
}

// Zero-based list level. Missing, malformed and too large values all fall back to 0, so "+2" gives
// 2 while "-1" and "256" give 0.
std::uint8_t paragraph_level(const xml::Element& paragraph) {
    const xml::Element* ppr = paragraph.child("pPr");
    if (ppr == nullptr) return 0;
    std::string_view text = ppr->attr("lvl").value_or("");
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return 0;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Checked after every digit, so value is at most 255 before the next multiplication and
        // cannot overflow however long the text is.
        if (value > 255) return 0;
    }
    return static_cast<std::uint8_t>(value);
}

// A null body gives no paragraphs. Other children, such as bodyPr and lstStyle, are skipped, so
// positions in the result count p elements and not XML children.
std::vector<TextParagraph> body_paragraphs(const xml::Element* body, const color::Palette& palette) {
    std::vector<TextParagraph> out;
    if (body == nullptr) return out;
    for (const xml::Element& p : body->elements())
        if (p.is("p"))
            out.push_back(TextParagraph{runs::paragraph_runs(p, palette), runs::end_style(p, palette), paragraph_level(p)});
    return out;
}

// Folds placeholder types that inherit from one another into one name, so that a ctrTitle on a
// slide matches a title on the master. A missing type counts as body; types outside these two
// families, such as "dt", come back unchanged.
std::string_view normalised_type(const xml::Element& ph) {
    const std::string_view type = ph.attr("type").value_or("");
    if (type.empty() || type == "obj" || type == "body" || type == "subTitle") return "body";
    if (type == "title" || type == "ctrTitle") return "title";
    return type;
}

// Finds the counterpart of ph on a layout or master. An equal idx wins over the type; without such
// a match the first shape of the same normalised type is taken. Direct children of spTree are
// looked at, so placeholders inside groups are not found.
const xml::Element* find_placeholder(const xml::Element& root, const xml::Element& ph, bool try_idx) {
    const xml::Element* c_sld = root.child("cSld");
    const xml::Element* tree = c_sld == nullptr ? nullptr : c_sld->child("spTree");
    if (tree == nullptr) return nullptr;
    if (try_idx)
        if (auto idx = ph.attr("idx"))
            for (const xml::Element& candidate : tree->elements()) {
                if (!candidate.is("sp")) continue;
                const xml::Element* other = placeholder_of(candidate);
                // Compared as text, not as numbers, so "1" and "01" do not match.
                if (other != nullptr && other->attr("idx") == idx) return &candidate;
            }
    for (const xml::Element& candidate : tree->elements()) {
        if (!candidate.is("sp")) continue;
        const xml::Element* other = placeholder_of(candidate);
        if (other != nullptr && normalised_type(*other) == normalised_type(ph)) return &candidate;
    }
    return nullptr;
}

// The shapes a placeholder inherits from, nearest first: layout, then master. Callers take the
// first value they find, so this order decides which one wins.
std::vector<const xml::Element*> sources(const Inheritance& inheritance, const xml::Element& ph) {
    std::vector<const xml::Element*> out;
    const xml::Element* layout_source = nullptr;
    if (inheritance.layout != nullptr) layout_source = find_placeholder(inheritance.layout->root, ph, true);
    if (layout_source != nullptr) out.push_back(layout_source);
    if (inheritance.master != nullptr) {
        // The layout's placeholder is the better key for the master, because a slide placeholder
        // may carry just an idx. With idx="10" and no type it would count as body, although its
        // layout counterpart may be a "dt". The idx is not used on the master.
        const xml::Element* key = layout_source != nullptr ? placeholder_of(*layout_source) : &ph;
        if (key != nullptr)
            if (const xml::Element* master_source = find_placeholder(*inheritance.master, *key, false))
                out.push_back(master_source);
    }
    return out;
}

const xml::Element* level_properties(const xml::Element* list_style, std::uint8_t level) {
    if (list_style == nullptr) return nullptr;
    // Levels count from 0 but the element names from 1, so level 0 reads lvl1pPr.
    return list_style->child(fmt::format("lvl{}pPr", static_cast<unsigned>(level) + 1));
}

// The size sits one step deeper than the alignment, in the level's defRPr. Any missing link in the
// chain gives nullopt, and the caller moves on to the next source.
std::optional<float> list_size(const xml::Element* list_style, std::uint8_t level) {
    const xml::Element* props = level_properties(list_style, level);
    const xml::Element* def = props == nullptr ? nullptr : props->child("defRPr");
    return def == nullptr ? std::nullopt : size_of(*def);
}

std::optional<std::string_view> list_align(const xml::Element* list_style, std::uint8_t level) {
    const xml::Element* props = level_properties(list_style, level);
    return props == nullptr ? std::nullopt : props->attr("algn");
}

const xml::Element* list_style_of(const xml::Element* body) { return body == nullptr ? nullptr : body->child("lstStyle"); }

// The last fallback for size and alignment. Shapes that are not placeholders have the role Other
// and so use otherStyle.
const xml::Element* master_style(const Inheritance& inheritance, PlaceholderRole role) {
    if (inheritance.master == nullptr) return nullptr;
    const xml::Element* styles = inheritance.master->child("txStyles");
    if (styles == nullptr) return nullptr;
    return styles->child(role == PlaceholderRole::Title  ? "titleStyle"
                         : role == PlaceholderRole::Body ? "bodyStyle"
                                                         : "otherStyle");
}

// Colour from the shape's style element, where reference names the child to read, such as
// "fillRef" or "lnRef". An idx of "0" refers to no theme style, so its colour is ignored.
std::optional<color::Rgb> style_color(const xml::Element& shape, std::string_view reference, const color::Palette& palette) {
    const xml::Element* style = shape.child("style");
    const xml::Element* ref = style == nullptr ? nullptr : style->child(reference);
    if (ref == nullptr || ref->attr("idx") == "0") return std::nullopt;
    // The colour is the first child element of the reference, so the loop returns in its first
    // round.
    for (const xml::Element& first : ref->elements()) return palette.color(first);
    return std::nullopt;
}

// The shape's own properties come before its style. Null properties go straight to the style.
std::optional<color::Rgb> fill_or_style(const xml::Element* properties, const xml::Element& shape,
                                        std::string_view reference, const color::Palette& palette) {
    if (properties != nullptr) {
        auto fill = palette.fill(*properties);
        if (auto* rgb = std::get_if<color::Rgb>(&fill)) return *rgb;
        // An Uncoloured fill ends the search. Falling through here would let the style colour a
        // shape whose own properties already gave an answer.
        if (std::holds_alternative<color::Uncoloured>(fill)) return std::nullopt;
    }
    return style_color(shape, reference, palette);
}

// Builds one shape with its inherited values resolved. Size, alignment and anchor are single
// values for the whole shape, while the paragraphs keep the styles written on their own runs. Each
// search below goes from the shape outwards and stops at the first hit.
std::optional<TextShape> text_shape(const xml::Element& sp, const GroupTransform& transform,
                                    const std::vector<std::size_t>& path, const Inheritance& inheritance) {
    const xml::Element* ph = placeholder_of(sp);
    const xml::Element* body = sp.child("txBody");
    const xml::Element* sp_pr = sp.child("spPr");
    // An sp with none of the three has nothing to show. walk then adds neither a shape nor an item
    // for it.
    if (sp_pr == nullptr && ph == nullptr && body == nullptr) return std::nullopt;
    TextShape shape;
    if (const xml::Element* c_nv_pr = sp.find("cNvPr")) {
        shape.name = c_nv_pr->attr("name").value_or("");
        // A missing or unreadable id becomes 0, so 0 does not identify a shape.
        shape.id = parse_u32(c_nv_pr->attr("id").value_or("")).value_or(0);
    }
    shape.placeholder = ph != nullptr;
    shape.role = ph == nullptr                       ? PlaceholderRole::Other
                 : normalised_type(*ph) == "title" ? PlaceholderRole::Title
                 : normalised_type(*ph) == "body"  ? PlaceholderRole::Body
                                                   : PlaceholderRole::Other;
    shape.paragraphs = body_paragraphs(body, inheritance.palette);
    // The first paragraph's level stands for the whole shape when list styles are searched for
    // size and alignment.
    const std::uint8_t level = shape.paragraphs.empty() ? 0 : shape.paragraphs.front().level;
    const auto inherited = ph == nullptr ? std::vector<const xml::Element*>{} : sources(inheritance, *ph);

    auto frame = own_frame(sp);
    // A placeholder without its own xfrm takes the place of its layout counterpart, or failing
    // that the master's.
    for (std::size_t i = 0; !frame && i < inherited.size(); ++i) frame = own_frame(*inherited[i]);
    if (frame) shape.frame = map(transform, *frame);

    if (body != nullptr) {
        std::vector<const xml::Element*> props;
        body->collect("rPr", props);
        // The assignment in the condition is meant: it stores the size and tests whether there was
        // one. The first run with a readable size speaks for the shape; endParaRPr is tried
        // afterwards, which gives a text without sized runs its size.
        for (const xml::Element* p : props)
            if ((shape.size = size_of(*p))) break;
        if (!shape.size) {
            props.clear();
            body->collect("endParaRPr", props);
            for (const xml::Element* p : props)
                if ((shape.size = size_of(*p))) break;
        }
    }
    // Next come the shape's own list style, those of the layout and master placeholders, and the
    // master's text styles. If the runs have no sz and the layout has lvl1pPr with a defRPr of
    // sz="2400", a level 0 shape gets 24. The size stays unset if nothing matches.
    if (!shape.size) shape.size = list_size(list_style_of(body), level);
    for (const xml::Element* source : inherited)
        if (!shape.size) shape.size = list_size(list_style_of(source->child("txBody")), level);
    const xml::Element* style = master_style(inheritance, shape.role);
    if (!shape.size) shape.size = list_size(style, level);

    // The same order as for the size, but starting from the pPr of the first paragraph, even if
    // later ones differ.
    std::optional<std::string_view> align;
    if (body != nullptr)
        if (const xml::Element* first = body->child("p"))
            if (const xml::Element* ppr = first->child("pPr")) align = ppr->attr("algn");
    if (!align) align = list_align(list_style_of(body), level);
    for (const xml::Element* source : inherited)
        if (!align) align = list_align(list_style_of(source->child("txBody")), level);
    if (!align) align = list_align(style, level);
    // Any other value found, such as "just", has already ended the search and is shown as Left, as
    // is no value at all.
    shape.align = align == "r" ? TextAlign::Right : align == "ctr" ? TextAlign::Center : TextAlign::Left;

    // The anchor sits on bodyPr, not in list styles, so neither the level nor the master's text
    // styles play a part. With no value the shape is anchored at the top.
    const auto anchor_of = [](const xml::Element* b) -> std::optional<std::string_view> {
        const xml::Element* body_pr = b == nullptr ? nullptr : b->child("bodyPr");
        return body_pr == nullptr ? std::nullopt : body_pr->attr("anchor");
    };
    auto anchor = anchor_of(body);
    for (const xml::Element* source : inherited)
        if (!anchor) anchor = anchor_of(source->child("txBody"));
    shape.anchor = anchor == "b" ? TextAnchor::Bottom : anchor == "ctr" ? TextAnchor::Center : TextAnchor::Top;

    shape.fill = fill_or_style(sp_pr, sp, "fillRef", inheritance.palette);
    // A null line, from a missing spPr or ln, makes fill_or_style use lnRef directly.
    const xml::Element* line = sp_pr == nullptr ? nullptr : sp_pr->child("ln");
    shape.line = fill_or_style(line, sp, "lnRef", inheritance.palette);
    shape.color = style_color(sp, "fontRef", inheritance.palette);
    shape.geometry = edit::geometry_of(sp);
    // Child indexes from spTree down to this sp, by which the element can be found again in the
    // XML.
    shape.path = path;
    return shape;
}

// Number of columns or rows a cell covers. Missing, malformed and overflowing values count as 1,
// while a written "0" is returned as 0.
std::uint64_t span(const xml::Element& cell, std::string_view name) {
    std::string_view text = cell.attr(name).value_or("");
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return 1;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 1;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so value * 10 + digit cannot wrap. With a maximum of 25 and a
        // value of 2, digit 5 passes since (25 - 5) / 10 is 2, but digit 6 does not since (25 - 6)
        // / 10 is 1.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return 1;
        value = value * 10 + digit;
    }
    return value;
}

// The frame comes in already mapped to the slide. Column widths and row heights are still in the
// units of the enclosing group, so they are scaled here; as lengths they need no offset.
table::SlideTable read_table(const xml::Element& tbl, std::optional<Frame> frame, double scale_x, double scale_y,
                             const color::Palette& palette, const std::vector<std::size_t>& path) {
    table::SlideTable out;
    if (const xml::Element* grid = tbl.child("tblGrid"))
        for (const xml::Element& col : grid->elements())
            if (col.is("gridCol")) out.columns.push_back(saturate(static_cast<double>(emu(col, "w")) * scale_x));
    for (const xml::Element& tr : tbl.elements()) {
        if (!tr.is("tr")) continue;
        table::TableRow row;
        row.height = saturate(static_cast<double>(emu(tr, "h")) * scale_y);
        for (const xml::Element& tc : tr.elements()) {
            if (!tc.is("tc")) continue;
            table::TableCell cell;
            cell.paragraphs = body_paragraphs(tc.child("txBody"), palette);
            cell.grid_span = span(tc, "gridSpan");
            cell.row_span = span(tc, "rowSpan");
            // Cells covered by a merge are marked but still added, so a cell's position in the row
            // stays the same as in the XML.
            cell.merged = tc.attr("hMerge").has_value() || tc.attr("vMerge").has_value();
            if (const xml::Element* tc_pr = tc.child("tcPr")) {
                auto fill = palette.fill(*tc_pr);
                // Any fill that is not a plain colour leaves cell.fill at its default.
                if (auto* rgb = std::get_if<color::Rgb>(&fill)) cell.fill = *rgb;
                const auto anchor = tc_pr->attr("anchor");
                cell.anchor = anchor == "ctr" ? TextAnchor::Center : anchor == "b" ? TextAnchor::Bottom : TextAnchor::Top;
            }
            row.cells.push_back(std::move(cell));
        }
        out.rows.push_back(std::move(row));
    }
    out.frame = frame;
    out.path = path;
    return out;
}

// Tells the content of a graphicFrame by the end of its graphicData uri. Newer chart types carry
// "chartex" inside the uri instead, hence the second test. Without graphicData the kind is Other.
ObjectKind graphic_kind(const xml::Element& frame) {
    const xml::Element* data = frame.find("graphicData");
    const std::string_view uri = data == nullptr ? std::string_view{} : data->attr("uri").value_or("");
    if (uri.ends_with("/chart") || uri.find("chartex") != std::string_view::npos) return ObjectKind::Chart;
    if (uri.ends_with("/diagram")) return ObjectKind::Diagram;
    if (uri.ends_with("/ole")) return ObjectKind::Ole;
    return ObjectKind::Other;
}

// Visits the children in document order and calls itself for groups. path is shared by all levels
// of the recursion and must be the same on return as on entry, so every push_back is matched by
// the pop_back at the end of the round.
void walk(const xml::Element& container, std::vector<std::size_t>& path, const GroupTransform& transform,
          const Inheritance& inheritance, const opc::Relationships& rels, Output& out) {
    // Taken before the first push_back. It holds for the outermost call alone, since a nested call
    // gets a path that already contains its group's index.
    const bool top = path.empty();
    // Counts all child nodes, not just elements, because path and item indexes refer to
    // container.children. Skipped nodes still use up an index.
    for (std::size_t i = 0; i < container.children.size(); ++i) {
        const xml::Element* child = container.children[i].element();
        if (child == nullptr) continue;
        path.push_back(i);
        std::optional<edit::SlideItem> item;
        const std::string_view name = child->local();
        if (name == "sp") {
            if (auto shape = text_shape(*child, transform, path, inheritance)) {
                // The size before push_back is the index the shape is about to get, so the item
                // must be made first. The frame is also read here, before the shape is moved away.
                item = edit::SlideItem{shape->frame, edit::ShapeItem{out.shapes.size()}, i};
                out.shapes.push_back(std::move(*shape));
            }
        } else if (name == "pic" || name == "cxnSp" || name == "contentPart") {
            SlideObject object;
            if (auto frame = own_frame(*child)) object.frame = map(transform, *frame);
            if (name == "pic") {
                object.kind = ObjectKind::Picture;
                if (const xml::Element* blip = child->find("blip"))
                    if (auto embed = blip->attr("embed")) object.part = rels.target(*embed);
            }
            item = edit::SlideItem{object.frame, edit::ObjectItem{object.kind}, i};
            out.objects.push_back(std::move(object));
        } else if (name == "graphicFrame") {
            std::optional<Frame> frame;
            // A graphicFrame has its xfrm as a direct child and not inside spPr, so own_frame
            // would not find it.
            if (const xml::Element* xfrm = child->child("xfrm"))
                if (auto own = xfrm_frame(*xfrm)) frame = map(transform, *own);
            if (const xml::Element* tbl = child->find("tbl")) {
                item = edit::SlideItem{frame, edit::TableItem{out.tables.size()}, i};
                out.tables.push_back(read_table(*tbl, frame, transform.scale_x, transform.scale_y, inheritance.palette, path));
            } else {
                SlideObject object{frame, std::nullopt, graphic_kind(*child)};
                item = edit::SlideItem{frame, edit::ObjectItem{object.kind}, i};
                out.objects.push_back(std::move(object));
            }
        } else if (name == "grpSp") {
            // Without a complete xfrm the group adds no mapping of its own, and its children use
            // the surrounding transform.
            GroupTransform inner = transform;
            const xml::Element* gp = child->child("grpSpPr");
            const xml::Element* xfrm = gp == nullptr ? nullptr : gp->child("xfrm");
            if (xfrm != nullptr) {
                const xml::Element* off = xfrm->child("off");
                const xml::Element* ext = xfrm->child("ext");
                const xml::Element* ch_off = xfrm->child("chOff");
                const xml::Element* ch_ext = xfrm->child("chExt");
                if (off && ext && ch_off && ch_ext) {
                    // The group's own frame is mapped through the outer transform first. The new
                    // offset and scale are therefore relative to the slide, and nested groups need
                    // no chain of transforms.
                    const Frame placed = map(transform, Frame{emu(*off, "x"), emu(*off, "y"), emu(*ext, "cx"), emu(*ext, "cy")});
                    const std::int64_t ch_cx = emu(*ch_ext, "cx");
                    const std::int64_t ch_cy = emu(*ch_ext, "cy");
                    inner = GroupTransform{placed.x,
                                           placed.y,
                                           ch_cx == 0 ? 1.0 : static_cast<double>(placed.cx) / static_cast<double>(ch_cx),
                                           ch_cy == 0 ? 1.0 : static_cast<double>(placed.cy) / static_cast<double>(ch_cy),
                                           emu(*ch_off, "x"),
                                           emu(*ch_off, "y")};
                }
            }
            // The frame needs no mapping, because this item is kept at the top level only, where
            // the transform is the identity.
            item = edit::SlideItem{own_frame(*child), edit::GroupItem{}, i};
            walk(*child, path, inner, inheritance, rels, out);
        }
        if (top && item) out.items.push_back(std::move(*item));
        path.pop_back();
    }
}

// Body of the first sp whose placeholder type is literally "body". normalised_type is not used
// here, so a placeholder without a type is passed over. Null if there is no such shape or it has
// no txBody.
const xml::Element* notes_body(const xml::Element& notes_root) {
    const xml::Element* c_sld = notes_root.child("cSld");
    const xml::Element* tree = c_sld == nullptr ? nullptr : c_sld->child("spTree");
    if (tree == nullptr) return nullptr;
    for (const xml::Element& sp : tree->elements()) {
        if (!sp.is("sp")) continue;
        const xml::Element* ph = placeholder_of(sp);
        if (ph != nullptr && ph->attr("type") == "body") return sp.child("txBody");
    }
    return nullptr;
}

} // namespace

namespace runs {

// A line break becomes U+2028, which keeps it apart from the '\n' that joins paragraphs. Runs and
// fields give the text of their t child, or an empty string without one.
std::string piece_text(const xml::Element& child) {
    if (child.is("br")) return "\u2028";
    std::string out;
    if (const xml::Element* t = child.child("t")) t->append_text(out);
    return out;
}

// Accepts the same children as paragraph_runs, so the result equals the texts of those runs joined
// together. Keep the two filters in step.
std::string paragraph_text(const xml::Element& paragraph) {
    std::string out;
    for (const xml::Element& child : paragraph.elements())
        if (child.is("r") || child.is("br") || child.is("fld")) out += piece_text(child);
    return out;
}

// Reads what is written on the element itself, without inheritance. Null properties give the
// default style, and a missing size stays unset.
CharStyle style_of(const xml::Element* properties, const color::Palette& palette) {
    CharStyle style;
    if (properties == nullptr) return style;
    style.size = size_of(*properties);
    style.bold = flag(*properties, "b");
    style.italic = flag(*properties, "i");
    const auto underline = properties->attr("u");
    // Every underline kind other than "none" is reduced to a plain yes.
    style.underline = underline && *underline != "none";
    auto fill = palette.fill(*properties);
    if (auto* rgb = std::get_if<color::Rgb>(&fill)) style.color = *rgb;
    return style;
}

// Line breaks become runs of their own, and runs with empty text are kept, so the list follows the
// XML one to one.
std::vector<TextRun> paragraph_runs(const xml::Element& paragraph, const color::Palette& palette) {
    std::vector<TextRun> out;
    for (const xml::Element& child : paragraph.elements())
        if (child.is("r") || child.is("br") || child.is("fld"))
            out.push_back(TextRun{piece_text(child), style_of(child.child("rPr"), palette)});
    return out;
}

CharStyle end_style(const xml::Element& paragraph, const color::Palette& palette) {
    return style_of(paragraph.child("endParaRPr"), palette);
}

} // namespace runs

// The outline as one of a few simple kinds. A shape that states no geometry counts as a rectangle,
// while a custom outline or an unlisted preset is Other.
edit::Geometry edit::geometry_of(const xml::Element& shape) {
    const xml::Element* sp_pr = shape.child("spPr");
    if (sp_pr == nullptr || sp_pr->children.empty()) return Geometry::Rectangle;
    if (sp_pr->child("custGeom") != nullptr) return Geometry::Other;
    const xml::Element* preset = sp_pr->child("prstGeom");
    const auto prst = preset == nullptr ? std::nullopt : preset->attr("prst");
    if (!prst) return Geometry::Rectangle;
    if (*prst == "rect") return Geometry::Rectangle;
    if (*prst == "roundRect") return Geometry::Rounded;
    if (*prst == "ellipse") return Geometry::Ellipse;
    if (*prst == "rightArrow") return Geometry::Arrow;
    return Geometry::Other;
}

std::string TextParagraph::text() const {
    std::string out;
    for (const auto& run : runs) out += run.text;
    return out;
}

std::string TextShape::text() const {
    std::string out;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) out += '\n';
        out += paragraphs[i].text();
    }
    return out;
}

// Paragraphs without runs count as empty, and so does a shape without paragraphs. A lone line
// break does not, since its run holds U+2028.
bool TextShape::is_empty() const {
    return std::ranges::all_of(paragraphs, [](const TextParagraph& p) {
        return std::ranges::all_of(p.runs, [](const runs::TextRun& r) { return r.text.empty(); });
    });
}

std::string table::TableCell::text() const {
    std::string out;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) out += '\n';
        out += paragraphs[i].text();
    }
    return out;
}

// Both off and ext are required, so a position without a size gives no frame. The result is in the
// coordinates of the parent and not yet mapped.
std::optional<Frame> xfrm_frame(const xml::Element& xfrm) {
    const xml::Element* off = xfrm.child("off");
    const xml::Element* ext = xfrm.child("ext");
    if (off == nullptr || ext == nullptr) return std::nullopt;
    return Frame{emu(*off, "x"), emu(*off, "y"), emu(*ext, "cx"), emu(*ext, "cy")};
}

// The first spPr or grpSpPr among the direct children decides. If it has no xfrm the answer is
// nullopt, which makes text_shape look at the inherited shapes.
std::optional<Frame> own_frame(const xml::Element& shape) {
    for (const xml::Element& child : shape.elements())
        if (child.is("spPr") || child.is("grpSpPr")) {
            const xml::Element* xfrm = child.child("xfrm");
            return xfrm == nullptr ? std::nullopt : xfrm_frame(*xfrm);
        }
    return std::nullopt;
}

// Builds the slide afresh from its XML and changes nothing in the presentation. index is not
// checked and must be below slides.size().
Slide Presentation::view(std::size_t index) const {
    const SlideEntry& entry = slides[index];
    Slide slide;
    Inheritance inheritance;
    inheritance.layout = layout_of(entry);
    // The master is reached through the layout, so a slide without a layout has no master either.
    if (inheritance.layout != nullptr)
        if (auto found = masters.find(inheritance.layout->master); found != masters.end())
            inheritance.master = &found->second;
    inheritance.palette = palette_of(entry);
    if (const xml::Element* c_sld = entry.root.child("cSld"))
        if (const xml::Element* tree = c_sld->child("spTree")) {
            Output out;
            std::vector<std::size_t> path;
            walk(*tree, path, GroupTransform{}, inheritance, entry.relationships, out);
            slide.shapes = std::move(out.shapes);
            slide.objects = std::move(out.objects);
            slide.tables = std::move(out.tables);
            slide.items = std::move(out.items);
        }
    slide.part = entry.part;
    slide.id = entry.id;
    if (inheritance.layout != nullptr) slide.layout = inheritance.layout->name;
    slide.hidden = entry.root.attr("show") == "0";
    if (entry.notes)
        if (const xml::Element* body = notes_body(entry.notes->root)) {
            // A flag rather than a test for empty notes, so that an empty first paragraph keeps
            // its line: the paragraphs "" and "a" give "\na".
            bool first = true;
            for (const xml::Element& p : body->elements()) {
                if (!p.is("p")) continue;
                if (!first) slide.notes += '\n';
                first = false;
                slide.notes += runs::paragraph_text(p);
            }
        }
    return slide;
}

// To be called after the XML of a slide was edited: marks it as changed and rebuilds its view.
// views must already have an entry at index, as it has after refresh_all.
void Presentation::touch(std::size_t index) {
    slides[index].changed = true;
    views[index] = view(index);
}

// Rebuilds all views in slide order, so that views[i] belongs to slides[i]. Unlike touch it marks
// no slide as changed.
void Presentation::refresh_all() {
    views.clear();
    for (std::size_t i = 0; i < slides.size(); ++i) views.push_back(view(i));
}

// A text key built from the id, the texts, the notes and the number of top-level items. Moving or
// recolouring a shape does not alter it. Id 256 with shapes "A" and "B", no notes and two items
// gives "256|A", the separator, then "B||2".
std::string slide_signature(const Slide& slide) {
    std::string texts;
    bool first = true;
    const auto add = [&](const std::string& text) {
        // Differs from the '\n' inside a text, so two shapes "a" and "b" do not look like one
        // shape with two paragraphs.
        if (!first) texts += '\x01';
        first = false;
        texts += text;
    };
    for (const auto& shape : slide.shapes) add(shape.text());
    for (const auto& table : slide.tables)
        for (const auto& row : table.rows)
            for (const auto& cell : row.cells) add(cell.text());
    return fmt::format("{}|{}|{}|{}", slide.id, texts, slide.notes, slide.items.size());
}

} // namespace core::document::presentation
