// Cuts a paragraph's text items further before line breaking: into runs of
// one face each, the face chosen per grapheme cluster among the run's own,
// the system's and the built-in faces; and into runs of one bidi level.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/fonts/font_catalog.hpp"
#include "core/typeset/line_breaker.hpp"

namespace core::typeset {

class FaceFallback {
public:
    // `open` gives the shaping face of a catalog face, the same one for the same key.
    using Open = std::function<std::shared_ptr<const ShapingFace>(const fonts::Face&)>;
    FaceFallback(const fonts::FontCatalog& catalog, Open open);

    // Items whose characters one face has stay whole; others are cut where the face changes.
    std::vector<Item> split(std::vector<Item> items);
    // The characters of the clusters no face has, each once, in the order met.
    const std::u32string& missing() const { return m_missing; }

private:
    std::shared_ptr<const ShapingFace> choose(const Item& item, const std::u32string& chars, bool bold, bool italic);

    const fonts::FontCatalog& m_catalog;
    Open m_open;
    std::map<std::string, std::vector<std::shared_ptr<const ShapingFace>>> m_used; // by style: faces found so far
    std::set<std::string> m_uncovered; // clusters, with their style, that no face has
    std::u32string m_missing;
    std::size_t m_queries = 0;         // fontconfig searches so far
};

// Cuts items where the bidi level changes (ICU's algorithm, paragraph
// direction from its first strong character) and sets each item's level.
void split_by_level(std::vector<Item>& items);

// The order in which a line's boxes are shown, left to right.
std::vector<std::size_t> visual_order(const Line& line);

} // namespace core::typeset
