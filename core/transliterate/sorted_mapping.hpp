// A replacement table: literal keys tried longest first at each position of a
// single left-to-right pass. Replacements are never scanned again.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error/core_error.hpp"

namespace core::transliterate {

class SortedMapping {
public:
    using Pair = std::pair<std::string, std::string>;

    SortedMapping() = default;
    // Stable sort by key length in characters, longest first.
    static SortedMapping from_pairs(std::vector<Pair> pairs);
    // A JSON object whose members are strings; anything else is a Config error.
    static Result<SortedMapping> from_json(std::string_view json);

    std::string apply(std::string_view text) const;

    // In mapping order.
    const std::vector<Pair>& pairs() const { return m_pairs; }

private:
    // The keys as a byte trie, one row of 256 edges per node (the root is
    // node 0). Among keys that all start the rest of the text, the longest in
    // bytes is also the longest in characters, so the deepest value on the
    // walk is the one the mapping order picks.
    // 16 bytes, so that a row of the trie is 4 KiB.
    struct Edge {
        std::uint32_t child = 0;  // 0: no longer key goes on through this byte
        std::uint32_t size = 0;   // of the replacement of the key ending here
        std::uint32_t offset = 0; // of that replacement in m_replacements
        bool ends_key = false;
        bool alone = true; // neither ends nor goes on with a key
    };
    // What a byte at the start of the rest of the text gives when no longer
    // key goes on from it: its replacement (or the byte itself when no key
    // starts with it), inline, so most bytes cost one lookup and one store.
    struct Lead {
        std::uint64_t bytes = 0; // the replacement, zero-padded, in text order
        std::uint32_t child = 0; // the byte's node, where longer keys go on
        std::uint8_t size = 0;
        bool fits = false; // the replacement is in `bytes`
    };
    void index();
    // The longest key starting at `pos`, and in `end` where it ends; null if none does.
    const Edge* longest_key(const unsigned char* in, std::size_t pos, std::size_t size, std::size_t& end) const;

    std::vector<Pair> m_pairs;
    std::vector<Edge> m_edges;
    std::string m_replacements;
    std::array<Lead, 256> m_lead{};
    std::size_t m_growth = 1;        // output bytes per input byte, at most
};

} // namespace core::transliterate
