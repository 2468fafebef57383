/*
 * Turns a new text into byte-range edits on a part's XML. span_edits spreads the text over the
 * pieces of a span and piece_edits produces the edits for one piece. All ranges refer to the XML
 * before any edit, so the edits have to be spliced together rather than applied one after another.
 */
#include "core/doc_translate/markup.hpp"

#include "core/package/xml.hpp"
#include "core/text/utf8.hpp"

namespace core::doc_translate::markup {
namespace {

std::string escape_character_data(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    core::document::xml::escape_into(text, core::document::xml::EscapeMode::CharacterData, out);
    return out;
}

// Compares addresses, not characters: the trimmed view lies inside `text`, so a moved start or end
// means white space was cut there.
bool edge_is_white_space(std::string_view text) {
    const auto trimmed = text::utf8::trim_white_space(text);
    return trimmed.data() != text.data() || trimmed.data() + trimmed.size() != text.data() + text.size();
}

} // namespace

std::vector<Edit> piece_edits(std::string_view xml, const Piece& piece, std::string_view text, bool preserve_space) {
    std::vector<Edit> edits;
    if (text == piece.text)
        return edits;
    if (piece.in_element && preserve_space && !text.empty() && edge_is_white_space(text)) {
        const auto tag = xml.substr(piece.tag.start, piece.tag.end - piece.tag.start);
        // A tag that already carries the attribute, or closes itself, is left alone.
        if (!tag.empty() && tag.find("xml:space") == std::string_view::npos && !tag.ends_with("/>") &&
            tag.ends_with('>')) {
            std::string opened(tag.substr(0, tag.size() - 1));
            opened += " xml:space=\"preserve\">";
            edits.push_back({piece.tag.start, piece.tag.end, std::move(opened)});
        }
    }
    // Comes after the tag edit, which keeps the edits in document order.
    edits.push_back({piece.range.start, piece.range.end, escape_character_data(text)});
    return edits;
}

std::vector<Edit> span_edits(std::string_view xml, const Span& span, std::string_view text, bool preserve_space) {
    std::vector<Edit> edits;
    if (text == span.text())
        return edits;
    // The first piece takes the whole text and the rest are emptied: pieces Hel and lo with the
    // new text Hallo become Hallo and nothing. Pieces that already hold their target text yield no
    // edit.
    for (std::size_t i = 0; i < span.pieces.size(); ++i) {
        auto piece = piece_edits(xml, span.pieces[i], i == 0 ? text : std::string_view(), preserve_space);
        edits.insert(edits.end(), std::make_move_iterator(piece.begin()), std::make_move_iterator(piece.end()));
    }
    return edits;
}

} // namespace core::doc_translate::markup
