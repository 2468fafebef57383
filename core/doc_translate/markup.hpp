// One office paragraph as translation sees it: stretches of text grouped by
// formatting, the formatting that dominates, and a tagged text an engine can
// carry. After translation it turns the tagged result back into byte edits of
// the part's XML; no element is ever created or moved.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/doc_translate/location.hpp"
#include "core/doc_translate/tags.hpp"
#include "core/text/splice.hpp"

namespace core::doc_translate::markup {

// A half-open range of byte offsets into one part.
struct Range {
    std::size_t start = 0;
    std::size_t end = 0;
    friend bool operator==(const Range&, const Range&) = default;
};

struct Piece {
    bool in_element = false; // inside a text element whose start tag is `tag`
    Range tag;
    std::string text; // decoded
    Range range;      // the raw character data `text` came from
    friend bool operator==(const Piece&, const Piece&) = default;
};

struct SpanKey {
    std::vector<std::uint64_t> wrappers; // start-tag offsets of enclosing wrappers, innermost first
    std::string format;                  // canonical run properties
    friend bool operator==(const SpanKey&, const SpanKey&) = default;
};

struct Span {
    SpanKey key;
    std::vector<Piece> pieces;
    std::string text() const;
    friend bool operator==(const Span&, const Span&) = default;
};

struct Atom {
    friend bool operator==(const Atom&, const Atom&) = default;
};
using Item = std::variant<Atom, Span>;

struct ItemsBuilder {
    std::vector<Item> items;
    // Joins the last span when its key is equal.
    void piece(SpanKey key, Piece piece);
    void atom() { items.emplace_back(Atom{}); }
};

struct Role {
    enum class Kind : std::uint8_t { Plain, Tagged, Atom };
    Kind kind = Kind::Plain;
    std::uint32_t number = 0;
    friend bool operator==(const Role&, const Role&) = default;
};

using Edit = core::text::ByteEdit;

struct Restored {
    std::vector<Edit> edits;
    bool simplified = false; // the translation's tags did not fit: all text went to the first span
};

class Paragraph {
public:
    // None when nothing is left after the edge atoms or the text has no letter.
    static std::optional<Paragraph> build(locate::Location location, std::vector<Item> items);

    std::string plain() const;
    // Text in the document that would read as a tag is masked, so it cannot
    // be mistaken for one and comes back unchanged.
    std::string tagged() const;
    std::string item_text(std::size_t index) const;
    std::string joined(std::span<const std::size_t> indexes) const;
    std::vector<tags::Tag> expected_tags() const;
    // Never fails; `xml` must be the bytes the paragraph was scanned from.
    Restored restore(std::string_view xml, std::string_view translation, bool preserve_space) const;

    const locate::Location& location() const { return m_location; }
    // For a paragraph scanned out of a piece of its part, placed as in the whole part.
    void move_to(locate::Location location) { m_location = std::move(location); }
    friend bool operator==(const Paragraph&, const Paragraph&) = default;
    const std::vector<Item>& items() const { return m_items; }
    const std::vector<Role>& roles() const { return m_roles; }
    const SpanKey& base() const { return m_base; }

private:
    Paragraph() = default;
    std::vector<Edit> edits_for(std::string_view xml, const std::vector<std::optional<std::string>>& texts,
                                bool preserve_space) const;

    locate::Location m_location;
    std::vector<Item> m_items;
    std::vector<Role> m_roles;
    SpanKey m_base;
};

// The first piece gets `text`, the others become empty; none when unchanged.
std::vector<Edit> span_edits(std::string_view xml, const Span& span, std::string_view text, bool preserve_space);
// Escapes `text` for character data, dropping characters XML 1.0 forbids.
std::vector<Edit> piece_edits(std::string_view xml, const Piece& piece, std::string_view text, bool preserve_space);
// Edits with equal starts apply in the order given.
inline std::string splice(std::string_view xml, std::vector<Edit> edits) {
    return core::text::splice(xml, std::move(edits), core::text::EqualStarts::AsGiven);
}
// What splice makes of every block's edits in turn; blocks whose edits lie
// apart are spliced side by side on the blocking pool. Blocks whose edits are
// already in order cost no sorting.
std::string splice_blocks(std::string_view xml, std::vector<std::vector<Edit>> blocks);

} // namespace core::doc_translate::markup
