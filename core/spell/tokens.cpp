/*
 * Turns UTF-8 text into the words worth spell checking. each_word decodes the text, folds
 * apostrophes with normalize, and hands each stretch between white space to chunk_words, which
 * drops addresses whole, gathers runs of letters and joiners, and lets keep reject abbreviations
 * and parts of identifiers. tokens and words are two collectors on that one path, so the same text
 * and mode give both the same positions. Folding comes before cutting and swaps characters one for
 * one, so a position found afterwards also holds in the decoded input.
 */
#include "core/spell/tokens.hpp"

#include <algorithm>
#include <optional>

#include <unicode/uchar.h>

#include "core/text/utf8.hpp"

namespace core::spell {
namespace {

// Both folding targets are modifier letters, which Unicode counts as alphabetic, so is_letter
// accepts them. A folded sign at the end of a word therefore stays in it: a text that is just "o'"
// yields a two-character word once folded, but as typed leaves a lone "o", which keep drops.
constexpr char32_t turned_comma = 0x02BB;     // oʻ, gʻ
constexpr char32_t modifier_apostrophe = 0x02BC; // maʼno

// The Unicode property covers line breaks and the no-break space as well as the plain space, so
// words on both sides of a no-break space land in separate chunks.
bool is_white(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }
bool is_lowercase(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE); }

// Wider than the decimal digits: superscripts and fractions count too, so "km²" is treated as
// glued to a number just as "km2" is.
bool is_numeric(char32_t c) {
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_o_or_g(char32_t c) { return c == U'o' || c == U'O' || c == U'g' || c == U'G'; }

// Only "W" lowercases to "w", and nothing lowercases to ":", "/", "." or "@",
// so the address test needs no lowercase copy beyond that one letter.
bool is_address(std::u32string_view chunk) {
    auto lower = [](char32_t c) { return c == U'W' ? U'w' : c; };
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        // One "@" anywhere condemns the whole chunk, including ordinary words that touch the
        // address without a space.
        if (chunk[i] == U'@')
            return true;
        if (chunk.substr(i, 3) == U"://")
            return true;
        if (i + 4 <= chunk.size() && lower(chunk[i]) == U'w' && lower(chunk[i + 1]) == U'w' &&
            lower(chunk[i + 2]) == U'w' && chunk[i + 3] == U'.')
            return true;
    }
    return false;
}

// Whether the character beside a word, at `at` with `beyond` one further out,
// glues the word to a number, an identifier or a dotted name.
bool glued(std::u32string_view chunk, std::size_t at, std::optional<std::size_t> beyond) {
    // For "file.txt" the word "file" sees "." with "t" beyond it and is glued; in "end." nothing
    // lies beyond the dot, so a word closing a sentence passes. A dot followed by a digit or a
    // bracket doesn't glue either.
    const char32_t c = chunk[at];
    if (is_numeric(c) || c == U'_')
        return true;
    return c == U'.' && beyond && is_letter(chunk[*beyond]);
}

// Expects a run from chunk_words, with start < end <= chunk.size(). The tests look at the
// neighbours within the chunk only, since white space outside it can't glue anything.
bool keep(std::u32string_view chunk, std::size_t start, std::size_t end) {
    const std::size_t length = end - start;
    // This gives the promise in the header that a token's end is at least start + 2.
    if (length < 2)
        return false;
    // Short runs without a lowercase letter are taken for abbreviations: "NATO" and "HELLO" go,
    // "LONDON" with six characters stays, and "iOS" stays for its "i". Joiners count towards the
    // length.
    if (length <= 5 && std::none_of(chunk.begin() + static_cast<std::ptrdiff_t>(start),
                                    chunk.begin() + static_cast<std::ptrdiff_t>(end), is_lowercase))
        return false;
    // The start >= 2 test keeps the unsigned start - 2 from wrapping round when the word begins at
    // index 1.
    if (start > 0 && glued(chunk, start - 1, start >= 2 ? std::optional(start - 2) : std::nullopt))
        return false;
    if (end < chunk.size() && glued(chunk, end, end + 1 < chunk.size() ? std::optional(end + 1) : std::nullopt))
        return false;
    return true;
}

// The words of one chunk (no white space inside), positions offset by `base`.
template <typename Emit>
void chunk_words(std::u32string_view chunk, std::size_t base, Emit&& emit) {
    if (is_address(chunk))
        return;
    std::size_t i = 0;
    while (i < chunk.size()) {
        if (!is_letter(chunk[i])) {
            ++i;
            continue;
        }
        // A run opens on a letter, so an opening quote or a leading hyphen stays outside the word.
        const std::size_t start = i++;
        // A joiner is taken only with a letter right behind it, and both are consumed at once.
        // "rock-n-roll" is thus one word, "well--known" two, and a closing quote that is not
        // itself a letter is left out.
        while (i < chunk.size()) {
            if (is_letter(chunk[i]))
                ++i;
            else if (is_joiner(chunk[i]) && i + 1 < chunk.size() && is_letter(chunk[i + 1]))
                i += 2;
            else
                break;
        }
        // The emitted view points into the buffer each_word owns, so a collector must copy the
        // text before that call ends. Adding base turns chunk positions into text positions: a run
        // at 1 to 5 in a chunk that starts at 10 is reported as 11 to 15.
        if (keep(chunk, start, i))
            emit(chunk.substr(start, i - start), base + start, base + i);
    }
}

template <typename Emit>
void each_word(std::string_view text, Apostrophes mode, Emit&& emit) {
    std::u32string chars = text::utf8::decode(text);
    normalize(mode, chars);
    const std::u32string_view all(chars);
    std::size_t i = 0;
    while (i < all.size()) {
        if (is_white(all[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < all.size() && !is_white(all[end]))
            ++end;
        // emit is passed on as an lvalue, not forwarded, because the same collector is called
        // again for the following chunks.
        chunk_words(all.substr(i, end - i), i, emit);
        i = end;
    }
}

} // namespace

// The range U+0300 to U+036F holds combining marks, most of which aren't alphabetic by themselves.
// Without it a decomposed letter, such as "e" followed by U+0301, would cut its word in two.
bool is_letter(char32_t c) {
    return (c >= 0x300 && c <= 0x36F) || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

// The two folding targets are in the set as well, so a sign already folded is judged again by its
// neighbours: "maʻno" typed with U+02BB comes out with U+02BC.
bool is_apostrophe_like(char32_t c) {
    return c == U'\'' || c == U'`' || c == turned_comma || c == modifier_apostrophe || c == 0x2018 || c == 0x2019;
}

bool is_joiner(char32_t c) { return is_apostrophe_like(c) || c == U'-' || c == 0x2010; }

void normalize(Apostrophes mode, std::u32string& chars) {
    if (mode == Apostrophes::Plain || chars.size() < 2)
        return;
    // Decisions read the text as it came, never an earlier replacement.
    const std::u32string original = chars;
    // Starts at 1 because a sign needs a character before it; a leading quote stays as typed.
    // Reading from the original matters for doubled signs: in "o''z" the first becomes U+02BB, and
    // if the second saw that letter before it, it would be folded too instead of staying a quote.
    for (std::size_t i = 1; i < original.size(); ++i) {
        if (!is_apostrophe_like(original[i]))
            continue;
        const char32_t prev = original[i - 1];
        const bool next_letter = i + 1 < original.size() && is_letter(original[i + 1]);
        // After o or g the sign also folds at the end of a word, as in "bog'", provided a letter
        // precedes the o or g or the text starts with it. The i == 1 test must come before
        // original[i - 2], which would otherwise index below zero. After other letters a letter
        // must follow: "ma'no" gets U+02BC, "kitob'" stays as typed.
        if (is_o_or_g(prev) && (next_letter || i == 1 || is_letter(original[i - 2])))
            chars[i] = turned_comma;
        else if (is_letter(prev) && next_letter)
            chars[i] = modifier_apostrophe;
    }
}

std::string normalize_word(Apostrophes mode, std::string_view word) {
    std::u32string chars = text::utf8::decode(word);
    auto white = [](char32_t c) { return is_white(c); };
    const auto first = std::find_if_not(chars.begin(), chars.end(), white);
    // The backward search stops at first, so a word of nothing but white space gives an empty
    // range rather than crossed iterators. base() turns the reverse iterator into the position
    // just past the last kept character.
    const auto last = std::find_if_not(chars.rbegin(), std::make_reverse_iterator(first), white).base();
    std::u32string trimmed(first, last);
    // Trimming has to come first, because normalize treats index 1 specially: " o'" would keep its
    // quote, while the trimmed "o'" is folded.
    normalize(mode, trimmed);
    return text::utf8::encode(trimmed);
}

std::vector<Token> tokens(std::string_view text, Apostrophes mode) {
    std::vector<Token> out;
    // Encoding makes an owned copy, needed because the view dies with the buffer inside each_word.
    // start and end still count characters, so they can't be used to index the UTF-8 text.
    each_word(text, mode, [&](std::u32string_view word, std::size_t start, std::size_t end) {
        out.push_back({text::utf8::encode(word), start, end});
    });
    return out;
}

std::vector<CharRange> words(std::string_view text, Apostrophes mode) {
    std::vector<CharRange> out;
    each_word(text, mode, [&](std::u32string_view, std::size_t start, std::size_t end) { out.push_back({start, end}); });
    return out;
}

} // namespace core::spell
