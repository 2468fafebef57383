// Runs, pictures and the hyperlink, field and tracked-change wrappers around
// them. Stored run properties are reconciled with the model, never rebuilt, so
// properties the model does not know survive.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <fmt/format.h>
#include <zlib.h>

#include "core/docx/markup.hpp"
#include "core/docx/property_readers.hpp"
#include "core/docx/writer.hpp"
#include "core/package/native_helpers.hpp"
#include "core/package/part_names.hpp"
#include "core/package/package_helpers.hpp"
#include "core/package/xml.hpp"

namespace core::document::docx {
namespace {

constexpr std::string_view image_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
constexpr std::string_view drawing_main = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr std::string_view drawing_picture = "http://schemas.openxmlformats.org/drawingml/2006/picture";
// One point is 12700 EMU, the unit DrawingML sizes are written in: 914400 EMU per inch divided by
// 72 points.
constexpr double emu_per_point = 12700.0;

std::string hex(Rgb c) { return fmt::format("{:02X}{:02X}{:02X}", c.red, c.green, c.blue); }

bool named(const xml::Element& e, std::string_view name) { return e.is(name); }

void remove_named(xml::Element& element, std::string_view name) {
    remove_children(element.children, [&](const xml::Element& e) { return named(e, name); });
}

const xml::Element* first_named(const xml::Element& element, std::string_view name) { return element.child(name); }

// Points to whole EMU, clamped to what the unsigned result can hold; 72 points gives 914400.
std::uint64_t emu(float points) {
    double value = std::round(static_cast<double>(points) * emu_per_point);
    // The negated test sends NaN to 0 along with zero and negative sizes.
    if (!(value > 0))
        return 0;
    // The bound is 2^64 as a double. It has to be tested before the cast, because converting an
    // out-of-range double to an integer is undefined in C++.
    if (value >= 1.8446744073709552e19)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

// Writes the size only when it differs from the stored one by 0.01 point (127 EMU) or more, so an
// untouched picture keeps its exact number. For 72 points a stored 914500 (72.008) stays, while
// 914700 (72.024) becomes 914400. A missing or unparsable attribute is always written.
void resize_attr(xml::Element& element, std::string_view attribute, float points) {
    if (auto stored = element.attr(attribute)) {
        if (auto v = parse_float(*stored); v && std::fabs(std::fabs(*v) / emu_per_point - points) < 0.01)
            return;
    }
    remove_attrs(element.attrs, {attribute});
    element.set_attr(attribute, std::to_string(emu(points)));
}

// Accepts null so that callers can pass the result of a lookup that found nothing.
void resize_drawing(float width, float height, xml::Element* element) {
    if (!element)
        return;
    resize_attr(*element, "cx", width);
    resize_attr(*element, "cy", height);
}

// A run without a size leaves any stored w:sz alone. Otherwise the stored element survives if it
// already means the same size.
void apply_size(xml::Element& properties, std::optional<float> size) {
    if (!size)
        return;
    if (const auto* sz = first_named(properties, "sz")) {
        if (auto v = sz->attr("val").and_then(parse_float); v && *v / 2 == *size)
            return;
    }
    remove_named(properties, "sz");
    // w:sz counts half-points, so 10.5 points is written as 21. Finer sizes are rounded: 10.3 also
    // ends up as 21.
    double half_points = std::round(static_cast<double>(*size) * 2.0);
    // The clamp keeps the value within 0 to 4294967295 before the cast.
    std::uint64_t written = half_points <= 0 ? 0 : half_points >= 4294967295.0 ? 4294967295u : static_cast<std::uint64_t>(half_points);
    properties.push(wel("sz").with_attr("w:val", std::to_string(written)));
}

// Compares colors as parsed values, so a stored element that already gives the wanted color keeps
// its other attributes too.
void apply_color(xml::Element& properties, std::optional<Rgb> color) {
    std::optional<Rgb> existing;
    if (const auto* c = first_named(properties, "color"))
        existing = c->attr("val").and_then(parse_hex);
    if (color && existing == color)
        return;
    if (color) {
        remove_named(properties, "color");
        properties.push(wel("color").with_attr("w:val", hex(*color)));
    } else if (existing) {
        // With no color in the model, only an element whose value parses as a hex color is
        // dropped. One that parse_hex cannot read never reached the model, so its absence there
        // says nothing and it stays.
        remove_children(properties.children, [](const xml::Element& e) {
            return e.is("color") && e.attr("val").and_then(parse_hex).has_value();
        });
    }
}

// Decides first whether the model's font disagrees with the stored one, and touches w:rFonts only
// then. The ascii name is the one compared, with hAnsi standing in when ascii is absent.
void apply_font(xml::Element& properties, const std::optional<Symbol>& font) {
    bool different = false;
    const auto* fonts = first_named(properties, "rFonts");
    if (fonts && fonts->attr("asciiTheme")) {
        // A theme font stands until the model names a font of its own.
        different = font.has_value();
    } else if (auto name = fonts ? (fonts->attr("ascii") ? fonts->attr("ascii") : fonts->attr("hAnsi")) : std::nullopt) {
        different = !(font && (*font->name()) == *name);
    } else {
        different = font.has_value();
    }
    if (!different)
        return;
    auto& entry = child_entry(properties, "rFonts");
    // Only the Latin names and their theme counterparts are replaced; fonts stored for other
    // scripts stay on the element. The theme attributes have to go as well, since in Word a theme
    // font takes precedence over a name beside it.
    remove_attrs(entry.attrs, {"ascii", "hAnsi", "asciiTheme", "hAnsiTheme"});
    if (font) {
        entry.set_attr("w:ascii", (*font->name()));
        entry.set_attr("w:hAnsi", (*font->name()));
    }
    prune(properties, "rFonts");
}

// A highlight can be stored as w:highlight or as w:shd with a hex fill, so both are cleared before
// a new one is written. Shading whose fill is not a hex color is kept.
void apply_highlight(xml::Element& properties, std::optional<Rgb> highlight) {
    if (read_highlight(properties) == highlight)
        return;
    remove_children(properties.children, [](const xml::Element& e) {
        return e.is("highlight") || (e.is("shd") && e.attr("fill").and_then(parse_hex).has_value());
    });
    if (!highlight)
        return;
    // w:highlight takes only a fixed set of color names, so a color without a name is written as
    // shading with that fill.
    if (auto name = highlight_name(*highlight))
        properties.push(wel("highlight").with_attr("w:val", *name));
    else
        properties.push(wel("shd").with_attr("w:val", "clear").with_attr("w:color", "auto").with_attr("w:fill", hex(*highlight)));
}

// A missing vertAlign and an unrecognized value both count as baseline, so a baseline run leaves
// either of them as it is.
void apply_vertical(xml::Element& properties, std::uint8_t vertical) {
    std::uint8_t existing = baseline;
    if (const auto* v = first_named(properties, "vertAlign")) {
        auto val = v->attr("val");
        existing = val == "superscript" ? superscript : val == "subscript" ? subscript : baseline;
    }
    if (existing == vertical)
        return;
    remove_named(properties, "vertAlign");
    if (vertical != baseline)
        properties.push(wel("vertAlign").with_attr("w:val", vertical == superscript ? "superscript" : "subscript"));
}

// Brings stored run properties in line with the model. The size, color, font, highlight and
// vertical steps each return early when the stored value already agrees.
void apply_run_style(xml::Element& properties, const RunStyle& style) {
    apply_toggle(properties, {"b"}, style.bold, wel("b"));
    apply_toggle(properties, {"i"}, style.italic, wel("i"));
    apply_toggle(properties, {"u"}, style.underline, wel("u").with_attr("w:val", "single"));
    apply_toggle(properties, {"strike", "dstrike"}, style.strike, wel("strike"));
    apply_size(properties, style.size);
    apply_color(properties, style.color);
    apply_font(properties, style.font);
    apply_highlight(properties, style.highlight);
    apply_vertical(properties, style.vertical);
    // The steps above append new elements at the end, but the schema fixes the order of the
    // children of w:rPr, so they are sorted last.
    sort_by_schema(properties.children, run_property_order);
}

// A style already present wins. When run() asks for several, the first request holds: code style,
// then note reference, then hyperlink, and all of them yield to a style stored in the base
// properties.
void set_character_style(xml::Element& properties, const std::string& id) {
    if (properties.child("rStyle"))
        return;
    properties.push(wel("rStyle").with_attr("w:val", id));
    sort_by_schema(properties.children, run_property_order);
}

// `linked`: the picture is the file the relationship points to, outside the package.
xml::Element new_drawing(std::uint32_t id, std::uint64_t cx, std::uint64_t cy, const std::string& rel, opc::Conformance conformance,
                         bool linked = false, std::string_view description = {}) {
    // The namespace URIs depend on the conformance class of the package, so the same terms are
    // used for the declarations and for the uri of graphicData.
    const std::string main_uri = opc::in_terms(drawing_main, conformance);
    const std::string picture_uri = opc::in_terms(drawing_picture, conformance);
    auto name = fmt::format("Picture {}", id);
    auto scx = std::to_string(cx);
    auto scy = std::to_string(cy);
    auto a = [](std::string_view n) { return xml::Element(fmt::format("a:{}", n)); };
    auto pic = [](std::string_view n) { return xml::Element(fmt::format("pic:{}", n)); };
    // The picture carries its own pic declaration, and the a prefix is declared twice below
    // because graphicFrameLocks and graphic sit in separate branches. The wp and r prefixes get no
    // declaration here and must already be in scope where the drawing is placed.
    auto picture = pic("pic")
                       .with_attr("xmlns:pic", picture_uri)
                       .with_child(pic("nvPicPr")
                                       .with_child(pic("cNvPr").with_attr("id", "0").with_attr("name", name))
                                       .with_child(pic("cNvPicPr")))
                       .with_child(pic("blipFill")
                                       .with_child(a("blip").with_attr(linked ? "r:link" : "r:embed", rel))
                                       .with_child(a("stretch").with_child(a("fillRect"))))
                       .with_child(pic("spPr")
                                       .with_child(a("xfrm")
                                                       .with_child(a("off").with_attr("x", "0").with_attr("y", "0"))
                                                       .with_child(a("ext").with_attr("cx", scx).with_attr("cy", scy)))
                                       .with_child(a("prstGeom").with_attr("prst", "rect").with_child(a("avLst"))));
    // The size appears twice, in wp:extent for the layout frame and in a:ext for the picture's
    // shape; both come from the same cx and cy.
    auto inline_ = xml::Element("wp:inline")
                       .with_attr("distT", "0")
                       .with_attr("distB", "0")
                       .with_attr("distL", "0")
                       .with_attr("distR", "0")
                       .with_child(xml::Element("wp:extent").with_attr("cx", scx).with_attr("cy", scy))
                       .with_child(description.empty()
                                       ? xml::Element("wp:docPr").with_attr("id", std::to_string(id)).with_attr("name", name)
                                       : xml::Element("wp:docPr")
                                             .with_attr("id", std::to_string(id))
                                             .with_attr("name", name)
                                             .with_attr("descr", std::string(description)))
                       .with_child(xml::Element("wp:cNvGraphicFramePr")
                                       .with_child(a("graphicFrameLocks")
                                                       .with_attr("xmlns:a", main_uri)
                                                       .with_attr("noChangeAspect", "1")))
                       .with_child(a("graphic")
                                       .with_attr("xmlns:a", main_uri)
                                       .with_child(a("graphicData").with_attr("uri", picture_uri).with_child(std::move(picture))));
    return wel("drawing").with_child(std::move(inline_));
}

// The elements naming the picture's relationship: DrawingML's blip, VML's imagedata.
void collect_embeds(xml::Element& element, std::vector<xml::Element*>& out) {
    // A blip that only links to an outside file has no embed attribute and is passed over. The
    // collected pointers lead into the tree, so callers may change attributes but must not add or
    // remove elements while they hold them.
    if ((element.is("blip") && element.attr("embed")) || (element.is("imagedata") && element.attr("id")))
        out.push_back(&element);
    for (auto& child : element.elements_mut())
        collect_embeds(child, out);
}

// Same name and attributes; children are not compared.
bool same_head(const xml::Element& a, const xml::Element& b) { return a.name == b.name && a.attrs == b.attrs; }

// The comment a run of text (not a reference atom) is tied to.
std::optional<std::size_t> anchored_comment(const Run& run) {
    // A reference atom is the mark itself rather than commented text, so it counts as tied to
    // nothing.
    return run.text != atom_text ? run.comment : std::nullopt;
}

} // namespace

// The single gate for stored markup: an empty result tells the caller to build the element from
// the model instead.
std::optional<xml::Element> Writer::usable(const Box<Native>& native) const {
    return package::parse_native(native, DocFormat::Docx, m_keep_natives);
}

// Takes one of three routes: a link to an outside file, the stored drawing with its relationship
// and size brought up to date, or a new drawing around an embedded copy. An index past the image
// list writes nothing.
std::vector<xml::Element> Writer::image(std::optional<xml::Element> properties, std::size_t index, std::string_view description) {
    if (index >= m_document.images.size())
        return {};
    const auto& picture = m_document.images[index];
    auto [width, height] = package::image_extent(picture);
    if (picture.linked_only()) {
        // Nothing to embed: the file keeps the address, as a picture linked to an outside file.
        auto rel = relationships().insert(image_type, picture.link, true);
        // Raised before use, so each drawing built here gets an id of its own.
        ++m_drawing_id;
        return {run_with(std::move(properties), {new_drawing(m_drawing_id, emu(width), emu(height), rel, conformance(), true, description)})};
    }
    if (auto stored = usable(picture.native)) {
        // A drawing pasted from another part or document names a relationship
        // that is missing here or leads to other bytes: relate its own copy.
        std::vector<xml::Element*> blips;
        collect_embeds(*stored, blips);
        for (auto* blip : blips) {
            // DrawingML names the relationship in r:embed and VML in r:id; the rest of the loop
            // treats them alike.
            std::string_view name = blip->is("blip") ? "embed" : "id";
            auto id = *blip->attr(name);
            // An id that already leads to this picture's bytes is kept, so no second media part is
            // written for it.
            if (!embeds_picture(id, picture)) {
                remove_attrs(blip->attrs, {name});
                blip->set_attr(fmt::format("r:{}", name), relate(index));
            }
        }
        // A stored drawing holds its size in the frame and again in the picture's shape, so both
        // are updated to agree.
        for (auto& child : stored->elements_mut()) {
            resize_drawing(width, height, child.child("extent"));
            auto* data = child.child("graphic") ? child.child("graphic")->child("graphicData") : nullptr;
            xml::Element* ext = data;
            // Walks down from graphicData to the shape's a:ext. A missing step leaves null, which
            // the call below ignores, so markup of another shape is written with its inner size
            // unchanged.
            for (auto step : {"pic", "spPr", "xfrm", "ext"})
                ext = ext ? ext->child(step) : nullptr;
            resize_drawing(width, height, ext);
        }
        return {run_with(std::move(properties), {std::move(*stored)})};
    }
    auto rel = relate(index);
    ++m_drawing_id;
    return {run_with(std::move(properties), {new_drawing(m_drawing_id, emu(width), emu(height), rel, conformance(), false, description)})};
}

// Looks a part up in the archive the document was read from. Returns null when natives are not
// kept, there is no source, the archive does not open or the part is not in it. The pointer leads
// into the cached archive.
const package::ZipEntry* Writer::source_entry(std::string_view part) const {
    if (!m_keep_natives || !m_document.source)
        return nullptr;
    // The outer optional records that opening was tried, the inner one whether it worked, so an
    // archive that fails to open is not tried again for each picture.
    if (!m_source_zip) {
        const auto& source = *m_document.source;
        auto opened = package::ZipArchive::open(std::string_view(reinterpret_cast<const char*>(source.data()), source.size()));
        m_source_zip.emplace(opened ? std::optional(std::move(*opened)) : std::nullopt);
    }
    auto index = *m_source_zip ? (**m_source_zip).find(part) : std::nullopt;
    return index ? &(**m_source_zip).entries()[*index] : nullptr;
}

// True when the relationship id resolves, within the part being written, to exactly this picture's
// data. An id copied from another part may exist here and still mean something else, so finding it
// is not enough.
bool Writer::embeds_picture(std::string_view id, const Image& picture) const {
    // A part with relationships of its own is checked against those, otherwise the main part's are
    // used.
    const auto& rels = m_part_rels ? *m_part_rels : m_parts.rels;
    auto part = rels.target(id);
    if (!part)
        return false;
    const auto& data = picture.data;
    // A media part the save reopened is judged by its central-directory size
    // and CRC, so placing a picture never inflates the part.
    if (const auto* entry = source_entry(*part)) {
        // The size is compared first, so the CRC of the picture is computed only when the lengths
        // match.
        return entry->size == data.size()
            && entry->crc == crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size());
    }
    // Parts not found in the source archive are compared byte for byte.
    auto bytes = m_package.read(*part);
    if (!bytes || !*bytes)
        return false;
    return **bytes == std::string_view(reinterpret_cast<const char*>(data.data()), data.size());
}

// Gives the relationship id for an embedded image, storing its bytes on first use. The m_media
// entry lets later placements of the same image reuse the part. The index must be within the image
// list; image() checks it before calling.
std::string Writer::relate(std::size_t index) {
    const auto& picture = m_document.images[index];
    std::string rel;
    if (auto found = m_media.find(index); found != m_media.end()) {
        rel = found->second;
    } else {
        auto ext = package::image_extension(picture);
        if (ext.empty())
            ext = "bin";
        auto folder = opc::directory(m_parts.main);
        auto base = opc::resolve_target(folder, "media/ravilo_image");
        // The name is made unique within the package so that media already there is not
        // overwritten.
        auto name = m_package.unique_name(base, ext);
        const auto& bytes = picture.data;
        m_package.put(name, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        // A part needs a content type, and a default for the extension covers this one without an
        // entry of its own.
        m_parts.content_types.ensure_default(ext, package::media_type(ext));
        // The target is written relative to the main part's folder: with a main part in word, a
        // file in word/media is reached through media/.
        rel = relationships().insert(image_type, opc::relative_to(folder, name), false);
        m_media.emplace(index, rel);
    }
    return rel;
}

// Writes one run without its wrappers, which paragraph_content() opens around it. The cases below
// are tried in order and the first that fits returns, so their order matters. An empty vector is a
// valid result and means the run adds nothing here.
Result<std::vector<xml::Element>> Writer::run(const Run& run, std::optional<xml::Element> base, bool deleted,
                                              LinkMode mode) {
    xml::Element properties = base ? std::move(*base) : wel("rPr");
    apply_run_style(properties, run.style);
    if (run.style.code)
        set_character_style(properties, m_parts.styles.ensure({Preset::Kind::CodeCharacter, 0}));
    if (run.note && !run.wrapper)
        set_character_style(properties, m_parts.styles.ensure({Preset::Kind::FootnoteReference, 0}));
    else if (mode == LinkMode::Linked)
        set_character_style(properties, m_parts.styles.ensure({Preset::Kind::Hyperlink, 0}));
    // Once the link is gone, the run should stop looking like one. Only the hyperlink style is
    // removed; any other character style stays.
    if (mode == LinkMode::Unlinked) {
        if (const auto* style = properties.child("rStyle"); style && style->attr("val")
            && *style->attr("val") == m_parts.styles.canonical({Preset::Kind::Hyperlink, 0}))
            remove_named(properties, "rStyle");
    }
    // Properties that end up empty are left out, so a plain run does not gain an empty w:rPr.
    std::optional<xml::Element> props;
    if (!properties.children.empty())
        props = std::move(properties);

    if (run.note) {
        // A note index without an assigned id writes nothing, since a reference to a missing
        // footnote would be invalid.
        if (*run.note >= m_note_ids.size())
            return std::vector<xml::Element>{};
        return std::vector{run_with(std::move(props), {wel("footnoteReference").with_attr("w:id", m_note_ids[*run.note])})};
    }
    // An endnote read from another format: a package of its own has its endnotes part.
    if (auto endnote = run.endnote(); endnote && *endnote < m_document.endnotes.size() && !m_keep_natives && !usable(run.native)) {
        // Each endnote is listed once, in the order of first reference, however many runs refer to
        // it.
        if (std::ranges::find(m_endnotes_referenced, *endnote) == m_endnotes_referenced.end())
            m_endnotes_referenced.push_back(*endnote);
        if (!props)
            props = wel("rPr");
        set_character_style(*props, m_parts.styles.ensure({Preset::Kind::FootnoteReference, 0}));
        return std::vector{run_with(std::move(props), {wel("endnoteReference").with_attr("w:id", endnote_id(*endnote))})};
    }
    // The "1" is only the cached result. The w:fldSimple that paragraph_content() puts around it
    // carries the instruction, from which the page number is worked out on layout.
    if (run.field)
        return std::vector{text_run("1", std::move(props), "t")};
    if (run.image) {
        // Text from a native of another format serves as the picture's description; a Docx native
        // passes none.
        auto written = image(std::move(props), *run.image, run.native && run.native->format != DocFormat::Docx ? run.native->text : "");
        // A linked picture carries the link itself too, which office suites keep on the picture.
        if (run.style.link && !run.style.link->name()->starts_with('#'))
            for (auto& element : written)
                if (auto* properties = element.find("docPr"); properties && !properties->child("hlinkClick"))
                    properties->push(xml::Element("a:hlinkClick")
                                         .with_attr("xmlns:a", opc::in_terms(drawing_main, conformance()))
                                         .with_attr("r:id", relationships().link(*run.style.link->name())));
        return written;
    }
    // A comment reference with no usable markup is rebuilt here, provided the comment has an id in
    // this file.
    if (run.comment && run.text == atom_text && !usable(run.native) && comment_id(*run.comment)) {
        const auto& id = *comment_id(*run.comment);
        return std::vector{run_with(std::move(props), {wel("commentReference").with_attr("w:id", id)})};
    }
    // The source's own markup shows it elsewhere.
    if (m_keep_natives && package::is_source_copy(run.native, DocFormat::Docx))
        return std::vector<xml::Element>{};
    if (!run.native) {
        if (run.text.empty())
            return std::vector<xml::Element>{};
        // Text inside w:del has to be w:delText; w:t is for text that is still there.
        return std::vector{text_run(run.text, std::move(props), deleted ? "delText" : "t")};
    }
    if (auto stored = usable(run.native)) {
        // Stored markup that is not a run is written whole, without the properties worked out
        // above. For a run, the content is kept and those properties are applied.
        if (!stored->is("r"))
            return std::vector{std::move(*stored)};
        std::vector<xml::Element> children;
        for (const auto& child : stored->elements())
            children.push_back(child);
        return std::vector{run_with(std::move(props), std::move(children))};
    }
    if (!bookmark_marks(run.native, MarkSide::Inline).empty())
        return bookmarks(run.native, MarkSide::Inline);
    if (!run.hidden().empty()) {
        auto hidden = props ? std::move(*props) : wel("rPr");
        // w:vanish keeps the text in the file while marking it as hidden.
        hidden.push(wel("vanish"));
        return std::vector{text_run(run.hidden(), std::move(hidden), "t")};
    }
    // Last resort for a native that cannot be written as markup: its plain text, or nothing if it
    // has none.
    if (run.native->text.empty())
        return std::vector<xml::Element>{};
    return std::vector{text_run(run.native->text, std::move(props), "t")};
}

// Writes the bookmark marks a native carries on one side. Open ids live in m_open_bookmarks rather
// than in this call, so a bookmark may start in one paragraph and end in another.
std::vector<xml::Element> Writer::bookmarks(const Box<Native>& native, MarkSide side) {
    std::vector<xml::Element> out;
    auto marks = bookmark_marks(native, side);
    // Ends go before starts, so a bookmark that closes where the same name opens again takes the
    // old id and not the new one. An end without an open start is skipped.
    for (const auto& name : marks.ends) {
        if (auto open = m_open_bookmarks.find(name); open != m_open_bookmarks.end()) {
            out.push_back(wel("bookmarkEnd").with_attr("w:id", open->second));
            m_open_bookmarks.erase(open);
        }
    }
    for (const auto& name : marks.starts) {
        auto id = std::to_string(m_next_id++);
        out.push_back(wel("bookmarkStart").with_attr("w:id", id).with_attr("w:name", name));
        // A name with a range stays open until its end mark arrives. One without a range marks a
        // point, so its end follows at once.
        if (m_bookmark_ranges.ranged(name))
            m_open_bookmarks.emplace(name, id);
        else
            out.push_back(wel("bookmarkEnd").with_attr("w:id", id));
    }
    return out;
}

// "#name" leads to a bookmark of this document (w:anchor alone); any other
// target is a relationship, less the fragment the element's w:anchor gives.
void Writer::point_link(xml::Element& head, std::string_view target) {
    // For "#intro" the element gets w:anchor="intro" and loses any relationship id, which would
    // lead elsewhere.
    if (target.starts_with('#')) {
        remove_attrs(head.attrs, {"id"});
        if (head.attr("anchor") != target.substr(1)) {
            remove_attrs(head.attrs, {"anchor"});
            head.set_attr("w:anchor", target.substr(1));
        }
        return;
    }
    // With a stored anchor of "s2", the target "page.htm#s2" becomes a relationship to "page.htm"
    // and the anchor supplies the rest. If the target no longer ends in "#s2", the anchor is
    // outdated and is dropped.
    if (auto anchor = head.attr("anchor"); anchor && !anchor->empty()) {
        auto fragment = "#" + std::string(*anchor);
        if (target.ends_with(fragment))
            target.remove_suffix(fragment.size());
        else
            remove_attrs(head.attrs, {"anchor"});
    }
    auto id = relationships().link(target);
    remove_attrs(head.attrs, {"id"});
    head.set_attr("r:id", id);
}

// A revision opened again (a paragraph split at a page break, say) gets a new
// id: a part whose revision ids repeat does not open in Word.
xml::Element Writer::unique_revision(xml::Element head) {
    if (!head.is("ins") && !head.is("del") && !head.is("moveTo") && !head.is("moveFrom"))
        return head;
    auto id = head.attr("id");
    // The insert both tests and reserves the id: the first wrapper to use it keeps it, and a later
    // one goes on to get a fresh id.
    if (!id || m_revision_ids.insert(std::string(*id)).second)
        return head;
    std::string fresh;
    // The counter may run into an id taken from stored markup, so it advances until an insert
    // succeeds. If 7 is taken, 8 is tried next.
    do
        fresh = std::to_string(m_next_id++);
    while (!m_revision_ids.insert(fresh).second);
    remove_attrs(head.attrs, {"id"});
    head.set_attr("w:id", fresh);
    return head;
}

// Turns a paragraph's runs into elements, nesting each in its wrappers and sharing wrappers
// between neighbours where possible. Finished elements collect in content, while open holds the
// wrappers still being filled, outermost first. heads must stay the same length as open, since
// both are compared and popped by position.
Result<std::vector<xml::Element>> Writer::paragraph_content(const std::vector<Run>& runs) {
    std::vector<xml::Node> content;
    xml::Stack open;
    std::vector<xml::Element> heads; // the open wrappers as the runs name them
    FieldLinks fields;
    // A comment whose reference the paragraph keeps as read keeps its range
    // markers too; another's range is written here, its reference after it.
    std::vector<std::size_t> kept_ranges;
    // Done before the main loop because a range starts ahead of its reference, so the first
    // commented run already needs to know whether the markers are kept.
    for (const auto& run : runs) {
        if (run.comment && run.text == atom_text && usable(run.native))
            kept_ranges.push_back(*run.comment);
    }
    std::vector<std::pair<std::size_t, std::size_t>> ranges_to_close;  // the run ending each, the comment
    // The comment whose range this run should be given here, or nothing when the comment is out of
    // bounds or its stored markers are kept.
    auto tied = [&](const Run& run) -> std::optional<std::size_t> {
        auto comment = anchored_comment(run);
        if (comment && (*comment >= m_document.comments.size() || std::ranges::find(kept_ranges, *comment) != kept_ranges.end()))
            return std::nullopt;
        return comment;
    };
    for (std::size_t index = 0; index < runs.size(); ++index) {
        const auto& run = runs[index];
        // A range from an earlier paragraph ends here, its reference after it, or one to a later one starts.
        auto span_ends = m_comment_ranges.ends(run);
        auto span_starts = m_comment_ranges.starts(run);
        // Ends are written before starts, so two ranges meeting at this run follow each other
        // without overlapping. The ids are used unchecked, so m_comment_ranges may only hand out
        // comments that have one.
        for (auto comment : span_ends) {
            const auto& id = *this->comment_id(comment);
            xml::push_into(open, content, wel("commentRangeEnd").with_attr("w:id", id));
            xml::push_into(open, content, wel("r").with_child(wel("commentReference").with_attr("w:id", id)));
        }
        for (auto comment : span_starts)
            xml::push_into(open, content, wel("commentRangeStart").with_attr("w:id", *this->comment_id(comment)));
        // Such a run only stands for the markers just written, or for a reference placed
        // elsewhere, and has no content of its own to add.
        if (m_comment_ranges.moved(run) || !span_ends.empty() || !span_starts.empty())
            continue;
        // When text in this paragraph is tied to the comment, the reference is written at the end
        // of that range further down; writing it here too would repeat it.
        if (run.comment && run.text == atom_text && std::ranges::find(kept_ranges, *run.comment) == kept_ranges.end()
            && holds_range(runs, *run.comment))
            continue;
        // An ODT annotation with its end in the paragraph opens a range the end closes.
        if (auto end = range_end(runs, index, m_document.comments); end && this->comment_id(*run.comment)) {
            xml::push_into(open, content, wel("commentRangeStart").with_attr("w:id", *this->comment_id(*run.comment)));
            // Remembered by the index of the run that ends the range and closed at the bottom of
            // the loop, after that run's content.
            ranges_to_close.emplace_back(*end, *run.comment);
            continue;
        }
        // "nstrText" finds w:instrText and a deletion's w:delInstrText alike.
        if (run.native && (run.native->xml.find("fldChar") != std::string::npos || run.native->xml.find("nstrText") != std::string::npos)) {
            // Feeds the field tracker, so that fields.link() below knows whether a run lies inside
            // a link field. The text search above spares other natives a parse at this point.
            if (auto markup = usable(run.native)) {
                for (const auto& part : markup->elements())
                    fields.step(part);
            }
        }
        std::vector<xml::Element> chain;
        std::optional<xml::Element> base;
        // Follows the first child that is not a property element down to the run, collecting the
        // wrappers on the way. A hyperlink holding w:ins holding w:r gives the chain hyperlink,
        // ins, and the w:rPr of the run becomes the base.
        if (auto wrapper = usable(run.wrapper)) {
            const xml::Element* current = &*wrapper;
            while (current) {
                if (current->is("r")) {
                    if (const auto* rpr = current->child("rPr"))
                        base = *rpr;
                    break;
                }
                chain.push_back(wrapper_head(*current));
                const xml::Element* next = nullptr;
                for (const auto& child : current->elements()) {
                    auto name = child.local();
                    // Skips property children such as rPr, which come before the content and are
                    // not wrappers.
                    if (name.size() < 2 || !name.ends_with("Pr")) {
                        next = &child;
                        break;
                    }
                }
                current = next;
            }
        }

        LinkMode mode = LinkMode::Plain;
        auto link = std::ranges::find_if(chain, [](const xml::Element& e) { return e.is("hyperlink"); });
        if (link != chain.end() && run.style.link) {
            point_link(*link, *run.style.link->name());
        } else if (link != chain.end()) {
            // A bookmark's name is read as the run's link: without one, the run was unlinked.
            auto anchor = link->attr("anchor");
            // The hyperlink is removed only if its target would have reached the model. One with a
            // relationship id, an empty anchor or a docLocation is kept, since the missing link
            // may just mean that the target was not read.
            if (!link->attr("id") && (!anchor || !anchor->empty()) && !link->attr("docLocation")) {
                chain.erase(link);
                mode = LinkMode::Unlinked;
            }
        } else if (run.style.link && fields.link() == *run.style.link->name()) {
            // Shown by the link field it stands in, which the runs around it write.
        } else if (run.style.link) {
            // A new hyperlink goes outermost, so it encloses any tracked change in the chain.
            auto head = wel("hyperlink");
            point_link(head, *run.style.link->name());
            chain.insert(chain.begin(), std::move(head));
            mode = LinkMode::Linked;
        }

        if (run.field) {
            auto instruction = fmt::format(" {} ", *run.field == Field::Page ? "PAGE" : "NUMPAGES");
            auto simple = std::ranges::find_if(chain, [](const xml::Element& e) { return e.is("fldSimple"); });
            if (simple != chain.end()) {
                // An instruction that already reads as the same kind of field is left alone, with
                // any switches it has.
                if (simple->attr("instr").and_then(field_kind) != run.field) {
                    remove_attrs(simple->attrs, {"instr"});
                    simple->set_attr("w:instr", instruction);
                }
            } else {
                // The field is placed just outside the first tracked change, or innermost when
                // there is none.
                auto revision = std::ranges::find_if(chain, [](const xml::Element& e) { return e.is("ins") || e.is("del"); });
                chain.insert(revision, wel("fldSimple").with_attr("w:instr", instruction));
            }
        }

        // Searches from the inside out, so with nested tracked changes the model's revision is
        // matched to the innermost one.
        auto tracked = std::ranges::find_if(chain.rbegin(), chain.rend(), [](const xml::Element& e) {
            return e.is("ins") || e.is("del");
        });
        if (run.revision) {
            if (tracked != chain.rend())
                reconcile_revision(*tracked, *run.revision);
            else
                chain.push_back(revision_head(*run.revision, std::to_string(m_next_id++)));
        } else if (tracked != chain.rend()) {
            // A reverse iterator's base() points one element further on, so it is advanced once
            // first. In the chain hyperlink, ins with ins found, this erases ins and not the
            // position after it.
            chain.erase(std::next(tracked).base());
        }

        // Counts the outer wrappers this run has in common with the previous one. Going from
        // hyperlink, ins 1 to the same hyperlink with ins 2 gives 1: only the ins is closed and
        // reopened, and the hyperlink stays whole.
        std::size_t shared = 0;
        while (shared < heads.size() && shared < chain.size() && same_head(heads[shared], chain[shared])) {
            // Each field needs its own w:fldSimple; sharing one would merge two adjacent page
            // numbers into a single field.
            if (run.field && chain[shared].is("fldSimple"))
                break;
            ++shared;
        }
        while (open.size() > shared) {
            xml::close(open, content);
            heads.pop_back();
        }
        for (std::size_t i = shared; i < chain.size(); ++i) {
            // heads takes the wrapper before unique_revision() may change its id. The next run
            // still names the old id, so comparing with the renamed head would split a revision
            // that continues.
            heads.push_back(chain[i]);
            open.push_back(unique_revision(std::move(chain[i])));
        }

        // Looks at open rather than chain, whose newly opened entries have been moved from by now.
        bool deleted = std::ranges::any_of(open, [](const xml::Element& e) { return e.is("del"); });
        auto elements = TRY(this->run(run, std::move(base), deleted, mode));
        // Text tied to a comment is that comment's range, its reference after it.
        auto comment = tied(run);
        const std::string* comment_id = comment ? this->comment_id(*comment) : nullptr;
        // Neighbouring runs tied to the same comment share one range. With runs tied to comments
        // 2, 2 and none, the start goes before the first and the end with its reference after the
        // second.
        if (comment_id && (index == 0 || tied(runs[index - 1]) != comment))
            xml::push_into(open, content, wel("commentRangeStart").with_attr("w:id", *comment_id));
        for (auto& element : elements)
            xml::push_into(open, content, std::move(element));
        if (comment_id && (index + 1 == runs.size() || tied(runs[index + 1]) != comment)) {
            xml::push_into(open, content, wel("commentRangeEnd").with_attr("w:id", *comment_id));
            xml::push_into(open, content, wel("r").with_child(wel("commentReference").with_attr("w:id", *comment_id)));
        }
        for (const auto& [last, ranged] : ranges_to_close) {
            if (last != index)
                continue;
            const auto& id = *this->comment_id(ranged);
            xml::push_into(open, content, wel("commentRangeEnd").with_attr("w:id", id));
            xml::push_into(open, content, wel("r").with_child(wel("commentReference").with_attr("w:id", id)));
        }
    }
    // Wrappers still open after the last run are closed from the inside out, since only closed
    // elements reach content.
    while (!open.empty())
        xml::close(open, content);
    std::vector<xml::Element> out;
    for (auto& node : content) {
        if (auto* element = node.element())
            out.push_back(std::move(*element));
    }
    return out;
}

} // namespace core::document::docx
