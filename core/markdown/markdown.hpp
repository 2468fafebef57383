// Markdown documents in one fixed dialect: ATX and setext headings, quotes,
// bullet and numbered lists nested by indentation, fenced code, pipe tables,
// rules, page-break lines, footnotes, emphasis, strong, strikethrough, code
// spans, links, data-URI images, backslash escapes, character references and
// the inline tags br, u, sup and sub. Anything else is literal text.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/document/io.hpp"
#include "core/document/model.hpp"

namespace core::document::markdown {

// Never fails. The text has LF line breaks.
Document read(std::string_view text);

// UTF-8 text the reader reads back into the same document, but for what the
// dialect cannot hold (alignment, spacing, sizes, fonts, colours, revisions,
// fields, comments, bands, widths, spans, the Title role). When the document
// is stored in a legacy encoding, characters it cannot hold are written as
// numeric references outside code blocks, where the reader decodes them.
std::string write(const Document& document);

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

// Puts the Markdown reader and writer into the registry.
void install(FormatRegistry& registry);

} // namespace core::document::markdown
