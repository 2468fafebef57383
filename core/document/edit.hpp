// Editing primitives the rich-text editor applies to a Document. Text is
// edited as a flow: consecutive text paragraphs addressed by character
// positions (code points), each paragraph end counting one character. None of
// these fails: positions past the end are clamped, and arguments that do not
// fit change nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/document/model.hpp"

namespace core::document::edit {

// A half-open range of positions (or of indices, where stated).
struct Range {
    std::size_t start = 0;
    std::size_t end = 0;
    bool empty() const { return start >= end; }
    friend bool operator==(const Range&, const Range&) = default;
};

// ---- Flows and character positions ----

// Consecutive text paragraphs: block indices [first, last).
struct FlowSegment {
    std::size_t first = 0;
    std::size_t last = 0;
    friend bool operator==(const FlowSegment&, const FlowSegment&) = default;
};
// Any other block: a table, a page break, a rule, a native.
struct BlockSegment {
    std::size_t index = 0;
    friend bool operator==(const BlockSegment&, const BlockSegment&) = default;
};
using Segment = std::variant<FlowSegment, BlockSegment>;

struct Location {
    std::size_t paragraph = 0;
    std::size_t offset = 0;
    friend bool operator==(const Location&, const Location&) = default;
};

// A paragraph block, pictures and all: a picture in a line is one character
// of its flow, so the text around it is edited like any other.
bool is_text_paragraph(const Block& block);
std::vector<Segment> segments(const std::vector<Block>& blocks);
std::string flow_text(std::span<const Paragraph> paragraphs);
std::size_t flow_len(std::span<const Paragraph> paragraphs);
// Clamped to the end of the flow; an empty list gives (0, 0).
Location locate(std::span<const Paragraph> paragraphs, std::size_t position);
// Paragraph indices touched by the range; a range ending at a paragraph's end excludes the next.
Range paragraphs_in(std::span<const Paragraph> paragraphs, Range range);
std::size_t paragraph_start(std::span<const Paragraph> paragraphs, std::size_t paragraph);
// Splits the run at the offset if needed; returns the first run at or after it.
std::size_t boundary(Paragraph& paragraph, std::size_t offset);
// Drops empty plain runs and merges equal neighbouring plain runs.
void normalize(Paragraph& paragraph);
// Appends an empty paragraph when the list ends without a text paragraph.
void ensure_editable(std::vector<Block>& blocks);
// Whether the last block is an empty paragraph where ensure_editable would
// put one: after no block, a picture's paragraph or a block other than a
// paragraph. A writer that follows a source leaves it out where the source
// had none.
bool ends_with_editable_tail(std::span<const Block> blocks);
// Texts of the plain runs of the body paragraphs, in order.
std::vector<std::string> run_texts(const std::vector<Block>& blocks);
// Gives the k-th plain run the k-th text; stops at the shorter list.
void set_run_texts(std::vector<Block>& blocks, const std::vector<std::string>& texts);

namespace detail {
// Moves the flow's paragraphs out, leaving their blocks in place until put_flow.
std::optional<std::vector<Paragraph>> take_flow(std::vector<Block>& blocks, std::size_t first);
void put_flow(std::vector<Block>& blocks, std::size_t first, std::size_t taken, std::vector<Paragraph> paragraphs);
} // namespace detail

// Runs `edit(std::vector<Paragraph>&)` on the flow starting at block `first`
// and puts the paragraphs back (at least one). Returns the edit's result
// (true for a void edit), or none when no flow starts there.
template <typename Edit>
auto with_flow(std::vector<Block>& blocks, std::size_t first, Edit&& edit) {
    using R = std::invoke_result_t<Edit&, std::vector<Paragraph>&>;
    using Out = std::conditional_t<std::is_void_v<R>, bool, R>;
    auto paragraphs = detail::take_flow(blocks, first);
    if (!paragraphs)
        return std::optional<Out>();
    std::size_t taken = paragraphs->size();
    std::optional<Out> result;
    if constexpr (std::is_void_v<R>) {
        edit(*paragraphs);
        result = true;
    } else {
        result = edit(*paragraphs);
    }
    detail::put_flow(blocks, first, taken, std::move(*paragraphs));
    return result;
}

// ---- Character styling and list numbering ----

namespace change {
struct Set { RunStyle style; bool operator==(const Set&) const = default; };  // every attribute but `link`
struct Bold { bool on; bool operator==(const Bold&) const = default; };
struct Italic { bool on; bool operator==(const Italic&) const = default; };
struct Underline { bool on; bool operator==(const Underline&) const = default; };
struct Strike { bool on; bool operator==(const Strike&) const = default; };
struct Size { std::optional<float> points; bool operator==(const Size&) const = default; };
struct Grow { float step; bool operator==(const Grow&) const = default; };  // from the size (11 when absent), clamped to 1..1638
struct Color { std::optional<Rgb> color; bool operator==(const Color&) const = default; };
struct Font { std::optional<Symbol> font; bool operator==(const Font&) const = default; };
struct Highlight { std::optional<Rgb> color; bool operator==(const Highlight&) const = default; };
struct Vertical { std::uint8_t value; bool operator==(const Vertical&) const = default; };  // toggles superscript (1) or subscript (2)
struct Link { std::optional<Symbol> target; bool operator==(const Link&) const = default; };
struct Clear { bool operator==(const Clear&) const = default; };  // everything but `link` back to default
} // namespace change

using StyleChange = std::variant<change::Set, change::Bold, change::Italic, change::Underline, change::Strike,
                                 change::Size, change::Grow, change::Color, change::Font, change::Highlight,
                                 change::Vertical, change::Link, change::Clear>;

void apply_change(const StyleChange& change, RunStyle& style);
// Applies the change to every run in the range (special runs too), normalising.
void apply(std::vector<Paragraph>& paragraphs, Range range, const StyleChange& change);
// The displayed size (run_size) plus `step`, kept within 1..1638: a heading's
// run without a size of its own steps from the heading's size, not from 11.
void step_size(const ParagraphFormat& format, RunStyle& style, float step);
// step_size on every run in the range, each with its paragraph's format.
void step_size(std::vector<Paragraph>& paragraphs, Range range, float step);
// What text typed at the position gets: the last plain run starting before it.
RunStyle style_at(std::span<const Paragraph> paragraphs, std::size_t position);
// The format common to the plain runs overlapping the range (ribbon state).
RunStyle range_style(std::span<const Paragraph> paragraphs, Range range);

// Running counts of a sequence of list paragraphs, one per level.
struct ListCounter {
    std::vector<std::size_t> counts;
    // The number of a numbered item; none for bullets and non-list paragraphs.
    std::optional<std::size_t> next(const Box<ListItem>& list);
};
std::vector<std::optional<std::size_t>> list_numbers(std::span<const Paragraph> paragraphs);
// Moves list levels of the paragraphs in range by step, kept within 0..8.
bool shift_list_level(std::vector<Paragraph>& paragraphs, Range range, std::int8_t step);

// ---- Text editing ----

// Where an edit of a flow put paragraphs in place of others, as splices of
// paragraph indices in the order made; an edit within one paragraph makes
// none. A section's end stays with the paragraph end that closes it: a
// flow's splices, moved to its first block, go to Document::move_section_ends.
using Splices = std::vector<Splice>;

// The paragraphs from the one holding `start` to the one holding `end` give
// way to `breaks` + 1, as [start, end) gives way to text of `breaks`
// paragraph ends: the end at `start` goes, the one after `end` stays.
Splice text_splice(std::span<const Paragraph> paragraphs, std::size_t start, std::size_t end, std::size_t breaks);

// The edits below note their splices in `splices` when given.
// Inserts text ("\n" splits paragraphs, "\r" is dropped); returns the position after it.
std::size_t insert(std::vector<Paragraph>& paragraphs, std::size_t position, std::string_view text,
                   const RunStyle& style, Splices* splices = nullptr);
// Removes [start, end); a range over paragraph ends joins paragraphs.
void delete_range(std::vector<Paragraph>& paragraphs, std::size_t start, std::size_t end, Splices* splices = nullptr);
std::size_t replace(std::vector<Paragraph>& paragraphs, std::size_t start, std::size_t end, std::string_view text,
                    const RunStyle& style, Splices* splices = nullptr);
// Cuts the paragraph at the offset; returns the part from the offset on.
Paragraph split_paragraph(Paragraph& paragraph, std::size_t offset);
// Splits at the position; returns the index of the paragraph now starting there.
std::size_t split_at(std::vector<Paragraph>& paragraphs, std::size_t position, Splices* splices = nullptr);
std::size_t insert_atom(std::vector<Paragraph>& paragraphs, std::size_t position, Run run);
// Pastes paragraphs; the first joins the target paragraph.
std::size_t insert_fragment(std::vector<Paragraph>& paragraphs, std::size_t position,
                            std::span<const Paragraph> fragment, Splices* splices = nullptr);
// A copy of the range as paragraphs with their runs and styles.
std::vector<Paragraph> slice(std::span<const Paragraph> paragraphs, std::size_t start, std::size_t end);

// ---- Find, replace and text statistics ----

struct SearchOptions {
    bool match_case = false;
    bool whole_word = false;
    bool regex = false;
};

struct TextStats {
    std::size_t words = 0;
    std::size_t chars = 0;
    std::size_t chars_no_spaces = 0;
    std::size_t paragraphs = 0;
    friend bool operator==(const TextStats&, const TextStats&) = default;
};

// Every non-empty match, left to right, as character ranges. A pattern that
// does not compile, or a search stopped by the match limit, finds nothing more.
std::vector<Range> find_with(std::string_view text, std::string_view pattern, const SearchOptions& options);
inline std::vector<Range> find(std::string_view text, std::string_view pattern, SearchOptions options) {
    return find_with(text, pattern, options);
}
bool is_valid_pattern(std::string_view pattern, const SearchOptions& options);
// The template with "$1", "$name", "${1}" and "$$" expanded for the match.
std::string expand_replacement(std::string_view text, Range match, std::string_view pattern,
                               std::string_view replacement, const SearchOptions& options);
// find_with over the paragraphs' flow, reading marks (Run::is_mark) as absent
// so a phrase matches across a bookmark; ranges are flow positions, a mark
// inside a match included.
std::vector<Range> find_in(std::span<const Paragraph> paragraphs, std::string_view pattern, const SearchOptions& options);
// Replaces every match in the flow (as find_in finds them), each in the style of
// its first character; marks inside a match stay, after the replacement.
std::size_t replace_all_with(std::vector<Paragraph>& paragraphs, std::string_view pattern,
                             std::string_view replacement, const SearchOptions& options,
                             Splices* splices = nullptr);
inline std::size_t replace_all(std::vector<Paragraph>& paragraphs, std::string_view pattern,
                               std::string_view replacement, SearchOptions options) {
    return replace_all_with(paragraphs, pattern, replacement, options);
}
// The maximal run of word characters around the position.
Range word_at(std::string_view text, std::size_t position);
// Letters, digits and the apostrophes ' U+02BB U+02BC U+2019 and "_".
bool is_word_char(char32_t c);
TextStats stats(std::string_view text);

} // namespace core::document::edit
