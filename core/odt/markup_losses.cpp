// What the markup an ODT read keeps loses in another format: the other
// writers show a Native's text alone, so each construct the model does not
// hold is named where the page shows it; a paragraph's or a span's style
// name, range marks and declarations show nothing the model does not carry.
#include "core/odt/odt.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "core/document/conversion_losses.hpp"
#include "core/document/local_pictures.hpp"
#include "core/odt/reader.hpp"
#include "core/package/native_helpers.hpp"
#include "core/package/xml.hpp"

namespace core::document::odt {
namespace {

// Text the source fills in itself: a date, a cross-reference, a count, a variable.
bool is_field(const xml::Element& element) {
    static constexpr std::string_view names[] = {
        "date", "time", "page-count", "page-continuation", "sender-firstname", "sender-lastname", "author-name",
        "author-initials", "chapter", "file-name", "template-name", "sheet-name", "variable-get", "variable-set",
        "user-field-get", "user-defined", "sequence", "sequence-ref", "reference-ref", "bookmark-ref", "note-ref",
        "expression", "text-input", "drop-down", "title", "subject", "description", "keywords", "creator",
        "creation-date", "creation-time", "editing-cycles", "editing-duration", "print-date", "print-time",
        "printed-by", "initial-creator", "modification-date", "modification-time", "word-count", "character-count",
        "paragraph-count", "database-display", "conditional-text", "hidden-paragraph", "placeholder",
        "bibliography-mark", "table-formula", "execute-macro", "dde-connection", "measure"};
    return element.name.starts_with("text:") && std::ranges::find(names, element.local()) != std::end(names);
}

bool is_index(const xml::Element& element) {
    static constexpr std::string_view names[] = {"table-of-content",  "illustration-index", "table-index", "object-index",
                                                 "user-index",        "alphabetical-index", "bibliography"};
    return std::ranges::find(names, element.local()) != std::end(names);
}

std::size_t number(std::optional<std::string_view> text) {
    std::size_t value = 0;
    if (text)
        std::from_chars(text->data(), text->data() + text->size(), value);
    return value;
}

// An object kept at its place in the text.
void object(const xml::Element& element, Losses& out) {
    if (element.is("frame")) {
        if (element.child("text-box"))
            out.add(text_boxes);
        else if (element.child("image"))
            out.add(linked_pictures);
        else if (element.child("object") || element.child("object-ole") || element.child("plugin"))
            out.add(embedded_objects);
    } else if (is_field(element)) {
        out.add(fields);
    } else if (is_index(element)) {
        out.add(indexes);
    } else if (is_shape(element) && holds_paragraphs(element)) {
        // Its paragraphs follow the anchor, as a frame's text box's do.
        out.add(text_boxes);
    } else if (element.name.starts_with("draw:") && !visible_text(element).empty()) {
        // A shape with text: the text is written, the shape is not.
        out.add(package::drawing_shapes);
    }
}

// A block kept whole: other formats write its text, a paragraph a line, and
// the pictures read out of it after it.
void kept_block(const xml::Element& element, Losses& out) {
    if (is_index(element))
        out.add(indexes);
    else if (element.is("frame") && element.child("text-box"))
        out.add(text_boxes);
}

void paragraph(const Paragraph& paragraph, Losses& out) {
    for (const auto& run : paragraph.runs) {
        if (!run.native || run.native->format != DocFormat::Odt || run.native->xml.empty() || run.field)
            continue;
        if (auto element = xml::parse(run.native->xml))
            object(*element, out);
    }
}

void paragraphs(const std::vector<Paragraph>& list, Losses& out) {
    for (const auto& p : list)
        paragraph(p, out);
}

void table(const Table& table, Losses& out) {
    if (!table.native || table.native->format != DocFormat::Odt)
        return;
    auto skeleton = xml::parse(table.native->xml);
    if (!skeleton)
        return;
    for (const auto* cell : skeleton->descendants("table-cell"))
        out.add(row_spans, number(cell->attr("number-rows-spanned")) > 1 ? 1 : 0);
}

} // namespace

Losses markup_losses(const Document& document, DocFormat target) {
    Losses out;
    if (target == DocFormat::Odt)
        return out;
    for (const auto& block : document.blocks) {
        if (const auto* t = std::get_if<Table>(&block))
            table(*t, out);
        else if (const auto* native = std::get_if<Native>(&block); native && native->format == DocFormat::Odt)
            if (auto element = xml::parse(native->xml))
                kept_block(*element, out);
        for (const auto* p : Document::block_paragraphs(block))
            paragraph(*p, out);
    }
    for (const auto& note : document.notes)
        paragraphs(note.paragraphs, out);
    for (const auto* band : document.band_paragraphs())
        paragraphs(*band, out);
    for (const auto& image : document.images) {
        if (!image.native || image.native->format != DocFormat::Odt)
            continue;
        auto frame = xml::parse(image.native->xml);
        auto anchor = frame ? frame->attr("anchor-type") : std::nullopt;
        if (anchor && *anchor != "as-char")
            out.add(floating_pictures);
    }
    return out;
}

} // namespace core::document::odt
