// Typesets a Document into pages and writes it as a PDF: page setup, shaped
// and line-broken paragraphs, run styles, lists, tables, pictures, page
// breaks, headers and footers with page numbers, and footnotes at the foot
// of their page. Fonts are embedded as subsets; the text stays extractable.
#pragma once

#include <filesystem>
#include <string>

#include "core/document/io.hpp"
#include "core/document/model.hpp"
#include "core/error/core_error.hpp"
#include "core/fonts/font_catalog.hpp"
#include "core/job/job_context.hpp"

namespace core::pdf_export {

struct ExportReport {
    std::u32string missing_characters; // no installed font draws them: missing from the page
    std::size_t undecoded_pictures = 0; // their bytes do not decode: left out of the pages
    // As a save reports what it lost, for the warnings every save gives.
    document::SaveReport save_report() const {
        return {.undrawable = missing_characters, .undecoded_pictures = undecoded_pictures};
    }
};

// Writes the PDF through a temporary sibling; the target is untouched on failure.
Result<ExportReport> export_document(const document::Document& document, const fonts::FontCatalog& catalog,
                                     const std::filesystem::path& target, const CancelToken& cancel = {});

} // namespace core::pdf_export
