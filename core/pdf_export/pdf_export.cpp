#include "core/pdf_export/pdf_export.hpp"

#include "core/pdf_export/pdf_painter.hpp"
#include "core/typeset/typesetter.hpp"

namespace core::pdf_export {
namespace {

bool counts_pages(const std::vector<document::Paragraph>& paragraphs) {
    for (const auto& paragraph : paragraphs)
        for (const auto& run : paragraph.runs)
            if (run.field == document::Field::NumPages)
                return true;
    return false;
}

bool needs_page_count(const document::Document& document) {
    const auto& section = document.section;
    if (counts_pages(section.bands.header) || counts_pages(section.bands.footer))
        return true;
    if (section.first && (counts_pages(section.first->header) || counts_pages(section.first->footer)))
        return true;
    for (const auto& paragraph : document.body_paragraphs())
        if (counts_pages({*paragraph}))
            return true;
    return false;
}

} // namespace

Result<void> export_document(const document::Document& document, const fonts::FontCatalog& catalog,
                             const std::filesystem::path& target, const CancelToken& cancel) {
    std::size_t total = 0;
    if (needs_page_count(document)) {
        // A first pass counts the pages that "page N of M" fields show.
        PdfBuilder counting;
        PdfPainter painter(document, counting);
        total = TRY(typeset::Typesetter(document, catalog, painter, 0).run(cancel));
    }
    PdfBuilder builder;
    PdfPainter painter(document, builder);
    std::size_t pages = TRY(typeset::Typesetter(document, catalog, painter, total).run(cancel));
    if (total && pages != total) {
        PdfBuilder again;
        PdfPainter repainter(document, again);
        TRY(typeset::Typesetter(document, catalog, repainter, pages).run(cancel));
        return again.save(target);
    }
    return builder.save(target);
}

} // namespace core::pdf_export
