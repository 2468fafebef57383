// The inline half of the Markdown reader: one paragraph's text into runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/document/model.hpp"
#include "core/document/note_labels.hpp"

namespace core::document::markdown {

// Where a link reference definition leads: its destination and title, escapes and references undone.
struct Definition {
    std::string target;
    std::string title;
};

// The text's link reference definitions by their matching form (label_key); the first of a label holds.
using Definitions = std::unordered_map<std::string, Definition>;

// The labels footnote definitions name.
using FootnoteLabels = std::unordered_set<std::string>;

// A link label's matching form: case folded, inner white space one space, none at the ends.
std::string label_key(std::string_view label);

// The link reference definitions at the start of `text` (a paragraph's lines
// joined by LF, container markers gone), one after the other: how many bytes
// each takes, through the end of its last line, its label's matching form,
// and where it leads.
struct ParsedDefinition {
    std::size_t length = 0;
    std::string key;
    Definition definition;
};
std::vector<ParsedDefinition> parse_definitions(std::string_view text);

// What an inline parse kept only for Markdown or left out.
struct InlineFindings {
    std::size_t link_titles = 0;  // dropped
    std::size_t raw_html = 0;     // tags kept as Markdown markup, shown as nothing
};

// Appends the runs of `text` (lines joined by LF) to the paragraph, images to
// `images`, footnote labels to `labels`. A reference link to one of
// `definitions` is a link; a footnote reference is one only when `footnotes`
// defines its label.
InlineFindings parse_inline(std::string_view text, Paragraph& paragraph, std::vector<Image>& images,
                            NoteLabels& labels, const Definitions& definitions, const FootnoteLabels& footnotes);

bool has_white_space(std::string_view text);

// A link target as the reader takes it back: the few characters a
// destination cannot hold as they are percent-escaped, and a "%" that would
// read as an escape written "\%", which other readers take as written too.
std::string encode_target(std::string_view target);

} // namespace core::document::markdown
