#include "core/document/conversion_losses.hpp"

namespace core::document {
namespace {

bool holds_comments(DocFormat format) {
    return format == DocFormat::Docx || format == DocFormat::Odt || format == DocFormat::Rtf || format == DocFormat::Rtfd;
}

std::size_t hidden_pieces(const std::vector<Paragraph>& paragraphs) {
    std::size_t count = 0;
    for (const auto& paragraph : paragraphs) {
        for (const auto& run : paragraph.runs)
            count += run.hidden().empty() ? 0 : 1;
    }
    return count;
}

std::size_t hidden_pieces(const Document& document) {
    std::size_t count = 0;
    for (const auto* paragraph : document.body_paragraphs()) {
        for (const auto& run : paragraph->runs)
            count += run.hidden().empty() ? 0 : 1;
    }
    const auto& section = document.section;
    count += hidden_pieces(section.bands.header) + hidden_pieces(section.bands.footer);
    if (section.first)
        count += hidden_pieces(section.first->header) + hidden_pieces(section.first->footer);
    return count;
}

} // namespace

Losses conversion_losses(const Document& document, DocFormat format) {
    Losses out;
    if (holds_comments(format))
        return out;
    out.add(dropped_comments, document.comments.size());
    out.add(dropped_hidden_text, hidden_pieces(document));
    out.add(endnotes_as_text, document.endnotes.size());
    return out;
}

} // namespace core::document
