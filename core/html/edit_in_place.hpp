// The words of an edited paragraph written into its HTML as read: the
// source's markup and white space kept around the texts that changed, where
// that reads back as the edit; the writer's own form otherwise.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/document/model.hpp"

namespace core::document::html {

// The source's markup of a paragraph with only its changed texts in the
// HTML writer's form (`own`), where the two have the same tags and the result
// reads as `paragraph`; none otherwise.
std::optional<std::string> least_changed(std::string_view source, std::string_view own, const Paragraph& paragraph);

// The source's markup of a paragraph with the words that changed written
// into the one text that held them, every tag as read: those the model has
// no place for (abbr, kbd, small, q, cite and the like) stand around the
// edited words as they stood. `own`: the HTML writer's markup of the paragraph.
// `pre`: inside a pre, where white space is the text's own. None where no
// such text reads as the paragraph.
std::optional<std::string> words_changed(std::string_view source, std::string_view own, const Paragraph& paragraph, bool pre);

// The source's markup of a paragraph whose text stands as read and some of
// whose runs took another style: only the stretches that changed written anew,
// by `styled` (the HTML writer's markup of a paragraph's runs), inside the
// texts that held them; every tag and the white space around them as read.
// None where that does not read as `paragraph`.
std::optional<std::string> runs_restyled(std::string_view source, const Paragraph& paragraph,
                                        const std::function<std::string(const Paragraph&)>& styled);

} // namespace core::document::html
