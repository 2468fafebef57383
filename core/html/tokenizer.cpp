/*
 * Cuts HTML source into tokens in one forward walk, each call to next() carrying on where the last
 * one stopped. A "<" that starts a tag hands over to scan_attributes, which finds the tag's end
 * and, for a start tag, fills in its attributes; comments and declarations are passed over without
 * a token. After a raw-text start tag the element's name waits in the tokenizer, and the following
 * call first jumps to its closing tag. Text and raw slices point into the source, which must
 * outlive them.
 */
#include "core/html/tokenizer.hpp"

#include <algorithm>

#include <cstring>

#include "core/text/entities.hpp"
#include "core/text/ascii.hpp"

namespace core::document::html {
namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Colon and hyphen count, so "o:p" or "my-item" is one name.
bool is_name_char(char c) { return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == ':' || c == '-'; }

bool is_raw_text_element(std::string_view name) {
    return name == "script" || name == "style" || name == "textarea" || name == "template";
}

} // namespace

// An attribute written without a value gives an empty view, an absent one nothing. The view points
// into this tag's own strings and must not outlive them.
std::optional<std::string_view> Tag::attr(std::string_view wanted) const {
    for (const auto& [name, value] : attrs)
        if (name == wanted)
            return std::string_view(value);
    return std::nullopt;
}

void Tokenizer::skip_raw(std::string_view name) {
    // One pass from the current position: each "<" is checked in place, so
    // many raw elements cost no more than the source is long.
    const std::size_t start = m_pos;
    std::size_t pos = m_pos;
    while (pos < m_text.size()) {
        const void* hit = std::memchr(m_text.data() + pos, '<', m_text.size() - pos);
        if (!hit)
            break;
        std::size_t lt = static_cast<std::size_t>(static_cast<const char*>(hit) - m_text.data());
        if (lt + 1 < m_text.size() && m_text[lt + 1] == '/' &&
            text::equals_ignoring_ascii_case(m_text.substr(lt + 2, name.size()), name)) {
            // Stops on the "<" rather than past the name, so the loop in next() reads the closing
            // tag as an ordinary end tag.
            m_pos = lt;
            m_raw_content = m_text.substr(start, m_pos - start);
            return;
        }
        pos = lt + 1;
    }
    m_pos = m_text.size();
    m_raw_content = m_text.substr(start);
}

// Returns the position past ">", or the text's end when there is none. A null tag walks the same
// syntax but stores nothing, which keeps a ">" inside a quoted value from ending an end tag early.
std::size_t Tokenizer::scan_attributes(std::size_t pos, Tag* tag) {
    const std::size_t size = m_text.size();
    while (pos < size) {
        char c = m_text[pos];
        if (is_html_space(c) || c == '/') {
            ++pos;
            continue;
        }
        if (c == '>')
            return pos + 1;
        std::size_t name_start = pos;
        while (pos < size && !is_html_space(m_text[pos]) && m_text[pos] != '/' && m_text[pos] != '=' && m_text[pos] != '>')
            ++pos;
        // Empty only when the scan stands on "=", which is consumed below, so every round moves
        // forward.
        std::string name = text::ascii_lower(m_text.substr(name_start, pos - name_start));
        while (pos < size && is_html_space(m_text[pos]))
            ++pos;
        if (pos >= size || m_text[pos] != '=') {
            if (tag && !name.empty())
                tag->attrs.emplace_back(std::move(name), std::string());
            continue;
        }
        ++pos;  // "="
        while (pos < size && is_html_space(m_text[pos]))
            ++pos;
        std::string_view value;
        if (pos < size && (m_text[pos] == '"' || m_text[pos] == '\'')) {
            char quote = m_text[pos];
            std::size_t close = m_text.find(quote, pos + 1);
            if (close == std::string_view::npos)
                close = size;
            value = m_text.substr(pos + 1, close - pos - 1);
            pos = close < size ? close + 1 : size;
        } else {
            std::size_t start = pos;
            // A slash does not end an unquoted value: a/b stays whole.
            while (pos < size && !is_html_space(m_text[pos]) && m_text[pos] != '>')
                ++pos;
            value = m_text.substr(start, pos - start);
        }
        // A nameless attribute is dropped; the scan resumes right after its value.
        if (tag && !name.empty())
            tag->attrs.emplace_back(std::move(name), text::decode_references(value));
    }
    return size;
}

std::optional<Token> Tokenizer::next() {
    const std::size_t size = m_text.size();
    // Done a call late, so position() after a raw-text start tag is still the end of that tag;
    // raw_content() is set only once this has run.
    if (m_raw_close) {
        std::string name = std::move(*m_raw_close);
        m_raw_close.reset();
        skip_raw(name);
    }
    while (m_pos < size) {
        if (m_text[m_pos] != '<') {
            std::size_t end = m_text.find('<', m_pos);
            if (end == std::string_view::npos)
                end = size;
            TextToken token{m_text.substr(m_pos, end - m_pos)};
            m_pos = end;
            return token;
        }
        if (m_pos + 1 >= size) {
            m_pos = size;
            return TextToken{m_text.substr(size - 1)};
        }
        char after = m_text[m_pos + 1];
        // Checked before the general "<!" case, which would end at the first ">". The search
        // starts at the "<!--" itself, so "<!-->" is a complete comment.
        if (m_text.substr(m_pos, 4) == "<!--") {
            std::size_t close = m_text.find("-->", m_pos);
            m_pos = close == std::string_view::npos ? size : close + 3;
            continue;
        }
        if (after == '!' || after == '?') {
            std::size_t close = m_text.find('>', m_pos + 2);
            m_pos = close == std::string_view::npos ? size : close + 1;
            continue;
        }
        // "a < b" comes out as three text tokens: "a ", "<" and " b".
        if (after != '/' && !is_ascii_letter(after)) {
            ++m_pos;
            return TextToken{m_text.substr(m_pos - 1, 1)};
        }
        const bool end_tag = after == '/';
        const std::size_t start = m_pos;
        std::size_t pos = m_pos + (end_tag ? 2 : 1);
        std::size_t name_start = pos;
        while (pos < size && is_name_char(m_text[pos]))
            ++pos;
        std::string name = text::ascii_lower(m_text.substr(name_start, pos - name_start));
        if (end_tag) {
            m_pos = scan_attributes(pos, nullptr);
            // "</>" and "</ p>" leave no name and vanish up to their ">".
            if (name.empty())
                continue;
            return EndToken{std::move(name)};
        }
        Tag tag;
        m_pos = scan_attributes(pos, &tag);
        tag.name = std::move(name);
        tag.raw = m_text.substr(start, m_pos - start);
        if (is_raw_text_element(tag.name))
            m_raw_close = tag.name;
        return StartToken{std::move(tag)};
    }
    return std::nullopt;
}

bool is_void_element(std::string_view name) {
    static constexpr std::string_view names[] = {"area", "base", "br", "col", "embed", "hr", "img", "input", "keygen",
                                                 "link", "meta", "param", "source", "track", "wbr"};
    return std::ranges::find(names, name) != std::end(names);
}

} // namespace core::document::html
