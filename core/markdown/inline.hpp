// The inline half of the Markdown reader: one paragraph's text into runs.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/document/model.hpp"
#include "core/html/note_labels.hpp"

namespace core::document::markdown {

// The lower-cased labels of the text's reference definitions.
using References = std::unordered_set<std::string>;

// Appends the runs of `text` to the paragraph, images to `images`, footnote
// labels to `labels`. A link to a defined reference is kept as written.
// Returns whether something of the text was left out (a link's title).
bool parse_inline(std::string_view text, Paragraph& paragraph, std::vector<Image>& images, html::NoteLabels& labels,
                  const References& references);

// The wrapper a code span's runs carry, so that the writer puts the backticks back.
inline Native code_span_wrapper() { return Native{"`", "", DocFormat::Markdown}; }
inline bool is_code_span(const Run& run) {
    return run.wrapper && run.wrapper->format == DocFormat::Markdown && run.wrapper->xml == "`";
}

bool has_white_space(std::string_view text);

// A link target as written, with the few percent escapes the writer uses
// undone; the writer's encode_target is its inverse.
std::string decode_target(std::string_view target);
std::string encode_target(std::string_view target);

} // namespace core::document::markdown
