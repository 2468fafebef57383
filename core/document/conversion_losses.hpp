// What the word-processing model holds that some formats have no place for:
// comments, hidden text, endnotes, page bands and setup, and what Markdown
// and plain text cannot show, found by the model's own checks. losses_as
// adds them to every format's verdict, a codec's own included.
#pragma once

#include <cstdint>
#include <functional>

#include "core/document/loss.hpp"
#include "core/document/model.hpp"

namespace core::document {

inline constexpr LossKind dropped_comments{"comments", "a comment is dropped", "{} comments are dropped"};
inline constexpr LossKind dropped_hidden_text{"hidden_text", "a piece of hidden text is dropped",
                                              "{} pieces of hidden text are dropped"};
inline constexpr LossKind dropped_bookmarks{"bookmarks", "a bookmark is dropped", "{} bookmarks are dropped"};
// ODT ends a bookmark only in the list of paragraphs (the body's, a cell's)
// where it starts; RTF holds no range with another bookmark starting inside.
inline constexpr LossKind bookmark_points{"bookmark_points", "a bookmark's range becomes a point",
                                          "{} bookmarks' ranges become points"};
// ODT ends a comment's range only in the list of paragraphs where it starts,
// RTF one that starts in a table inside that table.
inline constexpr LossKind comment_points{"comment_points", "a comment's range becomes a point",
                                         "{} comments' ranges become points"};
inline constexpr LossKind endnotes_as_text{"endnotes_as_text", "an endnote becomes text after the body",
                                           "{} endnotes become text after the body"};
// What a page and a Markdown file have no place for.
inline constexpr LossKind page_fields{"page_fields", "a page number field is dropped", "{} page number fields are dropped"};
inline constexpr LossKind headers_footers{"headers_footers", "the page headers and footers are dropped",
                                          "the page headers and footers are dropped"};
inline constexpr LossKind page_setup{"page_setup", "the page size and margins are dropped",
                                     "the page size and margins are dropped"};
// What a Markdown file has no place for.
inline constexpr LossKind paragraph_layouts{"paragraph_layouts", "a paragraph's alignment, spacing or indent is dropped",
                                            "{} paragraphs' alignments, spacings or indents are dropped"};
inline constexpr LossKind titles{"titles", "a title becomes a heading", "{} titles become headings"};
inline constexpr LossKind character_formats{"character_formats", "a font, size, colour or highlight is dropped",
                                            "{} fonts, sizes, colours or highlights are dropped"};
inline constexpr LossKind tracked_changes{"tracked_changes", "a tracked change becomes plain text",
                                          "{} tracked changes become plain text"};
// ODT marks an inserted or deleted paragraph end across the paragraph after
// it; HTML has no place for one.
inline constexpr LossKind tracked_paragraph_ends{"tracked_paragraph_ends",
                                                 "a paragraph end inserted or deleted in a tracked change becomes an ordinary one",
                                                 "{} paragraph ends inserted or deleted in tracked changes become ordinary ones"};
inline constexpr LossKind column_widths{"column_widths", "a table's column widths are dropped",
                                        "{} tables' column widths are dropped"};
inline constexpr LossKind column_spans{"column_spans", "a cell spanning columns is split into one cell a column",
                                       "{} cells spanning columns are split into one cell a column"};
inline constexpr LossKind code_links{"code_links", "a link in preformatted text keeps only its text",
                                     "{} links in preformatted text keep only their text"};
inline constexpr LossKind picture_sizes{"picture_sizes", "a picture's size is dropped", "{} pictures' sizes are dropped"};
// What a page shows of a picture: web browsers draw no metafile (WMF, EMF, SVM).
inline constexpr LossKind metafile_pictures{"metafile_pictures", "a metafile picture shows in no web browser",
                                            "{} metafile pictures show in no web browser"};
// Plain text keeps the words alone.
inline constexpr LossKind emphasis{"emphasis", "a stretch of bold, italic, underlined, struck, raised or code text becomes plain",
                                   "{} stretches of bold, italic, underlined, struck, raised or code text become plain"};
inline constexpr LossKind links_as_text{"links_as_text", "a link keeps only its text", "{} links keep only their text"};
inline constexpr LossKind paragraph_roles{"paragraph_roles", "a heading, title, quote or code paragraph becomes an ordinary line",
                                          "{} headings, titles, quotes and code paragraphs become ordinary lines"};
inline constexpr LossKind list_markers{"list_markers", "a list item's bullet or number is dropped",
                                       "{} list items' bullets or numbers are dropped"};
inline constexpr LossKind tables_as_text{"tables_as_text", "a table becomes lines of cells separated by tabs",
                                         "{} tables become lines of cells separated by tabs"};
inline constexpr LossKind dropped_pictures{"dropped_pictures", "a picture is dropped", "{} pictures are dropped"};

// A list item's marker that a list of HTML (or Markdown) cannot show: text
// around the number, upper levels' numbers ("1.1"), a marker without a number.
inline constexpr LossKind list_labels{"list_labels", "a list label is shown as a plain number",
                                      "{} list labels are shown as plain numbers"};
// The numbered items whose labels are lost; with `digits_only` (Markdown)
// also those numbered in letters or roman numerals.
std::size_t lost_list_labels(const Document& document, bool digits_only);

// The comments whose every mark stands in a header or footer: DOCX holds
// none there (office suites refuse the whole file), so its writer leaves them out.
std::vector<std::size_t> band_only_comments(const Document& document);

// What saving the document in the format loses of these, by kind.
Losses conversion_losses(const Document& document, DocFormat format);

// Where a Native stands in the document.
enum class MarkupSlot : std::uint8_t {
    Block,      // a body block of its own
    Paragraph,  // a paragraph's properties and range marks
    Run,        // a run's own markup: an atom, a mark
    Wrapper,    // the opening of the element around a run (a link, a field, a change)
    Table,
    Row,
    Cell,
    Note,
    Image,
};
// Calls `visit` with every Native the document holds: body, notes, bands and endnotes.
void for_each_markup(const Document& document, const std::function<void(const Native&, MarkupSlot)>& visit);
// Whether it holds any Native of `format`.
bool holds_markup_of(const Document& document, DocFormat format);

} // namespace core::document
