// Master pages and page layouts on reading: which master page governs the
// document, its bands, and the PageSetup of its layout.
#include "core/odt/reader.hpp"

namespace core::document::odt {
namespace {

// The first `kind` child of the root's `container` whose name is `name`.
template <typename E>
E* named_in(E& root, std::string_view container, std::string_view kind, std::string_view name) {
    // A root without the container gives null, just as a missing name does, so callers have one
    // case to check.
    auto* parent = root.child(container);
    if (!parent)
        return nullptr;
    // The children can include text nodes, for which element() gives null. Where two elements
    // share a name, the first in document order wins.
    for (auto& node : parent->children) {
        auto* element = node.element();
        if (element && element->is(kind) && element->attr("name") == name)
            return element;
    }
    return nullptr;
}

// An attribute that is absent and one that does not parse as a length both give the fallback, so a
// malformed value cannot fail the read. The name is matched with its prefix.
float length_or(const xml::Element& element, std::string_view name, float fallback) {
    auto value = element.qattr(name);
    return value ? parse_length(*value).value_or(fallback) : fallback;
}

} // namespace

// One pass gathers three candidates: the page named by `wanted`, the one named "Standard", and the
// first in the file. The choice waits until the loop ends because a better match may come later.
// With pages "Cover" and "Standard" and `wanted` set to "Letter", the result is "Standard".
std::optional<std::string> chosen_master(const xml::Element& root, const std::optional<std::string>& wanted) {
    const auto* styles = root.child("master-styles");
    if (!styles)
        return std::nullopt;
    const xml::Element* first = nullptr;
    const xml::Element* standard = nullptr;
    const xml::Element* named = nullptr;
    for (const auto& master : styles->elements()) {
        if (!master.is("master-page"))
            continue;
        if (!first)
            first = &master;
        auto name = master.attr("name");
        if (!standard && name == "Standard")
            standard = &master;
        if (!named && wanted && name == *wanted)
            named = &master;
    }
    const auto* chosen = named ? named : standard ? standard : first;
    if (!chosen)
        return std::nullopt;
    // The name is returned as an owned copy, not a view into the tree. A chosen page without a
    // name gives nothing, and master_section then falls back to a default Section.
    auto name = chosen->attr("name");
    return name ? std::optional<std::string>(std::string(*name)) : std::nullopt;
}

const xml::Element* find_master(const xml::Element& root, std::string_view name) { return named_in(root, "master-styles", "master-page", name); }
xml::Element* find_master(xml::Element& root, std::string_view name) { return named_in(root, "master-styles", "master-page", name); }
const xml::Element* page_layout(const xml::Element& root, std::string_view name) { return named_in(root, "automatic-styles", "page-layout", name); }
xml::Element* page_layout(xml::Element& root, std::string_view name) { return named_in(root, "automatic-styles", "page-layout", name); }

// The height a band takes from the page: its own height plus the gap between it and the text,
// which `spacing` names (the bottom margin of a header, the top margin of a footer). A minimum
// height of 20 and a gap of 10 give 30. A layout without properties for the band gives 0.
float band_extent(const xml::Element& layout, std::string_view band_style, std::string_view spacing) {
    const auto* style = layout.child(xml::local(band_style));
    const auto* properties = style ? style->child("header-footer-properties") : nullptr;
    if (!properties || properties->attrs.empty())
        return 0;
    float height = 0;
    // The fixed height wins over the minimum height, but one that does not parse falls through to
    // the minimum instead of counting as 0.
    if (auto value = properties->qattr("svg:height"); value && parse_length(*value))
        height = *parse_length(*value);
    else if (auto min = properties->qattr("fo:min-height"); min && parse_length(*min))
        height = *parse_length(*min);
    if (auto value = properties->qattr(spacing)) {
        if (auto parsed = parse_length(*value))
            height += *parsed;
    }
    return height;
}

// A band switched off with display="false" is treated as absent, so it reserves no space and its
// text is not read. A band without the attribute counts as shown.
const xml::Element* present_band(const xml::Element& master, std::string_view local_name) {
    const auto* band = master.child(local_name);
    if (!band || band->attr("display") == "false")
        return nullptr;
    return band;
}

// The style sheet works out which master page the first body element asks for; master_section then
// resolves that wish against the pages that exist.
Result<Section> Reader::section(const xml::Element& master_root, const xml::Element* first_body_element) {
    return master_section(master_root, m_styles.master_page(first_body_element));
}

// Null means the page stands alone: it names no successor, names itself, or names one that is not
// among the master styles. A single step is taken, so two pages that name each other cause no
// loop.
const xml::Element* following_master(const xml::Element& root, const xml::Element& master) {
    auto next = master.attr("next-style-name");
    if (!next || next->empty() || next == master.attr("name"))
        return nullptr;
    return find_master(root, *next);
}

Result<Section> Reader::master_section(const xml::Element& master_root, const std::optional<std::string>& wanted) {
    auto chosen = chosen_master(master_root, wanted);
    const auto* master = chosen ? find_master(master_root, *chosen) : nullptr;
    if (!master)
        return Section{};
    // A master page for one page that hands on to another is how office
    // suites give a section a first page of its own: the pages after it
    // show the next one's page and bands.
    const auto* next = following_master(master_root, *master);
    if (!next)
        return page_section(master_root, *master);
    // Page size, margins and the running bands come from the following page. The chosen page
    // supplies just the first-page bands below.
    auto section = TRY(page_section(master_root, *next));
    // A first-page band is preferred over the chosen page's ordinary one. If it has neither, the
    // result is an empty list and not the following page's band, so a title page without a header
    // stays without one.
    auto band = [&](std::string_view first, std::string_view every) -> Result<std::vector<Paragraph>> {
        const auto* shown = present_band(*master, first);
        if (!shown)
            shown = present_band(*master, every);
        return shown ? collect_outside_body(*shown, Holder::Band) : std::vector<Paragraph>{};
    };
    HeaderFooter first;
    first.header = TRY(band("header-first", "header"));
    first.footer = TRY(band("footer-first", "footer"));
    // This replaces any first-page bands that page_section took from the following page, and is
    // set even when both bands are empty.
    section.first = std::move(first);
    return section;
}

Result<Section> Reader::page_section(const xml::Element& master_root, const xml::Element& master_page) {
    Section section;
    const auto* master = &master_page;
    const auto* header = present_band(*master, "header");
    const auto* header_first = present_band(*master, "header-first");
    const auto* footer = present_band(*master, "footer");
    const auto* footer_first = present_band(*master, "footer-first");
    const auto* header_left = present_band(*master, "header-left");
    const auto* footer_left = present_band(*master, "footer-left");

    auto layout_name = master->attr("page-layout-name");
    const auto* layout = layout_name ? page_layout(master_root, *layout_name) : nullptr;
    const auto* properties = layout ? layout->child("page-layout-properties") : nullptr;
    // Without a layout, or without properties in it, section.page keeps its defaults.
    if (properties) {
        auto& page = section.page;
        const PageSetup defaults;
        page.width = length_or(*properties, "fo:page-width", defaults.width);
        page.height = length_or(*properties, "fo:page-height", defaults.height);
        page.margin_left = length_or(*properties, "fo:margin-left", defaults.margin_left);
        page.margin_right = length_or(*properties, "fo:margin-right", defaults.margin_right);
        // The source measures its margin from the page edge to the band, while margin_top reaches
        // down to the text. With a top margin of 36 and a header extent of 30, header_distance
        // becomes 36 and margin_top 66. Without a header the margin is taken as it is.
        float top = length_or(*properties, "fo:margin-top", 72.0f);
        float bottom = length_or(*properties, "fo:margin-bottom", 72.0f);
        // A first-page or left-page header alone is enough to reserve the space, since the section
        // has one PageSetup for all its pages.
        if (header || header_first || header_left) {
            page.header_distance = top;
            page.margin_top = top + band_extent(*layout, "style:header-style", "fo:margin-bottom");
        } else {
            page.header_distance = defaults.header_distance;
            page.margin_top = top;
        }
        if (footer || footer_first || footer_left) {
            page.footer_distance = bottom;
            page.margin_bottom = bottom + band_extent(*layout, "style:footer-style", "fo:margin-top");
        } else {
            page.footer_distance = defaults.footer_distance;
            page.margin_bottom = bottom;
        }
    }
    // The ordinary bands are read before the variants because the variants below copy them as
    // fallbacks.
    if (header)
        section.bands.header = TRY(collect_outside_body(*header, Holder::Band));
    if (footer)
        section.bands.footer = TRY(collect_outside_body(*footer, Holder::Band));
    // One variant is enough to create the first-page pair. The other half is copied from the
    // ordinary band, since leaving it empty would blank it on the first page.
    if (header_first || footer_first) {
        HeaderFooter first;
        first.header = header_first ? TRY(collect_outside_body(*header_first, Holder::Band)) : section.bands.header;
        first.footer = footer_first ? TRY(collect_outside_body(*footer_first, Holder::Band)) : section.bands.footer;
        section.first = std::move(first);
    }
    // Left pages become the section's even pages, completed from the ordinary bands in the same
    // way.
    if (header_left || footer_left) {
        HeaderFooter left;
        left.header = header_left ? TRY(collect_outside_body(*header_left, Holder::Band)) : section.bands.header;
        left.footer = footer_left ? TRY(collect_outside_body(*footer_left, Holder::Band)) : section.bands.footer;
        section.even = std::move(left);
    }
    return section;
}

} // namespace core::document::odt
