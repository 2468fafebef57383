// Where the translated copy of a document goes: beside the source, named after
// the target code, and reserved on disk so two runs never pick the same file.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/error/core_error.hpp"

namespace core::doc_translate {

// "report.docx" to "kaa" gives "report.kaa.docx"; a legacy source gets its
// package extension ("old.doc" gives "old.kaa.docx").
std::filesystem::path default_output_name(const std::filesystem::path& source, std::string_view target_code);

// Creates `wanted`, or "stem (2).ext", "stem (3).ext", … when it exists, as an
// empty file no other run can take, and returns its path. The caller replaces
// it with the finished document.
Result<std::filesystem::path> reserve_output(const std::filesystem::path& wanted);

} // namespace core::doc_translate
