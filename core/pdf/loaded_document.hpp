// A PDFium document read from a file into memory it owns: PDFium does not
// copy the buffer of FPDF_LoadMemDocument, so the bytes live as long as it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/pdf/pdfium_library.hpp"

namespace core::pdf {

struct LoadedDocument {
    std::vector<std::uint8_t> bytes; // declared first: destroyed after the document
    pdfium::DocumentPtr document;
};

// Call with a Lock held. Unreadable files are Io errors, PDFium's refusals Pdf errors.
Result<LoadedDocument> load_document(const pdfium::Api& api, const std::filesystem::path& path,
                                     const std::optional<std::string>& password);
Result<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path);

} // namespace core::pdf
