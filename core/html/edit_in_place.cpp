#include "core/html/edit_in_place.hpp"

#include <algorithm>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "core/html/escape.hpp"
#include "core/html/html.hpp"
#include "core/html/tokenizer.hpp"
#include "core/text/entities.hpp"

namespace core::document::html {
namespace {

struct MarkupPiece {
    std::size_t begin, end;
    bool text;
    std::string name;  // a tag's, with the names the reader reads alike made one
};

std::vector<MarkupPiece> markup_pieces(std::string_view markup) {
    std::vector<MarkupPiece> out;
    Tokenizer tokenizer(markup);
    while (true) {
        const std::size_t begin = tokenizer.position();
        auto token = tokenizer.next();
        if (!token)
            break;
        // Where a comment was skipped the token starts after it.
        std::size_t at = begin;
        std::string name;
        if (const auto* start = std::get_if<StartToken>(&*token)) {
            at = static_cast<std::size_t>(start->tag.raw.data() - markup.data());
            name = start->tag.name;
        } else if (const auto* end = std::get_if<EndToken>(&*token)) {
            at = markup.rfind("</", tokenizer.position());
            name = "/" + end->name;
        } else {
            at = static_cast<std::size_t>(std::get<TextToken>(*token).text.data() - markup.data());
        }
        static constexpr std::pair<std::string_view, std::string_view> alike[] = {{"b", "strong"}, {"i", "em"}, {"strike", "s"}, {"tt", "code"}};
        for (auto [one, other] : alike) {
            if (std::string_view(name).substr(name.starts_with('/') ? 1 : 0) == one)
                name = (name.starts_with('/') ? "/" : "") + std::string(other);
        }
        out.push_back({at, tokenizer.position(), std::holds_alternative<TextToken>(*token), std::move(name)});
    }
    return out;
}

// What a text gives a paragraph: its characters with white space run into
// one space, and whether it begins and ends with white space.
std::tuple<bool, std::string, bool> text_shape(std::string_view raw) {
    std::string text = text::decode_references(raw);
    std::string collapsed;
    for (char c : text) {
        if (!is_html_space(c))
            collapsed += c;
        else if (!collapsed.empty() && collapsed.back() != ' ')
            collapsed += ' ';
    }
    if (!collapsed.empty() && collapsed.back() == ' ')
        collapsed.pop_back();
    return {!text.empty() && is_html_space(text.front()), collapsed, !text.empty() && is_html_space(text.back())};
}

// A stretch of text as white space and the words between it: `gaps` has one
// more entry than `words`, the first and last possibly empty.
struct Spaced {
    std::vector<std::string_view> words, gaps;
};

Spaced spaced(std::string_view raw) {
    Spaced out;
    std::size_t i = 0;
    while (true) {
        const std::size_t gap = i;
        while (i < raw.size() && is_html_space(raw[i]))
            ++i;
        out.gaps.push_back(raw.substr(gap, i - gap));
        if (i == raw.size())
            return out;
        const std::size_t word = i;
        while (i < raw.size() && !is_html_space(raw[i]))
            ++i;
        out.words.push_back(raw.substr(word, i - word));
    }
}

// The changed stretch `now` with the source's white space where it stood in `was`:
// a word typed on a paragraph's later source line keeps the line breaks and
// indentation around it.
std::string spaces_kept(std::string_view was, std::string_view now) {
    const Spaced old_parts = spaced(was), new_parts = spaced(now);
    auto gap = [&](std::size_t g) {
        const std::string_view wanted = new_parts.gaps[g];
        // Words typed into white space alone go before it: the line break stays after them.
        if (wanted.empty() || (g == 0 && old_parts.words.empty()))
            return wanted;
        // Words added or removed: only the white space at the stretch's ends has a place in the source.
        const std::size_t from = g == 0 ? 0
                                 : g + 1 == new_parts.gaps.size() ? old_parts.gaps.size() - 1
                                 : old_parts.words.size() == new_parts.words.size() ? g
                                                                                    : old_parts.gaps.size();
        if (from >= old_parts.gaps.size() || old_parts.gaps[from].empty())
            return wanted;
        return old_parts.gaps[from];
    };
    if (new_parts.words.empty())
        return std::string(gap(0));
    std::string out;
    for (std::size_t w = 0; w < new_parts.words.size(); ++w) {
        out += gap(w);
        out += new_parts.words[w];
    }
    out += gap(new_parts.words.size());
    return out;
}

// A text of the source with the words that changed in `now` replaced: the
// words both begin and end with, and the white space between them, as written.
std::string changed_words(std::string_view was, std::string_view now) {
    auto words = [](std::string_view raw) {
        std::vector<std::pair<std::size_t, std::size_t>> out;
        for (std::size_t i = 0; i < raw.size();) {
            while (i < raw.size() && is_html_space(raw[i]))
                ++i;
            const std::size_t begin = i;
            while (i < raw.size() && !is_html_space(raw[i]))
                ++i;
            if (i > begin)
                out.emplace_back(begin, i);
        }
        return out;
    };
    const auto old_words = words(was), new_words = words(now);
    auto same = [&](std::pair<std::size_t, std::size_t> a, std::pair<std::size_t, std::size_t> b) {
        return text::decode_references(was.substr(a.first, a.second - a.first))
               == text::decode_references(now.substr(b.first, b.second - b.first));
    };
    const std::size_t both = std::min(old_words.size(), new_words.size());
    std::size_t head = 0, tail = 0;
    while (head < both && same(old_words[head], new_words[head]))
        ++head;
    while (tail < both - head && same(old_words[old_words.size() - 1 - tail], new_words[new_words.size() - 1 - tail]))
        ++tail;
    std::size_t old_head = head ? old_words[head - 1].second : 0, new_head = head ? new_words[head - 1].second : 0;
    std::size_t old_tail = tail ? old_words[old_words.size() - tail].first : was.size();
    std::size_t new_tail = tail ? new_words[new_words.size() - tail].first : now.size();
    // The white space at the source's ends as written; the page read back tells whether that says the same.
    auto lead = [](std::string_view raw) {
        std::size_t n = 0;
        while (n < raw.size() && is_html_space(raw[n]))
            ++n;
        return n;
    };
    auto trail = [](std::string_view raw) {
        std::size_t n = 0;
        while (n < raw.size() && is_html_space(raw[raw.size() - 1 - n]))
            ++n;
        return n;
    };
    if (head == 0 && lead(was) > 0) {
        old_head = lead(was);
        new_head = lead(now);
    }
    if (tail == 0 && trail(was) > 0) {
        old_tail = was.size() - trail(was);
        new_tail = now.size() - trail(now);
    }
    new_tail = std::max(new_tail, new_head);
    old_tail = std::max(old_tail, old_head);
    std::string out(was.substr(0, old_head));
    out += spaces_kept(was.substr(old_head, old_tail - old_head), now.substr(new_head, new_tail - new_head));
    out += was.substr(old_tail);
    return out;
}

// What the texts of a paragraph's markup show: white space run into one space
// outside a pre, a line break's tag as U+2028; each text's stretch of that,
// and where in the source each byte shown comes from.
struct Shown {
    struct Text {
        std::size_t piece, begin, end, depth;
    };
    std::vector<Text> texts;
    std::string text;
    std::vector<std::size_t> origin;  // per byte of text
};

Shown shown_of(std::string_view source, const std::vector<MarkupPiece>& pieces, bool pre) {
    Shown out;
    bool after_space = true;
    std::size_t depth = 0;
    auto add = [&](std::string_view bytes, std::size_t from) {
        out.text += bytes;
        out.origin.insert(out.origin.end(), bytes.size(), from);
    };
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const MarkupPiece& piece = pieces[i];
        if (!piece.text) {
            if (piece.name == "br" && !pre) {
                add("\u2028", piece.begin);
                after_space = true;
            }
            if (piece.name.starts_with('/'))
                depth -= depth > 0;
            else if (!is_void_element(piece.name))
                ++depth;
            continue;
        }
        const std::size_t begin = out.text.size();
        for (std::size_t at = piece.begin; at < piece.end;) {
            // A character reference gives its bytes as one, from where it begins.
            const auto reference = source[at] == '&' ? text::decode_entity(source.substr(at, piece.end - at)) : std::nullopt;
            const std::string decoded = reference ? reference->text : std::string(1, source[at]);
            for (char c : decoded) {
                if (pre || !is_html_space(c))
                    add(std::string_view(&c, 1), at);
                else if (!after_space)
                    add(" ", at);
                after_space = !pre && is_html_space(c);
            }
            at += reference ? reference->consumed : 1;
        }
        out.texts.push_back({i, begin, out.text.size(), depth});
    }
    return out;
}

// The style `now` less what it shares with `was`: what markup inside the
// source's elements, which give `was`, adds.
RunStyle style_added(const RunStyle& was, RunStyle now) {
    const RunStyle none;
    auto drop = [](auto& field, const auto& old, const auto& plain) {
        if (field == old)
            field = plain;
    };
    drop(now.bold, was.bold, none.bold);
    drop(now.italic, was.italic, none.italic);
    drop(now.underline, was.underline, none.underline);
    drop(now.strike, was.strike, none.strike);
    drop(now.size, was.size, none.size);
    drop(now.color, was.color, none.color);
    drop(now.font, was.font, none.font);
    drop(now.highlight, was.highlight, none.highlight);
    drop(now.vertical, was.vertical, none.vertical);
    drop(now.code, was.code, none.code);
    drop(now.nested_italic, was.nested_italic, none.nested_italic);
    drop(now.nested_bold, was.nested_bold, none.nested_bold);
    drop(now.link, was.link, none.link);
    drop(now.look, was.look, none.look);
    return now;
}

// The start of the UTF-8 character at or before `at`.
std::size_t char_start(std::string_view text, std::size_t at) {
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

// A pre's raw text `raw` changed to read `words`: the bytes before and after
// the change as written (character references too), the change with markup escaped.
std::string pre_text_changed(std::string_view raw, std::string_view words) {
    // Where each decoded byte's character begins in the raw text: a reference stands for all its bytes.
    std::string decoded;
    std::vector<std::size_t> from;
    for (std::size_t i = 0; i < raw.size();) {
        std::size_t length = 1;
        if (raw[i] == '&')
            if (auto end = raw.find(';', i); end != std::string_view::npos && end - i < 40)
                length = end + 1 - i;
        std::string piece = length > 1 ? text::decode_references(raw.substr(i, length)) : std::string(1, raw[i]);
        if (length > 1 && piece == raw.substr(i, length))
            piece = raw[i], length = 1;
        for (char c : piece) {
            decoded += c;
            from.push_back(i);
        }
        i += length;
    }
    from.push_back(raw.size());
    std::size_t head = 0;
    while (head < decoded.size() && head < words.size() && decoded[head] == words[head])
        ++head;
    while (head > 0 && head < decoded.size() && from[head] == from[head - 1])
        --head;
    std::size_t tail = 0;
    while (tail < decoded.size() - head && tail < words.size() - head
           && decoded[decoded.size() - 1 - tail] == words[words.size() - 1 - tail])
        ++tail;
    while (tail > 0 && from[decoded.size() - tail] == from[decoded.size() - tail - 1])
        --tail;
    std::string out(raw.substr(0, from[head]));
    for (char c : words.substr(head, words.size() - tail - head))
        out += c == '&' ? std::string("&amp;") : c == '<' ? std::string("&lt;") : c == '>' ? std::string("&gt;") : std::string(1, c);
    out += raw.substr(from[decoded.size() - tail]);
    return out;
}

std::string runs_text(const Paragraph& paragraph) {
    std::string out;
    for (const Run& run : paragraph.runs)
        out += run.text;
    return out;
}

} // namespace

std::optional<std::string> least_changed(std::string_view source, std::string_view own, const Paragraph& paragraph) {
    const auto old_pieces = markup_pieces(source), new_pieces = markup_pieces(own);
    if (old_pieces.size() != new_pieces.size())
        return std::nullopt;
    std::string out;
    std::size_t at = 0;
    for (std::size_t i = 0; i < old_pieces.size(); ++i) {
        const MarkupPiece& was = old_pieces[i];
        const MarkupPiece& now = new_pieces[i];
        if (was.text != now.text || was.name != now.name)
            return std::nullopt;
        if (!was.text)
            continue;
        auto raw = [](std::string_view markup, const MarkupPiece& piece) { return markup.substr(piece.begin, piece.end - piece.begin); };
        if (text_shape(raw(source, was)) == text_shape(raw(own, now)))
            continue;
        out.append(source, at, was.begin - at);
        out += changed_words(raw(source, was), raw(own, now));
        at = was.end;
    }
    out.append(source, at, std::string_view::npos);
    // The tags kept must say what this writer's say.
    Document again = read(out);
    const auto* read_back = again.blocks.size() == 1 ? std::get_if<Paragraph>(&again.blocks[0]) : nullptr;
    if (!read_back || !again.images.empty() || read_back->runs != paragraph.runs)
        return std::nullopt;
    return out;
}


std::optional<std::string> words_changed(std::string_view source, std::string_view own, const Paragraph& paragraph, bool pre) {
    if (source.size() > 65536)
        return std::nullopt;
    const auto pieces = markup_pieces(source);
    std::string was, now;
    if (pre) {
        // This writer's text, where its tags are none or the source's own.
        std::vector<std::string> own_tags, source_tags;
        for (const MarkupPiece& piece : markup_pieces(own)) {
            if (!piece.text)
                own_tags.push_back(piece.name);
            else
                now += text::decode_references(own.substr(piece.begin, piece.end - piece.begin));
        }
        for (const MarkupPiece& piece : pieces)
            if (!piece.text)
                source_tags.push_back(piece.name);
        if (!own_tags.empty() && own_tags != source_tags)
            return std::nullopt;
    } else {
        Document alone = read(source);
        const auto* before = alone.blocks.size() == 1 ? std::get_if<Paragraph>(&alone.blocks[0]) : nullptr;
        if (!before)
            return std::nullopt;
        was = runs_text(*before);
        now = runs_text(paragraph);
    }
    const Shown seen = shown_of(source, pieces, pre);
    const auto& texts = seen.texts;
    const std::string& shown = seen.text;
    if (pre)
        was = shown;
    else if (!shown.starts_with(was) || shown.size() > was.size() + 1)
        return std::nullopt;
    if (was == now)
        return std::nullopt;
    std::size_t head = 0;
    while (head < was.size() && head < now.size() && was[head] == now[head])
        ++head;
    head = char_start(was, head);
    std::size_t tail = 0;
    while (tail < was.size() - head && tail < now.size() - head && was[was.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    while (tail > 0 && (static_cast<unsigned char>(was[was.size() - tail]) & 0xC0) == 0x80)
        --tail;
    const std::size_t old_end = was.size() - tail;
    // The texts that hold all the words that changed: the least nested first (outside a pre), then the earliest.
    std::vector<const Shown::Text*> holders;
    for (const Shown::Text& text : texts)
        if (text.begin <= head && old_end <= text.end)
            holders.push_back(&text);
    std::ranges::stable_sort(holders, {}, [pre](const Shown::Text* text) { return pre ? 0 : text->depth; });
    for (const Shown::Text* text : holders) {
        const MarkupPiece& piece = pieces[text->piece];
        const std::string_view held = std::string_view(shown).substr(text->begin, text->end - text->begin);
        std::string words(held.substr(0, head - text->begin));
        words += std::string_view(now).substr(head, now.size() - tail - head);
        words += held.substr(old_end - text->begin);
        const std::string_view raw = source.substr(piece.begin, piece.end - piece.begin);
        std::string out(source.substr(0, piece.begin));
        if (pre) {
            // White space stands as written inside a pre, and so do the references around the change.
            out += pre_text_changed(raw, words);
        } else {
            // The white space at the text's ends is the source's, as written.
            std::string_view bare = words;
            while (!bare.empty() && is_html_space(bare.front()))
                bare.remove_prefix(1);
            while (!bare.empty() && is_html_space(bare.back()))
                bare.remove_suffix(1);
            out += changed_words(raw, escape_plain(bare));
        }
        out += source.substr(piece.end);
        if (pre)
            return out;
        Document again = read(out);
        const auto* read_back = again.blocks.size() == 1 ? std::get_if<Paragraph>(&again.blocks[0]) : nullptr;
        if (read_back && again.images.empty() && read_back->runs == paragraph.runs)
            return out;
    }
    return std::nullopt;
}

std::optional<std::string> runs_restyled(std::string_view source, const Paragraph& paragraph,
                                        const std::function<std::string(const Paragraph&)>& styled) {
    if (source.size() > 65536)
        return std::nullopt;
    Document alone = read(source);
    const auto* before = alone.blocks.size() == 1 ? std::get_if<Paragraph>(&alone.blocks[0]) : nullptr;
    const std::string text = before ? runs_text(*before) : std::string();
    if (!before || text != runs_text(paragraph) || before->runs == paragraph.runs)
        return std::nullopt;
    const auto pieces = markup_pieces(source);
    const Shown shown = shown_of(source, pieces, false);
    if (!shown.text.starts_with(text) || shown.text.size() > text.size() + 1)
        return std::nullopt;
    // The run each byte of the text stands in, as read and now.
    auto runs_at = [](const Paragraph& p) {
        std::vector<const Run*> out;
        for (const Run& run : p.runs)
            out.insert(out.end(), run.text.size(), &run);
        return out;
    };
    const auto old_at = runs_at(*before), new_at = runs_at(paragraph);
    auto changed = [&](std::size_t b) { return b < text.size() && !(old_at[b]->style == new_at[b]->style); };
    // First with the markup added inside the source's elements giving only what they do not,
    // then with the whole style, for a reader that reads nesting otherwise.
    for (const bool added : {true, false}) {
        std::string out;
        std::size_t at = 0;
        bool written = true;
        for (const Shown::Text& held : shown.texts) {
            bool any = false;
            for (std::size_t b = held.begin; b < held.end && !any; ++b)
                any = changed(b);
            if (!any)
                continue;
            const MarkupPiece& piece = pieces[held.piece];
            // The whole text of an element made like the text beside it (Bold taken
            // off a bold word): the element's tags go, its text stays as written.
            if (const std::size_t p = held.piece; held.begin < held.end && p > 0 && p + 1 < pieces.size()) {
                const MarkupPiece &open = pieces[p - 1], &close = pieces[p + 1];
                const RunStyle& style = new_at[held.begin]->style;
                // Untouched text beside it that the element's style set apart and no longer does.
                auto beside = [&](std::size_t b) {
                    return b < text.size() && !changed(b) && new_at[b]->style == style &&
                           !(old_at[b]->style == old_at[held.begin]->style);
                };
                bool alike = !open.text && !close.text && !open.name.starts_with('/') && close.name == "/" + open.name &&
                             ((held.begin > 0 && beside(held.begin - 1)) || beside(held.end));
                for (std::size_t b = held.begin; b < held.end && alike; ++b)
                    alike = changed(b) && new_at[b]->style == style;
                if (alike) {
                    out.append(source.substr(at, open.begin - at));
                    out.append(source.substr(piece.begin, piece.end - piece.begin));
                    at = close.end;
                    continue;
                }
            }
            out.append(source.substr(at, piece.begin - at));
            for (std::size_t a = held.begin; a < held.end && written;) {
                std::size_t b = a + 1;
                while (b < held.end && changed(b) == changed(a) && (!changed(a) || (old_at[b]->style == old_at[a]->style &&
                                                                                   new_at[b]->style == new_at[a]->style)))
                    ++b;
                // A stretch's bytes as written, from the white space a text begins with.
                const std::size_t from = a == held.begin ? piece.begin : shown.origin[a];
                const std::size_t to = b == held.end ? piece.end : shown.origin[b];
                if (!changed(a)) {
                    out.append(source.substr(from, to - from));
                } else if (!new_at[a]->is_plain() || new_at[a]->wrapper || new_at[a]->revision) {
                    written = false;
                } else {
                    out.append(source.substr(from, shown.origin[a] - from));
                    // The white space inside the stretch as written (a source line's end and
                    // indentation, a space the writer would spell as a reference), through a
                    // mark the text cannot hold.
                    static constexpr std::string_view mark = "\uFDD0";
                    std::vector<std::string_view> spaces;
                    Paragraph stretch;
                    Run run = *new_at[a];
                    run.text.clear();
                    for (std::size_t k = a; k < b; ++k) {
                        const std::size_t end = k + 1 < shown.origin.size() && k + 1 < held.end ? shown.origin[k + 1] : piece.end;
                        const std::string_view raw = source.substr(shown.origin[k], end - shown.origin[k]);
                        if (shown.text[k] == ' ' && std::ranges::all_of(raw, is_html_space)) {
                            run.text += mark;
                            spaces.push_back(raw);
                        } else {
                            run.text += shown.text[k];
                        }
                    }
                    if (shown.text.substr(a, b - a).find(mark) != std::string::npos)
                        return std::nullopt;
                    run.style = added ? style_added(old_at[a]->style, run.style) : run.style;
                    stretch.runs.push_back(std::move(run));
                    std::string markup = styled(stretch);
                    for (const std::string_view space : spaces)
                        if (const auto found = markup.find(mark); found != std::string::npos)
                            markup.replace(found, mark.size(), space);
                    if (markup.find(mark) != std::string::npos)
                        return std::nullopt;
                    out += markup;
                }
                a = b;
            }
            at = piece.end;
        }
        if (!written)
            return std::nullopt;
        out.append(source.substr(at));
        Document again = read(out);
        const auto* read_back = again.blocks.size() == 1 ? std::get_if<Paragraph>(&again.blocks[0]) : nullptr;
        if (read_back && again.images.empty() && read_back->runs == paragraph.runs)
            return out;
    }
    return std::nullopt;
}

} // namespace core::document::html
