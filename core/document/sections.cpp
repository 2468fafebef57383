// A document's sections and the sets of bands each one shows.
#include "core/document/model.hpp"

#include <algorithm>

namespace core::document {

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

std::vector<const std::vector<Paragraph>*> Document::band_paragraphs() const {
    std::vector<const std::vector<Paragraph>*> out;
    auto add = [&](const std::vector<Paragraph>& band) {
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
        at = std::clamp(earlier.end, at, blocks.size());
        out.push_back(at);
    }
    return out;
}

void Document::move_section_ends(const Splice& splice) {
    const auto [at, removed, inserted] = splice;
    std::size_t bound = 0;  // the previous section's end as it was
    std::size_t start = 0;  // the section's first block as it is now
    std::vector<EarlierSection> kept;
    kept.reserve(earlier_sections.size());
    for (auto& earlier : earlier_sections) {
        const std::size_t end = std::max(earlier.end, bound);
        bound = end;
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

} // namespace core::document
