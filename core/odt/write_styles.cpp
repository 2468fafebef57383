// Automatic styles on writing: de-duplicated registration, generated names,
// role styles, the styles part of a fresh package and container placement.
#include "core/odt/writer.hpp"

#include <algorithm>

#include "core/package/xml.hpp"

namespace core::document::odt {
namespace {

// Builds the XML for styles that a write adds to an ODT part and puts it in the part's tree.
// PartStyles::of indexes what a part already defines; register_style then looks a new style up by
// its content key and either reuses the existing name or draws a fresh one from unique and queues
// the element in `added`. append_part_styles finally moves the queued styles and fonts into their
// containers, which ensure_child finds or creates in schema order. The remaining functions are
// stateless builders for role styles, roots and a minimal styles part.
struct Namespace {
    std::string_view prefix;
    std::string_view uri;
};

// A prefix used by the builders needs an entry here: root_element and ensure_namespaces declare
// what this table holds, and an undeclared prefix would leave the part's XML without a valid
// namespace binding.
constexpr Namespace namespaces[] = {
    {"office", "urn:oasis:names:tc:opendocument:xmlns:office:1.0"},
    {"style", "urn:oasis:names:tc:opendocument:xmlns:style:1.0"},
    {"text", "urn:oasis:names:tc:opendocument:xmlns:text:1.0"},
    {"table", "urn:oasis:names:tc:opendocument:xmlns:table:1.0"},
    {"draw", "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"},
    {"fo", "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"},
    {"xlink", "http://www.w3.org/1999/xlink"},
    {"svg", "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"},
    {"dc", "http://purl.org/dc/elements/1.1/"},
};

// ODF keeps separate weights for Western, Asian and complex scripts, so setting fo:font-weight
// alone would leave text in the other scripts at normal weight.
xml::Element bold_props(xml::Element properties) {
    return std::move(properties)
        .with_attr("fo:font-weight", "bold")
        .with_attr("style:font-weight-asian", "bold")
        .with_attr("style:font-weight-complex", "bold");
}

} // namespace

// The key is the style's serialized form without its name, children included, so two styles that
// differ in nothing but style:name get the same key. The children are put back after the shallow
// copy because the formatting properties live in them.
std::string style_key(const xml::Element& style) {
    xml::Element copy = style.shallow();
    std::erase_if(copy.attrs, [](const xml::Attribute& attr) { return attr.name == "style:name"; });
    copy.children = style.children;
    return copy.to_xml();
}

// Both parts draw from the same `names` set, so a generated name is unique across them. Names
// taken from a source must be in that set beforehand, since nothing else is checked here. With P1
// and P2 taken, base "P" tries P1 and P2, returns P3 and remembers 4 for the next call.
std::string Writer::unique(std::string_view base) {
    auto& next = m_next[std::string(base)];
    // A base seen for the first time has a value-initialized counter of 0; numbering starts at 1.
    if (next == 0)
        next = 1;
    for (;; ++next) {
        auto candidate = std::string(base) + std::to_string(next);
        if (names.insert(candidate).second) {
            // The loop's own increment is skipped by the return, so the counter is moved past the
            // used number here.
            ++next;
            return candidate;
        }
    }
}

// The style must arrive without a style:name, because the generated one is inserted in front and
// does not replace an existing attribute.
std::string Writer::register_style(xml::Element style, std::string_view base) {
    auto key = style_key(style);
    auto& part = part_in_effect();
    // The search covers one part, so the same formatting used in content and in bands is
    // registered once in each. A hit returns before unique is called and uses up no number.
    if (auto found = part.by_key.find(key); found != part.by_key.end())
        return found->second;
    auto name = unique(base);
    style.attrs.insert(style.attrs.begin(), xml::Attribute{"style:name", name});
    // The sheet learns the style under its final name, and this has to happen before the element
    // is moved into `added`.
    sheet.register_style(style, true);
    part.by_key.emplace(std::move(key), name);
    part.added.push_back(std::move(style));
    return name;
}

// Existing styles go into `by_key` and not into `added`, so they can be reused without being
// written a second time.
PartStyles PartStyles::of(const xml::Element& root) {
    PartStyles part;
    if (const auto* automatic = root.child("automatic-styles")) {
        for (const auto& style : automatic->elements()) {
            auto name = style.attr("name");
            // A style without a name cannot be referred to, so it is no candidate for reuse.
            if (!name)
                continue;
            // When two source styles have identical content, the later name replaces the earlier
            // one in the index.
            part.by_key.insert_or_assign(style_key(style), std::string(*name));
            if (style.is("list-style"))
                part.lists.insert(std::string(*name));
        }
    }
    if (const auto* decls = root.child("font-face-decls")) {
        // The pairs come as face name and family, but the map is keyed by family, so a writer that
        // knows the family can find the face declared for it.
        for (auto& [face, family] : font_faces(*decls))
            part.fonts.insert_or_assign(family, face);
    }
    return part;
}

xml::Element code_text_definition() {
    return xml::Element("style:style")
        .with_attr("style:name", code_text_style)
        .with_attr("style:display-name", "Source Text")
        .with_attr("style:family", "text")
        .with_child(xml::Element("style:text-properties")
                        .with_attr("fo:font-family", "'Liberation Mono'")
                        .with_attr("style:font-family-generic", "modern")
                        .with_attr("style:font-pitch", "fixed"));
}

xml::Element role_definition(std::string_view name, const Role& role) {
    xml::Element style("style:style");
    style.set_attr("style:name", name);
    // Display name and font size exist for three levels, so a level of 0 is treated as 1 and a
    // level of 7 as 3.
    int level = std::clamp<int>(role.level, 1, 3);
    switch (role.kind) {
    case Role::Kind::Title: style.set_attr("style:display-name", "Title"); break;
    case Role::Kind::Quote: style.set_attr("style:display-name", "Quotations"); break;
    case Role::Kind::Code: style.set_attr("style:display-name", "Preformatted Text"); break;
    case Role::Kind::Heading: style.set_attr("style:display-name", "Heading " + std::to_string(level)); break;
    case Role::Kind::Normal: style.set_attr("style:display-name", name); break;
    }
    style.set_attr("style:family", "paragraph");
    style.set_attr("style:parent-style-name", "Standard");
    style.set_attr("style:next-style-name", "Standard");
    if (role.kind == Role::Kind::Heading)
        style.set_attr("style:default-outline-level", std::to_string(role.level));
    // Attributes common to the kinds are set above; this second switch adds the class and the
    // formatting children. A new Role::Kind needs a case in both switches, otherwise it lacks a
    // display name or its formatting.
    switch (role.kind) {
    case Role::Kind::Title:
        style.set_attr("style:class", "chapter");
        style.push(xml::Element("style:paragraph-properties").with_attr("fo:text-align", "center"));
        style.push(bold_props(xml::Element("style:text-properties").with_attr("fo:font-size", "28pt")));
        break;
    case Role::Kind::Quote:
        style.set_attr("style:class", "html");
        style.push(xml::Element("style:paragraph-properties")
                       .with_attr("fo:margin-left", "1cm")
                       .with_attr("fo:margin-right", "1cm")
                       .with_attr("fo:margin-top", "0cm")
                       .with_attr("fo:margin-bottom", "0.283cm"));
        break;
    case Role::Kind::Code:
        style.set_attr("style:class", "html");
        style.push(xml::Element("style:paragraph-properties").with_attr("fo:margin-top", "0cm").with_attr("fo:margin-bottom", "0cm"));
        style.push(xml::Element("style:text-properties")
                       .with_attr("fo:font-family", "'Liberation Mono'")
                       .with_attr("style:font-family-generic", "modern")
                       .with_attr("style:font-pitch", "fixed")
                       .with_attr("fo:font-size", "10pt"));
        break;
    case Role::Kind::Heading: {
        style.set_attr("style:class", "text");
        // Keep-with-next holds the heading on the page of the paragraph that follows it.
        style.push(xml::Element("style:paragraph-properties")
                       .with_attr("fo:margin-top", "0.423cm")
                       .with_attr("fo:margin-bottom", "0.212cm")
                       .with_attr("fo:keep-with-next", "always"));
        // Percentages are relative to the parent style, here Standard: with a 12pt parent, level 1
        // comes to 15.6pt. The title's 28pt is absolute and does not follow the parent.
        auto size = level == 1 ? "130%" : level == 2 ? "115%" : "101%";
        style.push(bold_props(xml::Element("style:text-properties").with_attr("fo:font-size", size)));
        break;
    }
    // No properties are added, so the look is inherited entirely from Standard.
    case Role::Kind::Normal: style.set_attr("style:class", "text"); break;
    }
    return style;
}

xml::Element root_element(std::string_view name) {
    xml::Element root{std::string(name)};
    for (const auto& ns : namespaces)
        root.set_attr("xmlns:" + std::string(ns.prefix), ns.uri);
    root.set_attr("office:version", "1.3");
    return root;
}

// Serves a root that already exists, such as one read from a source, where root_element did not
// declare the prefixes.
void ensure_namespaces(xml::Element& root) {
    for (const auto& ns : namespaces)
        xml::ensure_namespace(root, ns.prefix, ns.uri);
}

// The three containers are pushed in the order the ODF schema demands. The page layout's name and
// the master page's style:page-layout-name must stay equal, or the master page refers to nothing.
// The Standard paragraph style is the parent role_definition names.
xml::Element styles_template() {
    auto root = root_element("office:document-styles");
    root.push(xml::Element("office:styles")
                  .with_child(xml::Element("style:style")
                                  .with_attr("style:name", "Standard")
                                  .with_attr("style:family", "paragraph")
                                  .with_attr("style:class", "text")));
    root.push(xml::Element("office:automatic-styles")
                  .with_child(xml::Element("style:page-layout")
                                  .with_attr("style:name", "RvPage")
                                  .with_child(xml::Element("style:page-layout-properties"))));
    root.push(xml::Element("office:master-styles")
                  .with_child(xml::Element("style:master-page")
                                  .with_attr("style:name", "Standard")
                                  .with_attr("style:page-layout-name", "RvPage")));
    return root;
}

// `name` is qualified, while `before` lists local names of the siblings that must come after it.
// The returned reference points into parent.children, so a later insertion there can invalidate
// it.
xml::Element& ensure_child(xml::Element& parent, std::string_view name, std::span<const std::string_view> before) {
    auto wanted = xml::local(name);
    for (auto& node : parent.children) {
        if (auto* element = node.element(); element && element->is(wanted))
            return *element;
    }
    // Text nodes are passed over. With children scripts, automatic-styles and body, a new
    // font-face-decls lands between scripts and automatic-styles; if no listed sibling exists, the
    // search ends at the end and the element is appended.
    auto at = std::ranges::find_if(parent.children, [&](const xml::Node& node) {
        const auto* element = node.element();
        return element && std::ranges::find(before, element->local()) != before.end();
    });
    auto inserted = parent.children.insert(at, xml::Node(xml::Element(std::string(name))));
    return *inserted->element();
}

// Takes the styles by value because their elements are moved into the tree. An empty list is
// skipped so that no empty container is created.
void append_part_styles(xml::Element& root, PartStyles styles) {
    if (!styles.fonts_added.empty()) {
        static constexpr std::string_view before[] = {"styles", "automatic-styles", "master-styles", "body"};
        auto& decls = ensure_child(root, "office:font-face-decls", before);
        for (auto& face : styles.fonts_added)
            decls.push(std::move(face));
    }
    if (!styles.added.empty()) {
        static constexpr std::string_view before[] = {"master-styles", "body"};
        // Requested after the font faces are all pushed, since this call may insert into the root
        // and make the `decls` reference stale.
        auto& automatic = ensure_child(root, "office:automatic-styles", before);
        for (auto& style : styles.added)
            automatic.push(std::move(style));
    }
}

} // namespace core::document::odt
