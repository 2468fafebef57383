#include "app/widgets/slide_editor/text_buffer.hpp"

#include <algorithm>

#include "core/text/utf8.hpp"

namespace app::widgets::slide_editor {

TextBuffer::TextBuffer(std::string_view text) : m_text(text) {
    for (std::size_t at = 0; at < m_text.size();) {
        m_starts.push_back(at);
        (void)core::text::utf8::next(m_text, at);
    }
}

std::size_t TextBuffer::char_at(std::size_t byte) const {
    // A byte inside a character counts as the character after it: a field
    // never reports one, and the range then stays inside the text.
    return std::size_t(std::lower_bound(m_starts.begin(), m_starts.end(), byte) - m_starts.begin());
}

std::size_t TextBuffer::byte_at(std::size_t character) const {
    return character < m_starts.size() ? m_starts[character] : m_text.size();
}

std::optional<std::pair<std::size_t, std::size_t>> TextBuffer::range(std::size_t anchor, std::size_t cursor) const {
    const std::size_t a = char_at(anchor), b = char_at(cursor);
    if (a == b)
        return std::nullopt;
    return std::pair{std::min(a, b), std::max(a, b)};
}

std::string TextBuffer::slice(std::size_t start, std::size_t end) const {
    const std::size_t from = byte_at(start), to = byte_at(std::max(start, end));
    return m_text.substr(from, to - from);
}

} // namespace app::widgets::slide_editor
