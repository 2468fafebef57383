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

// The bookmarks a reader can see: names with a leading "_" are the ones
// word processors keep for themselves and hide.
std::size_t shown_bookmarks(const Document& document) {
    std::size_t count = 0;
    auto add = [&](const Box<Native>& native) {
        for (const auto& name : bookmarks_of(native))
            count += name.starts_with('_') ? 0 : 1;
    };
    for (const auto* paragraph : document.body_paragraphs()) {
        add(paragraph->native);
        for (const auto& run : paragraph->runs)
            add(run.native);
    }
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
    if (format != DocFormat::Html)
        out.add(dropped_bookmarks, shown_bookmarks(document));
    return out;
}

} // namespace core::document
