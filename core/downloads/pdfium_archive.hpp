// The PDFium release archive: its platform tag and library name, and the
// extraction of that one library out of the gzip-compressed tar archive. The
// library is native code the process loads, so it is written only when its
// SHA-256 is the pinned one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/error/core_error.hpp"

namespace core::downloads {

// "linux-x64" here, "win-x64" on Windows; none where no archive is published.
std::optional<std::string_view> pdfium_platform();
// "libpdfium.so" here, "pdfium.dll" on Windows.
std::string pdfium_library_name();
// "pdfium-{platform}.tgz".
std::optional<std::string> pdfium_archive_name();

// Writes the first entry "bin/<library>" (also "./bin/<library>") to `dest`.
// Fails with Io for an unreadable archive or destination, Config when the
// entry is missing, Checksum when its digest differs from `expected_sha256`
// (the destination may then hold a partial file: the caller discards it).
Result<void> extract_pdfium(const std::filesystem::path& archive, const std::filesystem::path& dest,
                            std::string_view expected_sha256);

} // namespace core::downloads
