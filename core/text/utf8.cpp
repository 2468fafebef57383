/*
 * Validates, steps through, repairs, counts and trims UTF-8. Nearly everything rests on
 * sequence(), which accepts or refuses the bytes at one position; next() turns a refusal into
 * U+FFFD and a step of one byte, and the decoding and counting loops build on that.
 * first_malformed() classifies bytes by itself, because it must tell a wrong byte from a text that
 * stops too early. count_leads() and lead_offset() decode nothing and look only for bytes that are
 * not continuation bytes.
 */
#include "core/text/utf8.hpp"

namespace core::text::utf8 {
namespace {

bool is_scalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

} // namespace

std::size_t sequence(std::string_view rest, char32_t& scalar) {
    if (rest.empty())
        return 0;
    const auto lead = static_cast<unsigned char>(rest[0]);
    if (lead < 0x80) {
        scalar = lead;
        return 1;
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    // Stray continuation bytes have length 0. The size test also keeps the loop below inside
    // `rest`.
    if (length == 0 || lead > 0xF4 || rest.size() < length)
        return 0;
    // Strips the length marker from the lead: the mask is 0x1F for two bytes, 0x0F for three and
    // 0x07 for four.
    char32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(rest[i]);
        if ((byte & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (byte & 0x3F);
    }
    // Smallest value that needs each length, indexed by length. C0 80 decodes to 0, below 0x80,
    // and is refused as overlong.
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallest[length] || !is_scalar(value))
        return 0;
    // Written only on success; after a 0 the caller's variable keeps its old value.
    scalar = value;
    return length;
}

bool is_valid(std::string_view text) {
    char32_t scalar = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        // Plain ASCII runs dominate office XML; skip them without decoding.
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const auto used = sequence(text.substr(pos), scalar);
        if (used == 0)
            return false;
        pos += used;
    }
    return true;
}

std::optional<Malformed> first_malformed(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // C0 and C1 count as bad leads, since they could only begin overlong forms.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead <= 0xF4 ? 4 : 0;
        if (length == 0)
            return Malformed{i, 1, false};
        for (std::size_t k = 1; k < length; ++k) {
            // Reached only when all bytes so far were right: E2 82 at the end is incomplete, while
            // E2 41 is malformed with length 1.
            if (i + k >= text.size())
                return Malformed{i, 0, true};
            const auto next = static_cast<unsigned char>(text[i + k]);
            // The second byte also rules out overlong forms, surrogates and
            // values past U+10FFFF.
            const bool bad = (next & 0xC0) != 0x80
                             || (k == 1 && ((lead == 0xE0 && next < 0xA0) || (lead == 0xED && next > 0x9F)
                                            || (lead == 0xF0 && next < 0x90) || (lead == 0xF4 && next > 0x8F)));
            if (bad)
                return Malformed{i, k, false};
        }
        i += length;
    }
    return std::nullopt;
}

std::string sanitize_runs(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    char32_t scalar = 0;
    for (std::size_t pos = 0; pos < bytes.size();) {
        if (const auto used = sequence(bytes.substr(pos), scalar)) {
            out.append(bytes.substr(pos, used));
            pos += used;
            continue;
        }
        out += "\xEF\xBF\xBD";
        // Steps at least once, as the bad byte may itself be a continuation byte. E2 82 41 gives
        // one U+FFFD and "A", where sanitize() gives two before the "A".
        do
            ++pos;
        while (pos < bytes.size() && is_continuation(bytes[pos]));
    }
    return out;
}

// Call it with pos < text.size(): it moves at least one byte even when nothing is left, which is
// what ends the callers' loops.
char32_t next(std::string_view text, std::size_t& pos) {
    char32_t scalar = replacement;
    const auto used = sequence(text.substr(pos), scalar);
    pos += used == 0 ? 1 : used;
    return used == 0 ? replacement : scalar;
}

// Counts steps of next(), so it can differ from count_leads() on malformed text: a cut-off E2 82
// is 2 here and 1 there.
std::size_t length(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) {
        if (static_cast<unsigned char>(text[pos]) < 0x80)
            ++pos;
        else
            next(text, pos);
    }
    return count;
}

// Steps as length() counts, so the two agree on malformed text as well.
std::size_t advance(std::string_view text, std::size_t pos, std::size_t count) {
    for (; count > 0 && pos < text.size(); --count)
        next(text, pos);
    return pos;
}

void append(std::string& out, char32_t c) {
    // Replaced before the size is chosen, so the branches below see only scalars. U+20AC takes the
    // three-byte one: E2 82 AC.
    if (!is_scalar(c))
        c = replacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::u32string decode(std::string_view text) {
    std::u32string out;
    // At most one scalar comes from each byte, so this is enough.
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();)
        out += next(text, pos);
    return out;
}

std::string encode(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text)
        append(out, c);
    return out;
}

std::string sanitize(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    char32_t scalar = 0;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const auto used = sequence(bytes.substr(pos), scalar);
        if (used == 0) {
            append(out, replacement);
            // One byte only, so the bytes after it are tried again as possible starts.
            ++pos;
        } else {
            out.append(bytes.substr(pos, used));
            pos += used;
        }
    }
    return out;
}

std::size_t count_leads(std::string_view text) {
    std::size_t count = 0;
    for (char c : text)
        count += !is_continuation(c);
    return count;
}

// In "a€b", chars = 2 gives 4, the offset of "b". With chars = 0 any continuation bytes at the
// front are skipped.
std::size_t lead_offset(std::string_view text, std::size_t chars) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!is_continuation(text[i])) {
            if (chars == 0)
                return i;
            --chars;
        }
    }
    return text.size();
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        // A copy, so that `begin` stays put when the character turns out not to be white space.
        std::size_t after = begin;
        if (!is_white_space(next(text, after)))
            break;
        begin = after;
    }
    // From the back, so a long text costs only its trailing space. Every byte
    // that is no continuation byte starts a character when read forwards; a
    // malformed last character is U+FFFD there, which is no white space.
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        // Backs up over at most three continuation bytes, the longest tail a sequence can have,
        // and never before `begin`.
        while (start > begin && end - start < 4 && is_continuation(text[start]))
            --start;
        char32_t scalar = 0;
        // The sequence must fill the whole span: a space followed by a stray 80 decodes with
        // length 1 of 2, so trimming stops there.
        if (sequence(text.substr(start, end - start), scalar) != end - start || !is_white_space(scalar))
            break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

} // namespace core::text::utf8
