/*
 * Turns a paragraph's items into text for translation and turns the translated text back into XML
 * edits. build trims the items, picks the base formatting and gives each item a role; tagged
 * writes base text bare, other spans inside numbered tag pairs and atoms as self-closing tags.
 * restore reads the same tags out of the translation and deals its text to the items. tagged and
 * restore each derive the mask from plain(), so the two agree without storing it. If the tags do
 * not come back as expected, the whole translation goes into the first item.
 */
#include "core/doc_translate/markup.hpp"

#include <algorithm>

#include <unicode/uchar.h>

#include "core/text/utf8.hpp"

namespace core::doc_translate::markup {
namespace {

// Stands in for a "<" of the document that would read as a tag; outside the
// tag grammar, so it travels through engines and script tables as a letter.
// Symbol and icon fonts use the private-use area too, so each paragraph takes
// the first private-use character its own text lacks: unmasking then turns
// back only what masking made.
std::string choose_mask(std::string_view text) {
    constexpr char32_t first = 0xE000, last = 0xF8FF;
    // Their encodings all lead with EE or EF; most texts hold neither byte.
    // (A plain loop: find_first_of searches the set once per character.)
    if (std::ranges::none_of(text, [](char c) { return (static_cast<unsigned char>(c) & 0xFE) == 0xEE; })) {
        // EE and EF differ only in the lowest bit, which the 0xFE test drops. With neither byte in
        // the text, U+E000 is certain to be free.
        std::string mask;
        text::utf8::append(mask, first);
        return mask;
    }
    // EE and EF also lead characters outside the private-use area, so the text is decoded to see
    // which ones are really taken. A text holding U+E000 and U+E001 gets U+E002.
    std::vector<bool> used(last - first + 1);
    for (std::size_t pos = 0; pos < text.size();)
        if (const auto c = text::utf8::next(text, pos); c >= first && c <= last)
            used[c - first] = true;
    const auto free = std::find(used.begin(), used.end(), false);
    // Every private-use character present: too rare to matter; mask nothing.
    if (free == used.end())
        return {};
    std::string mask;
    text::utf8::append(mask, first + static_cast<char32_t>(free - used.begin()));
    return mask;
}

// Replaces just the "<" of each tag-like run; the rest of the run stays as text, and a "<" that
// starts no tag is left alone. An empty mask turns masking off.
std::string mask_tag_like(std::string_view text, std::string_view mask) {
    if (mask.empty())
        return std::string(text);
    std::string out;
    std::size_t copied = 0;
    for (auto p = text.find('<'); p != std::string_view::npos; p = text.find('<', p + 1)) {
        tags::Cursor cursor{text, p};
        if (!tags::read_tag(cursor))
            continue;
        out.append(text.substr(copied, p - copied));
        out += mask;
        copied = p + 1;
    }
    out.append(text.substr(copied));
    return out;
}

std::string unmask(std::string_view text, std::string_view mask) {
    // An empty mask would be found at `copied` again and again without moving it, and the loop
    // below would not end.
    if (mask.empty())
        return std::string(text);
    std::string out;
    std::size_t copied = 0;
    for (auto p = text.find(mask); p != std::string_view::npos; p = text.find(mask, copied)) {
        out.append(text.substr(copied, p - copied));
        out += '<';
        copied = p + mask.size();
    }
    out.append(text.substr(copied));
    return out;
}

bool has_letter(std::string_view text) {
    // utf8::next moves `pos` itself, so the loop has no step of its own.
    for (std::size_t pos = 0; pos < text.size();)
        if (u_hasBinaryProperty(static_cast<UChar32>(text::utf8::next(text, pos)), UCHAR_ALPHABETIC))
            return true;
    return false;
}

// Null means that the item is an atom.
const Span* as_span(const Item& item) { return std::get_if<Span>(&item); }

// White space alone; each piece holds whole characters, so each can be asked on its own.
bool blank(const Span& span) {
    return std::ranges::all_of(span.pieces, [](const Piece& piece) { return text::utf8::trim_white_space(piece.text).empty(); });
}

void append_text(const Span& span, std::string& out) {
    for (const auto& piece : span.pieces)
        out += piece.text;
}

// A stretch of the translated text between two neighbouring tag positions. Atom slots receive no
// text; they keep the slot positions regular.
struct Slot {
    Role::Kind kind = Role::Kind::Plain;
    std::vector<std::size_t> items; // Plain: the plain items between two tags
    std::size_t item = 0;           // Tagged: its item
    std::string text;
};

// Lays the slots out alternately: even ones are plain, odd ones belong to a tagged span or an
// atom, so n tagged or atom roles give 2n + 1 slots. Plain, Tagged, Plain, Atom becomes items {0},
// item 1, items {2}, item 3 and an empty plain slot at the end.
std::vector<Slot> make_slots(const std::vector<Role>& roles) {
    std::vector<Slot> slots(1);
    for (std::size_t i = 0; i < roles.size(); ++i) {
        if (roles[i].kind == Role::Kind::Plain) {
            slots.back().items.push_back(i);
            continue;
        }
        slots.push_back({roles[i].kind, {}, i, {}});
        slots.emplace_back();
    }
    return slots;
}

} // namespace

std::string Span::text() const {
    std::string joined;
    append_text(*this, joined);
    return joined;
}

// Adjacent pieces with equal keys grow one span, so text split in the source still gets at most
// one tag pair. Only the last item is compared: an atom or another key in between starts a new
// span.
void ItemsBuilder::piece(SpanKey key, Piece piece) {
    if (!items.empty())
        if (auto* last = std::get_if<Span>(&items.back()); last && last->key == key) {
            last->pieces.push_back(std::move(piece));
            return;
        }
    items.emplace_back(Span{std::move(key), {std::move(piece)}});
}

std::optional<Paragraph> Paragraph::build(locate::Location location, std::vector<Item> items) {
    // Atoms at both ends are dropped, which leaves a span at index 0 and at the end. The fallback
    // in restore relies on this when it writes to item 0.
    while (!items.empty() && !as_span(items.back()))
        items.pop_back();
    std::size_t first = 0;
    while (first < items.size() && !as_span(items[first]))
        ++first;
    items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(first));
    if (items.empty())
        return std::nullopt;

    // Character totals per key over the whole paragraph, not per span: key A with 5 and 4
    // characters beats key B with 7. The pointers refer to keys inside `items`, so the base is
    // copied before `items` is moved.
    std::vector<std::pair<const SpanKey*, std::size_t>> totals;
    for (const auto& item : items) {
        const Span* span = as_span(item);
        if (!span)
            continue;
        // Pieces hold whole characters, so their lengths add up.
        std::size_t chars = 0;
        for (const auto& piece : span->pieces)
            chars += text::utf8::length(piece.text);
        auto found = std::find_if(totals.begin(), totals.end(), [&](const auto& t) { return *t.first == span->key; });
        if (found == totals.end())
            totals.emplace_back(&span->key, chars);
        else
            found->second += chars;
    }
    // The first key with the greatest total: max_element keeps the first of equals.
    const auto base = std::max_element(totals.begin(), totals.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });

    Paragraph paragraph;
    paragraph.m_base = *base->first;
    // Tagged spans and atoms share one count that starts at 1; plain items carry 0. Base text, a
    // bold word, an atom and base text get 0, 1, 2, 0. A blank span counts as plain whatever its
    // key, so formatted white space costs no tags.
    std::uint32_t counter = 0;
    for (const auto& item : items) {
        const Span* span = as_span(item);
        if (!span)
            paragraph.m_roles.push_back({Role::Kind::Atom, ++counter});
        else if (span->key == paragraph.m_base || blank(*span))
            paragraph.m_roles.push_back({Role::Kind::Plain, 0});
        else
            paragraph.m_roles.push_back({Role::Kind::Tagged, ++counter});
    }
    // From here on m_roles[i] describes m_items[i]; the methods below index both with the same
    // number.
    paragraph.m_items = std::move(items);
    paragraph.m_location = std::move(location);
    // Atoms read as a space, which is no letter.
    const auto lettered = [](const Item& item) {
        const Span* span = as_span(item);
        return span && std::ranges::any_of(span->pieces, [](const Piece& piece) { return has_letter(piece.text); });
    };
    // A paragraph of digits or punctuation alone yields nothing to translate.
    if (std::ranges::none_of(paragraph.m_items, lettered))
        return std::nullopt;
    return paragraph;
}

std::string Paragraph::plain() const {
    std::string text;
    for (const auto& item : m_items) {
        if (const Span* span = as_span(item))
            append_text(*span, text);
        else
            text += ' ';
    }
    return text;
}

std::string Paragraph::tagged() const {
    // The mask is chosen for the whole paragraph, not span by span, so that one character serves
    // every span.
    const auto mask = choose_mask(plain());
    std::string text;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const Role& role = m_roles[i];
        if (role.kind == Role::Kind::Atom) {
            text += tags::Tag{tags::Tag::Kind::SelfClosing, role.number}.text();
            continue;
        }
        const auto own = mask_tag_like(as_span(m_items[i])->text(), mask);
        if (role.kind == Role::Kind::Plain)
            text += own;
        else
            text += tags::Tag{tags::Tag::Kind::Open, role.number}.text() + own +
                    tags::Tag{tags::Tag::Kind::Close, role.number}.text();
    }
    return text;
}

// An atom gives an empty string here, while plain() shows it as a space.
std::string Paragraph::item_text(std::size_t index) const {
    const Span* span = as_span(m_items[index]);
    return span ? span->text() : std::string();
}

std::string Paragraph::joined(std::span<const std::size_t> indexes) const {
    std::string text;
    for (const auto index : indexes)
        text += item_text(index);
    return text;
}

// Lists the tags in the order tagged() writes them, so the two must change together. Plain, Tagged
// 1, Atom 2 gives open 1, close 1, self-closing 2.
std::vector<tags::Tag> Paragraph::expected_tags() const {
    std::vector<tags::Tag> expected;
    for (const auto& role : m_roles) {
        if (role.kind == Role::Kind::Tagged) {
            expected.push_back({tags::Tag::Kind::Open, role.number});
            expected.push_back({tags::Tag::Kind::Close, role.number});
        } else if (role.kind == Role::Kind::Atom) {
            expected.push_back({tags::Tag::Kind::SelfClosing, role.number});
        }
    }
    return expected;
}

// `texts` needs one entry per item. Atoms are skipped and get no edit.
std::vector<Edit> Paragraph::edits_for(std::string_view xml, const std::vector<std::optional<std::string>>& texts,
                                       bool preserve_space) const {
    std::vector<Edit> edits;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const Span* span = as_span(m_items[i]);
        if (!span)
            continue;
        // A missing text becomes an empty string, so a span whose words went to another item is
        // emptied and does not keep its source text.
        auto own = span_edits(xml, *span, texts[i] ? *texts[i] : std::string(), preserve_space);
        edits.insert(edits.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    }
    return edits;
}

// Runs in three steps: check the tags, sort the text into slots, then assign each slot's text to
// items. The flag in the result is true when the formatting could not be followed.
Restored Paragraph::restore(std::string_view xml, std::string_view translation, bool preserve_space) const {
    const auto mask = choose_mask(plain());
    const auto tokens = tags::tokenize(translation);
    std::vector<tags::Tag> found;
    std::string all_text;
    for (const auto& token : tokens) {
        if (const auto* tag = std::get_if<tags::Tag>(&token))
            found.push_back(*tag);
        else
            all_text += unmask(std::get<std::string_view>(token), mask);
    }
    std::vector<std::optional<std::string>> texts(m_items.size());
    // Also called after some texts have been assigned, which is why it clears them all first.
    const auto fall_back = [&] {
        std::fill(texts.begin(), texts.end(), std::nullopt);
        texts[0] = all_text;
        return Restored{edits_for(xml, texts, preserve_space), true};
    };
    // The comparison includes order, so a translation that swaps two tagged spans takes the
    // fallback too.
    if (found != expected_tags())
        return fall_back();

    auto slots = make_slots(m_roles);
    // An open or close tag moves one slot on; a self-closing tag moves two, past its atom slot.
    // With the sequence text, open 1, text, close 1, text, self-closing 2, text, the four texts
    // land in slots 0, 1, 2 and 4.
    std::size_t position = 0;
    for (const auto& token : tokens) {
        if (const auto* tag = std::get_if<tags::Tag>(&token))
            position += tag->kind == tags::Tag::Kind::SelfClosing ? 2 : 1;
        else if (position < slots.size())
            slots[position].text += unmask(std::get<std::string_view>(token), mask);
    }

    // Text that the translation put between two tags where the source has no plain item, kept with
    // its slot number until the tagged items have their texts.
    std::vector<std::pair<std::size_t, std::string>> orphans;
    for (std::size_t s = 0; s < slots.size(); ++s) {
        auto& slot = slots[s];
        if (slot.kind == Role::Kind::Tagged) {
            // Set even when the text is empty: the orphan loop dereferences the text of any tagged
            // item it picks as host.
            texts[slot.item] = slot.text;
        } else if (slot.kind == Role::Kind::Plain && slot.items.empty()) {
            if (!slot.text.empty())
                orphans.emplace_back(s, slot.text);
        } else if (slot.kind == Role::Kind::Plain) {
            // Unchanged text goes back item by item, which keeps its division between several
            // plain items.
            if (slot.text == joined(slot.items)) {
                for (const auto index : slot.items)
                    texts[index] = item_text(index);
                continue;
            }
            // Changed text cannot be divided reliably, so one item takes it all: the first with
            // the base key, or the first of the slot if none has it. The others are emptied.
            const auto base = std::find_if(slot.items.begin(), slot.items.end(),
                                           [&](std::size_t i) { return as_span(m_items[i])->key == m_base; });
            texts[base != slot.items.end() ? *base : slot.items.front()] = slot.text;
        }
    }
    for (auto& [at, text] : orphans) {
        std::optional<std::size_t> host;
        // Searches back from the slot before `at` for the nearest tagged one. The decrement inside
        // the condition stops cleanly at 0, where an unsigned index would otherwise wrap.
        for (std::size_t s = at; s-- > 0 && !host;)
            if (slots[s].kind == Role::Kind::Tagged)
                host = slots[s].item;
        if (host) {
            *texts[*host] += text;
            continue;
        }
        // Reached when no tagged slot comes before, for example when the paragraph opens with a
        // tagged span and the translation puts a word ahead of it. That word is then put in front
        // of the span's text.
        for (std::size_t s = at + 1; s < slots.size() && !host; ++s)
            if (slots[s].kind == Role::Kind::Tagged)
                host = slots[s].item;
        // Happens when the paragraph has atoms but no tagged span, and text appears between two
        // adjacent atoms.
        if (!host)
            return fall_back();
        texts[*host] = text + *texts[*host];
    }
    return Restored{edits_for(xml, texts, preserve_space), false};
}

} // namespace core::doc_translate::markup
