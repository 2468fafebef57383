// Reading state of one OpenDocument text and the structural helpers that the
// writer shares with it: tables, tracked-change regions, visible text and the
// page-layout translation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/document/edit.hpp"
#include "core/document/model.hpp"
#include "core/error/core_error.hpp"
#include "core/odt/styles.hpp"
#include "core/package/package_helpers.hpp"
#include "core/package/xml_element.hpp"
#include "core/package/zip_package.hpp"

namespace core::document::odt {

inline constexpr std::string_view missing_prefix = "not an opendocument text: missing ";
// Counts from the file above these are invalid: they only serve to make huge
// allocations out of a few bytes.
inline constexpr std::uint64_t max_space_count = 10000;
inline constexpr std::uint64_t max_repeat = max_table_columns;
// Table cells a document may expand to; more fails the read.
inline constexpr std::uint64_t max_document_cells = 200000;

// The date of a change its source leaves undated, as office suites write and read it.
inline constexpr std::string_view undated_change = "1970-01-01T00:00:00";
// A change's dc:date as the model holds it: none for the epoch, a date of zeros or no digits.
std::optional<std::string> change_date(std::string_view text);

struct Region {
    // A deletion's text:deletion, whose paragraphs hold what was deleted.
    std::optional<xml::Element> deleted;
    std::optional<Symbol> author;
    std::optional<Symbol> date;
    std::uint8_t kind = 2;  // 0 insertion, 1 deletion, 2 a format change
};
using Regions = std::unordered_map<std::string, Region>;

enum class ItemKind : std::uint8_t { None, Item, Header };

struct ListContext {
    std::optional<std::string_view> style;
    const xml::Element* head = nullptr;
    std::vector<const xml::Element*> inner;  // the lists nested in head, outermost first
    std::uint8_t level = 0;
    ItemKind item = ItemKind::None;
    const xml::Element* entry = nullptr;  // the text:list-item or text:list-header
};

struct Inline {
    std::vector<xml::Element> wrappers;
    std::optional<std::string> span_style;
    TextProps props;
    std::optional<Symbol> link;

    std::vector<xml::Element> enclosing() const;
};

// The end of a paragraph deleted in a tracked change, which a deletion's
// region holds: the runs before `at` belong to the paragraph `source` stood
// for, in the list `list` names (no list when it has no style and level 0
// of none).
struct DeletedEnd {
    std::size_t at = 0;
    const xml::Element* source = nullptr;
    std::optional<std::string_view> list_style;
    std::optional<std::uint8_t> list_level;
    Revision revision;
};

// How the writer and a comparison of deleted text hold a deleted paragraph
// end among runs: U+2029, the paragraph separator.
inline constexpr std::string_view deleted_end_text = "\xE2\x80\xA9";

struct Collector {
    std::vector<Run> runs;
    package::Markers markers;
    std::optional<Revision> revision;
    bool space = true;
    std::vector<DeletedEnd> deleted_ends;
};

class Reader {
public:
    Reader(const StyleSheet& styles, const package::Package* package, Regions regions)
        : m_styles(styles), m_package(package), m_regions(std::move(regions)) {}

    // The body's blocks; what they lose is noted by top-level block.
    Result<std::vector<Block>> body(const xml::Element& office_text);
    Result<std::vector<Block>> blocks(const xml::Element& container, const ListContext& context);
    Result<std::vector<Paragraph>> collect_paragraphs(const xml::Element& container);
    Result<Table> table(const xml::Element& element);
    Result<std::vector<Block>> paragraph(const xml::Element& element, const ListContext& context);
    Result<void> read_inline(const xml::Element& element, const Inline& context, Collector& collector);
    // What a deletion region holds, as runs deleted in its revision; the end
    // of each of its paragraphs but the last is a deleted paragraph end.
    Result<void> read_deletion(const Region& region, Collector& collector);
    // Bands and page setup from the master page the body asks for.
    Result<Section> section(const xml::Element& master_root, const xml::Element* first_body_element);
    // The same of the master page named, or the one chosen without a name.
    Result<Section> master_section(const xml::Element& master_root, const std::optional<std::string>& wanted);

    // After body(): where a top-level element names a master page other than
    // the one before it, a section begins: the count of blocks before it, the page's name.
    struct MasterStart {
        std::size_t at = 0;
        std::string master;
    };
    std::vector<MasterStart> master_starts;

    std::vector<Image> images;
    std::vector<Note> notes;
    std::vector<Comment> comments;
    std::vector<Endnote> endnotes;
    LossLog losses;  // what other formats cannot show (drop caps, shapes, nested tables) and what no save keeps

private:
    // Bands and page setup of that master page alone.
    Result<Section> page_section(const xml::Element& master_root, const xml::Element& master);
    // What holds the paragraphs read: a cell's or a band's tables are paragraphs holding them.
    enum class Holder : std::uint8_t { Other, Cell, Band };
    Result<std::vector<Paragraph>> collect_outside_body(const xml::Element& container, Holder holder = Holder::Other);
    Result<void> read_note(const xml::Element& element, const Inline& context, Collector& collector);
    Result<void> read_comment(const xml::Element& element, const Inline& context, Collector& collector);
    Result<void> read_change(const xml::Element& element, const Inline& context, Collector& collector);
    Result<bool> read_frame(const xml::Element& element, const Inline& context, Collector& collector);
    // A drawing that shows nothing in other formats is named among the losses.
    void lose_if_blank(const xml::Element& element);
    // Reads a text box's paragraphs into m_boxed, as copies of what its markup shows.
    Result<void> read_box(const xml::Element& box);
    // The pictures in markup kept whole (a page-anchored frame, a section in
    // a cell or a box), a paragraph each: other formats show only the
    // markup's text. The copies are left out by a save that writes the markup.
    // Notes the sections the markup holds.
    Result<std::vector<Paragraph>> kept_pictures(const xml::Element& kept);
    void attach(Collector& collector, Run run, const Inline& context, bool keep_revision = false) const;

    const StyleSheet& m_styles;
    const package::Package* m_package;
    Regions m_regions;
    bool m_in_deletion = false;  // reading a deletion's paragraphs: change marks there mark nothing
    bool m_top_level = false;  // the next blocks() call reads the body's top level
    // The body's blocks before the top-level container being read (the body
    // itself, or a text section in it), and the master page they end on.
    std::size_t m_top_from = 0;
    std::optional<std::string> m_master;
    std::vector<std::pair<std::string, Revision>> m_changes;
    bool m_body = true;
    Holder m_holder = Holder::Other;  // whose own paragraphs are being read
    std::size_t m_depth = 0;  // tables around the cell being read, the outermost not counted
    std::uint64_t m_cells = 0;
    // Numbers the body's lists show, by level, for the list being read and
    // for each list with an xml:id; and what the model's count would give.
    std::vector<std::optional<std::uint32_t>> m_numbers;
    std::unordered_map<std::string, std::vector<std::optional<std::uint32_t>>> m_list_numbers;
    edit::ListCounter m_flow;
    std::vector<Paragraph> m_boxed;  // the text boxes' paragraphs of the paragraph being read
    void number_item(const ListContext& context, ListItem& item);
    // The item a paragraph in that list context is, its number not yet counted.
    ListItem list_item(const ListContext& context) const;
    // The paragraphs a deletion's text ends, each a paragraph of its own
    // whose end is deleted, numbered where they stand.
    std::vector<Paragraph> deleted_paragraphs(std::vector<Run>& runs, const std::vector<DeletedEnd>& ends);
    // A heading the outline style numbers, as a list item; the numbers it shows, by level.
    std::optional<ListItem> outline_item(const xml::Element& element) const;
    void number_outline(ListItem& item);
    std::vector<std::optional<std::uint32_t>> m_outline_numbers;
};

// Element helpers shared by reading and writing.
bool is_text_block(const xml::Element& element);
const xml::Element* first_styled(const xml::Element& element);
const xml::Element* first_styled_of(const std::vector<xml::Node>& children);
std::vector<std::pair<const xml::Element*, bool>> table_rows(const xml::Element& element, bool in_header);
std::vector<const xml::Element*> column_elements(const xml::Element& table);
std::vector<std::pair<const xml::Element*, std::uint64_t>> expand_columns(const std::vector<const xml::Element*>& columns);
Regions changed_regions(const xml::Element& office_text);
std::string visible_text(const xml::Element& element);
void append_visible(const xml::Element& element, std::string& out);
std::string annotation_text(const xml::Element& annotation);
Run object_run(const xml::Element& element);
// A marker standing among the runs.
Run marker_run(const xml::Element& marker);
// The bookmarks a paragraph's markers start and end, on the side of its text
// they stand; none without any.
std::optional<NativeNames> bookmark_names(const package::Markers& paragraph);
// A drawing shape (not a frame): a custom shape, a rectangle, a line, a group, ...
bool is_shape(const xml::Element& element);
// Whether paragraphs or lists that show something stand among its children (a shape's text).
bool holds_paragraphs(const xml::Element& element);
struct FieldForm {
    std::optional<Field> kind;
    bool plain = false;
};
FieldForm field_of(const xml::Element& element);
std::uint8_t outline_level(const xml::Element& element);
// The level as written (1..255); 1 when absent, 0 or not a number.
std::uint8_t raw_outline_level(const xml::Element& element);
std::string generated_list_name(const ListKinds& kinds);
std::uint64_t space_count(const xml::Element& element);

// Master pages and page layouts.
std::optional<std::string> chosen_master(const xml::Element& root, const std::optional<std::string>& wanted);
const xml::Element* find_master(const xml::Element& root, std::string_view name);
xml::Element* find_master(xml::Element& root, std::string_view name);
const xml::Element* page_layout(const xml::Element& root, std::string_view name);
xml::Element* page_layout(xml::Element& root, std::string_view name);
float band_extent(const xml::Element& layout, std::string_view band_style, std::string_view spacing);
// The first band child of that local name, when it is not hidden.
const xml::Element* present_band(const xml::Element& master, std::string_view local_name);
// The master page another hands its later pages on to (style:next-style-name), none for itself.
const xml::Element* following_master(const xml::Element& root, const xml::Element& master);

} // namespace core::document::odt
