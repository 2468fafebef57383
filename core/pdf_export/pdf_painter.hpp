// Paints typeset pages into a PdfBuilder as they come, keeping none: a long
// document never holds its whole page model at once.
#pragma once

#include <map>
#include <optional>

#include "core/document/model.hpp"
#include "core/pdf_export/pdf_builder.hpp"
#include "core/typeset/page_model.hpp"

namespace core::pdf_export {

class PdfPainter : public typeset::PageSink {
public:
    PdfPainter(const document::Document& document, PdfBuilder& builder) : m_document(document), m_builder(builder) {}
    void page(typeset::Page page) override;
    // The pictures laid out on the pages whose bytes did not decode.
    std::size_t undecoded() const;

private:
    // The builder's image of a document picture; none when it cannot be
    // embedded (damaged): its room on the page stays empty.
    std::optional<int> embedded(std::size_t image);

    const document::Document& m_document;
    PdfBuilder& m_builder;
    std::map<std::size_t, int> m_images; // document picture → builder image, -1 when it cannot be embedded
};

} // namespace core::pdf_export
