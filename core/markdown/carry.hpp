// A Markdown page's raw HTML carried into other formats (FormatCodec::carry_markup).
#pragma once

#include <optional>
#include <vector>

#include "core/document/local_pictures.hpp"
#include "core/document/model.hpp"

namespace core::document::markdown {

// The address of a picture "![label](address "title")", "![label][ref]" or an
// inline "<img>" as the reader read it.
std::optional<PictureReference> picture_reference(const Native& native);

// The pictures the img elements of a raw HTML block name.
std::vector<PictureReference> block_pictures(const Native& native);

// The document with its raw HTML in the target's terms: as the page's own
// markup for HTML (tags that would run script or swallow the page
// disarmed), as what the HTML reader reads for the other formats; for HTML
// the quotes the reader named as lost elsewhere are held. None when there is
// nothing of that or the target is Markdown.
std::optional<Document> carry_markup(const Document& document, DocFormat target);

} // namespace core::document::markdown
