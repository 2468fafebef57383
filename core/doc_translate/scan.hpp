// One pass over an office XML part that finds its translatable paragraphs,
// their text grouped by formatting and the byte ranges the text came from.
// Formats differ only in the vocabulary handed in.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/doc_translate/events.hpp"
#include "core/doc_translate/locator.hpp"
#include "core/doc_translate/markup.hpp"
#include "core/package/xml_cuts.hpp"

namespace core::doc_translate::scan {

struct Vocabulary {
    std::vector<xml::Name> paragraphs;
    std::vector<xml::Name> runs;
    std::vector<xml::Name> run_properties;
    std::vector<xml::Name> texts;
    std::vector<xml::Name> wrappers;
    std::vector<xml::Name> skipped;
    std::optional<xml::Name> space;
    std::optional<xml::Name> space_count;
    xml::VolatileProps volatile_props;
    bool loose_text = false;
    bool preserve_space = false;
};

const Vocabulary& word_vocabulary();
const Vocabulary& drawing_vocabulary();
const Vocabulary& sheet_vocabulary();
const Vocabulary& odf_vocabulary();

struct Scanned {
    markup::Paragraph paragraph;
    std::size_t start = 0; // offset of the paragraph's start tag
    friend bool operator==(const Scanned&, const Scanned&) = default;
};

// In document order of the paragraphs' start tags; any parser failure fails the part.
Result<std::vector<Scanned>> scan(std::string_view bytes, const Vocabulary& vocabulary, locate::Locator& locator);

// What scan finds, found by cutting the part between the children of its
// root's largest child (see xml_cuts.hpp) and scanning the pieces of at least
// `piece` bytes on the blocking pool, each with a fresh locator. Fit for
// locators that carry nothing across those children but the number of tables
// begun, as a FixedLocator over `tables`. A part that cannot be cut, or any
// piece that does not scan as the whole part would, is scanned whole, so
// results and errors are always scan's.
using MakeLocator = std::function<std::unique_ptr<locate::Locator>()>;
Result<std::vector<Scanned>> scan_in_pieces(std::string_view bytes, const Vocabulary& vocabulary,
                                            const MakeLocator& make_locator, const locate::TableVocabulary& tables,
                                            std::size_t piece);
// The pieces' part of that: none when a piece fails or does not leave the
// scan where the whole part would at its cuts.
std::optional<std::vector<Scanned>> scan_cut(std::string_view bytes, const Vocabulary& vocabulary,
                                             const MakeLocator& make_locator, const locate::TableVocabulary& tables,
                                             const document::xml::Cuts& cuts);

// A light walk for readers that need no paragraphs: start and empty elements
// and decoded text, in document order; end tags and markup are not reported.
class Visitor {
public:
    virtual ~Visitor() = default;
    virtual void element(const xml::Element& element) = 0;
    virtual void text(std::string_view text) = 0;
};

Result<void> visit(std::string_view bytes, Visitor& visitor);

} // namespace core::doc_translate::scan
