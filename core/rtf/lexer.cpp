/*
 * Splits RTF input into group marks, control words, symbols, hex bytes, text and binary data, one
 * token per call until the input ends. The character at the current position decides the kind, and
 * control words go to a helper that also reads their number and raw bytes. Each step moves the
 * position past what it returns.
 */
#include "core/rtf/lexer.hpp"

#include <algorithm>
#include <limits>

namespace core::document::rtf {
namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr std::size_t max_word = 32;

} // namespace

std::optional<Token> Lexer::next() {
    // Bare line breaks are not text in RTF, so a break inside text splits it into two tokens.
    while (m_pos < m_input.size() && (m_input[m_pos] == '\r' || m_input[m_pos] == '\n'))
        ++m_pos;
    if (m_pos >= m_input.size())
        return std::nullopt;
    char c = m_input[m_pos];
    if (c == '{')
        return Token{.kind = Token::Kind::GroupStart, .offset = m_pos++};
    // The offset is one past this brace, while a group start gives its own brace, so the two
    // enclose the whole group.
    if (c == '}')
        return Token{.kind = Token::Kind::GroupEnd, .offset = ++m_pos};
    if (c != '\\') {
        std::size_t end = m_input.find_first_of("\\{}\r\n", m_pos);
        end = end == std::string_view::npos ? m_input.size() : end;
        Token text{.kind = Token::Kind::Text, .data = m_input.substr(m_pos, end - m_pos)};
        m_pos = end;
        return text;
    }
    if (m_pos + 1 >= m_input.size()) {
        ++m_pos;
        return Token{.kind = Token::Kind::ControlSymbol, .byte = '\\'};
    }
    char after = m_input[m_pos + 1];
    if (is_letter(after))
        return word();
    m_pos += 2;
    if (after == '\'') {
        int value = 0;
        int digits = 0;
        while (digits < 2 && m_pos < m_input.size() && hex_digit(m_input[m_pos]) >= 0) {
            value = value * 16 + hex_digit(m_input[m_pos++]);
            ++digits;
        }
        // \'e9 gives 233, and a single digit is accepted; with none the quote is returned as a
        // symbol.
        if (digits > 0)
            return Token{.kind = Token::Kind::Hex, .byte = static_cast<std::uint8_t>(value)};
    }
    return Token{.kind = Token::Kind::ControlSymbol, .byte = static_cast<std::uint8_t>(after)};
}

Token Lexer::word() {
    std::size_t start = ++m_pos;
    while (m_pos < m_input.size() && m_pos - start < max_word && is_letter(m_input[m_pos]))
        ++m_pos;
    Token token{.kind = Token::Kind::Word, .name = m_input.substr(start, m_pos - start)};
    std::size_t after_letters = m_pos;
    std::size_t p = m_pos;
    bool negative = p < m_input.size() && m_input[p] == '-';
    p += negative;
    std::size_t digits_start = p;
    std::int64_t value = 0;
    bool overflow = false;
    while (p < m_input.size() && is_digit(m_input[p])) {
        int digit = m_input[p++] - '0';
        // Digits go on being consumed after an overflow, but the position then returns to the end
        // of the letters and they are read as text.
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10)
            overflow = true;
        else
            value = value * 10 + digit;
    }
    if (p > digits_start && !overflow) {
        value = negative ? -value : value;
        // 99999999999 becomes 2147483647.
        value = std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max());
        token.parameter = static_cast<std::int32_t>(value);
        m_pos = p;
    } else {
        m_pos = after_letters;
    }
    // One space belongs to the word as its end; a second one is text.
    if (m_pos < m_input.size() && m_input[m_pos] == ' ')
        ++m_pos;
    if (token.name == "bin") {
        std::size_t count = token.parameter && *token.parameter > 0 ? static_cast<std::size_t>(*token.parameter) : 0;
        // Braces and backslashes in raw data are not markup, so it is taken by count, cut to what
        // is left.
        count = std::min(count, m_input.size() - m_pos);
        Token bytes{.kind = Token::Kind::Bytes, .data = m_input.substr(m_pos, count)};
        m_pos += count;
        return bytes;
    }
    return token;
}

} // namespace core::document::rtf
