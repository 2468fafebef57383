// Cuts a text into the words a spell checker looks at, and folds the
// apostrophe-like signs of Uzbek words into the two letters the dictionary
// spells them with. Positions count Unicode scalar values, not bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/spell/catalog_entry.hpp"

namespace core::spell {

struct Token {
    std::string text; // after apostrophe folding
    std::size_t start = 0;
    std::size_t end = 0; // exclusive; always at least start + 2
    friend bool operator==(const Token&, const Token&) = default;
};

struct CharRange {
    std::size_t start = 0;
    std::size_t end = 0;
    friend bool operator==(const CharRange&, const CharRange&) = default;
};

// Replaces characters one for one, so positions hold; Plain leaves all as typed.
void normalize(Apostrophes mode, std::u32string& chars);
// Trimmed of white space at both ends, then normalised; UTF-8 in and out.
std::string normalize_word(Apostrophes mode, std::string_view word);

std::vector<Token> tokens(std::string_view text, Apostrophes mode);
std::vector<CharRange> words(std::string_view text, Apostrophes mode);

// The character classes the rules above use.
bool is_letter(char32_t c);
bool is_joiner(char32_t c);
bool is_apostrophe_like(char32_t c);

} // namespace core::spell
