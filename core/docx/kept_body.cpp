/*
 * Remembers which bytes of the main part a document's blocks came from, so that their source text
 * can be reused. keep_body() checks the parsed children against cuts in the raw text, groups them
 * into units and stores these in document.kept with the part's size and digest. Later, body_plan()
 * accepts only text matching that size and digest and returns a plan, whose units unit_text() cuts
 * out of the same text. Where tree, marks and text disagree, keep_body() returns without storing
 * anything.
 */
#include "core/docx/kept_body.hpp"

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <vector>

#include "core/package/xml_cuts.hpp"

namespace core::document::docx {
namespace {

// std::hash promises equal results only within one run of the program, so the digest suits
// comparison in memory and not storage.
std::uint64_t part_digest(std::string_view main) { return std::hash<std::string_view>{}(main); }

// Markup spliced into the written part must be in its encoding, UTF-8.
bool utf8_part(std::string_view main) {
    // Besides the two UTF-16 byte order marks, a zero byte among the first 64 bytes rules the part
    // out. When there is none, find() gives npos, which is larger than 64.
    if (main.starts_with("\xFE\xFF") || main.starts_with("\xFF\xFE") || main.find('\0') < 64)
        return false;
    if (!main.starts_with("<?xml"))
        return true;
    auto declaration = main.substr(0, main.find("?>"));
    auto at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return true;
    auto quote = declaration.find_first_of("\"'", at);
    if (quote == std::string_view::npos)
        return false;
    auto close = declaration.find(declaration[quote], quote + 1);
    // An unclosed quote gives an empty name, which the comparison below refuses.
    auto name = declaration.substr(quote + 1, close == std::string_view::npos ? 0 : close - quote - 1);
    std::string lower;
    for (char c : name)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "utf-8" || lower == "utf8";
}

// Whether a start tag of `name` begins at `at`.
bool starts_tag(std::string_view main, std::size_t at, std::string_view name) {
    if (at >= main.size() || main[at] != '<' || main.substr(at + 1, name.size()) != name)
        return false;
    // The character after the name must end it, otherwise "<w:pPr" would pass as a start of w:p.
    auto after = at + 1 + name.size();
    return after < main.size() && std::string_view(" \t\r\n/>").find(main[after]) != std::string_view::npos;
}

} // namespace

void keep_body(Document& document, std::string_view main, const xml::Element& body, std::span<const ChildMark> marks) {
    std::vector<const xml::Element*> children;
    for (const auto& child : body.elements())
        children.push_back(&child);
    // There must be one mark for each child and a final one holding the total number of blocks.
    if (children.empty() || marks.size() != children.size() + 1 || marks.back().blocks != document.blocks.size()
        || !utf8_part(main))
        return;
    auto cuts = xml::child_cuts(main, 1);
    if (!cuts)
        return;
    // A first child right after the body's start tag is no cut of its own.
    std::vector<std::size_t> starts = cuts->at;
    if (starts.size() + 1 == children.size())
        starts.insert(starts.begin(), cuts->head);
    if (starts.size() != children.size())
        return;
    // The cuts must be the body's children, each where the tree has it.
    auto open = main.substr(0, cuts->head);
    auto tag = open.rfind('<');
    if (tag == std::string_view::npos || !starts_tag(main, tag, body.name) || !main.substr(cuts->tail).starts_with("</" + body.name))
        return;
    for (std::size_t k = 0; k < children.size(); ++k)
        if (!starts_tag(main, starts[k], children[k]->name))
            return;
    // A child reaches up to the start of the next, and the first begins right after the body's
    // start tag. Whitespace and comments between children thus belong to some child and are not
    // lost between units.
    const auto end_of = [&](std::size_t k) { return k + 1 < starts.size() ? starts[k + 1] : cuts->tail; };
    const auto begin_of = [&](std::size_t k) { return k == 0 ? cuts->head : starts[k]; };

    auto kept = std::make_shared<KeptText>();
    kept->format = DocFormat::Docx;
    kept->part_size = main.size();
    kept->part_digest = part_digest(main);
    auto& units = kept->units;
    std::size_t from = 0;    // the first child no unit holds yet
    std::size_t blocks = 0;  // the blocks the units hold
    for (std::size_t k = 0; k < children.size(); ++k) {
        // Counts may not fall, since the subtraction below is unsigned and would wrap.
        if (marks[k].blocks < blocks)
            return;
        // Children waiting since the last unit go to that unit instead of the coming one, which
        // then starts at this child.
        if (marks[k].joins_before) {
            if (units.empty())
                return;
            units.back().end = begin_of(k);
            from = k;
        }
        if (marks[k].blocks > blocks) {
            // marks[k].blocks counts the blocks up to and including child k. For p, bookmarkStart,
            // p with counts 1, 1, 2, the first unit is the first p, and the second spans the
            // bookmarkStart and the last p.
            units.push_back({begin_of(from), end_of(k), blocks, marks[k].blocks - blocks});
            blocks = marks[k].blocks;
            from = k + 1;
        }
    }
    // Markers after the last block: with the paragraph before them or blocks
    // of their own. The final section's properties the writer writes itself.
    const auto& last = marks.back();
    if (last.joins_before || last.blocks > blocks) {
        std::size_t until = children.size();
        if (children.back()->is("sectPr"))
            --until;
        // A sectPr among the trailing children, other than as the last child, fits no unit, so
        // nothing is kept.
        for (std::size_t k = from; k < until; ++k)
            if (children[k]->is("sectPr"))
                return;
        const std::size_t end = until < children.size() ? starts[until] : cuts->tail;
        if (last.joins_before) {
            if (units.empty())
                return;
            units.back().end = end;
        } else {
            units.push_back({begin_of(from), end, blocks, last.blocks - blocks});
        }
    }
    document.kept = KeptSource(std::move(kept));
    // Sealing comes after kept is set, so that it works on a document that already has its units.
    seal(document);
}

std::optional<KeepPlan> body_plan(const Document& document, std::string_view main) {
    const KeptText* kept = document.kept.get();
    if (!kept || kept->format != DocFormat::Docx || kept->part_size != main.size() || kept->part_digest != part_digest(main))
        return std::nullopt;
    // unit_text() needs these bounds: substr() throws for a start past the end, and an end before
    // the begin would wrap the length.
    if (std::ranges::any_of(kept->units, [&](const KeptUnit& unit) { return unit.begin > unit.end || unit.end > main.size(); }))
        return std::nullopt;
    return keep_plan(document, DocFormat::Docx);
}

// The result is a view into main and lives no longer than it. main must be the text body_plan()
// accepted, and unit a valid index into the plan's units.
std::string_view unit_text(const KeepPlan& plan, std::size_t unit, std::string_view main) {
    const auto& kept = plan.kept->units[unit];
    return main.substr(kept.begin, kept.end - kept.begin);
}

} // namespace core::document::docx
