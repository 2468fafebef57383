// Paints typeset pages into a PdfBuilder as they come, keeping none: a long
// document never holds its whole page model at once.
#pragma once

#include <map>

#include "core/document/model.hpp"
#include "core/pdf_export/pdf_builder.hpp"
#include "core/typeset/page_model.hpp"

namespace core::pdf_export {

class PdfPainter : public typeset::PageSink {
public:
    PdfPainter(const document::Document& document, PdfBuilder& builder) : m_document(document), m_builder(builder) {}
    // A picture shows when the builder can embed it (not EMF, not damaged).
    bool shows_picture(std::size_t image) override;
    void page(typeset::Page page) override;

private:
    const document::Document& m_document;
    PdfBuilder& m_builder;
    std::map<std::size_t, int> m_images; // document picture → builder image, -1 when it cannot be embedded
};

} // namespace core::pdf_export
