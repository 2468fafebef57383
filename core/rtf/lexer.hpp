// Cuts RTF bytes into tokens: groups, control words and symbols, hex bytes,
// "bin" data and text runs. Works on bytes only; tokens borrow the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/text/ascii.hpp"

namespace core::document::rtf {

struct Token {
    enum class Kind : std::uint8_t { GroupStart, GroupEnd, Word, ControlSymbol, Hex, Bytes, Text };
    Kind kind = Kind::Text;
    std::size_t offset = 0;            // GroupStart: the "{"; GroupEnd: just behind the "}"
    std::string_view name;             // Word: 1 to 32 ASCII letters
    std::optional<std::int32_t> parameter;  // Word
    std::uint8_t byte = 0;             // ControlSymbol, Hex
    std::string_view data;             // Bytes, Text
};

using text::hex_digit;

class Lexer {
public:
    explicit Lexer(std::string_view input) : m_input(input) {}
    std::optional<Token> next();
    // How far into the input the tokens given reach.
    std::size_t position() const { return m_pos; }

private:
    Token word();
    std::string_view m_input;
    std::size_t m_pos = 0;
};

} // namespace core::document::rtf
