/*
 * Opens a font face through HarfBuzz and turns text into positioned glyphs, keeping results so
 * that repeated words seldom need shaping again. `shape` looks in the memory for its size,
 * direction and kerning; a miss goes to `shape_uncached`, which splits overlong mark runs, and on
 * to `shape_run`, where HarfBuzz does the work. Measures stay in font units until `shape_run`
 * scales them to points. The memories are filled from const methods without a lock, so two threads
 * must not use one face at once.
 */
#include "core/typeset/shaped_text.hpp"

#include <algorithm>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CID_H
#include <hb-ot.h>
#include <hb.h>
#include <unicode/uchar.h>

#include "core/text/utf8.hpp"

namespace core::typeset {

// Owns the three HarfBuzz objects. `ShapingFace` declares it after `m_face`, so it is destroyed
// first and the font never outlives the bytes it borrows.
struct ShapingFace::Hb {
    hb_blob_t* blob = nullptr;
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;
    ~Hb() {
        hb_font_destroy(font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
};

ShapingFace::ShapingFace(const fonts::Face& face) : m_face(face), m_hb(std::make_unique<Hb>()) {
    const auto& bytes = *m_face.data;
    // The face keeps the bytes alive; HarfBuzz only borrows them.
    m_hb->blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                                HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    m_hb->face = hb_face_create(m_hb->blob, m_face.index);
    m_hb->font = hb_font_create(m_hb->face);
    m_upem = static_cast<int>(hb_face_get_upem(m_hb->face));
    // With the scale equal to the units per em, HarfBuzz answers in font units; the metrics below,
    // `advance_units` and the scaling in `shape_run` rely on this.
    hb_font_set_scale(m_hb->font, m_upem, m_upem);
    // A metric the face does not supply keeps the default set in the class.
    hb_position_t value = 0;
    if (hb_ot_metrics_get_position(m_hb->font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &value))
        m_ascender = value;
    if (hb_ot_metrics_get_position(m_hb->font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &value))
        m_descender = value;
    // Only a gap above zero and below one em is taken, else it stays 0: with 1000 units per em, 90
    // counts and 1000 does not.
    if (hb_ot_metrics_get_position(m_hb->font, HB_OT_METRICS_TAG_HORIZONTAL_LINE_GAP, &value) && value > 0 && value < m_upem)
        m_line_gap = value;
    // A missing table comes back as an empty blob, so its length is the test; the reference is
    // released in both cases.
    hb_blob_t* cff = hb_face_reference_table(m_hb->face, HB_TAG('C', 'F', 'F', ' '));
    m_cff = hb_blob_get_length(cff) > 0;
    hb_blob_destroy(cff);
    if (m_cff)
        read_cids(bytes);
}

// A CID-keyed CFF font addresses glyphs by CID in a PDF: read the glyph → CID map once.
void ShapingFace::read_cids(const std::vector<std::byte>& bytes) {
    // If FreeType does not start or cannot open the face, `m_cids` stays empty and `pdf_code`
    // gives glyph ids.
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), static_cast<FT_Long>(bytes.size()),
                           static_cast<FT_Long>(m_face.index), &face) == 0) {
        FT_Bool keyed = 0;
        if (FT_Get_CID_Is_Internally_CID_Keyed(face, &keyed) == 0 && keyed) {
            m_cids.resize(static_cast<std::size_t>(face->num_glyphs));
            for (FT_Long glyph = 0; glyph < face->num_glyphs; ++glyph) {
                FT_UInt cid = static_cast<FT_UInt>(glyph);
                FT_Get_CID_From_Glyph_Index(face, static_cast<FT_UInt>(glyph), &cid);
                m_cids[static_cast<std::size_t>(glyph)] = cid;
            }
        }
        // The face belongs to the library, so it has to be released first.
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
}

std::uint32_t ShapingFace::pdf_code(std::uint32_t glyph) const {
    // An empty map, as in a face that is not CID-keyed, and an id past the map's end both give the
    // id itself.
    return glyph < m_cids.size() ? m_cids[glyph] : glyph;
}

bool ShapingFace::has_glyph(char32_t c) const {
    auto ask = [&] {
        hb_codepoint_t glyph = 0;
        // Glyph 0 is .notdef, so a character mapped to it counts as missing.
        return hb_font_get_nominal_glyph(m_hb->font, static_cast<hb_codepoint_t>(c), &glyph) && glyph != 0;
    };
    // Every character of a text is checked: answers for the common plane are kept.
    if (c >= 0x10000)
        return ask();
    // The 65,536-byte table is made at the first question about a common-plane character.
    if (m_has.empty())
        m_has.resize(0x10000, 0);
    auto& known = m_has[c];
    if (!known)
        known = ask() ? 1 : 2;
    return known == 1;
}

// Defaulted here, where `Hb` is complete, because `unique_ptr` needs the full type to delete it.
ShapingFace::~ShapingFace() = default;

int ShapingFace::advance_units(std::uint32_t glyph) const {
    return static_cast<int>(hb_font_get_glyph_h_advance(m_hb->font, glyph));
}

GlyphRun ShapingFace::shape(std::string_view text, float size, bool right_to_left, bool kerning) const {
    // Bounded: a text of many distinct words starts the memory over now and then.
    constexpr std::size_t kept = 1 << 16;
    // Sizes are compared exactly, so 11 and 11.5 points keep separate memories.
    auto setting = std::find_if(m_shaped.begin(), m_shaped.end(), [&](const Setting& known) {
        return known.size == size && known.right_to_left == right_to_left && known.kerning == kerning;
    });
    if (setting == m_shaped.end())
        setting = m_shaped.insert(m_shaped.end(), Setting{size, right_to_left, kerning, {}, {}});
    if (text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80) {
        GlyphRun& known = setting->ascii[static_cast<unsigned char>(text[0])];
        // An empty run doubles as "not shaped yet".
        if (known.empty())
            known = GlyphRun(std::make_shared<const std::vector<Glyph>>(shape_uncached(text, size, right_to_left, kerning)));
        return known;
    }
    Shaped& shaped = setting->shaped;
    // The transparent hash lets the view be looked up directly; a string is built only when a new
    // text is stored.
    if (auto found = shaped.find(text); found != shaped.end())
        return found->second;
    // The limit holds for each setting by itself. Runs already handed out survive the clearing,
    // since they share ownership of their glyphs.
    if (shaped.size() >= kept)
        shaped.clear();
    GlyphRun run(std::make_shared<const std::vector<Glyph>>(shape_uncached(text, size, right_to_left, kerning)));
    shaped.emplace(std::string(text), run);
    return run;
}

namespace {

// Where to cut text whose marks pile up past what real text holds (Unicode's
// stream-safe limit of 30 non-starters): shaping time grows with the square
// of such a run. Empty for ordinary text.
std::vector<std::size_t> mark_run_cuts(std::string_view text) {
    constexpr int limit = 30;
    std::vector<std::size_t> cuts;
    int marks = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t at = pos;
        char32_t c = text::utf8::next(text, pos);
        // Both tests are needed: some non-spacing marks have combining class 0 and would otherwise
        // reset the count.
        if (u_getCombiningClass(static_cast<UChar32>(c)) == 0 && u_charType(static_cast<UChar32>(c)) != U_NON_SPACING_MARK) {
            marks = 0;
        } else if (++marks > limit) {
            // The cut falls before the mark that exceeds the limit, which then counts as the first
            // of the next piece. For "a" with 31 two-byte marks, the 31st starts at byte 1 + 30 *
            // 2 = 61, so the cut is 61.
            cuts.push_back(at);
            marks = 1;
        }
    }
    return cuts;
}

} // namespace

std::vector<Glyph> ShapingFace::shape_uncached(std::string_view text, float size, bool right_to_left, bool kerning) const {
    if (auto cuts = mark_run_cuts(text); !cuts.empty()) {
        // The text's end closes the last piece.
        cuts.push_back(text.size());
        std::vector<Glyph> glyphs;
        std::size_t start = 0;
        for (std::size_t cut : cuts) {
            auto piece = shape_run(text.substr(start, cut - start), size, right_to_left, kerning);
            // Each piece was shaped as a text of its own, with clusters from 0; adding its start
            // makes them offsets into the whole text again.
            for (auto& glyph : piece)
                glyph.cluster += static_cast<std::uint32_t>(start);
            // Right to left, later pieces stand further left.
            glyphs.insert(right_to_left ? glyphs.begin() : glyphs.end(), piece.begin(), piece.end());
            start = cut;
        }
        return glyphs;
    }
    return shape_run(text, size, right_to_left, kerning);
}

std::vector<Glyph> ShapingFace::shape_run(std::string_view text, float size, bool right_to_left, bool kerning) const {
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    hb_buffer_guess_segment_properties(buffer);
    // The guess above supplies script and language, but the direction is the caller's.
    hb_buffer_set_direction(buffer, right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    // Office suites set text without pair kerning unless a style asks for it;
    // line breaks fall where theirs do only when widths are alike.
    static const hb_feature_t no_kerning{HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
    // HarfBuzz kerns by default, so only switching it off takes a feature.
    hb_shape(m_hb->font, buffer, kerning ? nullptr : &no_kerning, kerning ? 0 : 1);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    // At 11 points and 1000 units per em, an advance of 500 units becomes 5.5 points.
    float scale = size / static_cast<float>(m_upem);
    std::vector<Glyph> glyphs;
    glyphs.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        glyphs.push_back({info[i].codepoint, pos[i].x_advance * scale, pos[i].x_offset * scale,
                          pos[i].y_offset * scale, info[i].cluster});
    hb_buffer_destroy(buffer);
    return glyphs;
}

} // namespace core::typeset
