// Which section's page and bands each page shows where a section goes on on
// the page before it, as the readers of the paged formats settle it.
#pragma once

#include <cstddef>
#include <vector>

#include "core/document/model.hpp"

namespace core::document {

inline constexpr LossKind unplaced_bands{"unplaced_bands", "a section's headers and footers begin on no page and are left out",
                                         "{} sections' headers and footers begin on no page and are left out"};

// A section as a reader finds it: its blocks end at `end` (the last one's
// at the blocks' end); a `continuous` one goes on on the page the one
// before it ends on.
struct ReadSection {
    Section section;
    std::size_t end = 0;
    bool continuous = false;
};

struct PlacedSections {
    std::vector<EarlierSection> earlier;
    Section last;
    // The read sections (by index) whose own bands begin on no page.
    std::vector<std::size_t> unplaced;
};

// A continuous section that changes the page or its bands takes the pages
// over at a page break, as LibreOffice lays such a file out: the one just
// before it (only empty paragraphs and the closing paragraph of the section
// before between), else its own first. That page break starts the section,
// and the page it began on keeps the bands of the section before (which is
// why its first-page bands go). One with no such page break joins the
// section before; its bands, where they differ, are `unplaced`. One that
// changes nothing joins it too. The first section is never continuous.
PlacedSections place_sections(std::vector<ReadSection> read, const std::vector<Block>& blocks);

} // namespace core::document
