/*
 * Rasterises glyphs with FreeType into texture pages on first use and draws them as textured
 * quads. draw() asks glyph() for each quad; a miss goes through rasterise(), which finds room with
 * place() and copies the coverage into the page's CPU pixels. Those pixels reach the texture in
 * upload(), so a frame runs begin_frame(), then drawing, then upload() before rendering. The frame
 * counter ties this together: a page stamped with the current frame is not chosen by place() for
 * emptying. Cached entries name pages by index, so pages are removed from the end alone.
 */
#include "app/editor/fonts/glyph_atlas.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <GL/gl.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "app/platform/texture.hpp"

namespace app::editor::fonts {

struct GlyphAtlas::Library {
    FT_Library library = nullptr;
    // If FreeType does not start, the handle stays null; face_slot tests for that and no glyph is
    // drawn.
    Library() { FT_Init_FreeType(&library); }
    ~Library() {
        if (library)
            FT_Done_FreeType(library);
    }
};

struct GlyphAtlas::FaceSlot {
    // Stands for the face in each glyph Key, in place of its longer string name.
    std::uint32_t number = 0;
    core::fonts::FontBytes bytes; // FreeType reads the face from these
    FT_Face face = nullptr;
    // In quarter pixels; 0 means none set yet, and since keys hold at least 1, the first glyph
    // always sets a size.
    std::uint16_t size_q = 0; // the size set on the face
    // The destructor body runs before the members are destroyed, so the face is closed while the
    // bytes it reads are still held.
    ~FaceSlot() {
        if (face)
            FT_Done_Face(face);
    }
};

// A texture page packed in shelves: rows of glyphs of similar height.
struct GlyphAtlas::Page {
    int size = 0;
    // White lets the draw colour tint the glyph, and keeping it under zero alpha stops linear
    // filtering from darkening the edges.
    std::vector<std::uint8_t> rgba; // white with coverage as alpha
    unsigned texture = 0;
    // A half-open range: dirty_bottom is one past the last row, and there is nothing to upload
    // when it is not above dirty_top.
    int dirty_top = 0, dirty_bottom = 0; // rows to upload
    struct Shelf {
        // x is the next free column; the shelf fills from left to right and gives no room back
        // until the whole page is emptied.
        int y = 0, height = 0, x = 0;
    };
    std::vector<Shelf> shelves;
    int next_y = 0;
    std::uint64_t used = 0; // the frame that last drew from it
    // The glyphs stored here, so that emptying the page can drop their cache entries too.
    std::vector<Key> keys;

    explicit Page(int side) : size(side), rgba(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4, 0) {
        for (std::size_t i = 0; i < rgba.size(); i += 4)
            rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
        dirty_top = 0;
        dirty_bottom = side;
    }
    ~Page() {
        if (texture)
            glDeleteTextures(1, &texture);
    }
};

GlyphAtlas::GlyphAtlas(Limits limits) : m_limits(limits), m_library(std::make_unique<Library>()) {}

// Destroying a page deletes its GL texture, so the context must still be current here.
GlyphAtlas::~GlyphAtlas() {
    m_pages.clear();
    m_faces.clear(); // before the library
}

// Each page counts twice, for its CPU pixels and its texture: with a side of 1024 that is 4 MiB of
// pixels and 8 MiB in the total.
std::size_t GlyphAtlas::bytes() const {
    std::size_t total = 0;
    for (const auto& page : m_pages)
        total += page->rgba.size() * 2;
    return total;
}

// Finds the opened face for a key or opens it. Null means there was nothing to open, and that
// result is not cached; a face FreeType refuses is cached with a null handle, so it is not parsed
// again for each glyph.
GlyphAtlas::FaceSlot* GlyphAtlas::face_slot(const std::string& key, const core::fonts::Face& face) {
    auto found = m_faces.find(key);
    if (found != m_faces.end())
        return found->second.get();
    if (!m_library->library || !face.data || face.data->empty())
        return nullptr;
    if (m_faces.size() >= m_limits.max_faces) {
        // Faces are few; a document naming more drops the whole set and starts over.
        m_glyphs.clear();
        for (std::size_t p = 0; p < m_pages.size(); ++p)
            empty_page(p);
        m_faces.clear();
    }
    auto slot = std::make_unique<FaceSlot>();
    // Numbers go on rising after the set is dropped, so a new face does not take over the number
    // of an old one.
    slot->number = m_next_face++;
    slot->bytes = face.data;
    if (FT_New_Memory_Face(m_library->library, reinterpret_cast<const FT_Byte*>(face.data->data()),
                           static_cast<FT_Long>(face.data->size()), static_cast<FT_Long>(face.index), &slot->face) != 0)
        slot->face = nullptr;
    return m_faces.emplace(key, std::move(slot)).first->second.get();
}

// At this point m_frame is still the frame that just ended, so an extra page drawn in it survives
// one more round. The loop stops at the first last page that is still in use, even if an earlier
// one is idle, because removing from the middle would shift the indexes held by entries.
void GlyphAtlas::begin_frame() {
    // Pages a crowded frame added past the cap go once no frame draws from them.
    while (m_pages.size() > m_limits.max_pages && m_pages.back()->used < m_frame) {
        empty_page(m_pages.size() - 1);
        m_pages.pop_back();
    }
    ++m_frame;
}

// The returned pointer stays good until the entry is erased, which a later call can cause by
// emptying its page, so use it before asking for the next glyph. Unordered map elements do not
// move on a rehash.
const GlyphAtlas::Quad* GlyphAtlas::glyph(const std::string& face_key, const core::fonts::Face& face, std::uint32_t id,
                                         float pixels, float fraction) {
    FaceSlot* slot = face_slot(face_key, face);
    // Written as a negation so that a NaN size is refused as well as zero and negative ones.
    if (!slot || !slot->face || !(pixels > 0))
        return nullptr;
    // The size is rounded and the fraction cut down to quarters: 13.3 pixels gives 53, meaning
    // 13.25, and a fraction of 0.6 gives 2, meaning half a pixel.
    Key key{slot->number, id, static_cast<std::uint16_t>(std::clamp(std::lround(pixels * 4), 1L, 65535L)),
            static_cast<std::uint8_t>(std::clamp(static_cast<int>(fraction * 4), 0, 3))};
    auto found = m_glyphs.find(key);
    // rasterise may erase other entries while it makes room, so the iterator is taken afresh from
    // emplace. Empty results are cached too, which spares a space or a refused glyph a second
    // attempt.
    if (found == m_glyphs.end())
        found = m_glyphs.emplace(key, rasterise(*slot, key)).first;
    Entry& entry = found->second;
    if (entry.empty)
        return nullptr;
    // Marks the page as drawn in this frame, which keeps place() from emptying it under quads
    // already queued.
    m_pages[entry.page]->used = m_frame;
    return &entry.quad;
}

// The entry starts out empty and becomes drawable only after its pixels are in a page, so each
// early return yields a glyph that draws nothing.
GlyphAtlas::Entry GlyphAtlas::rasterise(FaceSlot& slot, const Key& key) {
    Entry entry;
    entry.empty = true;
    ++m_rasterised;
    FT_Face face = slot.face;
    if (slot.size_q != key.size_q) {
        // 26.6 fixed point at 72 dpi: a size in pixels per em, to a quarter pixel.
        if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(key.size_q) * 16, 72, 72) != 0)
            return entry;
        // Recorded after success only, so a failed size is not mistaken for the one set on the
        // face.
        slot.size_q = key.size_q;
    }
    // Quarters become 26.6 units by 16: fraction 2 is 32/64, half a pixel to the right. The
    // transform stays on the face, so it is set again before every load.
    FT_Vector shift{static_cast<FT_Pos>(key.fraction_q) * 16, 0};
    FT_Set_Transform(face, nullptr, &shift);
    // Unhinted outlines, as PDF renderers draw embedded fonts.
    if (FT_Load_Glyph(face, key.id, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return entry;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    int width = static_cast<int>(bitmap.width), height = static_cast<int>(bitmap.rows);
    if (width == 0 || height == 0 || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        return entry;
    if (width + 2 > m_limits.page_size || height + 2 > m_limits.page_size)
        return entry; // a glyph larger than a page (a huge size) is not drawn
    std::size_t page = 0;
    int x = 0, y = 0;
    // The two extra pixels each way leave a clear border around the glyph, so linear filtering
    // does not pick up a neighbour. An 8 by 9 bitmap takes 10 by 11.
    if (!place(width + 2, height + 2, page, x, y))
        return entry;
    Page& p = *m_pages[page];
    for (int row = 0; row < height; ++row) {
        // Bitmap rows lie pitch bytes apart, which can be more than the width.
        const std::uint8_t* src = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        std::uint8_t* dst = p.rgba.data() + (static_cast<std::size_t>(y + 1 + row) * p.size + x + 1) * 4;
        // Writes alpha alone; the colour bytes stay white.
        for (int col = 0; col < width; ++col)
            dst[col * 4 + 3] = src[col];
    }
    p.dirty_top = std::min(p.dirty_top, y);
    p.dirty_bottom = std::max(p.dirty_bottom, y + height + 2);
    p.keys.push_back(key);
    float side = static_cast<float>(p.size);
    entry.empty = false;
    entry.page = page;
    entry.quad.texture = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(p.texture));
    // The quad covers the border too, and bitmap_top counts upwards while the screen's y runs
    // down. With left 1, top 9 and an 8 by 9 bitmap, min is (0, -10) and max is (10, 1).
    entry.quad.min = ImVec2(static_cast<float>(face->glyph->bitmap_left) - 1, -static_cast<float>(face->glyph->bitmap_top) - 1);
    entry.quad.max = ImVec2(entry.quad.min.x + static_cast<float>(width + 2), entry.quad.min.y + static_cast<float>(height + 2));
    entry.quad.uv0 = ImVec2(static_cast<float>(x) / side, static_cast<float>(y) / side);
    entry.quad.uv1 = ImVec2(static_cast<float>(x + width + 2) / side, static_cast<float>(y + height + 2) / side);
    return entry;
}

// Finds a free rectangle, trying the existing pages, then a new page under the cap, then the least
// recently drawn page emptied. The outputs are set only on success. The size must fit an empty
// page, which rasterise checks first.
bool GlyphAtlas::place(int width, int height, std::size_t& page, int& x, int& y) {
    auto try_page = [&](std::size_t index) {
        Page& p = *m_pages[index];
        for (auto& shelf : p.shelves) {
            // A shelf takes glyphs of at least three quarters of its height, to limit waste: a
            // glyph 12 high may go on a shelf of 12 to 16, but not on one of 17.
            if (height <= shelf.height && height * 4 >= shelf.height * 3 && shelf.x + width <= p.size) {
                page = index, x = shelf.x, y = shelf.y;
                shelf.x += width;
                return true;
            }
        }
        if (p.next_y + height <= p.size && width <= p.size) {
            p.shelves.push_back({p.next_y, height, width});
            page = index, x = 0, y = p.next_y;
            p.next_y += height;
            return true;
        }
        return false;
    };
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        if (try_page(i))
            return true;
    if (m_pages.size() < m_limits.max_pages) {
        m_pages.push_back(new_page());
        return try_page(m_pages.size() - 1);
    }
    // Full: the page drawn longest ago, but none drawn in this frame.
    std::size_t oldest = m_pages.size();
    // Equal stamps keep the lower index, as the comparison is strict.
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i]->used < m_frame && (oldest == m_pages.size() || m_pages[i]->used < m_pages[oldest]->used))
            oldest = i;
    if (oldest == m_pages.size()) {
        // Every page is on screen in this frame: one more page, given back once it is the oldest.
        m_pages.push_back(new_page());
        return try_page(m_pages.size() - 1);
    }
    empty_page(oldest);
    // An extra page idle in this frame is given back here as well. It is the last one and not the
    // page just emptied, so oldest stays a valid index.
    if (m_pages.size() > m_limits.max_pages && oldest != m_pages.size() - 1 && m_pages.back()->used < m_frame) {
        empty_page(m_pages.size() - 1);
        m_pages.pop_back();
    }
    return try_page(oldest);
}

// Forgets the page's glyphs and clears its coverage, but keeps the page and its texture, so other
// indexes do not change. The alpha must be zeroed because rasterise does not write the border
// around a glyph, where old coverage would show.
void GlyphAtlas::empty_page(std::size_t index) {
    Page& p = *m_pages[index];
    for (const Key& key : p.keys)
        m_glyphs.erase(key);
    p.keys.clear();
    p.shelves.clear();
    p.next_y = 0;
    for (std::size_t i = 3; i < p.rgba.size(); i += 4)
        p.rgba[i] = 0;
    p.dirty_top = 0;
    p.dirty_bottom = p.size;
}

std::unique_ptr<GlyphAtlas::Page> GlyphAtlas::new_page() const {
    auto page = std::make_unique<Page>(m_limits.page_size);
    if (!m_limits.gl)
        return page;
    // Made at once, so quads drawn in this frame name it; filled at upload.
    GLint previous = 0;
    // The binding in force is restored at the end, so the caller's GL state keeps its texture.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGenTextures(1, &page->texture);
    glBindTexture(GL_TEXTURE_2D, page->texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, page->size, page->size, 0, GL_RGBA, GL_UNSIGNED_BYTE, page->rgba.data());
    platform::note_texture_upload();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    // The whole page has just been sent. These values mean no dirty rows, and they let min and max
    // take the first glyph's rows as they are.
    page->dirty_top = page->size;
    page->dirty_bottom = 0;
    return page;
}

void GlyphAtlas::upload() {
    for (auto& page : m_pages) {
        Page& p = *page;
        if (p.dirty_bottom <= p.dirty_top)
            continue;
        if (p.texture) {
            GLint previous = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glBindTexture(GL_TEXTURE_2D, p.texture);
            // Sends whole rows in one call, since they lie back to back in memory: glyphs in rows
            // 40 to 54 and 100 to 110 send everything from 40 to 110.
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, p.dirty_top, p.size, p.dirty_bottom - p.dirty_top, GL_RGBA,
                            GL_UNSIGNED_BYTE, p.rgba.data() + static_cast<std::size_t>(p.dirty_top) * p.size * 4);
            platform::note_texture_upload();
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        }
        // Reset even without a texture, so the bookkeeping is the same when gl is off.
        p.dirty_top = p.size;
        p.dirty_bottom = 0;
    }
}

void GlyphAtlas::draw(ImDrawList& list, const std::string& key, const core::fonts::Face& face, float pixels, ImVec2 pen,
                      const std::uint32_t* ids, const float* x, const float* y, std::size_t count, ImU32 colour,
                      bool slant) {
    for (std::size_t i = 0; i < count; ++i) {
        float gx = pen.x + x[i];
        // Floor keeps the fraction in 0 to 1 left of the origin too: -0.3 splits into -1 and 0.7.
        float whole = std::floor(gx);
        const Quad* quad = glyph(key, face, ids[i], pixels, gx - whole);
        if (!quad)
            continue;
        ImTextureID texture = quad->texture;
        // The baseline's pixel row is the one it falls in, as PDF rasterisers place glyphs.
        float base = std::floor(pen.y - y[i]);
        ImVec2 a(whole + quad->min.x, base + quad->min.y), b(whole + quad->max.x, base + quad->max.y);
        if (!slant) {
            list.AddImage(texture, a, b, quad->uv0, quad->uv1, colour);
            continue;
        }
        // Shifts each edge by a fifth of its height above the baseline, so the baseline stays put:
        // an edge 10 pixels above moves 2 to the right, one 1 pixel below moves 0.2 to the left.
        float top = -quad->min.y * 0.2f, bottom = -quad->max.y * 0.2f;
        list.AddImageQuad(texture, ImVec2(a.x + top, a.y), ImVec2(b.x + top, a.y), ImVec2(b.x + bottom, b.y),
                          ImVec2(a.x + bottom, b.y), quad->uv0, ImVec2(quad->uv1.x, quad->uv0.y), quad->uv1,
                          ImVec2(quad->uv0.x, quad->uv1.y), colour);
    }
}

} // namespace app::editor::fonts
