// What the placed lines of a page show of the document: the paragraph each
// line comes from, and where the comments' references stand among them. The
// typesetter gives a comment's reference no width, as the export prints it;
// its mark is drawn over the text at the caret position of the reference.
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

#include "app/editor/layout/layout.hpp"
#include "core/document/model.hpp"

namespace app::editor::story {

// The paragraph a placed line of page `page` (from 0) shows: a body
// paragraph, a cell's, a note's or a band's; null when it no longer exists.
const core::document::Paragraph* paragraph_of(const core::document::Document& document,
                                              const core::typeset::Source& source, std::size_t page);

// A comment's reference on a page, in page points.
struct CommentMark {
    std::size_t comment = 0;
    float x = 0, top = 0, bottom = 0;
};
// The references on the lines of page `page` that meet the band from `top` to `bottom`.
std::vector<CommentMark> comment_marks(const layout::DocumentLayout& layout, const core::document::Document& document,
                                       std::size_t page, float top = -std::numeric_limits<float>::infinity(),
                                       float bottom = std::numeric_limits<float>::infinity());

} // namespace app::editor::story
