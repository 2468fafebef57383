// Pure functions over OPC part names (zip entry names without the leading '/';
// the empty name is the package root) and relationship targets.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace core::document::opc {

// "word/document.xml" gives "word/_rels/document.xml.rels"; "" gives "_rels/.rels".
std::string relationships_path(std::string_view part);
// The inverse of relationships_path; absent for a name that is not a .rels part.
std::optional<std::string> source_of_relationships(std::string_view rels_part);
// The text before the last '/', or empty.
std::string_view directory(std::string_view part);
// The last '/'-segment of a relationship type ("…/styles" gives "styles").
std::string_view kind_of(std::string_view type);
// A target relative to `dir` (or absolute with a leading '/') as a part name,
// with ".", ".." and empty segments folded; ".." never climbs above the root.
std::string resolve_target(std::string_view dir, std::string_view target);
// The target that leads from `from_dir` to `part` ("../media/a.png").
std::string relative_target(std::string_view from_dir, std::string_view part);
// `name` without "prefix/" when it starts so, else unchanged.
std::string_view relative_to(std::string_view prefix, std::string_view name);

} // namespace core::document::opc
