// Markdown documents: the blocks and inlines of CommonMark and GFM that the
// model holds (ATX and setext headings, quotes, lists of items of several
// blocks, fenced and indented code, pipe tables, rules, page-break lines,
// footnotes, emphasis, strong, strikethrough, code spans, links and
// autolinks, data-URI images, escapes, character references, the inline tags
// br, u, sup and sub). Raw HTML, reference links and pictures named by
// address are kept as Markdown markup; what other formats lose is named.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/document/io.hpp"
#include "core/document/model.hpp"

namespace core::document::markdown {

// What the Markdown reader keeps only as Markdown or leaves out, for the
// formats that cannot write it (Document::read_losses); link titles, quotes
// in quotes and headings and code in them, and deep headings are the shared
// kinds of loss.hpp.
inline constexpr LossKind html_blocks{"html_blocks", "an HTML block is kept as its text only",
                                      "{} HTML blocks are kept as their text only"};
inline constexpr LossKind inline_html{"inline_html", "an inline HTML tag is dropped",
                                      "{} inline HTML tags are dropped"};
inline constexpr LossKind code_languages{"code_languages", "a code block's language is dropped",
                                         "{} code blocks' languages are dropped"};
inline constexpr LossKind table_alignments{"table_alignments", "a table's column alignment is dropped",
                                           "{} tables' column alignments are dropped"};
using core::document::quoted_code;
using core::document::quoted_headings;
inline constexpr LossKind list_tables{"list_tables", "a table in a list item ends the list",
                                      "{} tables in list items end their lists"};
inline constexpr LossKind reference_links{"reference_links", "a reference link loses its target",
                                          "{} reference links lose their targets"};

// Never fails. The text has LF line breaks.
Document read(std::string_view text);

// UTF-8 text the reader reads back into the same document, but for what the
// dialect cannot hold (alignment, spacing, sizes, fonts, colours, revisions,
// fields, comments, bands, widths, spans, the Title role). When the document
// is stored in a legacy encoding, characters it cannot hold are written as
// numeric references outside code blocks, where the reader decodes them.
std::string write(const Document& document);
// With the save's keep plan (core/document/kept.hpp), none to write every block anew.
std::string write(const Document& document, const KeepPlan* plan);

// Whether a character can be saved; empty: every character can.
using Holds = std::function<bool(char32_t)>;

// The footnote label of each note, by index.
using NoteNames = std::vector<std::string>;

// The runs of one paragraph. `prefix` starts every continuation line; in a
// table line breaks are "<br>" and "|" is always escaped. Note references
// use `names`, else the note's number.
std::string write_inline(const Paragraph& paragraph, const std::vector<Image>& images, std::string_view prefix,
                         bool table, const Holds& holds = {}, const NoteNames* names = nullptr);

// The cell texts of one pipe-table line, "\|" kept together.
std::vector<std::string> split_row(std::string_view line);

// What a Markdown save of the document by the keep plan loses: the read
// losses but for what the writer puts back as it was read (HTML, reference
// links, languages).
Losses losses(const Document& document, const KeepPlan* plan);

// Puts the Markdown reader and writer into the registry.
void install(FormatRegistry& registry);

} // namespace core::document::markdown
