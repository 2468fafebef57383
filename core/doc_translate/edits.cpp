#include "core/doc_translate/markup.hpp"

#include <algorithm>

#include "core/text/utf8.hpp"

namespace core::doc_translate::markup {
namespace {

// XML 1.0 §2.2: Char.
bool is_xml_char(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

std::string escape_character_data(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t c = text::utf8::next(text, pos);
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == text::utf8::replacement && pos - start == 1)
            text::utf8::append(out, text::utf8::replacement);
        else if (is_xml_char(c))
            out.append(text.substr(start, pos - start));
    }
    return out;
}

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
        if (!tag.empty() && tag.find("xml:space") == std::string_view::npos && !tag.ends_with("/>") &&
            tag.ends_with('>')) {
            std::string opened(tag.substr(0, tag.size() - 1));
            opened += " xml:space=\"preserve\">";
            edits.push_back({piece.tag.start, piece.tag.end, std::move(opened)});
        }
    }
    edits.push_back({piece.range.start, piece.range.end, escape_character_data(text)});
    return edits;
}

std::vector<Edit> span_edits(std::string_view xml, const Span& span, std::string_view text, bool preserve_space) {
    std::vector<Edit> edits;
    if (text == span.text())
        return edits;
    for (std::size_t i = 0; i < span.pieces.size(); ++i) {
        auto piece = piece_edits(xml, span.pieces[i], i == 0 ? text : std::string_view(), preserve_space);
        edits.insert(edits.end(), std::make_move_iterator(piece.begin()), std::make_move_iterator(piece.end()));
    }
    return edits;
}

std::string splice(std::string_view xml, std::vector<Edit> edits) {
    std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.start < b.start; });
    std::string out;
    out.reserve(xml.size());
    std::size_t cursor = 0;
    for (const auto& edit : edits) {
        if (edit.start < cursor)
            continue;
        out.append(xml.substr(cursor, edit.start - cursor));
        out += edit.replacement;
        cursor = edit.end;
    }
    out.append(xml.substr(cursor));
    return out;
}

} // namespace core::doc_translate::markup
