/*
 * Splits the text into paragraphs and breaks, then packs neighbouring paragraphs into chunks while
 * they fit the limit and cuts up a paragraph that exceeds it alone. Spans carry byte offsets for
 * slicing and character counts for the limit, and the two must be kept in step. Pieces are emitted
 * strictly in text order, and `flush` has to run before `take`, or the last open chunk and the
 * whitespace behind it are lost.
 */
#include "core/translate/segment.hpp"

#include <optional>

#include "core/text/utf8.hpp"

namespace core::translate {
namespace {

// A stretch of the text between byte offsets, with its length in characters.
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t chars = 0;
};

struct Part {
    Span span;
    bool is_break = false;
};

bool is_sentence_end(char32_t c) {
    return c == '!' || c == '.' || c == ':' || c == ';' || c == '?' || c == 0x2026;
}

// Step 1: paragraphs and the whitespace runs that separate them. A run is a
// break at either edge of the text or when it holds two line feeds.
std::vector<Part> split_paragraphs(std::string_view text) {
    std::vector<Part> parts;
    Span paragraph;
    std::size_t pos = 0;
    while (pos < text.size()) {
        Span run{pos, pos, 0};
        std::size_t line_feeds = 0;
        for (std::size_t after = pos; pos < text.size(); pos = after) {
            const char32_t c = text::utf8::next(text, after);
            if (!text::utf8::is_white_space(c))
                break;
            // Other whitespace between the line feeds does not matter: "\r\n\r\n" and "\n \n" both
            // count two.
            line_feeds += c == '\n';
            ++run.chars;
            run.end = after;
        }
        if (run.chars > 0) {
            // A run at the end of the text is a break even without line feeds, which is why a
            // paragraph never ends in whitespace; `cut_long` relies on that.
            if (run.begin == 0 || run.end == text.size() || line_feeds >= 2) {
                if (paragraph.chars > 0)
                    parts.push_back({paragraph, false});
                parts.push_back({run, true});
                paragraph = Span{run.end, run.end, 0};
            } else {
                // A space or single line feed belongs to the paragraph around it and counts
                // towards its length.
                paragraph.end = run.end;
                paragraph.chars += run.chars;
            }
            continue;
        }
        text::utf8::next(text, pos);
        paragraph.end = pos;
        ++paragraph.chars;
    }
    if (paragraph.chars > 0)
        parts.push_back({paragraph, false});
    return parts;
}

class ChunkPacker {
public:
    ChunkPacker(std::string_view input, std::size_t limit) : m_input(input), m_limit(limit) {}

    void add(const Part& part) {
        if (part.is_break) {
            // A break after an open chunk waits, because it becomes part of the chunk if the next
            // paragraph still fits. With no chunk open, at the start of the text or after a long
            // paragraph, nothing can absorb it.
            if (m_open)
                m_gap = part.span;
            else
                emit(Segment::Kind::Keep, part.span);
            return;
        }
        const std::size_t gap_chars = m_gap ? m_gap->chars : 0;
        // The gap counts too: with limit 10, an open chunk of 4, a gap of 2 and a paragraph of 4
        // still join, while a paragraph of 5 starts a new chunk.
        if (m_open && m_open->chars + gap_chars + part.span.chars <= m_limit) {
            m_open->end = part.span.end;
            m_open->chars += gap_chars + part.span.chars;
            m_gap.reset();
            return;
        }
        flush();
        if (part.span.chars <= m_limit)
            m_open = part.span;
        else
            cut_long(part.span);
    }

    // The open chunk, then the whitespace waiting behind it.
    void flush() {
        if (m_open)
            emit(Segment::Kind::Text, *m_open);
        if (m_gap)
            emit(Segment::Kind::Keep, *m_gap);
        m_open.reset();
        m_gap.reset();
    }

    std::vector<Segment> take() { return std::move(m_out); }

private:
    void emit(Segment::Kind kind, Span span) {
        m_out.push_back({kind, m_input.substr(span.begin, span.end - span.begin)});
    }

    // Step 3: the last sentence break in the first limit + 1 characters, else
    // the last word break, else exactly `limit` characters.
    void cut_long(Span rest) {
        // With limit 5, "Hi. you go" becomes "Hi.", " ", "you", " ", "go": first a sentence cut,
        // then a word cut, then the rest, which fits.
        while (rest.chars > m_limit) {
            std::optional<std::size_t> sentence_cut;
            std::optional<std::size_t> word_cut;
            std::size_t limit_cut = rest.begin;
            std::size_t cut_chars = m_limit;
            std::size_t sentence_chars = 0;
            std::size_t word_chars = 0;
            char32_t previous = 0;
            std::size_t pos = rest.begin;
            // Reads one character past the limit, so that a word ending exactly at the limit is
            // seen to be followed by whitespace. The loop condition guarantees that this character
            // exists.
            for (std::size_t i = 0; i <= m_limit; ++i) {
                const std::size_t at = pos;
                const char32_t c = text::utf8::next(m_input, pos);
                if (i == m_limit)
                    limit_cut = at;
                // Only the first whitespace after a word is a cut, so the piece does not end in
                // whitespace; `i >= 1` keeps it from being empty.
                if (i >= 1 && text::utf8::is_white_space(c) && !text::utf8::is_white_space(previous)) {
                    word_cut = at, word_chars = i;
                    if (is_sentence_end(previous))
                        sentence_cut = at, sentence_chars = i;
                }
                previous = c;
            }
            std::size_t cut = limit_cut;
            if (sentence_cut)
                cut = *sentence_cut, cut_chars = sentence_chars;
            else if (word_cut)
                cut = *word_cut, cut_chars = word_chars;
            emit(Segment::Kind::Text, {rest.begin, cut, cut_chars});
            Span space{cut, cut, 0};
            // The whitespace after the cut goes into its own Keep piece, so the next chunk starts
            // with a visible character.
            for (std::size_t after = cut; space.end < rest.end; space.end = after) {
                if (!text::utf8::is_white_space(text::utf8::next(m_input, after)))
                    break;
                ++space.chars;
            }
            if (space.chars > 0)
                emit(Segment::Kind::Keep, space);
            rest = Span{space.end, rest.end, rest.chars - cut_chars - space.chars};
        }
        if (rest.chars > 0)
            emit(Segment::Kind::Text, rest);
    }

    std::string_view m_input;
    std::size_t m_limit;
    std::optional<Span> m_open;
    std::optional<Span> m_gap;
    std::vector<Segment> m_out;
};

} // namespace

std::vector<Segment> segment_text(std::string_view text, std::size_t limit) {
    // A limit of 0 would make `cut_long` cut at the start of the rest each time and never finish.
    ChunkPacker packer(text, limit == 0 ? 1 : limit);
    for (const auto& part : split_paragraphs(text))
        packer.add(part);
    packer.flush();
    return packer.take();
}

std::size_t char_len(std::string_view text) { return text::utf8::length(text); }

} // namespace core::translate
