// Page texts written as a new DOCX (one paragraph per line, a page break
// paragraph between pages) or as plain text (pages joined by form feeds).
#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "core/convert/format.hpp"
#include "core/error/core_error.hpp"

namespace core::convert {

// DOCX or TXT only; written by core::disk::replace_file. Pages
// that are not UTF-8 are refused: they would make a malformed part.
Result<std::filesystem::path> write_pages(std::span<const std::string> pages, Format format,
                                          const std::filesystem::path& path);

// The document.xml body of write_pages' DOCX.
std::string docx_document_xml(std::span<const std::string> pages);

} // namespace core::convert
