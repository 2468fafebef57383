// The XLSX half of the workbook engine: the package container, the byte-offset
// scan of workbook parts and the records its readers give, loading, and
// saving by splicing byte ranges into the parts as they were read. No part is
// ever rebuilt from a tree; untouched entries are copied raw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/package/zip_writer.hpp"
#include "core/workbook/names.hpp"
#include "core/workbook/workbook.hpp"

namespace core::workbook {

namespace package {

// Part-name arithmetic of the package conventions: "/" separators, no
// leading "/", compared byte for byte.
std::string directory(std::string_view part);
std::string rels_path(std::string_view part);
std::string resolve(std::string_view directory, std::string_view target);
std::string relative(std::string_view directory, std::string_view part);
// "workbook package: {}" with the reason.
CoreError zip_error(std::string_view reason);
// The deflated bytes of `text`, a part whose loaded content, deflated as
// `stream`, changed as `changed` says: the blocks before the change, and
// those starting a window past it, are kept bit for bit; only the blocks
// between are compressed anew. None when no block can be kept.
std::optional<document::package::Deflated> redeflated(std::string_view stream, std::string_view text, const Changed& changed);
// The archive with `part` holding `content`, deflated ahead of it; every other entry copied raw.
Result<std::vector<std::byte>> with_part(const Package& package, std::string_view part,
                                         const document::package::Deflated& content);

} // namespace package

namespace xmltext {

// Element content to text: references resolved outside CDATA, CDATA verbatim,
// invalid UTF-8 as U+FFFD. `_xHHHH_` is left alone.
std::string raw_text(std::string_view bytes);
// References resolved; the text unchanged when any of them is malformed.
std::string unescaped(std::string_view text);
// Every `_xHHHH_` escape replaced by its character.
std::string decode(std::string_view text);
std::optional<char32_t> escape_at(std::string_view text, std::size_t offset);
// Ready for element content: literal escapes protected, & < > escaped.
std::string content(std::string_view text);
std::string formula(std::string_view text);
std::string attribute(std::string_view text);
bool needs_preserve(std::string_view text);

} // namespace xmltext

namespace scan {

struct Span {
    std::size_t start = 0;
    std::size_t end = 0;
    friend bool operator==(const Span&, const Span&) = default;
};

// attr() of each name in one pass over the tag: found[i] for names[i].
void attrs(std::string_view tag, std::span<const std::string_view> names, std::span<std::optional<std::string>> found);
// The first attribute with a prefix and local name "id": (prefix, value).
std::optional<std::pair<std::string, std::string>> prefixed_attr(std::string_view tag);
std::optional<float> real(std::optional<std::string_view> text);
// The text after the first ":" of a qualified name.
std::string_view local_name(std::string_view name);
// The qualified name of a start tag's text.
std::string_view tag_qname(std::string_view tag);

struct TypesXml {
    std::vector<std::pair<std::string, Span>> overrides;
    std::optional<std::size_t> root_end;
    std::string prefix;
};
Result<TypesXml> content_types(std::string_view xml);

struct RelEntry {
    std::string id;
    std::string rel_type;
    std::string target;
    Span span;
    bool external = false;
};
struct RelsXml {
    std::optional<std::size_t> root_end;
    std::vector<RelEntry> entries;
    std::string prefix;
};
Result<RelsXml> relationships(std::string_view xml);

struct SharedXml {
    std::string prefix;
    std::vector<std::string> strings;
    std::unordered_map<std::string, std::size_t> index;
    Span root_span;
    bool root_empty = false;
    std::optional<std::size_t> root_end;
};
Result<SharedXml> shared_strings(std::string_view xml);

struct SheetEntry {
    std::string name;
    std::string rel_id;
    Span span;
    std::uint32_t sheet_id = 0;
    bool hidden = false;
};
// A definedName element: its name, localSheetId and text, decoded.
struct DefinedNameEntry {
    std::string name;
    std::optional<std::uint32_t> local_sheet;
    std::string formula;
};
struct WorkbookXml {
    std::string prefix;
    std::optional<std::string> rel_prefix;
    std::vector<SheetEntry> sheets;
    std::optional<std::size_t> sheets_end;
    std::optional<Span> calc_pr;
    std::size_t calc_pr_at = 0;
    // The start tags of the root and of `sheets`, where a prefix may be declared.
    Span root_span;
    std::optional<Span> sheets_span;
    bool date1904 = false;
    std::vector<DefinedNameEntry> defined_names;
    // The start tags of bookViews and of its first workbookView, whose
    // activeTab (an index into `sheets`) is the sheet shown first.
    std::optional<Span> book_views;
    std::optional<Span> workbook_view;
    std::optional<std::uint32_t> active_tab;
};
Result<WorkbookXml> workbook(std::string_view xml);

struct Element {
    std::size_t start = 0;
    std::size_t open_end = 0;
    std::size_t end = 0;
    bool empty = false;
};
struct ColumnSpan {
    Span span;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
};
struct ColsElement : Element {
    std::vector<ColumnSpan> spans;
};
struct ScannedFormula {
    std::string text;
    std::optional<std::string> formula_type;
    std::optional<std::string> ref_range;
    std::optional<std::uint32_t> shared_index;
    Span span;
};
struct ScannedCell {
    // Each member as its initializer says, without zero-filling the record
    // first as value-initialisation of an implicit constructor would.
    ScannedCell() {}
    std::optional<std::string> cell_type;
    std::optional<std::string> value;
    std::optional<std::string> inline_text;
    std::optional<ScannedFormula> formula;
    std::optional<std::uint32_t> style;
    CellRef at;
    Span span;
    Span open;
    // `at` came from the cell's own `r`, not from the cell before it.
    bool numbered = false;
};
struct ScannedRow {
    std::vector<ScannedCell> cells;
    std::optional<float> height;
    std::size_t start = 0;
    std::size_t open_end = 0;
    std::size_t end = 0;
    std::uint32_t index = 0;
    bool empty = false;
    // `index` came from the row's own `r`, not from the row before it.
    bool numbered = false;
};
struct SheetXml {
    std::optional<Span> dimension;
    std::string prefix;
    std::vector<ScannedRow> rows;
    std::vector<ColumnWidth> columns;
    std::vector<ColumnStyle> column_styles;
    std::optional<ColsElement> cols;
    std::optional<float> default_col_width;
    std::optional<float> base_col_width;
    std::optional<float> default_row_height;
    std::optional<Element> sheet_data;
    // A cell numbered past the last row or column, left out of `rows`.
    bool beyond_edge = false;
    // The `ref` of every readable mergeCell.
    std::vector<CellRange> merges;
    // The start tag of the first sheetView, and whether it marks its sheet's
    // tab selected.
    struct View {
        Span tag;
        bool selected = false;
    };
    std::optional<View> sheet_view;
};
Result<SheetXml> sheet(std::string_view xml);
// The same with each row handed to `on_row` as it closes instead of kept in
// `rows`; the row may be moved from. `numbers`, for a part that holds some
// rows of another, are those rows' numbers there, in order, which rows
// without their own `r` take.
Result<SheetXml> sheet(std::string_view xml, const std::function<void(ScannedRow&)>& on_row,
                       std::span<const std::uint32_t> numbers = {});
// How many pieces sheet_in_pieces is to read a part of that many bytes in,
// by its size and the machine's cores; 1 for a part read as quickly whole.
std::size_t piece_count(std::uint64_t part_size);
// sheet() for a part in the plain form, its sheetData's content cut at rows
// into up to `pieces` pieces read at once on the shared runtime's threads:
// the rows of piece i go to on_row(i, row), in order, all from one thread.
// None when the part is not in that form, or a piece holds anything but
// rows or starts with a row without its own number; the rows handed over
// are then to be dropped and the part read by sheet().
std::optional<SheetXml> sheet_in_pieces(std::string_view xml, std::size_t pieces,
                                        const std::function<void(std::size_t, ScannedRow&)>& on_row);

// A worksheet part as the loader read it: its sheet-wide records and where
// each row stands. Kept only for a part whose rows come in ascending order
// inside sheetData, each holding only cells of its own number, so the cells
// of a row are found by reading that row alone.
struct SheetLayout {
    struct Row {
        std::size_t start = 0;
        // Past the row's end tag.
        std::size_t after = 0;
        std::uint32_t index = 0;
        // The row holds its own `r`; else it is numbered after the row before.
        bool numbered = true;
    };
    // The records of the scan, without rows.
    SheetXml outline;
    std::vector<Row> rows;
    std::size_t part_size = 0;
};

// Builds the layout from the rows a scan hands over.
class LayoutRecorder {
public:
    explicit LayoutRecorder(std::string_view part) : m_part(part) {}
    void add(const ScannedRow& row);
    // The rows `later` recorded of the part after those added here.
    void absorb(LayoutRecorder&& later);
    // None when the part is not laid out as SheetLayout needs.
    std::shared_ptr<const SheetLayout> finish(SheetXml outline) &&;

private:
    std::string_view m_part;
    std::vector<SheetLayout::Row> m_rows;
    bool m_regular = true;
};

// The cell reference a cell's `r` starts with, as the sheet reader takes it.
std::optional<CellRef> a1_prefix(std::string_view text);

// The rows of sheetData's content [begin, end) of `part` read without the
// XML reader, for content in the plain form writers give: rows numbered in
// `r`, of cells with `r` holding at most a `v` of ASCII text, with no
// prefixes, comments, references or other markup. False at anything else,
// or when `on_row` says so; such content is left to `sheet`.
struct SkimmedCell {
    CellRef at;
    std::optional<std::uint32_t> style;
    std::optional<std::string_view> type;
    std::optional<std::string_view> value;
};
bool skim_rows(std::string_view part, std::size_t begin, std::size_t end,
               const std::function<bool(const SheetLayout::Row&, std::span<const SkimmedCell>)>& on_row);

// The rows of those numbers that `part` has, read as `sheet` reads them, with
// offsets into `part`; `indices` ascending. None when the part is not the one
// the layout was taken from, as far as those rows show.
Result<std::optional<std::vector<ScannedRow>>> layout_rows(std::string_view part, const SheetLayout& layout,
                                                           std::span<const std::uint32_t> indices);

} // namespace scan

namespace patch {

// The tag without brackets, "/" and trailing white space.
Result<std::string> tag_text(std::string_view tag);
Result<std::string> tag_name(std::string_view tag);
// The value between the quotes as written; none without that attribute.
Result<std::optional<std::string>> attribute_value(std::string_view tag, std::string_view name);

struct CellBody {
    std::optional<std::string> formula;
    std::optional<std::string> value;
    std::optional<std::string> inline_text;
    std::optional<std::uint32_t> style;
    std::optional<std::string> type;
    friend bool operator==(const CellBody&, const CellBody&) = default;
};

// A value kept on the heap, copied whole: it costs its holder one pointer.
template <typename T>
class Boxed {
public:
    Boxed(T value) : m_value(std::make_unique<T>(std::move(value))) {}
    Boxed(const Boxed& other) : m_value(std::make_unique<T>(*other.m_value)) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(Boxed other) noexcept {
        std::swap(m_value, other.m_value);
        return *this;
    }
    const T& operator*() const { return *m_value; }
    const T* operator->() const { return m_value.get(); }
    friend bool operator==(const Boxed& a, const Boxed& b) { return *a == *b; }

private:
    // Never empty but after a move.
    std::unique_ptr<T> m_value;
};

struct Change {
    struct Remove {
        friend bool operator==(const Remove&, const Remove&) = default;
    };
    struct Value {
        std::optional<std::string> value;
        std::optional<std::uint32_t> style;
        std::optional<std::string> type;
        friend bool operator==(const Value&, const Value&) = default;
    };
    struct Style {
        std::optional<std::uint32_t> style;
        friend bool operator==(const Style&, const Style&) = default;
    };
    // The larger kinds are boxed: a save of a sheet with whole columns
    // restyled holds a change for each of their cells, most of them styles.
    std::variant<Remove, Boxed<CellBody>, Boxed<Value>, Style> value;

    // The kind held, or none.
    const CellBody* cell_body() const;
    const Value* value_only() const;
    // What is written for a cell that has no element yet.
    std::optional<CellBody> body() const;
    friend bool operator==(const Change&, const Change&) = default;
};

struct SheetEdits {
    std::optional<std::string> dimension;
    std::map<CellRef, Change> changes;
    std::map<std::uint32_t, float> column_widths;
    std::map<std::uint32_t, std::optional<std::uint32_t>> column_styles;
    std::map<std::uint32_t, float> row_heights;
    // Whether the first sheetView marks the sheet's tab selected; none leaves it.
    std::optional<bool> tab_selected;
};

// 2 decimals, shortest text: 15, 20.25, 8.43.
std::string size_text(float value);
// A number as a cell's value is written: fixed from 1e-5 to 1e15, else with an exponent.
std::string number_text(double x);
// A plain value's cell, text inline, without style.
CellBody value_body(const CellValue& value);
std::string render(std::string_view prefix, CellRef at, const CellBody& body);
// A row's start tag with its spans widened, its height set and, for a row
// that was numbered after the row before it, its own number (`index`, 0-based).
Result<std::optional<std::string>> row_tag(std::string_view tag, std::optional<std::pair<std::uint32_t, std::uint32_t>> span,
                                           std::optional<float> height, std::optional<std::uint32_t> index, TagForm form);
// With the layout the part was loaded with, only the rows the edits reach
// are read again; `written` then gets the layout of the part written, when
// the edits leave it one, and `changed` where the bytes differ, when they do.
Result<std::string> patch_sheet(std::string_view part, const SheetEdits& edits, const scan::SheetLayout* layout = nullptr,
                                std::shared_ptr<const scan::SheetLayout>* written = nullptr,
                                std::optional<package::Changed>* changed = nullptr);

struct NewSheet {
    std::string name;
    std::string relationship_id;
    std::uint32_t sheet_id = 0;
};
// `active_tab`, when given, becomes the first workbookView's activeTab.
Result<std::string> patch_workbook(std::string_view part, const std::vector<std::pair<std::size_t, std::string>>& renamed,
                                   const std::vector<NewSheet>& new_sheets, bool full_calculation,
                                   std::optional<std::size_t> active_tab = std::nullopt);
Result<std::string> append_shared(std::string_view part, const scan::SharedXml& xml,
                                  const std::vector<std::string>& texts, std::uint64_t references);
// None when nothing in the part names a renamed sheet. Keys are folded names.
Result<std::optional<std::string>> rename_part(std::string_view part, const names::RenameMap& renames);
Result<std::string> patch_content_types(std::string_view part, const std::vector<std::string>& removed,
                                        const std::vector<std::pair<std::string, std::string>>& added);
struct NewRelationship {
    std::string id;
    std::string type;
    std::string target;
};
Result<std::string> patch_relationships(std::string_view part, const std::vector<std::string>& removed,
                                        const std::vector<NewRelationship>& added);

} // namespace patch

namespace structure {

inline constexpr std::uint32_t row_limit = 1048576;
inline constexpr std::uint32_t column_limit = 16384;

std::optional<std::uint32_t> point(std::uint32_t index, std::uint32_t limit, const Shift& shift);
std::optional<CellRef> cell(CellRef at, const Shift& shift);
std::optional<std::pair<std::uint32_t, std::uint32_t>> span(std::uint32_t low, std::uint32_t high, std::uint32_t limit,
                                                             const Shift& shift);
std::optional<std::string> area_text(std::string_view text, const Shift& shift);
std::optional<std::string> sqref_text(std::string_view text, const Shift& shift);
std::optional<ShiftBlocker> blocker_for(std::string_view name, bool in_extension);
// The part rewritten for the shift, or why it cannot be.
std::variant<std::string, ShiftBlocker> sheet_part(std::string_view part, bool own, const Target& target);
// Only why it cannot be, nothing written.
std::optional<ShiftBlocker> sheet_part_blocker(std::string_view part, bool own, const Target& target);
bool chart_mentions(std::string_view part, const Target& target);
bool pivot_mentions(std::string_view part, const Target& target);

} // namespace structure

// The save of a workbook read in part reads back only the rows it wrote:
// each edited cell must come back from `written` as it was typed.
Result<void> check_rows_written(const Workbook& book, const package::Package& written,
                                const std::unordered_map<std::string, std::shared_ptr<const scan::SheetLayout>>& layouts);

namespace template_parts {
// The empty worksheet every added sheet starts from.
std::string_view empty_worksheet();
// The stylesheet of a workbook without one.
std::string_view default_styles();
} // namespace template_parts

} // namespace core::workbook
