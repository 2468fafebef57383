// Where the translated copy of a document goes: beside the source, named after
// the target code, and reserved on disk so two runs never pick the same file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string_view>

#include "core/error/core_error.hpp"

namespace core::doc_translate {

// "report.docx" to "kaa" gives "report.kaa.docx"; a legacy source gets its
// package extension ("old.doc" gives "old.kaa.docx").
std::filesystem::path default_output_name(const std::filesystem::path& source, std::string_view target_code);

// Writes the translated copy to `wanted`, or to "stem (2).ext", "stem (3).ext",
// … when that exists, a name no other run can take (core::disk's
// write_free_name), and returns its path; a failed write leaves no file.
Result<std::filesystem::path> write_copy(const std::filesystem::path& wanted, std::span<const std::byte> bytes);

} // namespace core::doc_translate
