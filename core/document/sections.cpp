// A document's sections and the sets of bands each one shows.
#include "core/document/model.hpp"
#include "core/document/section_pages.hpp"

#include <algorithm>

namespace core::document {

// The set for ordinary pages comes first, then the first-page and even-page sets where the section
// has them, so the list is never empty. The pointers lead into this section and hold only while it
// stays in place and keeps those sets.
std::vector<const HeaderFooter*> Section::band_sets() const {
    std::vector<const HeaderFooter*> out{&bands};
    if (first)
        out.push_back(&*first);
    if (even)
        out.push_back(&*even);
    return out;
}

std::vector<HeaderFooter*> Section::band_sets() {
    std::vector<HeaderFooter*> out{&bands};
    if (first)
        out.push_back(&*first);
    if (even)
        out.push_back(&*even);
    return out;
}

std::vector<const Section*> Document::sections() const {
    std::vector<const Section*> out;
    for (const auto& earlier : earlier_sections)
        out.push_back(&earlier.section);
    // The document's own `section` is the last one, so it follows the earlier ones to keep reading
    // order.
    out.push_back(&section);
    return out;
}

std::vector<Section*> Document::sections() {
    std::vector<Section*> out;
    for (auto& earlier : earlier_sections)
        out.push_back(&earlier.section);
    out.push_back(&section);
    return out;
}

// Gives each distinct header or footer content once, for readers; the overload that allows changes
// lists them all.
std::vector<const std::vector<Paragraph>*> Document::band_paragraphs() const {
    std::vector<const std::vector<Paragraph>*> out;
    auto add = [&](const std::vector<Paragraph>& band) {
        // Compares contents, not addresses: two sections with equal headers yield one entry,
        // pointing at the first.
        if (std::ranges::none_of(out, [&](const std::vector<Paragraph>* seen) { return *seen == band; }))
            out.push_back(&band);
    };
    for (const auto* each : sections()) {
        for (const auto* bands : each->band_sets()) {
            add(bands->header);
            add(bands->footer);
        }
    }
    return out;
}

// Equal bands are not folded together here, because each section holds its own copy and a change
// has to reach them all.
std::vector<std::vector<Paragraph>*> Document::band_paragraphs() {
    std::vector<std::vector<Paragraph>*> out;
    for (auto* each : sections()) {
        for (auto* bands : each->band_sets()) {
            out.push_back(&bands->header);
            out.push_back(&bands->footer);
        }
    }
    return out;
}

std::vector<std::size_t> Document::section_starts() const {
    std::vector<std::size_t> out;
    std::size_t at = 0;
    for (const auto& earlier : earlier_sections) {
        // Keeps the starts in order and within the blocks: with 6 blocks, ends of 4, 3 and 9 give
        // starts 4, 4 and 6.
        at = std::clamp(earlier.end, at, blocks.size());
        out.push_back(at);
    }
    return out;
}

// Keeps the section ends right when `removed` blocks at `at` give way to `inserted` new ones. With
// ends 3 and 8, replacing two blocks at 5 by one leaves 3 alone and turns 8 into 7.
void Document::move_section_ends(const Splice& splice) {
    const auto [at, removed, inserted] = splice;
    std::size_t bound = 0;  // the previous section's end as it was
    std::size_t start = 0;  // the section's first block as it is now
    std::vector<EarlierSection> kept;
    kept.reserve(earlier_sections.size());
    for (auto& earlier : earlier_sections) {
        const std::size_t end = std::max(earlier.end, bound);
        bound = end;
        // Blocks put in exactly at a section's end join that section: two inserted at 4 move an
        // end of 4 to 6. Likewise when its last blocks are replaced, the new ones stay in it.
        const bool last_given_way = end == at + removed && (inserted > 0 || removed == 0);
        if (end < at || (end == at && removed > 0))
            earlier.end = end;
        else if (end > at + removed || last_given_way)
            earlier.end = end - removed + inserted;
        else if (at <= start)
            continue;
        else
            earlier.end = at;
        start = earlier.end;
        kept.push_back(std::move(earlier));
    }
    earlier_sections = std::move(kept);
}

namespace {

// What a page of the section shows besides its first page.
bool same_pages(const Section& a, const Section& b) { return a.bands == b.bands && a.even == b.even && a.page == b.page; }

bool empty_paragraph(const Block& block) {
    const auto* paragraph = std::get_if<Paragraph>(&block);
    return paragraph && paragraph->text().empty();
}

// The page break whose page a continuous section starting at `from` takes
// over: one just before it, with nothing between but empty paragraphs and
// the paragraph that ends the section before (LibreOffice moves a break
// onto the paragraph after it), else the first among its own blocks up to
// `to`; none before `bound`.
std::optional<std::size_t> taking_break(const std::vector<Block>& blocks, std::size_t bound, std::size_t from, std::size_t to) {
    std::size_t at = from;
    // This paragraph may hold text, as it closes the section before; those passed over next must
    // be empty. With a break at 1, an empty paragraph at 2, the closing one at 3 and `from` 4, the
    // result is 1.
    if (at > bound && std::holds_alternative<Paragraph>(blocks[at - 1]))
        --at;
    while (at > bound && empty_paragraph(blocks[at - 1]))
        --at;
    if (at > bound && std::holds_alternative<PageBreak>(blocks[at - 1]))
        return at - 1;
    for (std::size_t i = from; i < to; ++i) {
        if (std::holds_alternative<PageBreak>(blocks[i]))
            return i;
    }
    return std::nullopt;
}

} // namespace

PlacedSections place_sections(std::vector<ReadSection> read, const std::vector<Block>& blocks) {
    PlacedSections out;
    if (read.empty())
        return out;
    // The owner is the section whose page and bands are in force. It is written out only when
    // another takes over, so sections that join it leave no entry.
    Section owner = std::move(read.front().section);
    std::size_t owner_from = 0;  // the first block of the owner's pages
    std::size_t from = 0;
    for (std::size_t k = 1; k < read.size(); ++k) {
        from = std::clamp(read[k - 1].end, from, blocks.size());
        auto& next = read[k];
        if (!next.continuous) {
            out.earlier.push_back(EarlierSection{std::move(owner), from});
            owner = std::move(next.section);
            owner_from = from;
            continue;
        }
        if (same_pages(next.section, owner))
            continue;
        // The last section runs to the end of the blocks, whatever its own `end` says.
        const std::size_t to = k + 1 == read.size() ? blocks.size() : std::clamp(next.end, from, blocks.size());
        // One past the owner's first block, so that the search backwards does not take the break
        // that started the owner and leave it without blocks.
        auto page_break = taking_break(blocks, owner_from + 1, from, to);
        if (!page_break) {
            // A section that differs only in its page joins without being reported, since no
            // header or footer is lost.
            if (next.section.bands != owner.bands || next.section.even != owner.even)
                out.unplaced.push_back(k);
            continue;
        }
        // The owner ends before the break, which becomes the first block of the section taking
        // over.
        out.earlier.push_back(EarlierSection{std::move(owner), *page_break});
        owner = std::move(next.section);
        owner.first.reset();
        owner_from = *page_break;
    }
    out.last = std::move(owner);
    return out;
}

} // namespace core::document
