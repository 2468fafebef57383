/*
 * Sums advances from `x` into n + 1 pen positions for n glyphs; an empty run yields just `x`.
 */
#include "core/typeset/page_model.hpp"

namespace core::typeset {

std::vector<float> PlacedText::glyph_x() const {
    std::vector<float> xs;
    xs.reserve(glyphs.size() + 1);
    float pen = x;
    for (const auto& glyph : glyphs) {
        xs.push_back(pen);
        pen += glyph.advance;
    }
    xs.push_back(pen);
    return xs;
}

} // namespace core::typeset
