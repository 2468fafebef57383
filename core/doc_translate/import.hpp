// Which files can be translated, and the legacy office files (doc, ppt, xls
// and their kin) that are converted to their package counterpart first.
#pragma once

#include <filesystem>
#include <optional>

#include "core/doc_translate/format.hpp"
#include "core/error/core_error.hpp"
#include "core/job/job_context.hpp"

namespace core::doc_translate {

// A package extension, or a legacy one that import_legacy converts.
bool supports(const std::filesystem::path& path);
bool needs_import(const std::filesystem::path& path);

// Converts a legacy word, presentation or workbook file through the office
// converter into "<stem>.docx|pptx|xlsx" in `output_folder` (created when
// missing) and returns that path.
Result<std::filesystem::path> import_legacy(const std::filesystem::path& converter, const std::filesystem::path& source,
                                            const std::filesystem::path& output_folder, const JobContext& context);

// Package extensions only; anything else is Convert "unsupported document format …".
Result<format::DocFormat> detect_format(const std::filesystem::path& path);

// For a file whose content reads as a workbook or presentation: the format of
// its package or legacy extension. None for other files.
std::optional<format::DocFormat> deck_or_workbook(const std::filesystem::path& path);

} // namespace core::doc_translate
