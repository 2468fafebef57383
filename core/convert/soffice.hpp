// LibreOffice runs: finding the program and converting one file headless in
// a private temporary folder (own profile, own output folder, a log), so that
// concurrent jobs never share a profile. Its exit code is not trusted: only
// the result file counts.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "core/convert/format.hpp"
#include "core/error/core_error.hpp"
#include "core/job/job_context.hpp"

namespace core::convert {

// The configured path (when not blank after trimming), then soffice,
// soffice.exe or libreoffice in each PATH folder, then the usual install
// folders; the first existing file, or none. Never fails.
std::optional<std::filesystem::path> find_soffice(const std::optional<std::string>& configured);

struct SofficeTarget {
    std::string filter;    // e.g. "docx:MS Word 2007 XML"
    std::string extension; // e.g. "docx"
};

// The target of the office formats; none for the others.
std::optional<SofficeTarget> soffice_target(Format format);

// Converts `input` and moves the single result to `output`; progress "LibreOffice" 0/1 and 1/1.
Result<std::filesystem::path> run_soffice(const std::filesystem::path& program, const std::filesystem::path& input,
                                          const SofficeTarget& target, std::span<const std::string> extra_args,
                                          const std::filesystem::path& output, const JobContext& context);
// run_soffice with the format's filter; PDF, text and the office formats only.
Result<std::filesystem::path> soffice_convert(const std::filesystem::path& program, const std::filesystem::path& input,
                                              Format format, const std::filesystem::path& output,
                                              const CancelToken& cancel);

} // namespace core::convert
