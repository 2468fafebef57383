// Text shaped with HarfBuzz for one face at one size: glyphs with advances in
// points and the characters each glyph stands for (for extraction).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/fonts/font_catalog.hpp"

namespace core::pdf_export {

struct Glyph {
    std::uint32_t id = 0;
    float advance = 0;    // points, including kerning
    float x_offset = 0;   // points
    float y_offset = 0;   // points
    std::uint32_t cluster = 0; // byte offset of its characters in the shaped text
};

// A face opened for shaping; shared by every run that uses it.
class ShapingFace {
public:
    explicit ShapingFace(const fonts::Face& face);
    ~ShapingFace();
    ShapingFace(const ShapingFace&) = delete;
    ShapingFace& operator=(const ShapingFace&) = delete;

    // Shapes `text` left to right at `size` points.
    std::vector<Glyph> shape(std::string_view text, float size) const;
    // Font units per em, and ascender/descender/cap height in font units.
    int units_per_em() const { return m_upem; }
    int ascender() const { return m_ascender; }
    int descender() const { return m_descender; } // negative below the baseline
    // Advance of a glyph in font units, without kerning.
    int advance_units(std::uint32_t glyph) const;
    const fonts::Face& face() const { return m_face; }

private:
    fonts::Face m_face;
    struct Hb;
    std::unique_ptr<Hb> m_hb;
    int m_upem = 1000;
    int m_ascender = 800;
    int m_descender = -200;
};

} // namespace core::pdf_export
