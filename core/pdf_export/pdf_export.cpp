#include "core/pdf_export/pdf_export.hpp"

#include <deque>

#include "core/pdf_export/pdf_painter.hpp"
#include "core/typeset/typesetter.hpp"

namespace core::pdf_export {

Result<ExportReport> export_document(const document::Document& document, const fonts::FontCatalog& catalog,
                                     const std::filesystem::path& target, const CancelToken& cancel) {
    // One builder per pass; the last pass's is written.
    std::deque<PdfBuilder> builders;
    std::deque<PdfPainter> painters;
    ExportReport report;
    TRY(typeset::typeset(
        document, catalog,
        [&](std::size_t) -> typeset::PageSink& {
            if (!builders.empty()) {
                painters.pop_front();
                builders.pop_front();
            }
            builders.emplace_back();
            return painters.emplace_back(document, builders.back());
        },
        cancel, nullptr, nullptr, &report.missing_characters, typeset::SectionPages::Each));
    TRY(builders.back().save(target));
    return report;
}

} // namespace core::pdf_export
