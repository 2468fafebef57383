// The state of one ODT write, shared by its steps: style registration and
// names, the block sequence with tables and lists, paragraphs and their runs,
// and inline objects.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/document/bookmark_ranges.hpp"
#include "core/document/model.hpp"
#include "core/error/core_error.hpp"
#include "core/odt/reader.hpp"
#include "core/odt/styles.hpp"
#include "core/package/package_helpers.hpp"
#include "core/package/xml_element.hpp"

namespace core::document::odt {

// New styles and font faces of one part, and what the part already has.
struct PartStyles {
    std::vector<xml::Element> added;
    std::vector<xml::Element> fonts_added;
    std::unordered_map<std::string, std::string> by_key;
    std::unordered_map<std::string, std::string> fonts;
    // List styles this part defines itself: content automatic styles are not
    // visible to the styles part, so each part needs its own generated ones.
    std::unordered_set<std::string> lists;

    static PartStyles of(const xml::Element& root);
};

struct Picture {
    std::string name;
    std::string bytes;
    std::string media_type;
};

struct SourceParagraph {
    package::Markers markers;
    std::optional<std::string> style;
    std::optional<xml::Element> list_head;
    std::vector<xml::Element> inner_lists;  // the nested lists' own heads, depth 1 first
    std::optional<std::uint8_t> header_level;  // a list's header paragraph, at this level
    Role role;
    std::uint8_t level = 1;  // the outline level as written, beyond 3 too
};

struct ListEntry {
    xml::Element element;
    std::optional<xml::Element> head;
    ListKind kind = ListKind::Bullet;
    std::uint8_t level = 0;
    bool header = false;  // written as text:list-header, unnumbered
    std::vector<xml::Element> inner;  // SourceParagraph::inner_lists
    const ListItem* item = nullptr;   // the paragraph's own, none for a header
};

struct Item {
    enum class Kind : std::uint8_t { Paragraph, Table, PageBreak, Rule, Native };
    Kind kind = Kind::Paragraph;
    const document::Paragraph* paragraph = nullptr;
    const document::Table* table = nullptr;
    const document::Native* native = nullptr;

    static Item from(const Block& block);
    // A cell's nested table is a table of its own.
    static Item of(const document::Paragraph& paragraph) {
        if (const auto* table = nested_table(paragraph))
            return {Kind::Table, nullptr, table, nullptr};
        return {Kind::Paragraph, &paragraph, nullptr, nullptr};
    }
};

struct RunState;

class Writer {
public:
    Writer(const Document& document, StyleSheet sheet)
        : document(document), sheet(std::move(sheet)), bookmark_ranges(document, RangeReach::Paragraphs),
          comment_ranges(document, RangeReach::Paragraphs, DocFormat::Odt) {}

    Result<std::vector<xml::Element>> sequence(std::span<const Item> items);
    Result<xml::Element> paragraph(const Paragraph& paragraph, bool break_before, bool break_after);
    Result<xml::Element> table(const Table& table);
    std::optional<xml::Element> block_object(std::span<const Run> runs) const;
    SourceParagraph paragraph_native(const Paragraph& paragraph) const;
    // Dated as the change is, else with the epoch that stands for no date.
    // `deleted`: the paragraphs holding what a deletion removed.
    std::string new_region(std::uint8_t kind, const Revision& revision, std::vector<xml::Element> deleted = {});
    std::vector<xml::Element> lists(std::vector<ListEntry> entries);
    // Finds the headings the document numbers as its outline and marks them
    // in `outline_headings`; the outline style to add, none where the
    // source's own numbers them or no heading qualifies.
    std::optional<xml::Element> outline_numbering(std::span<const Block> blocks);
    xml::Element list_group(std::vector<ListEntry> entries, const std::array<std::optional<ListKind>, list_levels>& kinds);

    std::string register_style(xml::Element style, std::string_view base);
    std::string unique(std::string_view base);
    PartStyles& part_in_effect() { return in_bands && !flat ? band_styles : content_styles; }
    std::optional<xml::Element> own_native(const Box<Native>& native) const;

    // Inline objects.
    std::optional<xml::Element> image_object(std::size_t index);
    Result<std::optional<xml::Element>> note_object(std::size_t index);
    // An endnote read from another format, citing the mark it was read with.
    Result<xml::Element> endnote_object(const Endnote& endnote);
    Result<void> fill_note_body(xml::Element& body, const std::vector<Paragraph>& paragraphs);
    std::optional<xml::Element> annotation(const Run& run);
    std::optional<xml::Element> field_object(const Run& run) const;
    // The bookmarks other formats' markup starts and ends there: a range's
    // start and end, or a point where no end can be placed.
    std::vector<xml::Element> bookmark_elements(const Box<Native>& native, MarkSide side) const;

    const Document& document;
    StyleSheet sheet;
    BookmarkRanges bookmark_ranges;
    CommentRanges comment_ranges;
    PartStyles content_styles;
    PartStyles band_styles;
    std::vector<Picture> pictures;
    std::vector<xml::Element> new_regions;
    std::unordered_map<std::size_t, std::string> image_parts;
    std::unordered_set<std::string> names;
    std::unordered_set<std::string> list_ids;
    // Written outside lists: the outline style numbers them.
    std::unordered_set<const Paragraph*> outline_headings;
    std::unordered_set<std::string> note_ids;
    Regions regions;
    std::map<std::string, Role> roles;
    bool code_style = false;  // the code text style is added to the styles
    std::uint64_t note_count = 0;
    bool round_trip = false;
    bool flat = false;
    bool in_bands = false;
    bool in_change = false;

private:
    std::optional<std::string> span_style(const Run& run, const std::vector<xml::Element>& open, const TextProps& pstyle,
                                          const std::optional<std::string>& source_span);
    std::string font_face(Symbol font);
    // A change's point kept from the source.
    bool is_change_mark(const Run& run) const;
    // Per run, whether it was read from the deletion region a kept change
    // point names, as the region still holds it: the region writes it.
    std::vector<char> read_from_regions(const std::vector<Run>& runs) const;
    // The text a read of the deletion region gives.
    std::string deleted_text(const Region& region) const;
    // "Pictures/ravilo_image<n>.<extension>" for the first n not in use.
    std::string picture_part(std::string_view extension);

    // Next number to try per base, so that naming stays linear.
    std::unordered_map<std::string, std::uint64_t> m_next;
    // Whether the paragraph at `index` joins the next one: its end is
    // deleted and both are paragraphs written as such.
    bool joins_next(std::span<const Item> items, std::size_t index) const;
    // Paragraphs whose end is deleted joined with the paragraph after them,
    // as ODF holds such an end: one paragraph in the body, the deleted end in
    // the region of the deletion.
    std::vector<Item> join_deleted_ends(std::vector<Item> items);

    // Paragraphs split at form feeds, or joined at deleted ends, live here while the write runs.
    std::deque<Paragraph> m_pieces;
    // A joined paragraph's parts, in order, and where each but the last
    // ends among its runs: the run there stands for the deleted end.
    struct Joined {
        std::vector<const Paragraph*> parts;
        std::vector<std::size_t> ends;
    };
    std::unordered_map<const Paragraph*, Joined> m_joined;
    // The insertion open at the end of the paragraph last written, which
    // holds that paragraph's end; the next paragraph ends it.
    std::optional<std::pair<std::string, Revision>> m_carried_change;
    // Set for the paragraph about to be written when a paragraph follows it
    // in its sequence, which can end an insertion its end is left in.
    bool m_followed = false;
};

// Style keys, templates and containers.
std::string style_key(const xml::Element& style);
xml::Element role_definition(std::string_view name, const Role& role);
xml::Element code_text_definition();
xml::Element styles_template();
void append_part_styles(xml::Element& root, PartStyles styles);
xml::Element& ensure_child(xml::Element& parent, std::string_view name, std::span<const std::string_view> before);
xml::Element root_element(std::string_view name);
void ensure_namespaces(xml::Element& root);

// Inline helpers.
std::vector<xml::Node> text_nodes(std::string_view text, bool& space);
xml::Element change_mark(std::string_view local_name, std::string_view id);
xml::Element text_paragraph(std::string_view line);
void set_length(xml::Element& element, std::string_view name, float value);
void set_text_child(xml::Element& element, std::string_view name, const std::optional<std::string>& text,
                    std::optional<std::string_view> anchor);

} // namespace core::document::odt
