/*
 * Breaks text into rows that fit a width, as judged by the caller's measuring function.
 * wrap_text() splits at newlines and passes each piece to a Wrapper, which fills rows word by word
 * and cuts words too long for a row. Only then is the row limit applied, with an ellipsis on the
 * last row kept.
 */
#include "app/ui/wrap.hpp"

#include <utility>

namespace app::ui {
namespace {

constexpr std::string_view ellipsis = "\u2026";

// Length of the UTF-8 sequence starting at s[i]; a stray byte counts as one.
std::size_t sequence_length(std::string_view s, std::size_t i) {
    auto lead = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length: 0xE2 >> 4 is 0xE, so 3 bytes. A sequence cut
    // short or with a wrong continuation byte counts as 1.
    std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    if (i + n > s.size()) return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

// Start of the code point that ends at `end`, looking back at most 4 bytes. `end` must be above 0.
std::size_t previous_boundary(std::string_view s, std::size_t end) {
    std::size_t i = end - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80 && end - i < 4) --i;
    return i;
}

class Wrapper {
public:
    Wrapper(float width, const MeasureText& measure) : m_width(width), m_measure(measure) {}

    // Runs of spaces shrink to one and leading spaces vanish. Empty text still yields a row, so
    // "a\n\nb" makes three.
    void paragraph(std::string_view text) {
        std::string row;
        std::size_t i = 0;
        while (i < text.size()) {
            if (text[i] == ' ') { ++i; continue; }
            std::size_t end = text.find(' ', i);
            if (end == std::string_view::npos) end = text.size();
            std::string_view word = text.substr(i, end - i);
            i = end;
            // The whole candidate row is measured, so the joining space counts towards the width.
            std::string candidate = row.empty() ? std::string(word) : row + " " + std::string(word);
            if (fits(candidate)) { row = std::move(candidate); continue; }
            if (!row.empty()) m_rows.push_back(std::exchange(row, {}));
            // The remainder of a split word starts the next row, and later words may join it.
            row = split_long(word);
        }
        m_rows.push_back(std::move(row));
    }

    std::vector<std::string> take() { return std::move(m_rows); }

private:
    bool fits(std::string_view s) const { return m_measure(s) <= m_width; }

    // Emits full rows of an over-long word and returns its remainder.
    std::string split_long(std::string_view word) {
        while (!fits(word)) {
            std::size_t cut = 0;
            while (cut < word.size()) {
                std::size_t next = cut + sequence_length(word, cut);
                if (!fits(word.substr(0, next))) break;
                cut = next;
            }
            // Taking at least one code point guarantees progress; otherwise a very narrow width
            // would loop forever.
            if (cut == 0) cut = sequence_length(word, 0); // one code point wider than the row
            m_rows.emplace_back(word.substr(0, cut));
            word.remove_prefix(cut);
            if (word.empty()) return {};
        }
        return std::string(word);
    }

    float m_width;
    // Held by reference, so the function must outlive the Wrapper.
    const MeasureText& m_measure;
    std::vector<std::string> m_rows;
};

} // namespace

WrappedText wrap_text(std::string_view text, float width, std::size_t max_rows, const MeasureText& measure) {
    Wrapper wrapper(width, measure);
    while (true) {
        std::size_t end = text.find('\n');
        wrapper.paragraph(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    WrappedText result{wrapper.take(), false};
    if (max_rows == 0 || result.rows.size() <= max_rows) return result;
    result.rows.resize(max_rows);
    result.clamped = true;
    std::string& last = result.rows.back();
    // Drops one code point at a time until the ellipsis fits, and trailing spaces with them. If
    // nothing is left, the ellipsis stands alone even when wider than the row.
    while (!last.empty() && (last.back() == ' ' || measure(last + std::string(ellipsis)) > width))
        last.erase(previous_boundary(last, last.size()));
    last += ellipsis;
    return result;
}

} // namespace app::ui
