// The shared rich-text model that every text-format reader builds, every writer
// serialises and the editors change. Records are plain values: deep copies,
// field-by-field equality, and relations as indices into the document's lists
// (an index outside its list counts as absent). Offsets count code points;
// an atom (image, field, note reference) is a run whose text is U+FFFC.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/document/box.hpp"
#include "core/document/kept_source.hpp"
#include "core/document/loss.hpp"
#include "core/document/optional_index.hpp"
#include "core/document/page.hpp"
#include "core/document/shared_bytes.hpp"
#include "core/document/symbol.hpp"

namespace core::document {

// The editable document formats; the numbers are stored in files and state.
enum class DocFormat : std::uint8_t { Docx = 0, Odt = 1, Rtf = 2, Rtfd = 3, Html = 4, Markdown = 5, Text = 6 };
inline constexpr DocFormat all_doc_formats[] = {DocFormat::Docx, DocFormat::Odt,      DocFormat::Rtf, DocFormat::Rtfd,
                                                DocFormat::Html, DocFormat::Markdown, DocFormat::Text};
// "docx", "odt", "rtf", "rtfd", "html", "markdown", "text".
std::string_view format_name(DocFormat format);
// The stored byte: 0..6, or 255 for none.
std::uint8_t format_byte(std::optional<DocFormat> format);
std::optional<DocFormat> format_from_byte(std::uint8_t value);

// U+FFFC, the text of every atom.
inline constexpr std::string_view atom_text = "\xEF\xBF\xBC";
inline constexpr char32_t atom_char = U'\uFFFC';

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

enum class LineEnding : std::uint8_t { Lf = 0, CrLf = 1, Cr = 2 };

// How a text source was encoded, so saving can reproduce it. `charset` is an
// encoding name the text codec takes back (e.g. "UTF-8", "windows-1251").
struct SourceEncoding {
    std::string charset = "UTF-8";
    LineEnding line_ending = LineEnding::Lf;
    bool bom = false;
    friend bool operator==(const SourceEncoding&, const SourceEncoding&) = default;
};

// Markup the model does not represent, kept for the writer of `format`; every
// other writer uses `text`. Never edited: copied or dropped whole.
// The names kept markup holds, for other writers and the view, and the
// table it stands for (a table inside a table's cell, nested_table_paragraph).
struct Table;
struct NativeNames {
    std::vector<std::string> bookmarks; // of the bookmarks that start here
    // Per line of the native's text, where its first link leads ("#" and a
    // bookmark's name), empty for a line without one: a contents field's
    // entries lead to their headings. A Markdown picture's markup: the one
    // address it names, a reference's as its definition gives it.
    std::vector<std::string> links;
    // Shared, never changed: kept markup is copied or dropped whole. A pointer
    // to a type still incomplete here, unlike a Box, which needs it complete
    // wherever the record is copied or compared.
    std::shared_ptr<const Table> table;
    // Of the bookmarks that end here. A paragraph's markup stands before and
    // after its text: its starts open before the text and its ends close
    // after it, but for those named again in `late_starts` and `early_ends`.
    std::vector<std::string> bookmark_ends;
    std::vector<std::string> late_starts;
    std::vector<std::string> early_ends;
    // Out of line, where Table is complete; compares the tables, not the pointers.
    friend bool operator==(const NativeNames&, const NativeNames&);
};

struct Native {
    std::string xml;
    std::string text;
    DocFormat format = DocFormat::Docx;
    // What else other writers make of it: the text the source keeps out of
    // view (written hidden where the format hides text), and the entry of
    // Document::endnotes it is the reference mark of.
    OptionalIndex endnote;
    Box<std::string> hidden;
    Box<NativeNames> names;
    friend bool operator==(const Native&, const Native&) = default;
};

// The bookmarks kept markup starts, for writers of other formats; none without markup.
const std::vector<std::string>& bookmarks_of(const Box<Native>& native);
// Where each line of a native's text links to (NativeNames::links); none without names.
const std::vector<std::string>& links_of(const Native& native);

// Where kept markup stands: among the runs, or as a paragraph's own before or after its text.
enum class MarkSide : std::uint8_t { Inline, BeforeText, AfterText };
// The bookmarks the markup ends and starts on that side, ends standing first.
struct BookmarkMarks {
    std::vector<std::string> ends;
    std::vector<std::string> starts;
    bool empty() const { return ends.empty() && starts.empty(); }
};
BookmarkMarks bookmark_marks(const Box<Native>& native, MarkSide side);

enum class Field : std::uint8_t { Page = 0, NumPages = 1 };
enum class RevisionKind : std::uint8_t { Insertion = 0, Deletion = 1 };

struct Revision {
    std::optional<Symbol> author;
    RevisionKind kind = RevisionKind::Insertion;
    // When the change was made, as the source dates it ("2024-05-01T09:30:00Z").
    std::optional<Symbol> date;
    friend bool operator==(const Revision&, const Revision&) = default;
};

// `vertical` values.
inline constexpr std::uint8_t baseline = 0;
inline constexpr std::uint8_t superscript = 1;
inline constexpr std::uint8_t subscript = 2;

// What a run's character style (along its based-on chain) and the source
// formatting the model does not hold (theme font references, a toggle set
// off) give beneath the run's own style. Readers fill it; renderers apply it
// between the run's style and the paragraph's look; writers of the source
// format keep the markup itself and ignore it.
struct RunLook {
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<float> size;  // points
    std::optional<Rgb> color;
    std::optional<Symbol> font;            // Latin text
    std::optional<Symbol> east_asia_font;  // Chinese, Japanese, Korean
    std::optional<Symbol> complex_font;    // Arabic, Hebrew and other complex scripts
    friend bool operator==(const RunLook&, const RunLook&) = default;
};

struct RunStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    std::optional<float> size;  // points; absent: the role's default
    std::optional<Rgb> color;
    std::optional<Symbol> font;
    std::optional<Rgb> highlight;
    std::uint8_t vertical = baseline;
    // Inline code: written as the format's code character style (a code
    // span, <code>, a monospace character style) and shown in a monospace face.
    bool code = false;
    // Emphasis inside emphasis of its own kind (a page's <em> in <em>): the
    // levels past the first, while italic or bold. They show as one; pages
    // write them, other formats have no such thing.
    std::uint8_t nested_italic = 0;
    std::uint8_t nested_bold = 0;
    std::optional<Symbol> link;
    DefaultedBox<RunLook> look;
    friend bool operator==(const RunStyle&, const RunStyle&) = default;
};

struct Run {
    std::string text;  // U+FFFC alone for an atom
    RunStyle style;
    OptionalIndex image;    // index into Document::images
    OptionalIndex note;     // index into Document::notes
    OptionalIndex comment;  // index into Document::comments
    std::optional<Field> field;
    Box<Revision> revision;
    Box<Native> native;
    Box<Native> wrapper;  // opening of the enclosing source element

    static Run plain(std::string text, RunStyle style = {});
    static Run plain(std::string_view text, RunStyle style = {}) { return plain(std::string(text), std::move(style)); }
    static Run plain(const char* text, RunStyle style = {}) { return plain(std::string(text), std::move(style)); }
    static Run image_atom(std::size_t index);
    static Run field_atom(Field field);
    static Run note_atom(std::size_t index);

    // Code points of the text (1 for an atom).
    std::size_t char_len() const;
    // No image, native, field, note or comment: the editing layer may merge it.
    bool is_plain() const { return !image && !native && !field && !note && !comment; }
    // The endnote its kept markup is the reference mark of.
    OptionalIndex endnote() const { return native ? native->endnote : OptionalIndex{}; }
    // The text its kept markup hides; empty for none.
    std::string_view hidden() const { return native && native->hidden ? std::string_view(*native->hidden) : std::string_view(); }
    // An atom of kept markup that shows nothing (a bookmark, a range's start
    // or end): searches read across it as if it were not there.
    bool is_mark() const {
        return text == atom_text && native && native->text.empty() && !image && !field && !note && !comment;
    }

    friend bool operator==(const Run&, const Run&) = default;
};

// The face a writer of `format` gives the text of markup kept from another
// format, where the run names none: the one the markup itself names (a
// symbol's font), as its reader put it in the run's look.
std::optional<Symbol> markup_font(const Run& run, DocFormat format);

enum class ListKind : std::uint8_t { Bullet, Numbered };

// How a numbered item writes its number. None shows no number and no bullet:
// the marker is the label's own text, placeholders left out (a heading
// outline that numbers nothing).
// FullWidthDecimal: the digits of East Asian text ("１", "２", …).
enum class NumberStyle : std::uint8_t { Decimal, LowerLetter, UpperLetter, LowerRoman, UpperRoman, None, FullWidthDecimal };

// A numbered item shows one more than the item before it at its level, unless
// `start` names its number: a list that begins at another number, or a count
// the source begins again where the model would carry on.
struct ListItem {
    ListKind kind = ListKind::Bullet;
    std::uint8_t level = 0;  // 0 is the outermost; the editing layer keeps 0..8
    std::optional<std::uint32_t> start;
    // What the source shows: the number's style and the marker text, where
    // "%1" (the item's own level counted from 1) stands for the number.
    // Absent: chosen by level.
    std::optional<NumberStyle> number_style;
    Box<std::string> label;
    friend bool operator==(const ListItem&, const ListItem&) = default;
};

enum class Align : std::uint8_t { Left, Center, Right, Justify };

struct Role {
    enum class Kind : std::uint8_t { Normal, Title, Heading, Quote, Code };
    Kind kind = Kind::Normal;
    std::uint8_t level = 0;  // 1..3 for Heading, 0 otherwise

    static Role normal() { return {}; }
    static Role title() { return {Kind::Title, 0}; }
    static Role quote() { return {Kind::Quote, 0}; }
    static Role code() { return {Kind::Code, 0}; }
    // Level clamped to 1..3 (0 gives 1).
    static Role heading(std::uint8_t level);
    bool is(Kind k) const { return kind == k; }

    friend bool operator==(const Role&, const Role&) = default;
};

// What a paragraph's named style (along its based-on chain, over the
// document's defaults) gives where direct formatting is silent. Readers fill
// it from the source's style table; renderers apply it beneath the paragraph
// format and the run styles; writers of the source format keep the styles
// themselves and ignore it. Fonts are face names, theme references resolved.
struct StyleLook {
    std::optional<float> space_before;  // points
    std::optional<float> space_after;   // points
    std::optional<float> line_spacing;  // multiple of a single line
    std::optional<float> size;          // points
    std::optional<Rgb> color;
    std::optional<Symbol> font;            // Latin text
    std::optional<Symbol> east_asia_font;  // Chinese, Japanese, Korean
    std::optional<Symbol> complex_font;    // Arabic, Hebrew and other complex scripts
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<float> kerning;  // pair kerning from this size up, points; 0: none
    // Absent: on. Keeps a paragraph's first two and last two lines on one page.
    std::optional<bool> widow_control;
    std::optional<bool> keep_with_next;  // on the page of the next paragraph's first lines
    // No space before or after where the neighbour has the same style.
    std::optional<bool> contextual_spacing;
    std::optional<Symbol> style;  // the paragraph style's id, none for the default style; for contextual spacing
    friend bool operator==(const StyleLook&, const StyleLook&) = default;
};

struct ParagraphFormat {
    Role role;
    // The block quotes the paragraph stands in where that is more than its
    // role says: a heading or code in a quote, a quote in a quote. 0: as the
    // role says (one for Quote, none otherwise). Writers that hold one quote
    // level write the role alone.
    std::uint8_t quote_depth = 0;
    Align align = Align::Left;
    std::optional<float> line_spacing;  // multiple of a single line
    std::optional<float> space_before;  // points
    std::optional<float> space_after;   // points
    float indent_left = 0;
    float indent_right = 0;
    float first_line_indent = 0;  // relative to indent_left; negative hangs
    Box<ListItem> list;
    DefaultedBox<StyleLook> look;
    friend bool operator==(const ParagraphFormat&, const ParagraphFormat&) = default;
};

// How many block quotes the paragraph stands in.
std::size_t quotes_around(const ParagraphFormat& format);

// The list level a paragraph continues when its indent is a list text
// indent (list_text_indent, metrics.hpp); none for list items and other paragraphs.
std::optional<std::uint8_t> continued_level(const ParagraphFormat& format);

struct Paragraph {
    std::vector<Run> runs;
    ParagraphFormat format;
    Box<Native> native;
    // The paragraph's end inserted or deleted in a tracked change: deleted,
    // the paragraph joins the next one once the change is accepted.
    Box<Revision> mark_revision = {};
    // A mark inserted in one change and deleted in a later one: the
    // insertion stands in `mark_revision`, the deletion here.
    Box<Revision> mark_deletion = {};

    // Exactly one plain run of default style, even for an empty text.
    static Paragraph plain(std::string_view text);
    // The run texts concatenated; each atom contributes U+FFFC.
    std::string text() const;
    std::size_t char_len() const;
    // Extends a matching last plain run (same style, no revision or wrapper), else pushes a run.
    void push_text(std::string_view text, const RunStyle& style);
    // Whether any run is special (image, native, field, note or comment).
    bool has_atomic() const;
    bool has_image() const;

    friend bool operator==(const Paragraph&, const Paragraph&) = default;
};

struct BorderLine {
    float width = 0.5f;        // points
    std::optional<Rgb> color;  // absent: automatic (black)
    friend bool operator==(const BorderLine&, const BorderLine&) = default;
};

// How a cell is drawn, resolved from the table's style, the table's own
// borders and the cell's own, weakest first. An absent edge draws no line.
struct CellLook {
    std::optional<BorderLine> top;
    std::optional<BorderLine> bottom;
    std::optional<BorderLine> left;
    std::optional<BorderLine> right;
    std::optional<Rgb> fill;
    friend bool operator==(const CellLook&, const CellLook&) = default;
};

// The widest table grid; a cell never covers more columns than this.
inline constexpr std::size_t max_table_columns = 16384;

struct Cell {
    std::vector<Paragraph> paragraphs;
    std::size_t span = 1;  // grid columns covered; 0 counts as 1, more than max_table_columns as that
    // Stored cell properties; they travel with the cell through table edits.
    Box<Native> native;
    // Absent: the renderer's default grid.
    std::optional<CellLook> look;

    // One paragraph without runs, span 1: what every table operation creates.
    static Cell empty();
    std::size_t effective_span() const { return span > 1 ? std::min(span, max_table_columns) : 1; }
    // Paragraph texts joined with "\n".
    std::string text() const;

    friend bool operator==(const Cell&, const Cell&) = default;
};

struct Row {
    std::vector<Cell> cells;
    // Stored row properties; they travel with the row through table edits.
    Box<Native> native;
    // A heading row: repeated atop each page the table runs onto. The leading
    // ones are the table's head (a page's thead, the first Markdown row).
    bool header = false;

    static Row empty(std::size_t cells);
    // Grid columns covered: the sum of effective spans.
    std::size_t columns() const;
    // Grid column where cell i starts; an i past the row counts all cells.
    std::size_t column_of(std::size_t cell) const;
    // The cell covering the grid column, none when the row is shorter.
    std::optional<std::size_t> cell_at(std::size_t column) const;

    friend bool operator==(const Row&, const Row&) = default;
};

// Table operations never fail: arguments that do not fit change nothing.
// Stored `widths` are used only when there is one per grid column.
struct Table {
    std::vector<Row> rows;
    std::vector<float> widths;  // points
    Box<Native> native;

    static constexpr float min_column_width = 12.0f;

    // At least one row of at least one empty cell.
    static Table grid(std::size_t rows, std::size_t columns);
    // The widest row's column count; 0 without rows.
    std::size_t columns() const;
    // How many rows from the top are header rows: the table's head.
    std::size_t head_rows() const;
    // The alignment every paragraph in the cells at that position of their
    // rows shares (a pipe table's column alignment); none where they differ
    // or there is none.
    std::optional<Align> column_align(std::size_t column) const;
    // The new row takes the stored properties of the row it is inserted
    // above (of the last row when appended), cell by grid column, and each
    // cell one empty paragraph formatted as that cell's first: not its text.
    void insert_row(std::size_t at);
    // Never deletes the last row.
    bool delete_row(std::size_t index);
    void insert_column(std::size_t at);
    bool delete_column(std::size_t column);
    bool merge_right(std::size_t row, std::size_t cell);
    bool split(std::size_t row, std::size_t cell);
    // Layout widths filling `available` points, one per grid column (at least one).
    std::vector<float> column_widths(float available) const;
    // Drag of the border right of `column`: the neighbour keeps the pair's total.
    void set_width(std::size_t column, float wanted, float available);

    friend bool operator==(const Table&, const Table&) = default;
};

// A table inside a table's cell is a cell paragraph of one atom whose kept
// markup holds the table: the writer of `markup`'s format writes the markup
// (when it has any), the writers of formats that nest tables write the table,
// the others show its text, a line a cell paragraph.
Paragraph nested_table_paragraph(Table table, Native markup);
// Tables nest this deep; readers put the text of deeper ones in their cells.
inline constexpr std::size_t max_table_depth = 16;
// The table such a paragraph holds; none for any other paragraph.
const Table* nested_table(const Paragraph& paragraph);
// Cell paragraphs as a writer writes them: one that holds such a table beside
// other runs (a word typed next to the table) stands for the text before it,
// the table and the text after it, the paragraph's own markup with the first
// text. None when no paragraph holds a table beside other runs.
std::optional<std::vector<Paragraph>> tables_apart(const std::vector<Paragraph>& paragraphs);

struct PageBreak {
    friend bool operator==(const PageBreak&, const PageBreak&) = default;
};
struct Rule {
    friend bool operator==(const Rule&, const Rule&) = default;
};

// One body item; alternatives in this order.
using Block = std::variant<Paragraph, Table, PageBreak, Rule, Native>;

struct Image {
    SharedBytes data;        // the encoded picture, shared between copies
    std::string media_type;  // lower-case format word: "png", "jpeg", "emf", ...
    Box<Native> native;
    float width = 0;   // points
    float height = 0;  // points
    // The address a page names the picture by, as written; empty for a
    // picture the file holds. Without data: a picture the file only links to,
    // never fetched.
    std::string link;

    // Size from the picture's header at 96 pixels per inch; 0 x 0 when unknown.
    static Image from_data(SharedBytes data, std::string media_type);
    // Linked, not held: the writers that can link to it do, the others name it.
    bool linked_only() const { return data.empty() && !link.empty(); }

    friend bool operator==(const Image&, const Image&) = default;
};

struct Note {
    std::vector<Paragraph> paragraphs;
    Box<Native> native;
    friend bool operator==(const Note&, const Note&) = default;
};

// An endnote as the source shows it, for views: renderers place endnotes after
// the body, each led by its mark. Its reference in the text (a run's
// `endnote()`) is kept markup whose text is the same mark; the markup of
// both travels unmodelled.
struct Endnote {
    std::string mark;  // "i", "ii", … as the source numbers them
    std::vector<Paragraph> paragraphs;
    friend bool operator==(const Endnote&, const Endnote&) = default;
};

// The generic kind of face a font table gives, for a face the machine lacks.
enum class FontFamily : std::uint8_t { Serif, Sans, Mono, Script, Decorative };

struct FontEntry {
    std::string name;
    std::optional<FontFamily> family;
    friend bool operator==(const FontEntry&, const FontEntry&) = default;
};

struct Comment {
    std::string id;
    std::string author;
    std::optional<std::string> date;
    std::string text;
    // The pictures it shows after its text (an ink or picture comment),
    // indices into Document::images.
    std::vector<std::size_t> images;
    friend bool operator==(const Comment&, const Comment&) = default;
};

// A comment's date as a reader finds it: none for an empty one, or for one
// whose digits are all zero ("0-00-00T00:00:00Z": how some writers mark a
// comment that has no date).
std::optional<std::string> known_date(std::string_view text);

// Whether text among `runs` (not a reference atom) is tied to the comment: the
// comment has its range there, where writers put its reference.
bool holds_range(const std::vector<Run>& runs, std::size_t comment);
// Where the comment whose ODT annotation stands at `at` ends its range: the
// later run holding the annotation's end of the same name; none for a point.
std::optional<std::size_t> range_end(const std::vector<Run>& runs, std::size_t at, const std::vector<Comment>& comments);
// Where the comment whose DOCX reference stands at `at` starts its range: the
// earlier run holding its range's start, or `at` itself when the paragraph's
// own markup starts it; none for a point.
std::optional<std::size_t> range_start(const Paragraph& paragraph, std::size_t at, const std::vector<Comment>& comments);

struct HeaderFooter {
    std::vector<Paragraph> header;
    std::vector<Paragraph> footer;
    friend bool operator==(const HeaderFooter&, const HeaderFooter&) = default;
};

struct Section {
    HeaderFooter bands;
    std::optional<HeaderFooter> first;  // only when the first page differs
    // Only when even pages differ: `bands` are then the odd pages'.
    std::optional<HeaderFooter> even;
    PageSetup page;

    // The bands, then the first page's and the even pages' where they differ.
    std::vector<const HeaderFooter*> band_sets() const;
    std::vector<HeaderFooter*> band_sets();
    // Whether any page of the section shows a band (or is told to show none).
    bool has_bands() const { return !bands.header.empty() || !bands.footer.empty() || first || even; }
    friend bool operator==(const Section&, const Section&) = default;
};

// A section before the last: the top-level blocks from the previous one's
// `end` up to its own `end` show its page and bands. An `end` past the
// blocks, or before the previous one's, counts as that bound.
struct EarlierSection {
    Section section;
    std::size_t end = 0;
    friend bool operator==(const EarlierSection&, const EarlierSection&) = default;
};

// An edit of the top-level blocks: `removed` of them from `at` give way to
// `inserted` new ones.
struct Splice {
    std::size_t at = 0;
    std::size_t removed = 0;
    std::size_t inserted = 0;
    friend bool operator==(const Splice&, const Splice&) = default;
};

struct Document {
    std::vector<Block> blocks;
    std::vector<Image> images;
    Section section;  // the last section's: every page's, without earlier ones
    std::vector<EarlierSection> earlier_sections;
    std::vector<Note> notes;
    std::vector<Comment> comments;
    std::vector<Endnote> endnotes;
    std::vector<FontEntry> fonts;  // the faces the source's font table describes
    std::optional<SharedBytes> source;  // exact bytes read; writers of that format reuse the package
    std::optional<SourceEncoding> encoding;
    std::optional<DocFormat> origin;  // none for a document built in memory
    // What the reader left out or turned into text, by kind (a style sheet, a
    // section's columns, ...): a save puts back only what a codec says it keeps.
    std::vector<ReadLoss> read_losses;
    // The source text of the top-level blocks as read (Markdown, HTML), for a
    // save in that format to write the untouched ones as they were.
    KeptSource kept;

    static Document from_paragraphs(std::vector<Paragraph> paragraphs);

    // Blocks as lines joined with "\n" (tables: a row per line, cells by tab;
    // a page break is U+000C; a rule an empty line), with every U+FFFC removed.
    std::string plain_text() const;
    // A paragraph block's paragraph, or a table's cell paragraphs in reading
    // order; nothing for other blocks. The pointers borrow from the block.
    static std::vector<const Paragraph*> block_paragraphs(const Block& block);
    // The earlier sections' then the last one's.
    std::vector<const Section*> sections() const;
    std::vector<Section*> sections();
    // Every band's paragraphs: each section's header and footer of each set,
    // a band that an earlier one equals left out (sections share bands, and
    // a source holds a shared one once).
    std::vector<const std::vector<Paragraph>*> band_paragraphs() const;
    // Every band's, shared ones each time.
    std::vector<std::vector<Paragraph>*> band_paragraphs();
    // The first top-level block of each earlier section's successor, in
    // order and within the blocks: where the last section and each after the
    // first begin.
    std::vector<std::size_t> section_starts() const;
    // Keeps each earlier section ending at the same block across the splice,
    // as an office suite keeps a section break on its last paragraph's end.
    // A section ending before `at` keeps its end, as does one ending right at
    // `at` unless nothing is removed: blocks put at a section's end join it.
    // One ending after the removed blocks moves with what follows them, as
    // does one ending with them when blocks are inserted: its last block
    // gave way to the last inserted one. Any other lost its break with its
    // last block: the next section goes on from `at`, and a section left
    // with no block is gone.
    void move_section_ends(const Splice& splice);
    // Body paragraphs: block_paragraphs of every block, then every note's.
    std::vector<const Paragraph*> body_paragraphs() const;
    // The endnotes as paragraphs after the body, each led by "[mark] ", for
    // writers whose format does not carry the source's endnotes.
    std::vector<Paragraph> endnote_paragraphs() const;
    // The same for the endnotes no run refers to: the ones a writer of
    // endnotes has no reference to place.
    std::vector<Paragraph> unreferenced_endnote_paragraphs() const;
    // Whether saving in the format would drop something the document holds.
    // Read losses are not asked; losses_as (io.hpp) names what a save loses.
    bool is_lossy_as(DocFormat format) const;
    // Whether a body block carries markup captured from another format.
    bool has_foreign_parts(DocFormat format) const;

    friend bool operator==(const Document&, const Document&) = default;
};

// Brings every length and size inside what the formats written can hold;
// the read dispatch applies it, so a hostile count never reaches a writer.
void clamp_lengths(Document& document);

} // namespace core::document
