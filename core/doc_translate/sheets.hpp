// After worksheets got new names, the references to them throughout a
// workbook package: formulas, defined names, chart series, data validation,
// hyperlinks, pivot sources and the document properties' titles. Parts are
// edited by byte ranges; a value that is not clean UTF-8 or has an entity
// that does not resolve is left as it is.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/doc_translate/events.hpp"
#include "core/doc_translate/markup.hpp"
#include "core/error/core_error.hpp"

namespace core::doc_translate::sheets {

// Lower-cased old sheet name to new sheet name.
using Renames = std::map<std::string, std::string, std::less<>>;

// What the text of an element holds.
enum class Kind : std::uint8_t { Formula, Title };

using Escape = std::string (*)(std::string_view);
// Ampersand, less-than and greater-than.
std::string escape_text(std::string_view text);
// Those three and both quotation marks.
std::string escape_attribute(std::string_view text);

// `raw` as written in the part; the new value escaped by `escape`, or none
// when nothing changes.
std::optional<std::string> renamed_value(std::string_view raw, Kind kind, const Renames& renames, Escape escape);

// Appends an edit for each attribute of `element` (a start or empty element
// read from `xml`) that names a renamed sheet.
void attribute_edits(std::string_view xml, const xml::Event& element, const Renames& renames,
                     std::vector<markup::Edit>& edits);

// The entries that may refer to sheets, in package order.
std::vector<std::string> affected_parts(const std::vector<std::string>& entry_names);

// The edited part, or none when nothing changed; malformed XML fails with
// Convert "document xml: …".
Result<std::optional<std::string>> rewrite(std::string_view name, std::string_view xml, const Renames& renames);

} // namespace core::doc_translate::sheets
