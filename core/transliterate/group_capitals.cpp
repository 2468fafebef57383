/*
 * Raises the second letter of a two-letter group such as "Sh" or "Ya" when the character directly
 * before or after the group is a capital. "ShAHAR" becomes "SHAHAR", while "Shahar" stays as it
 * is.
 */
#include "core/transliterate/transliterate.hpp"

#include <unicode/uchar.h>

#include "core/text/utf8.hpp"

namespace core::transliterate {
namespace {

bool is_capital(char32_t c) {
    if (c >= 'A' && c <= 'Z')
        return true;
    // Below U+00C0 only A to Z are upper case, so ICU is asked only from there on.
    return c >= 0xC0 && c != text::utf8::replacement && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

bool is_group(char first, char second) {
    switch (first) {
    case 'C':
    case 'S':
        return second == 'h';
    case 'T':
        return second == 's';
    case 'Y':
        return second == 'a' || second == 'e' || second == 'o' || second == 'u';
    default:
        return false;
    }
}

// The character that ends just before byte `pos` (never called at 0).
char32_t character_before(std::string_view text, std::size_t pos) {
    // Steps back over at most three continuation bytes to the lead byte. If decoding from there
    // does not end at `pos`, the bytes are malformed and count as no capital.
    std::size_t start = pos - 1;
    for (int back = 0; back < 3 && start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80; ++back)
        --start;
    std::size_t cursor = start;
    const char32_t c = text::utf8::next(text, cursor);
    return cursor == pos ? c : text::utf8::replacement;
}

char32_t character_at(std::string_view text, std::size_t pos) {
    return text::utf8::next(text, pos);
}

} // namespace

std::string raise_group_capitals(std::string text) {
    // Decisions read the text as it was; raised letters are applied afterwards.
    const std::string_view original = text;
    std::vector<std::size_t> raise;
    for (std::size_t i = 0; i + 1 < original.size(); ++i) {
        if (!is_group(original[i], original[i + 1]))
            continue;
        const bool has_after = i + 2 < original.size();
        bool raised = false;
        // At the start there is nothing before the group, and `character_before` must not be
        // called.
        if (i == 0)
            raised = has_after && is_capital(character_at(original, 2));
        else
            raised = is_capital(character_before(original, i)) || (has_after && is_capital(character_at(original, i + 2)));
        if (raised)
            raise.push_back(i + 1);
    }
    // In "ShSh" only the first group is raised, giving "SHSh", because the second one sees the
    // original "h" before it.
    for (const auto pos : raise)
        text[pos] = static_cast<char>(text[pos] - 'a' + 'A');
    return text;
}

} // namespace core::transliterate
