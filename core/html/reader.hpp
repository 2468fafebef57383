// The HTML reader's state machine: one open-element stack whose entries carry
// the character formatting and paragraph properties in force, the paragraph
// being built, and the tables under construction. html::read drives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/document/edit.hpp"
#include "core/document/model.hpp"
#include "core/document/room.hpp"
#include "core/document/note_labels.hpp"
#include "core/html/style_values.hpp"
#include "core/html/tokenizer.hpp"

namespace core::document::html {

// Deeper elements are not pushed, so hostile nesting costs neither memory nor time.
inline constexpr std::size_t max_open_elements = 10000;

struct Element {
    std::string name;
    RunStyle style;
    std::optional<Revision> revision;
    std::optional<float> space_before, space_after, line_spacing, indent_left, indent_right, first_line_indent;
    std::optional<Role> role;
    std::optional<Align> align;
    bool page_break_after = false;
    bool skip_text = false;

    // What the element and its ancestors give together, kept so a paragraph's
    // format and the text check never walk the stack.
    ParagraphFormat inherited;
    bool skipping = false;            // skip_text here or below
    std::size_t lists = 0;            // "ul" and "ol" elements up to this one
    bool innermost_list_ordered = false;
    std::optional<NumberStyle> innermost_list_style;  // an "ol" element's type
    std::optional<std::size_t> innermost_list;        // stack position of the nearest "ul" or "ol"
    std::optional<std::size_t> nearest_li;
    std::size_t quotes = 0;  // "blockquote" elements up to this one
    // An "li": its first paragraph is filed, so later ones continue the item.
    bool item_started = false;

    // Numbers as the page shows them: an "ol" holds the one its next item
    // shows, an "li" its own until its first paragraph takes it.
    std::uint32_t next_number = 1;
    std::optional<std::uint32_t> number;
};

// A paragraph the reader filed, where it stands and the source text its runs
// came from: from the last block tag before it to the end of its last inline
// markup (blank ends included).
struct FiledParagraph {
    std::size_t block = 0;
    std::size_t row = 0, cell = 0, paragraph = 0;  // in a table block
    std::size_t begin = 0, end = 0;
    bool alone = true;  // nothing around it gives its runs a format
    bool pre = false;   // white space at its ends is text
};

bool is_block_element(std::string_view name);

struct TableState {
    Table table;
    // The cell's paragraphs filed so far, and the table's; none where the
    // cells did not end up as read (nested tables).
    std::vector<FiledParagraph> cell_filed, filed;
    bool filed_lost = false;
    std::optional<Cell> cell;
    std::size_t cell_rows = 1;  // the open cell's rowspan
    bool cell_heads = false;    // the open cell is a th
    bool row_in_head = false;   // the last row stands in a thead
    struct Tall {
        std::size_t row, cell, rows;
    };
    std::vector<Tall> tall;  // cells spanning more than one row, in reading order
};

class Reader {
public:
    // Labels a previous pass saw defined: "#fn" followed by one of them is a
    // note reference even when no digits follow.
    explicit Reader(const std::unordered_set<std::string>* defined_labels = nullptr) : m_defined(defined_labels) {
        m_losses.at_block(0);
    }

    // The source range of the token given next, for the filed paragraphs and the losses' places.
    void at(std::size_t begin, std::size_t end) {
        m_token_begin = begin;
        m_token_end = end;
        m_losses.at_offset(begin);
    }
    const std::vector<FiledParagraph>& filed() const { return m_filed; }
    // (read_losses index, offset) for each loss noted.
    const std::vector<std::pair<std::size_t, std::size_t>>& loss_places() const { return m_losses.places(); }

    void start(const Tag& tag);
    // `raw`: the content of the raw-text element the tag ends, if it is one.
    void end(std::string_view name, std::string_view raw = {});
    void text(std::string_view text);
    Document finish() &&;
    // Room for the blocks the rest of the page will give, `read` of its `total` bytes read.
    void make_room(std::size_t read, std::size_t total) { document::make_room(m_blocks, read, total); }

    // Between the page's top-level elements: nothing open but html and body,
    // no paragraph with text and no table under way.
    bool at_rest() const;
    std::size_t block_count() const { return m_blocks.size(); }
    bool in_footnote_area() const { return m_footnote_area.has_value(); }
    // Losses of the markup read so far, each tied to the block it falls in.
    const std::vector<ReadLoss>& read_losses() const { return m_losses.entries(); }

    // "#fn..." targets that only a definition can make notes of.
    const std::vector<std::string>& undecided_labels() const { return m_undecided; }
    std::unordered_set<std::string> defined_labels() const;

    Paragraph new_paragraph() const;
    // new_paragraph as the paragraph being built; the first one of an item takes its number.
    void begin_paragraph();
    void finish_paragraph(bool force);
    void literal(char32_t c);
    void pop_to(std::size_t depth);
    void end_table();

private:
    void start_row();
    void start_cell(const Tag& tag);
    void end_cell();
    void cover_tall_cells(TableState& state);
    void open_implicit();
    void write_pending_space();
    void append(std::string_view text, const RunStyle& style, const std::optional<Revision>& revision);
    // Every top-level block goes in here, and the losses follow the count.
    void add_block(Block block);
    void follow_blocks();
    void record_losses(const Tag& tag);
    void append_run(Run run);
    void close_implied(const Tag& tag);
    void push(Element element);
    void image(const Tag& tag, const CssDeclarations& css);
    void column(const Tag& tag, const CssDeclarations& css);
    const RunStyle& top_style() const;
    const std::optional<Revision>& top_revision() const;
    std::size_t open_count(std::string_view name) const;

    std::optional<std::size_t> m_footnote_area;
    std::optional<Paragraph> m_current;
    std::optional<std::uint32_t> m_current_number;  // the number the page shows m_current with
    std::optional<std::size_t> m_current_li;        // stack position of the item it was taken from
    edit::ListCounter m_shown;                       // the numbers the model gives the body's items
    std::optional<std::size_t> m_owner;  // none: opened implicitly
    std::vector<Element> m_stack;
    std::unordered_map<std::string, std::size_t> m_open;
    std::vector<Block> m_blocks;
    std::vector<Image> m_images;
    std::vector<TableState> m_tables;
    NoteLabels m_labels;
    std::size_t m_pre_depth = 0;
    // Covered cells rowspans may still insert, over all tables.
    std::size_t m_covered_left = 200000;
    struct PendingSpace {
        RunStyle style;
        std::optional<Revision> revision;
    };
    std::optional<PendingSpace> m_pending_space;
    LossLog m_losses;
    bool m_in_head = false;
    std::optional<std::string> m_title;        // the title element's text so far, while it is open
    std::optional<std::string> m_page_title;   // the page's title, references decoded
    bool m_in_style = false;
    const std::unordered_set<std::string>* m_defined;
    std::unordered_set<std::string> m_defined_here;
    std::vector<std::string> m_undecided;
    std::size_t m_token_begin = 0, m_token_end = 0;
    std::size_t m_boundary = 0;    // past the last block tag
    std::size_t m_boundary_depth = 0;  // the elements open there
    std::size_t m_inline_end = 0;  // past the last text or inline tag
    std::size_t m_paragraph_begin = 0;
    bool m_paragraph_alone = true;
    bool m_paragraph_pre = false;
    std::vector<FiledParagraph> m_filed;
};

} // namespace core::document::html
