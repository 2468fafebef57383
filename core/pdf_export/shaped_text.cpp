/*
 * Turns UTF-8 text into positioned glyphs through HarfBuzz. The constructor opens the font once
 * and sets its scale to the em size, so positions come back in font units; shape alone converts
 * them to points. Each call to shape works in a buffer of its own.
 */
#include "core/pdf_export/shaped_text.hpp"

#include <hb-ot.h>
#include <hb.h>

namespace core::pdf_export {

struct ShapingFace::Hb {
    hb_blob_t* blob = nullptr;
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;
    // Runs while m_face still exists, as m_hb is declared after it, so the borrowed bytes outlive
    // the blob.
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
    hb_font_set_scale(m_hb->font, m_upem, m_upem);
    // A font without these metrics keeps the defaults from the header.
    hb_position_t value = 0;
    if (hb_ot_metrics_get_position(m_hb->font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &value))
        m_ascender = value;
    if (hb_ot_metrics_get_position(m_hb->font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &value))
        m_descender = value;
}

// Defined here because unique_ptr needs the complete Hb to delete it.
ShapingFace::~ShapingFace() = default;

int ShapingFace::advance_units(std::uint32_t glyph) const {
    return static_cast<int>(hb_font_get_glyph_h_advance(m_hb->font, glyph));
}

std::vector<Glyph> ShapingFace::shape(std::string_view text, float size) const {
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    // The guess fills in script and language from the text; the direction is then fixed whatever
    // the script.
    hb_buffer_guess_segment_properties(buffer);
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_shape(m_hb->font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    // At 12 points and 1000 units per em, an advance of 500 units becomes 6 points.
    float scale = size / static_cast<float>(m_upem);
    std::vector<Glyph> glyphs;
    glyphs.reserve(count);
    // Clusters count bytes because the text went in as UTF-8: for "aéb" they are 0, 1 and 3.
    for (unsigned i = 0; i < count; ++i)
        glyphs.push_back({info[i].codepoint, pos[i].x_advance * scale, pos[i].x_offset * scale,
                          pos[i].y_offset * scale, info[i].cluster});
    hb_buffer_destroy(buffer);
    return glyphs;
}

} // namespace core::pdf_export
