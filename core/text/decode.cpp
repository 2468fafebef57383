/*
 * Works out which encoding a file's bytes are in, converts them to UTF-8 and reduces the line
 * breaks to LF. decode runs its tests from the surest sign to the weakest and stops at the first
 * that holds; only bytes that fail them all reach the contest in which legacy code pages are
 * scored by how plausible their text looks. decode_with skips the tests and trusts the caller's
 * choice. Both end in finish, which records encoding, line ending and mark beside the text.
 * is_binary stands apart but shares the UTF-16 test. The one lasting state is a table of character
 * traits, built at first use.
 */
#include "core/text/decode.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "core/text/unicode_codecs.hpp"

namespace core::text {
namespace {

constexpr std::size_t sample_limit = 8192;

std::uint8_t byte_at(std::span<const std::byte> bytes, std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); }

// The length check comes first, so short or empty input is a plain no and the loop stays in range.
bool starts_with(std::span<const std::byte> bytes, std::initializer_list<std::uint8_t> prefix) {
    if (bytes.size() < prefix.size())
        return false;
    std::size_t i = 0;
    for (std::uint8_t b : prefix)
        if (byte_at(bytes, i++) != b)
            return false;
    return true;
}

bool starts_with_bom(std::span<const std::byte> bytes) {
    return starts_with(bytes, {0xEF, 0xBB, 0xBF}) || starts_with(bytes, {0xFF, 0xFE}) || starts_with(bytes, {0xFE, 0xFF});
}

bool is_control(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR; }
bool is_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }
bool has(char32_t c, UProperty property) { return u_hasBinaryProperty(static_cast<UChar32>(c), property); }
bool is_cyrillic(char32_t c) { return c >= 0x0400 && c <= 0x04FF; }
bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The properties plausibility asks of every character, looked up once per
// process for the Basic Multilingual Plane: scoring whole files through ICU
// calls per character costs several times the decoding.
enum Trait : std::uint8_t { Alphabetic = 1, Uppercase = 2, Lowercase = 4, Noise = 8 };

// Tab and line breaks are control characters too, but count as white space and not as noise.
// Box-drawing and block characters (U+2500 to U+259F) are noise because a wrong code page yields
// them: windows-1251 capitals read as IBM866 turn into such signs.
std::uint8_t traits_of(char32_t c) {
    std::uint8_t t = 0;
    t |= has(c, UCHAR_ALPHABETIC) ? Alphabetic : 0;
    t |= has(c, UCHAR_UPPERCASE) ? Uppercase : 0;
    t |= has(c, UCHAR_LOWERCASE) ? Lowercase : 0;
    bool control = is_control(c) && !is_white_space(c);
    t |= control || (c >= 0x2500 && c <= 0x259F) ? Noise : 0;
    return t;
}

// The static table of 65536 one-byte entries is filled by the first call, and the language makes
// that safe across threads. Characters above U+FFFF are looked up each time.
std::uint8_t traits(char32_t c) {
    static const std::vector<std::uint8_t> table = [] {
        std::vector<std::uint8_t> out(0x10000);
        for (char32_t c = 0; c < 0x10000; ++c)
            out[c] = traits_of(c);
        return out;
    }();
    return c < 0x10000 ? table[c] : traits_of(c);
}

// One word of plausibility: a maximal run of Alphabetic characters.
struct Word {
    float base = 0;
    std::size_t length = 0;
    bool cyrillic = false;
    bool other = false;
    bool upper_inside = false;  // Uppercase after the first character
    bool lower = false;

    void add(char32_t c, std::uint8_t t) {
        // Half weight for other letters favours Cyrillic readings. The six windows-1251 bytes of
        // "привет" score 6 as Cyrillic, but 3 as the accented Latin letters windows-1252 makes of
        // them.
        base += is_ascii_letter(c) || is_cyrillic(c) ? 1.0f : 0.5f;
        (is_cyrillic(c) ? cyrillic : other) = true;
        if (length > 0 && (t & Uppercase))
            upper_inside = true;
        if (t & Lowercase)
            lower = true;
        ++length;
    }
    // Mixed scripts and capitals inside a lower-case word are what a wrong code page produces.
    float score() const {
        // A suspect word loses as much as a good one of its length gains: "iPhone" gives -6, while
        // "Phone" gives 5 and "ABC", having no lower-case letter, keeps its 3.
        if (cyrillic && other)
            return -base;
        if (length >= 2 && upper_inside && lower)
            return -base;
        return base;
    }
};

} // namespace

// Relies on the high byte of a UTF-16 unit being 0x00 for Latin and 0x04 for Cyrillic text. That
// byte comes second in little-endian order: "Hi" is 48 00 69 00, which gives an even ratio of 0
// and an odd ratio of 1.
std::optional<Encoding> sniff_utf16(std::span<const std::byte> bytes) {
    std::size_t n = std::min(bytes.size(), sample_limit);
    // Drops an odd last byte. Fewer than two bytes leave no pair, and returning here also avoids a
    // division by zero below.
    std::size_t m = n & ~std::size_t{1};
    if (m == 0)
        return std::nullopt;
    std::size_t even_hits = 0;
    std::size_t odd_hits = 0;
    for (std::size_t i = 0; i < m; ++i) {
        std::uint8_t b = byte_at(bytes, i);
        if (b == 0x00 || b == 0x04)
            ++(i % 2 == 0 ? even_hits : odd_hits);
    }
    auto pairs = static_cast<float>(n / 2);
    float even_ratio = static_cast<float>(even_hits) / pairs;
    float odd_ratio = static_cast<float>(odd_hits) / pairs;
    std::optional<Encoding> candidate;
    if (even_ratio < 0.1f && odd_ratio >= 0.5f)
        candidate = Encoding::utf16le();
    else if (even_ratio >= 0.5f && odd_ratio < 0.1f)
        candidate = Encoding::utf16be();
    else
        return std::nullopt;
    // The byte ratios only suggest an order; the sample must also decode without fault and be at
    // least 95 percent free of control characters other than white space.
    auto text = candidate->decode_strict(bytes.first(m));
    if (!text)
        return std::nullopt;
    std::size_t total = 0;
    std::size_t clean = 0;
    unicode::each_code_point(*text, [&](char32_t c) {
        ++total;
        clean += !is_control(c) || is_white_space(c);
    });
    if (total == 0 || static_cast<float>(clean) / static_cast<float>(total) < 0.95f)
        return std::nullopt;
    return candidate;
}

// Adds up the scores of the words; characters that are not alphabetic end a word and earn nothing
// themselves.
float plausibility(std::string_view text) {
    float score = 0;
    std::size_t penalty = 0;
    Word word;
    auto end_word = [&] {
        if (word.length > 0)
            score += word.score();
        word = Word{};
    };
    unicode::each_code_point(text, [&](char32_t c) {
        std::uint8_t t = traits(c);
        if (t & Noise)
            ++penalty;
        if (t & Alphabetic)
            word.add(c, t);
        else
            end_word();
    });
    // A word that runs to the end of the text has no character after it to close it.
    end_word();
    // Each noise character cancels two full letters: "abc" followed by one box-drawing sign scores
    // 3 - 2 = 1.
    return score - 2.0f * static_cast<float>(penalty);
}

// The order decides ties in detect_legacy. A guess among the four fixed encodings moves to the
// front and wins them; any other guess goes last and must score strictly higher.
std::vector<Encoding> legacy_candidates(std::optional<Encoding> guess) {
    std::vector<Encoding> fixed = {Encoding::windows_1251(), Encoding::koi8_r(), Encoding::ibm866(),
                                   Encoding::windows_1252()};
    if (!guess)
        return fixed;
    if (std::ranges::find(fixed, *guess) != fixed.end()) {
        std::vector<Encoding> out = {*guess};
        for (Encoding e : fixed)
            if (e != *guess)
                out.push_back(e);
        return out;
    }
    fixed.push_back(*guess);
    return fixed;
}

Encoding detect_legacy(std::span<const std::byte> bytes, const Guesser& guess) {
    Encoding best = Encoding::utf8();
    // Starting at the lowest float lets a candidate win even when all scores are negative. The
    // list is never empty, so the initial UTF-8 is always replaced.
    float best_score = std::numeric_limits<float>::lowest();
    // An empty Guesser is allowed and means no guess; calling it would throw.
    for (Encoding candidate : legacy_candidates(guess ? guess(bytes) : std::nullopt)) {
        float score = plausibility(candidate.decode(bytes));
        if (score > best_score) {
            best = candidate;
            best_score = score;
        }
    }
    return best;
}

Decoded finish(std::string text, Encoding encoding, bool bom) {
    std::size_t crlf = 0;
    std::size_t lf = 0;
    std::size_t cr = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++crlf;
            ++i;
        } else if (text[i] == '\n') {
            ++lf;
        } else if (text[i] == '\r') {
            ++cr;
        }
    }
    // CR must outnumber both others, and CRLF must outnumber LF. Two CRLF and two LF therefore
    // give Lf, as does a text without line breaks.
    LineEnding ending = cr > crlf && cr > lf ? LineEnding::Cr : crlf > lf ? LineEnding::CrLf : LineEnding::Lf;
    if (crlf + cr > 0) {
        std::string out;
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            // The CR of a CRLF is dropped and its LF copied on the next pass; a lone CR, also at
            // the very end, becomes LF. So "a\r\nb\rc" turns into "a\nb\nc".
            if (text[i] != '\r')
                out += text[i];
            else if (i + 1 >= text.size() || text[i + 1] != '\n')
                out += '\n';
        }
        text = std::move(out);
    }
    return {std::move(text), encoding, ending, bom};
}

Utf8Census utf8_census(std::span<const std::byte> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    constexpr std::string_view replacement = "\xEF\xBF\xBD";
    Utf8Census out;
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        const char32_t c = unicode::next_code_point(text, i);
        // A U+FFFD that is really stored in the file is a proper character, not a fault. Comparing
        // the bytes just read with its own encoding tells the two apart.
        if (c != U'\uFFFD' || text.substr(start, i - start) == replacement) {
            ++out.multibyte;
        } else {
            if (out.malformed == 0)
                out.first_malformed = start;
            ++out.malformed;
        }
    }
    return out;
}

bool mostly_utf8(const Utf8Census& census) {
    // Four to one: text in a legacy Cyrillic code page reads a few pairs as
    // characters (a capital before a guillemet) but far more as faults.
    constexpr std::size_t characters_per_fault = 4;
    // Eight characters pass with two faults, seven do not. The first condition keeps out pure
    // ASCII, where 0 >= 0 would hold.
    return census.multibyte > 0 && census.multibyte >= characters_per_fault * census.malformed;
}

std::size_t line_of(std::span<const std::byte> bytes, std::size_t offset) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset && i < bytes.size(); ++i) {
        const auto b = byte_at(bytes, i);
        if (b == '\n' || (b == '\r' && (i + 1 >= bytes.size() || byte_at(bytes, i + 1) != '\n')))
            ++line;
    }
    return line;
}

Decoded decode(std::span<const std::byte> bytes, const Guesser& guess) {
    if (starts_with(bytes, {0xEF, 0xBB, 0xBF}))
        return finish(Encoding::utf8().decode(bytes.subspan(3)), Encoding::utf8(), true);
    if (starts_with(bytes, {0xFF, 0xFE}))
        return finish(Encoding::utf16le().decode(bytes.subspan(2)), Encoding::utf16le(), true);
    if (starts_with(bytes, {0xFE, 0xFF}))
        return finish(Encoding::utf16be().decode(bytes.subspan(2)), Encoding::utf16be(), true);
    // Must come before the UTF-8 test: Latin text in UTF-16 is ASCII bytes and zeros, which is
    // valid UTF-8 as well.
    if (auto utf16 = sniff_utf16(bytes))
        return finish(utf16->decode(bytes), *utf16, false);
    if (auto text = Encoding::utf8().decode_strict(bytes))
        return finish(std::move(*text), Encoding::utf8(), false);
    // Keeps a UTF-8 file with a few damaged bytes out of the legacy contest, where every
    // multi-byte character would be misread.
    if (mostly_utf8(utf8_census(bytes)))
        return finish(Encoding::utf8().decode(bytes), Encoding::utf8(), false);
    Encoding legacy = detect_legacy(bytes, guess);
    return finish(legacy.decode(bytes), legacy, false);
}

Decoded decode_with(std::span<const std::byte> bytes, Encoding encoding) {
    // The mark of another encoding is not skipped but decoded along with the text.
    bool bom = (encoding == Encoding::utf8() && starts_with(bytes, {0xEF, 0xBB, 0xBF})) ||
               (encoding == Encoding::utf16le() && starts_with(bytes, {0xFF, 0xFE})) ||
               (encoding == Encoding::utf16be() && starts_with(bytes, {0xFE, 0xFF}));
    std::size_t skip = !bom ? 0 : encoding == Encoding::utf8() ? 3 : 2;
    return finish(encoding.decode(bytes.subspan(skip)), encoding, bom);
}

bool is_binary(std::span<const std::byte> bytes) {
    if (bytes.empty())
        return false;
    std::size_t n = std::min(bytes.size(), sample_limit);
    auto head = bytes.first(n);
    // Must precede the zero-byte test below, which would call nearly all UTF-16 text binary.
    if (starts_with_bom(bytes) || sniff_utf16(head))
        return false;
    std::size_t controls = 0;
    for (std::byte b : head) {
        auto v = static_cast<std::uint8_t>(b);
        if (v == 0)
            return true;
        // Tab, line feed, form feed, carriage return and escape are common in text files and do
        // not count.
        if (v <= 0x1F && v != 0x09 && v != 0x0A && v != 0x0C && v != 0x0D && v != 0x1B)
            ++controls;
    }
    // Exactly a tenth is still text: 10 control bytes in 100 pass, 11 make the file binary.
    return static_cast<float>(controls) / static_cast<float>(n) > 0.1f;
}

} // namespace core::text
