// The one way the text readers append text to a paragraph: consecutive text
// of equal style and revision always lands in one run.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/document/model.hpp"

namespace core::document {

// Nothing for empty text; extends the last run when it is a plain text run
// (no wrapper either) of the same style and revision, else pushes a new run.
void push_revised(std::vector<Run>& runs, std::string_view text, const RunStyle& style,
                  const std::optional<Revision>& revision);

} // namespace core::document
