// The inline half of the Markdown reader: one paragraph's text into runs.
#pragma once

#include <string_view>
#include <vector>

#include "core/document/model.hpp"
#include "core/html/note_labels.hpp"

namespace core::document::markdown {

// Appends the runs of `text` to the paragraph, images to `images`, footnote
// labels to `labels`.
void parse_inline(std::string_view text, Paragraph& paragraph, std::vector<Image>& images, html::NoteLabels& labels);

// A link target as written, with the few percent escapes the writer uses
// undone; the writer's encode_target is its inverse.
std::string decode_target(std::string_view target);
std::string encode_target(std::string_view target);

} // namespace core::document::markdown
