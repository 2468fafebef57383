// Sheet names of a workbook: cleaning any text into a valid name, and
// rewriting the sheet references of a formula after sheets were renamed.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace core::doc_translate::names {

// Drops * / : ? [ \ ] and control characters, trims white space and
// apostrophes, keeps 31 characters; "history" (any case) becomes empty.
std::string clean(std::string_view text);

// Lower case as the rename map's keys are written.
std::string lower(std::string_view text);

// Keys are lower-cased old names. None when no reference changed; string
// literals and references into other workbooks are left alone.
std::optional<std::string> rename_references(std::string_view formula,
                                             const std::map<std::string, std::string, std::less<>>& renames);

} // namespace core::doc_translate::names
