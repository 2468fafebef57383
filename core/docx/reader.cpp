/*
 * Implements the Reader steps that switch between package parts, keep unmodelled markup as Native
 * content and track bookmarks. Entering a part replaces the relationships and list state that
 * later steps use, and leaving falls back to the main part's. Bookmark ends carry only an id, so
 * meet_marker has to see a start before name_bookmarks can resolve its end. Markers between blocks
 * are settled into the preceding paragraph's markup where possible.
 */
#include "core/docx/reader.hpp"

#include "core/docx/markup.hpp"
#include "core/package/native_helpers.hpp"
#include "core/package/xml.hpp"

namespace core::document::docx {

Result<std::optional<xml::Element>> Reader::enter(std::string_view part) {
    auto bytes = TRY(m_package.read(part));
    if (!bytes)
        return std::optional<xml::Element>{};
    auto root = TRY(xml::parse(*bytes));
    auto rels = TRY(opc::Relationships::load(m_package, part));
    // Assigned only once the markup and relationships have both loaded, so a failure above leaves
    // the previous part current. The list state is reset with it, so that no list runs on from one
    // part into another.
    m_part_rels = std::move(rels);
    m_lists.reset();
    return std::optional<xml::Element>{std::move(root)};
}

void Reader::leave() {
    m_part_rels.reset();
    m_lists.reset();
}

void Reader::raw(std::vector<Block>& blocks, const xml::Element& element, bool reset_lists) {
    if (reset_lists)
        m_lists.reset();
    Native native{.xml = element.to_xml(), .text = visible_text(element), .format = DocFormat::Docx};
    if (auto anchors = visible_anchors(element); !anchors.empty())
        native.names = NativeNames{{}, std::move(anchors)};
    blocks.emplace_back(std::move(native));
}

// True means the reference was removed, which can leave the properties present but without
// children; the caller decides whether that empty element stays.
bool Reader::claim(const Parts& parts, std::optional<xml::Element>& properties, Preset preset) {
    if (!properties)
        return false;
    const auto* style = properties->child("rStyle");
    auto id = style ? style->attr("val") : std::nullopt;
    if (!id || *id != parts.styles.canonical(preset))
        return false;
    remove_children(properties->children, [](const xml::Element& child) { return child.is("rStyle"); });
    return true;
}

std::optional<Native> Reader::chain_native(const Parts& parts, const Scope& scope, std::optional<xml::Element> properties,
                                           bool note_reference) {
    auto chain = scope.chain;
    // A note reference whose run does not carry the preset's style must keep a properties element,
    // even an empty one, to stay distinct from one that does. For other runs the short circuit
    // leaves the properties untouched.
    bool keep_empty = note_reference && !claim(parts, properties, {Preset::Kind::FootnoteReference, 0});
    if (scope.link) {
        auto bare = std::ranges::find_if(chain, [](const xml::Element& head) {
            return head.is("hyperlink") && head.attrs.empty() && head.children.empty();
        });
        // The wrapper goes only together with the Hyperlink style. The search result is tested
        // first, so without a bare wrapper the style reference stays in the properties.
        if (bare != chain.end() && claim(parts, properties, {Preset::Kind::Hyperlink, 0}))
            chain.erase(bare);
    }
    if (keep_empty && !properties)
        properties = wel("rPr");
    if (properties) {
        sort_by_schema(properties->children, run_property_order);
        if (!keep_empty && properties->children.empty())
            properties.reset();
    }
    return run_native(chain, properties);
}

// Whichever way the markers are placed, the list is empty on return, so they cannot be placed
// twice.
void Reader::settle_markers(std::vector<Block>& blocks, std::vector<xml::Element>& markers, bool reset_lists) {
    if (markers.empty())
        return;
    if (!blocks.empty()) {
        if (auto* paragraph = std::get_if<Paragraph>(&blocks.back())) {
            std::optional<xml::Element> element;
            if (paragraph->native && paragraph->native->format == DocFormat::Docx) {
                if (auto parsed = xml::parse(paragraph->native->xml))
                    element = std::move(*parsed);
            }
            // Reached when the paragraph has no DOCX markup or its markup does not parse; a fresh
            // element then carries the markers.
            if (!element)
                element = wel("p");
            // The run stands for the paragraph's text, giving the markers pushed next something to
            // follow.
            if (!element->child("r"))
                element->push(wel("r"));
            // They stand after the paragraph's text, beside the names it already has.
            NativeNames names = paragraph->native && paragraph->native->names ? *paragraph->native->names : NativeNames{};
            // Must come before the loop below, which moves the markers' contents away.
            name_bookmarks(names, markers, MarkSide::AfterText);
            for (auto& marker : markers)
                element->push(std::move(marker));
            markers.clear();
            paragraph->native = Native{.xml = element->to_xml(), .text = {}, .format = DocFormat::Docx};
            if (names != NativeNames{})
                paragraph->native->names = std::move(names);
            return;
        }
    }
    for (const auto& marker : markers)
        raw(blocks, marker, reset_lists);
    markers.clear();
}

// Starts "a" with id 1 and "a" with id 2, met before any end, record id 2 as repeated, and both
// ids map to "a". An end with either id closes the name, so a later start of "a" counts as new.
// The id's name is kept after the end, because name_bookmarks still looks it up.
void Reader::meet_marker(const xml::Element& marker) {
    auto id = marker.attr("id");
    if (!id)
        return;
    auto name = marker.attr("name");
    if (marker.is("bookmarkStart") && name && !name->empty()) {
        // A start again of a bookmark still open is how some writers carry a
        // range on into the next paragraph: the range began at the first one.
        if (!m_open_bookmarks.insert(std::string(*name)).second)
            m_repeated_starts.insert(std::string(*id));
        m_bookmark_names[std::string(*id)] = std::string(*name);
    } else if (marker.is("bookmarkEnd")) {
        if (auto found = m_bookmark_names.find(std::string(*id)); found != m_bookmark_names.end())
            m_open_bookmarks.erase(found->second);
    }
}

// A repeated start adds no name, so one range is listed once. Late starts and early ends are
// listed in addition to the main lists, and an inline marker enters only the main ones. Ends with
// an unknown id are skipped.
void Reader::name_bookmarks(NativeNames& names, std::span<const xml::Element> markers, MarkSide side) const {
    for (const auto& marker : markers) {
        if (marker.is("bookmarkStart")) {
            auto name = marker.attr("name");
            auto id = marker.attr("id");
            if (!name || name->empty() || (id && m_repeated_starts.contains(std::string(*id))))
                continue;
            names.bookmarks.emplace_back(*name);
            if (side == MarkSide::AfterText)
                names.late_starts.emplace_back(*name);
        } else if (marker.is("bookmarkEnd")) {
            auto id = marker.attr("id");
            auto found = id ? m_bookmark_names.find(std::string(*id)) : m_bookmark_names.end();
            if (found == m_bookmark_names.end())
                continue;
            names.bookmark_ends.push_back(found->second);
            if (side == MarkSide::BeforeText)
                names.early_ends.push_back(found->second);
        }
    }
}

namespace {

std::optional<NativeNames> unless_empty(NativeNames names) {
    // Late starts and early ends repeat names from these two lists, so checking these is enough.
    if (names.bookmarks.empty() && names.bookmark_ends.empty())
        return std::nullopt;
    return names;
}

} // namespace

std::optional<NativeNames> Reader::bookmark_names(const package::Markers& paragraph) const {
    NativeNames names;
    // The leading markers go first, so the names keep document order.
    name_bookmarks(names, paragraph.start, MarkSide::BeforeText);
    name_bookmarks(names, paragraph.end, MarkSide::AfterText);
    return unless_empty(std::move(names));
}

std::optional<NativeNames> Reader::bookmark_names(const xml::Element& marker) const {
    NativeNames names;
    name_bookmarks(names, std::span(&marker, 1), MarkSide::Inline);
    return unless_empty(std::move(names));
}

// Order is kept, but blocks of other kinds leave no gap, so an index into the input does not fit
// the result.
std::vector<Paragraph> Reader::paragraphs(std::vector<Block> blocks) {
    std::vector<Paragraph> out;
    for (auto& block : blocks) {
        if (auto* paragraph = std::get_if<Paragraph>(&block)) {
            out.push_back(std::move(*paragraph));
        } else if (auto* native = std::get_if<Native>(&block)) {
            out.push_back(package::native_paragraph(std::move(*native)));
        }
    }
    return out;
}

} // namespace core::document::docx
