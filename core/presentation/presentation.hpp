// The in-memory model of one PPTX package: the XML of the presentation part,
// slides, notes, layouts and masters, one palette per master, and a ready
// view of every slide with layout and master inheritance applied. Edits change
// the XML and mark it changed; saving writes only what changed and proves the
// result by loading it again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/package/content_types.hpp"
#include "core/package/relationships.hpp"
#include "core/package/xml_element.hpp"
#include "core/package/zip_package.hpp"
#include "core/presentation/color.hpp"

namespace core::document::presentation {

// A rectangle in EMU.
struct Frame {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t cx = 0;
    std::int64_t cy = 0;
    friend bool operator==(const Frame&, const Frame&) = default;
};

namespace runs {

// The look of a run as the slide view shows it.
struct CharStyle {
    std::optional<float> size;
    std::optional<color::Rgb> color;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    friend bool operator==(const CharStyle&, const CharStyle&) = default;
};

struct TextRun {
    std::string text;
    CharStyle style;
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

// "br" is U+2028; "r" and "fld" give the text of their first "t".
std::string piece_text(const xml::Element& inline_child);
std::string paragraph_text(const xml::Element& paragraph);
CharStyle style_of(const xml::Element* properties, const color::Palette& palette);
std::vector<TextRun> paragraph_runs(const xml::Element& paragraph, const color::Palette& palette);
CharStyle end_style(const xml::Element& paragraph, const color::Palette& palette);

} // namespace runs

enum class PlaceholderRole : std::uint8_t { Title, Body, Other };
enum class TextAlign : std::uint8_t { Left, Center, Right };
enum class TextAnchor : std::uint8_t { Top, Center, Bottom };
enum class ObjectKind : std::uint8_t { Picture, Chart, Diagram, Ole, Other };

namespace runs {
struct TextFormat;
} // namespace runs

namespace edit {
// Which text on a slide an edit is for: a text shape of the view, or a cell
// of one of its tables.
struct TextTarget {
    struct Shape {
        std::size_t index = 0;
        friend bool operator==(const Shape&, const Shape&) = default;
    };
    struct Cell {
        std::size_t table = 0;
        std::size_t row = 0;
        std::size_t column = 0;
        friend bool operator==(const Cell&, const Cell&) = default;
    };
    std::variant<Shape, Cell> value;
    // "Shape(3)", "Cell { table: 0, row: 1, column: 2 }".
    std::string debug() const;
    friend bool operator==(const TextTarget&, const TextTarget&) = default;
};

// A shape's outline as the editor's shape menu names it.
enum class Geometry : std::uint8_t { Rectangle, Rounded, Ellipse, Arrow, Other };
Geometry geometry_of(const xml::Element& shape);

} // namespace edit

struct TextParagraph {
    std::vector<runs::TextRun> runs;
    runs::CharStyle end;
    std::uint8_t level = 0;
    std::string text() const;
    friend bool operator==(const TextParagraph&, const TextParagraph&) = default;
};

struct TextShape {
    std::optional<Frame> frame;
    std::string name;
    std::vector<TextParagraph> paragraphs;
    std::vector<std::size_t> path;
    std::optional<float> size;
    std::optional<color::Rgb> fill;
    std::optional<color::Rgb> line;
    std::optional<color::Rgb> color;
    std::uint32_t id = 0;
    bool placeholder = false;
    PlaceholderRole role = PlaceholderRole::Other;
    TextAlign align = TextAlign::Left;
    TextAnchor anchor = TextAnchor::Top;
    edit::Geometry geometry = edit::Geometry::Rectangle;

    std::string text() const;
    bool is_empty() const;
    friend bool operator==(const TextShape&, const TextShape&) = default;
};

struct SlideObject {
    std::optional<Frame> frame;
    std::optional<std::string> part;
    ObjectKind kind = ObjectKind::Other;
    friend bool operator==(const SlideObject&, const SlideObject&) = default;
};

namespace table {

struct TableCell {
    std::vector<TextParagraph> paragraphs;
    std::uint64_t grid_span = 1;
    std::uint64_t row_span = 1;
    std::optional<color::Rgb> fill;
    bool merged = false;
    TextAnchor anchor = TextAnchor::Top;
    std::string text() const;
    friend bool operator==(const TableCell&, const TableCell&) = default;
};

struct TableRow {
    std::vector<TableCell> cells;
    std::int64_t height = 0;
    friend bool operator==(const TableRow&, const TableRow&) = default;
};

struct SlideTable {
    std::optional<Frame> frame;
    std::vector<std::int64_t> columns;
    std::vector<TableRow> rows;
    std::vector<std::size_t> path;
    friend bool operator==(const SlideTable&, const SlideTable&) = default;
};

// A cell's text height (its insets included) at a width, both EMU.
using TextHeight = std::function<std::int64_t(const TableCell& cell, std::int64_t width)>;

// The rows' heights as drawn. A row's own height is its least: it grows to
// hold the text of its tallest cell at the width of the columns the cell
// spans. A cell spanning rows grows the last of them when its text needs more
// than they give together. Covered cells and cells past the grid need nothing.
std::vector<std::int64_t> laid_rows(const SlideTable& table, const TextHeight& text_height);

} // namespace table

namespace edit {

struct ShapeItem {
    std::size_t index = 0;
    friend bool operator==(const ShapeItem&, const ShapeItem&) = default;
};
struct TableItem {
    std::size_t index = 0;
    friend bool operator==(const TableItem&, const TableItem&) = default;
};
struct ObjectItem {
    ObjectKind kind = ObjectKind::Other;
    friend bool operator==(const ObjectItem&, const ObjectItem&) = default;
};
struct GroupItem {
    friend bool operator==(const GroupItem&, const GroupItem&) = default;
};
using ItemKind = std::variant<ShapeItem, TableItem, ObjectItem, GroupItem>;

struct SlideItem {
    std::optional<Frame> frame;
    ItemKind kind;
    std::size_t tree_index = 0;
    friend bool operator==(const SlideItem&, const SlideItem&) = default;
};

} // namespace edit

// What the slide editor paints and addresses by index.
struct Slide {
    std::string part;
    std::string layout;
    std::vector<TextShape> shapes;
    std::vector<SlideObject> objects;
    std::vector<table::SlideTable> tables;
    std::vector<edit::SlideItem> items;
    std::string notes;
    std::uint32_t id = 0;
    bool hidden = false;
    friend bool operator==(const Slide&, const Slide&) = default;
};

struct Notes {
    std::string part;
    xml::Element root;
    opc::Relationships relationships;
    bool changed = false;
};

struct SlideEntry {
    std::string relationship_id;
    std::string part;
    xml::Element root;
    opc::Relationships relationships = opc::Relationships::empty("");
    std::optional<Notes> notes;
    std::uint32_t id = 0;
    bool changed = false;
    bool added = false;
};

struct LayoutEntry {
    std::string part;
    std::string name;
    std::string type;
    xml::Element root;
    std::string master;
};

struct Layout {
    std::string part;
    std::string name;
    std::string type;
    // The slide master it belongs to: its part, its own name (often empty)
    // and its place in the presentation's list of masters.
    std::string master;
    std::string master_name;
    std::size_t master_index = 0;
    friend bool operator==(const Layout&, const Layout&) = default;
};

struct Prefixes {
    std::string presentation;
    std::string drawing;
    std::string relationships;
};

struct UnsupportedContent {
    std::size_t charts = 0;
    std::size_t diagrams = 0;
    std::size_t embedded = 0;
    std::size_t media = 0;
    bool macros = false;
    friend bool operator==(const UnsupportedContent&, const UnsupportedContent&) = default;
};

class Presentation {
public:
    package::Package package;
    opc::ContentTypes content_types{xml::Element("Types")};
    std::string main_part;
    xml::Element root;
    opc::Relationships relationships = opc::Relationships::empty("");
    std::vector<SlideEntry> slides;
    std::vector<LayoutEntry> layout_entries;
    std::map<std::string, xml::Element, std::less<>> masters;
    std::map<std::string, color::Palette, std::less<>> palettes;
    std::vector<Slide> views;
    std::set<std::string, std::less<>> reachable;
    std::pair<std::int64_t, std::int64_t> slide_size{0, 0};
    std::set<std::string, std::less<>> issues;
    bool changed = false;

    Presentation() = default;
    Presentation(const Presentation& other);
    Presentation& operator=(const Presentation& other);
    Presentation(Presentation&&) noexcept = default;
    Presentation& operator=(Presentation&&) noexcept = default;

    static Result<Presentation> open(const std::filesystem::path& path);
    static Result<Presentation> from_bytes(std::string_view bytes);
    static Result<Presentation> load(package::Package package);

    std::vector<Layout> layouts() const;
    color::Palette palette(std::size_t index) const;
    color::Palette palette_of(const SlideEntry& entry) const;
    std::optional<std::string> part_bytes(std::string_view part) const;
    Result<edit::SlideItem> item(std::size_t slide, std::size_t item) const;
    static Prefixes prefixes(std::vector<SlideEntry>& slides, std::size_t index);
    UnsupportedContent unsupported() const;

    // The view of slide `index`; the index must be below the slide count.
    Slide view(std::size_t index) const;
    void touch(std::size_t index);
    void refresh_all();

    // A new 16:9 deck from the built-in template parts, with one title slide.
    static Result<Presentation> blank();
    // The package's vocabulary: what an edit adds speaks it.
    opc::Conformance conformance() const { return relationships.conformance(); }
    // A built-in template part's markup in the package's terms.
    std::string template_markup(std::string_view file) const;
    // A relationship part made new for `part`, in the package's terms.
    opc::Relationships new_relationships(std::string_view part) const;
    // A slide with one empty placeholder per content placeholder of the
    // layout, after slide `after` (at the front without it); its index.
    Result<std::size_t> add_slide(std::optional<std::size_t> after, std::size_t layout);
    Result<void> insert_entry(std::size_t index, std::string part, xml::Element slide_root,
                              opc::Relationships slide_relationships, std::optional<Notes> notes);
    Result<std::uint32_t> next_slide_id() const;
    Result<void> move_slide(std::size_t from, std::size_t to);
    Result<void> delete_slide(std::size_t index);
    // Copies the slide with its notes and the parts it owns alone; the new index.
    Result<std::size_t> duplicate_slide(std::size_t index);
    Result<opc::Relationships> copy_relationships(const opc::Relationships& source, std::string_view new_part,
                                                  std::map<std::string, std::string, std::less<>>& renames);

    // Moves and resizes item `item` of the slide view; a table's grid scales along.
    Result<void> set_frame(std::size_t slide, std::size_t item, const Frame& frame);
    // Each insert gives the new item's index in the slide view's items.
    Result<std::size_t> insert_shape(std::size_t slide, edit::Geometry geometry);
    Result<std::size_t> insert_text_box(std::size_t slide);
    // PNG or JPEG bytes, stored as a new media part.
    Result<std::size_t> insert_image(std::size_t slide, std::string_view bytes);
    Result<void> delete_item(std::size_t slide, std::size_t item);
    Result<std::size_t> insert_element(std::size_t slide, xml::Element element);
    Result<std::uint32_t> next_id(std::size_t slide) const;

    // Text edits: paragraphs whose text stays keep every run and property.
    Result<void> set_text(std::size_t slide, const edit::TextTarget& target, std::string_view text);
    Result<void> append_text(std::size_t slide, const edit::TextTarget& target, std::string_view text);
    // `range` counts code points over the target's text, a paragraph break as one.
    Result<void> format_text(std::size_t slide, const edit::TextTarget& target,
                             std::optional<std::pair<std::size_t, std::size_t>> range, const runs::TextFormat& format);
    std::optional<std::string> text_of(std::size_t slide, const edit::TextTarget& target) const;
    Result<void> set_shape_text(std::size_t slide, std::size_t shape, std::string_view text);
    Result<void> set_paragraph_text(std::size_t slide, std::size_t shape, std::size_t paragraph, std::string_view text);
    Result<xml::Element*> text_body_mut(std::size_t slide, const edit::TextTarget& target);
    // Speaker notes; makes the notes slide (and a notes master) when missing.
    Result<void> set_notes(std::size_t slide, std::string_view text);

    bool has_changes() const;
    std::string ensure_r_prefix();
    // Verified bytes of the presentation as edited; never changes it.
    Result<std::string> to_bytes() const;
    Result<void> save(const std::filesystem::path& path);

private:
    // The verified bytes and the presentation they read back as.
    Result<std::pair<std::string, Presentation>> written() const;
    static Result<Presentation> load_package(package::Package package);
    Result<void> load_slides();
    const LayoutEntry* layout_of(const SlideEntry& entry) const;
    Result<void> unlink_elsewhere(const std::vector<std::string>& removed);
    Result<SlideEntry> duplicate_entry(const SlideEntry& source);
    // A notes master with its own theme, linked from the presentation; its part.
    std::string add_notes_master();
};

CoreError error(std::string_view message);
// A Convert error of another layer restated as this module's.
CoreError owned(CoreError failure);
// The attribute as a signed decimal; 0 when absent, malformed or overflowing.
std::int64_t emu(const xml::Element& element, std::string_view name);
std::optional<std::uint32_t> parse_u32(std::string_view text);
std::optional<std::string> r_id(const xml::Element& element);
std::optional<std::string> r_prefix(const std::vector<xml::Attribute>& attrs);
std::string_view prefix_of(std::string_view qualified_name);
std::string qualified(std::string_view prefix, std::string_view local_name);
Result<std::optional<xml::Element>> read_xml(const package::Package& package, std::string_view part);
xml::Element& ensure_ordered_child(xml::Element& parent, std::string_view prefix, std::string_view local_name);

// Inconsistencies of a package, ordered by text.
Result<std::set<std::string, std::less<>>> issues(const package::Package& package);
// Parts reachable from the package root through internal relationships.
Result<std::set<std::string, std::less<>>> reachable(const package::Package& package);

std::optional<Frame> xfrm_frame(const xml::Element& xfrm);
std::optional<Frame> own_frame(const xml::Element& shape);
std::string slide_signature(const Slide& slide);

} // namespace core::document::presentation
