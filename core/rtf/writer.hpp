// The RTF writer's state: the colour, font and author tables gathered from
// the document before anything is written, and the list counters.
// Internal to the module.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/document/bookmark_ranges.hpp"
#include "core/document/edit.hpp"
#include "core/document/model.hpp"

namespace core::document::rtf {

// Twips, half-points and 240ths: rounded half away from zero, clamped to the
// 32-bit range, NaN as 0.
std::int64_t rtf_number(double value);
// The text as RTF: control characters escaped, the rest as Unicode escapes past ASCII.
void append_text(std::string& out, std::string_view text);

class Writer {
public:
    explicit Writer(const Document& document);
    std::string write();

    void paragraph(const Paragraph& paragraph, bool in_table, std::string_view terminator);
    std::string style_words(const RunStyle& style, const Box<Revision>& revision) const;
    // \revised or \deleted with the change's author and date.
    std::string revision_words(const Revision& revision) const;
    void text(std::string_view text);
    void inline_story(const std::vector<Paragraph>& paragraphs);

private:
    void collect(const Paragraph& paragraph);
    void header();
    // The document's page: the first section's.
    void page(const Section& first);
    // `own_page`: the section's page is not the document's.
    void section(const Section& section, bool own_page);
    // `even_empty`: written as one empty paragraph when there are none.
    void band(std::string_view word, const std::vector<Paragraph>& paragraphs, bool even_empty = false);
    void block(const Block& block);
    // `available`: the width (points) a nested table's cell gives it.
    void table(const Table& table, float available = 468.0f);
    void list_marker(const ListItem& item);
    // The list-table list a numbered item names: the current one where it
    // shows the item's style and number, else a new one; 0 past the cap.
    // `label`: the marker with "%1".."%9" for the levels' numbers; empty: "%N." of the level.
    std::size_t table_list(std::size_t level, int format, std::uint64_t number, const std::string& label);
    std::string list_table() const;
    void runs(const Paragraph& paragraph);
    void run(const Run& run, Role role);
    void picture(const Image& image);
    void footnote(std::size_t index);
    void endnote(const Endnote& endnote);
    // The bookmarks other formats' markup starts and ends there: a range's
    // start and end, or both side by side where the end cannot be placed.
    void bookmarks(const Box<Native>& native, MarkSide side);
    // `{\*\atrfstart N}` or `{\*\atrfend N}` of each comment.
    void range_marks(std::string_view word, const std::vector<std::size_t>& comments);
    void annotation_if(std::size_t index);
    // The comment a run of text (not an annotation mark) is the range of.
    std::optional<std::size_t> ranged_comment(const Run& run) const;
    void annotation(const Comment& comment);

    const Document& m_document;
    // The bands (by word, a right page's as the default) the sections written
    // so far end with a shown one of: a later section that writes none shows it too.
    std::vector<std::string> m_inherited_bands;
    BookmarkRanges m_bookmark_ranges;
    CommentRanges m_comment_ranges;
    std::string m_out;
    std::vector<Rgb> m_colors;
    std::vector<Symbol> m_fonts;
    std::vector<Symbol> m_authors;
    edit::ListCounter m_counters;
    bool m_bullets = false;  // some paragraph is a bullet item
    bool m_code = false;     // some run is inline code
    // Numbered lists of the list table (\\ls 2 on): each level's format and
    // first number once an item used it, and the number a reader counting
    // the list showed last there.
    struct TableList {
        struct Level {
            int format = 0;  // \\levelnfc
            std::uint64_t start = 1;
            std::string label;
        };
        std::array<std::optional<Level>, 9> levels;
        std::array<std::optional<std::uint64_t>, 9> shown;
    };
    std::vector<TableList> m_lists;
    std::optional<std::size_t> m_current_list;
    std::size_t m_item_list = 0;  // the \\ls of the item being written; 0: none
    std::size_t m_table_at = 0;   // where the list table goes in the output
    std::size_t m_depth = 0;      // tables around the paragraph being written
    std::string m_itap;           // its depth as written, where it is named
};

// The RTF date-time number of an ISO 8601 date ("2020-03-15T10:15..."), or of
// a date written as that number; none for any other text.
std::optional<std::int64_t> dttm_of(std::string_view date);

} // namespace core::document::rtf
