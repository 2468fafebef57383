// Which kind of office package a file is, by extension, and how its parts are
// found through relationships in a stable order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/doc_translate/package.hpp"
#include "core/doc_translate/xml.hpp"

namespace core::doc_translate::format {

// Stored as one byte. Distinct from the document model's file formats.
enum class DocFormat : std::uint8_t { Word, Presentation, Spreadsheet, Odf };

// The extension lower-cased (ASCII letters only); none without one.
std::optional<std::string> extension_of(const std::filesystem::path& path);
std::optional<DocFormat> from_extension(std::string_view extension);
std::optional<DocFormat> from_path(const std::filesystem::path& path);
// A legacy kind (doc, ppt, xls, …) that is converted to a package first.
std::optional<DocFormat> from_legacy_path(const std::filesystem::path& path);

// The number a part name ends with before its extension: slide12.xml → 12; 0 without.
std::uint64_t part_number(std::string_view part);
// Targets of one kind, ordered by part number then name, without repeats.
std::vector<std::string> targets_of(const std::vector<package::Relationship>& relationships, std::string_view kind);
// The target of the package's first "officeDocument" relationship.
Result<std::string> main_part(const package::Package& package);
// The same, refused unless that part is there and its root element is `root`
// ("document", "presentation", "workbook"): a package of another kind under
// this kind's name would otherwise give nothing to translate, and a copy.
// With `missing_ok`, a package without the part passes.
Result<std::string> main_part(const package::Package& package, std::string_view root, bool missing_ok = false);
// The `name` of every sheet row that has one, in document order.
std::vector<std::string> sheet_names(const std::vector<xml::Row>& rows);

} // namespace core::doc_translate::format
