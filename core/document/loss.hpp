// What a save cannot carry, named for the user. A reader records what it
// left out of the model (Document::read_losses); each format's codec says
// what writing a document in it loses (FormatCodec::losses). `doc convert`
// prints one "warning: ..." line per kind and the window's lossy prompt
// lists the kinds by their catalog entries ("loss.<key>").
//
// A format module declares its kinds as constants with static storage, e.g.
//     inline constexpr LossKind link_titles{"link_titles", "a link title is dropped", "{} link titles are dropped"};
// and the catalogs gain "loss.link_titles" in every language.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core::document {

struct LossKind {
    std::string_view key;   // stable; the catalog entry is "loss.<key>"
    std::string_view one;   // English, for a count of one
    std::string_view many;  // English, "{}" stands for the count
    // By key: a kind declared inline may have one address per library.
    friend bool operator==(const LossKind& a, const LossKind& b) { return a.key == b.key; }
};

// How a save in the source's format can put back what a read loss names.
enum class Kept : std::uint8_t {
    // Only by writing the block's source text as read (a keep plan).
    ByText,
    // The block keeps the source's markup for it, which every save in the
    // source's format writes again, edited or not.
    ByMarkup,
};

// Something a reader left out or turned into plain text.
struct ReadLoss {
    const LossKind* kind = nullptr;
    std::size_t count = 1;
    // The top-level block it was read from, as numbered when read. A save in
    // the source's format that writes that block's source text again keeps
    // it; none: no save puts it back by the block's text.
    std::optional<std::size_t> block;
    Kept kept = Kept::ByText;
    // The source line the first of them stands on, counted from 1; 0: not known.
    std::size_t line = 0;
    friend bool operator==(const ReadLoss& a, const ReadLoss& b) {
        return (a.kind && b.kind ? *a.kind == *b.kind : a.kind == b.kind) && a.count == b.count && a.block == b.block
               && a.kept == b.kept && a.line == b.line;
    }
};

// The one way a reader names what it leaves out. The reader moves the log
// along as it reads (the top-level block it is in, where in its source text);
// each note stands there. Notes of one kind for one block merge into one
// entry; a note outside the body's blocks (a note, a band, a page's head) is
// no block's.
class LossLog {
public:
    LossLog() = default;
    // Goes on from what an earlier step of the same read noted.
    explicit LossLog(std::vector<ReadLoss> entries) : m_entries(std::move(entries)) {}
    // Notes from here on stand at the top-level block `block` (as numbered
    // when read); none: at no block of the body.
    void at_block(std::optional<std::size_t> block) { m_block = block; }
    std::optional<std::size_t> block() const { return m_block; }
    // Notes from here on were found at `offset` of the source text (for a
    // reader that keeps that text).
    void at_offset(std::size_t offset) { m_offset = offset; }
    void note(const LossKind& kind, std::size_t count = 1, Kept kept = Kept::ByText);
    // Notes the kind unless it already stands at this block.
    void note_once(const LossKind& kind);
    bool empty() const { return m_entries.empty(); }
    bool has(const LossKind& kind) const;
    const std::vector<ReadLoss>& entries() const { return m_entries; }
    std::vector<ReadLoss> take() { return std::move(m_entries); }
    // (entry, offset) for each note made after at_offset, in order.
    const std::vector<std::pair<std::size_t, std::size_t>>& places() const { return m_places; }

private:
    std::vector<ReadLoss> m_entries;
    std::optional<std::size_t> m_block;
    std::optional<std::size_t> m_offset;
    std::vector<std::pair<std::size_t, std::size_t>> m_places;
};

// Kinds with their counts, in the order first added; one entry a kind.
class Losses {
public:
    struct Entry {
        const LossKind* kind;
        std::size_t count;
    };
    void add(const LossKind& kind, std::size_t count = 1);
    void add(const Losses& other);
    bool empty() const { return m_entries.empty(); }
    bool has(const LossKind& kind) const;
    std::size_t count(const LossKind& kind) const;
    const std::vector<Entry>& entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};

// "a link title is dropped" / "2 link titles are dropped".
std::string describe(const LossKind& kind, std::size_t count);
// ", the first on line 12" where a read loss of the kind says where its
// first stands; empty otherwise.
std::string first_place(const std::vector<ReadLoss>& read_losses, const LossKind& kind);

// A file whose end is missing (a download or copy that stopped): the reader
// gives what stands before the cut.
inline constexpr LossKind cut_short{"cut_short", "the file is cut short: its end is missing",
                                    "the file is cut short: its end is missing"};
// What the HTML and Markdown readers both leave out.
inline constexpr LossKind link_titles{"link_titles", "a link title is dropped", "{} link titles are dropped"};
inline constexpr LossKind nested_quotes{"nested_quotes", "a quote inside a quote is flattened",
                                        "{} quotes inside quotes are flattened"};
inline constexpr LossKind quoted_headings{"quoted_headings", "a heading in a quote leaves the quote",
                                          "{} headings in quotes leave their quotes"};
inline constexpr LossKind quoted_code{"quoted_code", "a code block in a quote leaves the quote",
                                      "{} code blocks in quotes leave their quotes"};
inline constexpr LossKind deep_headings{"deep_headings", "a heading of level 4 to 6 becomes level 3",
                                        "{} headings of levels 4 to 6 become level 3"};
// Markdown and plain text hold no table in a table's cell, nor any format one
// nested deeper than max_table_depth: the inner table's text stands in the cell.
inline constexpr LossKind nested_tables{"nested_tables", "a table inside a table becomes text", "{} tables inside tables become text"};

// What the model has no place for in a table.
inline constexpr LossKind table_header_rows{"table_header_rows", "a table's header or footer rows become ordinary rows",
                                            "{} tables' header or footer rows become ordinary rows"};
inline constexpr LossKind row_spans{"row_spans", "a cell spanning rows is split into one cell a row",
                                    "{} cells spanning rows are split into one cell a row"};
// What the DOCX and ODT readers keep as markup and other formats write otherwise.
inline constexpr LossKind text_boxes{"text_boxes", "a text box becomes paragraphs after its anchor",
                                     "{} text boxes become paragraphs after their anchors"};
inline constexpr LossKind floating_pictures{"floating_pictures", "a floating picture is placed in line with the text",
                                            "{} floating pictures are placed in line with the text"};
inline constexpr LossKind embedded_objects{"embedded_objects", "an embedded frame, media or drawing is dropped",
                                           "{} embedded frames, media and drawings are dropped"};
inline constexpr LossKind fields{"fields", "a field is kept as the text it shows", "{} fields are kept as the text they show"};
inline constexpr LossKind indexes{"indexes", "a table of contents or index becomes plain text",
                                  "{} tables of contents or indexes become plain text"};
inline constexpr LossKind capitals{"capitals", "small or all capitals become ordinary letters",
                                   "{} stretches of small or all capitals become ordinary letters"};
inline constexpr LossKind tab_stops{"tab_stops", "a paragraph's tab stops are dropped", "{} paragraphs' tab stops are dropped"};
inline constexpr LossKind paragraph_borders{"paragraph_borders", "a paragraph's border or shading is dropped",
                                            "{} paragraphs' borders or shadings are dropped"};
inline constexpr LossKind section_breaks{"section_breaks", "a section break is left out", "{} section breaks are left out"};

// Content the target format has no place for, found by the model's own checks.
inline constexpr LossKind unwritable_content{"unwritable_content", "some formatting is simplified",
                                             "some formatting is simplified"};

} // namespace core::document
