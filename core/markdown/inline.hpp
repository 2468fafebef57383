// The inline half of the Markdown reader: one paragraph's text into runs.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/document/model.hpp"
#include "core/document/note_labels.hpp"

namespace core::document::markdown {

// The lower-cased labels of the text's reference definitions.
using References = std::unordered_set<std::string>;

// What an inline parse kept only for Markdown or left out.
struct InlineFindings {
    std::size_t link_titles = 0;  // dropped
    std::size_t raw_html = 0;     // tags kept as Markdown markup, shown as nothing
    std::size_t reference_links = 0;  // kept as Markdown markup, shown as their labels
};

// Appends the runs of `text` to the paragraph, images to `images`, footnote
// labels to `labels`. A link to a defined reference is kept as written; a
// footnote reference is one only when `footnotes` defines its label.
InlineFindings parse_inline(std::string_view text, Paragraph& paragraph, std::vector<Image>& images,
                            NoteLabels& labels, const References& references, const References& footnotes);

bool has_white_space(std::string_view text);

// A link target as written, with the few percent escapes the writer uses
// undone; the writer's encode_target is its inverse.
std::string decode_target(std::string_view target);
std::string encode_target(std::string_view target);

} // namespace core::document::markdown
