// The top of the ODT writer: reusing the source (zipped or flat) or building
// a fresh package, writing the body, page layout, master page and bands,
// merging tracked changes, pruning unused automatic styles, and assembling.
#include "core/odt/odt.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <span>

#include "core/odt/writer.hpp"
#include "core/package/xml.hpp"
#include "core/package/zip_package.hpp"

namespace core::document::odt {
namespace {

// The same constant fills the package's mimetype entry and the media type of the "/" entry in the
// manifest, so the two agree in a fresh package.
constexpr std::string_view mimetype = "application/vnd.oasis.opendocument.text";

CoreError missing_office_text() { return CoreError::convert(std::string(missing_prefix) + "office:text"); }

// Fails when either the body or its text element is missing. The check runs right after parsing,
// so a source without a text body stops the save early, and it is called again later to get a
// current pointer once the tree has changed.
Result<xml::Element*> office_text(xml::Element& root) {
    auto* body = root.child("body");
    auto* text = body ? body->child("text") : nullptr;
    if (!text)
        return fail(missing_office_text());
    return text;
}

xml::Element manifest_entry(std::string_view path, std::string_view media) {
    return xml::Element("manifest:file-entry").with_attr("manifest:full-path", path).with_attr("manifest:media-type", media);
}

// Serves a fresh package and also a source package that has no manifest. It lists the two XML
// parts; pictures get their entries when the package is assembled.
xml::Element manifest_template() {
    return xml::Element("manifest:manifest")
        .with_attr("xmlns:manifest", "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0")
        .with_attr("manifest:version", "1.3")
        .with_child(manifest_entry("/", mimetype).with_attr("manifest:version", "1.3"))
        .with_child(manifest_entry("content.xml", "text/xml"))
        .with_child(manifest_entry("styles.xml", "text/xml"));
}

// Walks the element itself and its whole subtree. The predicate sees the name without its prefix,
// so text:style-name and table:style-name both arrive as "style-name", and values that repeat fall
// together in the set.
void collect_values(const xml::Element& element, std::unordered_set<std::string>& out,
                    const std::function<bool(std::string_view)>& wanted) {
    for (const auto& attr : element.attrs) {
        if (wanted(xml::local(attr.name)))
            out.insert(attr.value);
    }
    for (const auto& child : element.elements())
        collect_values(child, out, wanted);
}

// Takes in more than style names: a drawing's name or a change's id is gathered too. Reserving too
// much does no harm, while a missed name could be given out twice.
void collect_names(const xml::Element& element, std::unordered_set<std::string>& out) {
    collect_values(element, out, [](std::string_view local) { return local == "name" || local == "id"; });
}

// The suffix test also catches names such as parent-style-name and list-style-name, so a style
// used only through another style's attribute can still count as referenced.
void collect_references(const xml::Element& element, std::unordered_set<std::string>& out) {
    collect_values(element, out, [](std::string_view local) { return local.ends_with("style-name"); });
}

// The kinds of automatic style that may be dropped when nothing refers to them. Styles of other
// families, such as table or table-cell, are kept whether referenced or not.
bool prunable(const xml::Element& element) {
    if (element.is("list-style"))
        return true;
    if (!element.is("style"))
        return false;
    auto family = element.attr("family");
    return family == "text" || family == "paragraph" || family == "table-column";
}

// As on reading: the markup from the first "<" past a mark and blanks.
std::string_view flat_markup(std::string_view source) {
    // A zip source begins with "PK", so its first character past the blanks is not "<" and the
    // result is empty. The caller reads an empty result as "not flat" and goes on to the zip test;
    // an empty source ends the same way.
    if (source.starts_with("\xEF\xBB\xBF"))
        source.remove_prefix(3);
    auto first = source.find_first_not_of(" \t\n\r\f");
    if (first == std::string_view::npos || source[first] != '<')
        return {};
    return source.substr(first);
}

struct ZipParts {
    package::Package package;
    xml::Element styles_root;
    xml::Element manifest_root;
    // Set when the package was opened from the source. It lets assembly leave styles.xml and the
    // manifest as they were when nothing in them has changed.
    bool from_source = false;
};

// Steps 6 to 8 of saving the page of a section on master page `chosen`:
// layout, band spacing and band content.
Result<void> write_master(Writer& writer, xml::Element& master_root, const Section& section, const std::optional<std::string>& chosen) {
    // `chosen` must hold a name here, as it is read without a test. A name that matches no master
    // page is no error: nothing is written and the save goes on.
    auto* master = find_master(master_root, *chosen);
    if (!master)
        return {};
    xml::Element* layout = nullptr;
    if (auto name = master->attr("page-layout-name"))
        layout = page_layout(master_root, *name);
    // Reached both when the master page names no layout and when it names one that does not exist.
    // In either case a new layout is made and the master page is pointed at it.
    if (!layout) {
        static constexpr std::string_view before[] = {"master-styles", "body"};
        auto& automatic = ensure_child(master_root, "office:automatic-styles", before);
        auto name = writer.unique("RvPage");
        automatic.push(xml::Element("style:page-layout")
                           .with_attr("style:name", name)
                           .with_child(xml::Element("style:page-layout-properties")));
        // Adding the automatic-styles element or a new layout can move the children of the root,
        // so the earlier pointer may no longer hold and the master page is looked up again by
        // name.
        master = find_master(master_root, *chosen);
        master->set_attr("style:page-layout-name", name);
        layout = page_layout(master_root, name);
    }
    const auto& page = section.page;
    const bool even_header = section.even && !section.even->header.empty();
    const bool even_footer = section.even && !section.even->footer.empty();
    // One layout serves ordinary, left and first pages alike, so a header on any of them is enough
    // to give the layout room for a header band.
    bool header = !section.bands.header.empty() || (section.first && !section.first->header.empty()) || even_header;
    bool footer = !section.bands.footer.empty() || (section.first && !section.first->footer.empty()) || even_footer;
    static constexpr std::string_view band_styles[] = {"header-style", "footer-style"};
    auto& properties = ensure_child(*layout, "style:page-layout-properties", band_styles);
    set_length(properties, "fo:page-width", page.width);
    set_length(properties, "fo:page-height", page.height);
    // A page as wide as it is high counts as portrait.
    auto orientation = page.width > page.height ? "landscape" : "portrait";
    if (properties.qattr("style:print-orientation") != orientation)
        properties.set_attr("style:print-orientation", orientation);
    set_length(properties, "fo:margin-left", page.margin_left);
    set_length(properties, "fo:margin-right", page.margin_right);
    // With a header, the page margin runs only to the top of the band, and the band takes up the
    // rest of the distance to the text. With margin_top 72 and header_distance 36, the margin
    // becomes 36 and the other 36 go to the header style below. Without a header the whole 72 is
    // the margin.
    set_length(properties, "fo:margin-top", header ? page.header_distance : page.margin_top);
    set_length(properties, "fo:margin-bottom", footer ? page.footer_distance : page.margin_bottom);

    // Splits the distance between page margin and body text into the band's height and the gap
    // beside it. For an extent of 36 and a stated height of 14 the gap is 22; a stated height of
    // 40 would give -4, which is raised to 0.
    auto band_extent_write = [&](std::string_view style_name, std::string_view spacing, float extent,
                                 std::span<const std::string_view> before) {
        auto& style = ensure_child(*layout, style_name, before);
        auto& hf = ensure_child(style, "style:header-footer-properties", {});
        float height = 0;
        std::optional<std::string_view> height_text = hf.qattr("svg:height");
        if (!height_text)
            height_text = hf.qattr("fo:min-height");
        auto parsed = height_text ? parse_length(*height_text) : std::nullopt;
        if (parsed) {
            height = *parsed;
        } else {
            // With no height that can be parsed, the minimum height is set to zero and the whole
            // extent becomes the gap, so the text still starts at the intended place.
            hf.set_attr("fo:min-height", points(0));
        }
        set_length(hf, spacing, std::max(extent - height, 0.0f));
    };
    if (header) {
        static constexpr std::string_view before[] = {"footer-style"};
        band_extent_write("style:header-style", "fo:margin-bottom", page.margin_top - page.header_distance, before);
    }
    if (footer)
        band_extent_write("style:footer-style", "fo:margin-top", page.margin_bottom - page.footer_distance, {});

    // Bands, in the order header, left-page header, first-page header, and so for footers.
    master = find_master(master_root, *chosen);
    // `paragraphs` may be null, but only for a band whose `write` is false: the left bands need
    // `section.even` and the first-page bands need `section.first`. The loop below relies on this
    // when it dereferences the pointer.
    struct Band {
        std::string_view local;
        const std::vector<Paragraph>* paragraphs;
        bool write;
    };
    bool has_first = section.first.has_value();
    // A first-page footer equal to the ordinary one needs no element, unless the master page
    // already has one, which would otherwise keep its old content.
    bool first_footer = has_first && !(section.first->footer == section.bands.footer && !master->child("footer-first"));
    // A section with a first page gets at least one first-page band. If its header and footer both
    // equal the ordinary ones and the master page has neither element, `first_footer` is false and
    // the header is written for that reason.
    bool first_header = has_first && (!(section.first->header == section.bands.header && !master->child("header-first")) || !first_footer);
    // Left pages are the even ones; a left band needs the band it differs
    // from, even an empty one.
    const bool left_header = section.even && (even_header || !section.bands.header.empty());
    const bool left_footer = section.even && (even_footer || !section.bands.footer.empty());
    // A first-page band shows only on a master page that has the band: the
    // other pages' side of it is then an empty one.
    const bool under_first_header = first_header && !section.first->header.empty();
    const bool under_first_footer = first_footer && !section.first->footer.empty();
    Band bands[] = {
        {"header", &section.bands.header, !section.bands.header.empty() || left_header || under_first_header},
        {"header-left", section.even ? &section.even->header : nullptr, left_header},
        {"header-first", has_first ? &section.first->header : nullptr, first_header},
        {"footer", &section.bands.footer, !section.bands.footer.empty() || left_footer || under_first_footer},
        {"footer-left", section.even ? &section.even->footer : nullptr, left_footer},
        {"footer-first", has_first ? &section.first->footer : nullptr, first_footer},
    };
    static constexpr std::string_view order[] = {"header", "header-left", "header-first", "footer", "footer-left", "footer-first"};
    for (const auto& band : bands) {
        auto existing = std::ranges::find_if(master->children, [&](const xml::Node& node) {
            return node.element() && node.element()->is(band.local);
        });
        // A band that is not wanted is removed, except one marked display="false": it shows
        // nowhere already, so the source's element may stay.
        if (!band.write) {
            if (existing != master->children.end() && existing->element()->attr("display") != "false")
                master->children.erase(existing);
            continue;
        }
        std::vector<Item> items;
        for (const auto& paragraph : *band.paragraphs)
            items.push_back(Item::of(paragraph));
        auto content = TRY(writer.sequence(items));
        // An empty band shows nowhere: the other pages' side of it needs a line.
        if (content.empty() && !band.local.ends_with("first"))
            content.push_back(xml::Element("text:p"));
        // Writing the content may do much work in the writer, so the master page and the place of
        // the old band are found afresh and not carried across that call.
        master = find_master(master_root, *chosen);
        existing = std::ranges::find_if(master->children, [&](const xml::Node& node) {
            return node.element() && node.element()->is(band.local);
        });
        // An existing band keeps its attributes and its position among the siblings; its old
        // children are replaced by the new content.
        xml::Element element = existing != master->children.end() ? existing->element()->shallow()
                                                                 : xml::Element("style:" + std::string(band.local));
        for (auto& child : content)
            element.push(std::move(child));
        if (existing != master->children.end()) {
            *existing = xml::Node(std::move(element));
            continue;
        }
        // An element that is not a band gets rank 6, the size of `order`, because the search then
        // stops at the end.
        auto rank = [&](std::string_view local) {
            return static_cast<std::size_t>(std::ranges::find(order, local) - std::begin(order));
        };
        auto mine = rank(band.local);
        // A new band goes before the first band of higher rank. Inserting header-left (1) where
        // header (0) and footer (3) stand puts it before the footer. Children that are no bands
        // are passed over, and with no later band the element goes to the end.
        auto at = std::ranges::find_if(master->children, [&](const xml::Node& node) {
            const auto* child = node.element();
            return child && rank(child->local()) < std::size(order) && rank(child->local()) > mine;
        });
        master->children.insert(at, xml::Node(std::move(element)));
    }
    return {};
}

// The first section's page: the master page the body's first paragraph
// names, made when there is none and the section needs one.
Result<void> write_page(Writer& writer, xml::Element& master_root, const Section& section, const std::vector<xml::Element>& body) {
    // The first styled element of the body decides which master page applies to the first page. A
    // body without one hands over null.
    auto wanted = writer.sheet.master_page([&]() -> const xml::Element* {
        for (const auto& element : body) {
            if (const auto* hit = first_styled(element))
                return hit;
        }
        return nullptr;
    }());
    auto chosen = chosen_master(master_root, wanted);
    if (!chosen) {
        // A default page without bands needs no master page, so none is added to a source that has
        // none.
        if (section.page == PageSetup{} && !section.has_bands())
            return {};
        static constexpr std::string_view before[] = {"body"};
        auto& masters = ensure_child(master_root, "office:master-styles", before);
        masters.push(xml::Element("style:master-page").with_attr("style:name", "Standard"));
        chosen = "Standard";
    }
    // A first page on a master page of its own shows the first-page bands
    // as that page's bands; the master page it hands on to has the rest.
    const auto* master = find_master(master_root, *chosen);
    const auto* next = master ? following_master(master_root, *master) : nullptr;
    if (!next)
        return write_master(writer, master_root, section, chosen);
    // The name is copied into a string because the first write_master call below can change the
    // tree that `next` points into.
    std::optional<std::string> following = std::string(*next->attr("name"));
    // The first-page bands become the ordinary bands of the opening master page; a section without
    // a first page uses its usual bands there. The later master page gets the section with its
    // first page removed, so those bands are not repeated on it.
    Section first{.bands = section.first.value_or(section.bands), .first = std::nullopt, .even = std::nullopt, .page = section.page};
    Section rest = section;
    rest.first.reset();
    TRY(write_master(writer, master_root, first, chosen));
    return write_master(writer, master_root, rest, following);
}

// first_styled takes and returns const elements. Casting the const away is valid here because the
// span itself holds mutable elements.
xml::Element* first_styled_in(std::span<xml::Element> elements) {
    for (auto& element : elements) {
        if (const auto* hit = first_styled(element))
            return const_cast<xml::Element*>(hit);
    }
    return nullptr;
}

// A later section starts where its first paragraph or table takes a style
// that names the section's master page: the one it had, copied when it is
// automatic, else a new one on top of it.
void start_master(Writer& writer, const xml::Element& content_root, xml::Element& element, const std::string& master) {
    const bool table = element.is("table");
    const std::string attribute = table ? "table:style-name" : "text:style-name";
    auto given = element.qattr(attribute);
    const xml::Element* automatic = nullptr;
    auto named = [&](const xml::Element& style) { return style.is("style") && given && style.attr("name") == *given; };
    if (const auto* styles = content_root.child("automatic-styles")) {
        // The first match wins, and the source's own automatic styles are searched before those
        // added during this save.
        for (const auto& style : styles->elements())
            automatic = !automatic && named(style) ? &style : automatic;
    }
    for (const auto& style : writer.content_styles.added)
        automatic = !automatic && named(style) ? &style : automatic;
    auto name = writer.unique(table ? "RvSectionTable" : "RvSectionStart");
    // The style is copied before anything is pushed, since `automatic` may point into `added`, and
    // growing that list could move its elements.
    xml::Element style = automatic ? *automatic : xml::Element("style:style").with_attr("style:family", table ? "table" : "paragraph");
    // A name found among no automatic styles is taken as a common style and becomes the parent. A
    // paragraph in "Quote" thus gets a new style that inherits from "Quote" and adds just the
    // master page.
    if (!automatic && given)
        style.set_attr("style:parent-style-name", *given);
    style.set_attr("style:name", name);
    style.set_attr("style:master-page-name", master);
    writer.content_styles.added.push_back(std::move(style));
    element.set_attr(attribute, name);
}

// Each later section's own master page, started by its first paragraph.
Result<void> write_later_pages(Writer& writer, xml::Element& master_root, const xml::Element& content_root,
                               std::vector<xml::Element>& body, const std::vector<std::size_t>& section_at) {
    auto sections = writer.document.sections();
    for (std::size_t k = 1; k < sections.size() && k < section_at.size(); ++k) {
        // A section runs to the start of the next one, the last to the end of the body. With
        // section_at {0, 5, 9} and 12 elements, section 1 covers 5 to 8 and section 2 covers 9 to
        // 11.
        auto end = k + 1 < section_at.size() ? section_at[k + 1] : body.size();
        auto* first = first_styled_in(std::span(body).subspan(section_at[k], end - section_at[k]));
        // The page change hangs on a paragraph or table style, so a section without any styled
        // element gets no master page and its text runs on under the page before it.
        if (!first)
            continue;
        auto name = writer.unique("RvSection");
        static constexpr std::string_view before[] = {"body"};
        // The empty master page must be in the tree before write_master is called, because that
        // function looks it up by name and writes nothing when it is not found.
        ensure_child(master_root, "office:master-styles", before).push(xml::Element("style:master-page").with_attr("style:name", name));
        TRY(write_master(writer, master_root, *sections[k], name));
        start_master(writer, content_root, *first, name);
    }
    return {};
}

} // namespace

// Builds the whole file in memory and returns its bytes with the number of characters the
// serializer had to drop. The tree is changed in a fixed order: body elements first, then pages
// and bands, then common styles, then tracked changes and pruning, and serializing last.
Result<Written> write_reporting(const Document& document) {
    std::optional<ZipParts> zip;
    xml::Element content_root;
    bool round_trip = false;
    std::string source;
    // The source is reused when its origin is ODT or not recorded. Otherwise `source` stays empty,
    // neither test below matches, and a fresh package is built.
    if (document.source && (!document.origin || *document.origin == DocFormat::Odt)) {
        auto bytes = document.source->span();
        source.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    if (auto markup = flat_markup(source); !markup.empty()) {
        content_root = TRY(xml::parse(markup));
        TRY(office_text(content_root));
        round_trip = true;
    } else if (package::is_zip(source)) {
        // A zip that does not open or holds no content.xml falls through to a fresh package.
        // Content that is there but cannot be read, parsed or matched to a text document makes the
        // save fail.
        if (auto opened = package::Package::open(source)) {
            auto content = TRY(opened->read("content.xml"));
            if (content) {
                content_root = TRY(xml::parse(*content));
                TRY(office_text(content_root));
                ZipParts parts{std::move(*opened), {}, {}, true};
                auto styles = TRY(parts.package.read("styles.xml"));
                parts.styles_root = styles ? TRY(xml::parse(*styles)) : styles_template();
                auto manifest = TRY(parts.package.read("META-INF/manifest.xml"));
                parts.manifest_root = manifest ? TRY(xml::parse(*manifest)) : manifest_template();
                zip = std::move(parts);
                round_trip = true;
            }
        }
    }
    if (!round_trip) {
        ZipParts parts;
        // ODF wants the mimetype entry to be the first of the package, so it is put in before
        // anything else.
        parts.package.put("mimetype", std::string(mimetype));
        content_root = root_element("office:document-content");
        content_root.push(xml::Element("office:automatic-styles"));
        content_root.push(xml::Element("office:body").with_child(xml::Element("office:text")));
        parts.styles_root = styles_template();
        parts.manifest_root = manifest_template();
        zip = std::move(parts);
    }

    std::string initial_styles;
    std::vector<const xml::Element*> roots;
    if (zip) {
        // A snapshot taken before any change. Comparing against it at the end shows whether
        // styles.xml has to be written again.
        initial_styles = zip->styles_root.to_xml();
        roots.push_back(&zip->styles_root);
    }
    roots.push_back(&content_root);
    Writer writer(document, StyleSheet::build(roots));
    // Names must be gathered before the writer makes its first new one. Names, ids and package
    // paths share one set, so a new style or picture cannot take the name of something the source
    // already has.
    collect_names(content_root, writer.names);
    if (zip) {
        collect_names(zip->styles_root, writer.names);
        for (auto& name : zip->package.names())
            writer.names.insert(name);
    }
    writer.content_styles = PartStyles::of(content_root);
    if (zip)
        writer.band_styles = PartStyles::of(zip->styles_root);
    writer.regions = changed_regions(*TRY(office_text(content_root)));
    writer.round_trip = round_trip;
    writer.flat = !zip;

    std::vector<Item> items;
    items.reserve(document.blocks.size());
    for (const auto& block : document.blocks)
        items.push_back(Item::from(block));
    // Endnotes read from another format are notes where their references stand;
    // only the ones no run refers to follow the body. An ODT source keeps its own.
    std::vector<Paragraph> endnotes;
    if (document.origin != DocFormat::Odt)
        endnotes = document.unreferenced_endnote_paragraphs();
    // Items point at their paragraphs and do not copy them, so `endnotes` has to stay alive until
    // the body has been written.
    for (const auto& paragraph : endnotes)
        items.push_back(Item::of(paragraph));
    auto outline = writer.outline_numbering(document.blocks);
    // Each section's blocks apart, so that each starts with an element of its own.
    std::vector<xml::Element> body;
    std::vector<std::size_t> section_at;
    auto starts = document.section_starts();
    // Runs once more than there are starts. With starts {3, 7} and 10 items the ranges are 0 to 2,
    // 3 to 6 and 7 to 9, and the endnotes added above fall into the last one.
    for (std::size_t k = 0, from = 0; k <= starts.size(); ++k) {
        std::size_t to = k < starts.size() ? starts[k] : items.size();
        // Records a position among the written elements and not among the items, since the two
        // counts differ: several list items can end up in one list element.
        section_at.push_back(body.size());
        auto written = TRY(writer.sequence(std::span<const Item>(items).subspan(from, to - from)));
        std::ranges::move(written, std::back_inserter(body));
        from = to;
    }

    writer.in_bands = true;
    // In a package the master pages live in styles.xml; a flat file has them in the one root it
    // shares with the content.
    xml::Element& master_root = zip ? zip->styles_root : content_root;
    TRY(write_page(writer, master_root, *document.sections().front(), body));
    // The source's own paragraphs start its later pages, as they did.
    if (!round_trip)
        TRY(write_later_pages(writer, master_root, content_root, body, section_at));

    // Common styles are added after body and bands are done, so that what either of them asked for
    // is included.
    if (!writer.roles.empty()) {
        static constexpr std::string_view before[] = {"automatic-styles", "master-styles", "body"};
        auto& styles = ensure_child(master_root, "office:styles", before);
        for (const auto& [name, role] : writer.roles)
            styles.push(role_definition(name, role));
    }
    if (outline) {
        static constexpr std::string_view before[] = {"automatic-styles", "master-styles", "body"};
        ensure_child(master_root, "office:styles", before).push(std::move(*outline));
    }
    if (writer.code_style) {
        static constexpr std::string_view before[] = {"automatic-styles", "master-styles", "body"};
        ensure_child(master_root, "office:styles", before).push(code_text_definition());
    }
    if (zip)
        append_part_styles(zip->styles_root, std::move(writer.band_styles));

    std::unordered_set<std::string> change_ids;
    auto collect_changes = [&](const xml::Element& element) {
        collect_values(element, change_ids, [](std::string_view local) { return local == "change-id"; });
    };
    for (const auto& element : body)
        collect_changes(element);
    // Bands can hold change marks too. Leaving them out would drop the regions those marks refer
    // to.
    if (const auto* masters = master_root.child("master-styles"))
        collect_changes(*masters);

    {
        static constexpr std::string_view before[] = {"master-styles", "body"};
        // Makes sure the element exists, as the pruning below uses it without a test. It comes
        // before the text is looked up because inserting a sibling can move the body.
        ensure_child(content_root, "office:automatic-styles", before);
        auto* text = TRY(office_text(content_root));
        // Declarations that ODF places ahead of the text content. They survive from the source,
        // while its other children give way to the newly written body.
        static constexpr std::string_view kept[] = {"forms", "tracked-changes", "variable-decls", "sequence-decls",
                                                    "user-field-decls", "dde-connection-decls",
                                                    "alphabetical-index-auto-mark-file", "page-sequence"};
        std::vector<xml::Node> prelude;
        for (const auto& child : text->elements()) {
            if (std::ranges::find(kept, child.local()) != std::end(kept))
                prelude.emplace_back(child);
        }
        auto tracked_of = [&]() -> xml::Element* {
            for (auto& node : prelude) {
                if (auto* element = node.element(); element && element->is("tracked-changes"))
                    return element;
            }
            return nullptr;
        };
        if (!writer.new_regions.empty() && !tracked_of()) {
            // New tracked changes go right after the forms, or to the front when there are none.
            // The prelude was filled from elements alone, so `node.element()` is not null here.
            auto forms = std::ranges::find_if(prelude, [](const xml::Node& node) { return node.element()->is("forms"); });
            auto at = forms == prelude.end() ? prelude.begin() : forms + 1;
            prelude.insert(at, xml::Node(xml::Element("text:tracked-changes")));
        }
        if (auto* tracked = tracked_of()) {
            for (auto& region : writer.new_regions)
                tracked->push(std::move(region));
            // A region stays only while a change mark in the body or a band names its id. If the
            // text holding the marks of "ct1" was removed from the document, region "ct1" goes as
            // well. The new regions are pushed first and pass the same test.
            std::erase_if(tracked->children, [&](const xml::Node& node) {
                const auto* region = node.element();
                if (!region || !region->is("changed-region"))
                    return false;
                auto id = region->attr("id");
                return !id || !change_ids.contains(std::string(*id));
            });
        }
        text->children = std::move(prelude);
        for (auto& element : body)
            text->push(std::move(element));
    }

    {
        // The new body is already part of content_root, so the references gathered from it are
        // those of the text being saved and not of the source's text.
        std::unordered_set<std::string> referenced;
        if (const auto* office_body = content_root.child("body"))
            collect_references(*office_body, referenced);
        if (const auto* masters = content_root.child("master-styles"))
            collect_references(*masters, referenced);
        for (const auto& style : writer.content_styles.added)
            collect_references(style, referenced);
        auto* automatic = content_root.child("automatic-styles");
        for (const auto& style : automatic->elements()) {
            if (!prunable(style))
                collect_references(style, referenced);
        }
        std::erase_if(automatic->children, [&](const xml::Node& node) {
            const auto* style = node.element();
            if (!style || !prunable(*style))
                return false;
            auto name = style->attr("name");
            return !name || !referenced.contains(std::string(*name));
        });
        // Styles made during this save join after the pruning, so they are not candidates for
        // removal themselves.
        append_part_styles(content_root, std::move(writer.content_styles));
    }
    ensure_namespaces(content_root);

    Written written;
    std::string out;
    if (!zip) {
        written.dropped_characters = xml::serialize_into(content_root, out);
    } else {
        std::string content;
        written.dropped_characters += xml::serialize_into(content_root, content);
        zip->package.put("content.xml", std::move(content));
        // When the package came from the source and the styles serialize exactly as before, the
        // entry is left alone and keeps its original bytes. A source without styles.xml fails the
        // test and gets one.
        bool styles_unchanged = zip->from_source && zip->package.contains("styles.xml")
                             && zip->styles_root.to_xml() == initial_styles;
        if (!styles_unchanged) {
            ensure_namespaces(zip->styles_root);
            std::string styles;
            written.dropped_characters += xml::serialize_into(zip->styles_root, styles);
            zip->package.put("styles.xml", std::move(styles));
        }
        for (auto& picture : writer.pictures) {
            zip->manifest_root.push(manifest_entry(picture.name, picture.media_type));
            zip->package.put(picture.name, std::move(picture.bytes));
        }
        // The manifest changes only when pictures are added, so otherwise a source that has one
        // keeps it untouched.
        if (!zip->from_source || !writer.pictures.empty() || !zip->package.contains("META-INF/manifest.xml"))
            zip->package.put("META-INF/manifest.xml", xml::serialize(zip->manifest_root));
        // ODF asks for the mimetype entry to be uncompressed, so that the file type can be read
        // straight from the leading bytes.
        const std::string stored[] = {"mimetype"};
        out = TRY(std::move(zip->package).finish(stored));
    }
    written.bytes.resize(out.size());
    std::memcpy(written.bytes.data(), out.data(), out.size());
    return written;
}

// For callers that need just the file: the count of dropped characters is discarded.
Result<Bytes> write(const Document& document) {
    auto written = TRY(write_reporting(document));
    return std::move(written.bytes);
}

} // namespace core::document::odt
