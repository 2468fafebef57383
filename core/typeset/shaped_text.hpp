// Text shaped with HarfBuzz for one face at one size: glyphs with advances in
// points and the characters each glyph stands for (for extraction).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/fonts/font_catalog.hpp"

namespace core::typeset {

struct Glyph {
    std::uint32_t id = 0;
    float advance = 0;    // points, including kerning
    float x_offset = 0;   // points
    float y_offset = 0;   // points
    std::uint32_t cluster = 0; // byte offset of its characters in the shaped text
};

// Shaped glyphs, shared by the face's memory of a text and every box that shows it.
class GlyphRun {
public:
    GlyphRun() = default;
    explicit GlyphRun(std::shared_ptr<const std::vector<Glyph>> glyphs) : m_glyphs(std::move(glyphs)) {}
    std::span<const Glyph> view() const { return m_glyphs ? std::span<const Glyph>(*m_glyphs) : std::span<const Glyph>(); }
    operator std::span<const Glyph>() const { return view(); }
    auto begin() const { return view().begin(); }
    auto end() const { return view().end(); }
    std::size_t size() const { return m_glyphs ? m_glyphs->size() : 0; }
    bool empty() const { return size() == 0; }
    void clear() { m_glyphs.reset(); }

private:
    std::shared_ptr<const std::vector<Glyph>> m_glyphs;
};

// A face opened for shaping; shared by every run that uses it.
class ShapingFace {
public:
    explicit ShapingFace(const fonts::Face& face);
    ~ShapingFace();
    ShapingFace(const ShapingFace&) = delete;
    ShapingFace& operator=(const ShapingFace&) = delete;

    // Shapes `text` at `size` points; right to left gives the glyphs in visual
    // order (their clusters then fall from left to right). Words repeat, so
    // results are kept: a face belongs to one typesetting pass, one thread.
    // Pair kerning only when `kerning`.
    GlyphRun shape(std::string_view text, float size, bool right_to_left = false, bool kerning = true) const;
    bool has_glyph(char32_t c) const;
    // CFF outlines (embedded as CIDFontType0) rather than TrueType ones.
    bool is_cff() const { return m_cff; }
    // The code a PDF content stream uses for a glyph: its CID in a CID-keyed
    // CFF face, else the glyph id.
    std::uint32_t pdf_code(std::uint32_t glyph) const;
    // Font units per em, and ascender/descender/cap height in font units.
    int units_per_em() const { return m_upem; }
    int ascender() const { return m_ascender; }
    int descender() const { return m_descender; } // negative below the baseline
    // The face's line gap, in font units: office suites lay a single line out
    // as ascender, descender and gap together.
    int line_gap() const { return m_line_gap; }
    // Advance of a glyph in font units, without kerning.
    int advance_units(std::uint32_t glyph) const;
    const fonts::Face& face() const { return m_face; }

private:
    void read_cids(const std::vector<std::byte>& bytes);

    fonts::Face m_face;
    struct Hb;
    std::unique_ptr<Hb> m_hb;
    int m_upem = 1000;
    int m_ascender = 800;
    int m_descender = -200;
    int m_line_gap = 0;
    std::vector<Glyph> shape_uncached(std::string_view text, float size, bool right_to_left, bool kerning) const;
    std::vector<Glyph> shape_run(std::string_view text, float size, bool right_to_left, bool kerning) const;

    bool m_cff = false;
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    using Shaped = std::unordered_map<std::string, GlyphRun, TextHash, std::equal_to<>>;
    struct Setting {
        float size;
        bool right_to_left;
        bool kerning;
        Shaped shaped; // by text
        std::array<GlyphRun, 128> ascii; // one ASCII character (a space above all), without hashing
    };
    mutable std::vector<Setting> m_shaped;
    // Whether the face has a glyph, per BMP character: 0 not asked yet, 1 yes, 2 no.
    mutable std::vector<std::uint8_t> m_has;
    std::vector<std::uint32_t> m_cids; // glyph id → CID, for CID-keyed CFF faces
};

} // namespace core::typeset
