// The document's glyphs on screen: FreeType renders the typesetter's glyph
// ids from the same face bytes the PDF embeds, at sizes quantised to a
// quarter pixel and pen positions to a quarter pixel, into texture pages of
// coverage. A glyph is rasterised once and its page uploaded with the others
// changed in the same frame; at the cap the least recently drawn page is
// emptied for new glyphs. UI thread only (the pages are GL textures).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <imgui.h>

#include "core/fonts/font_catalog.hpp"

namespace app::editor::fonts {

class GlyphAtlas {
public:
    struct Limits {
        int page_size = 1024;      // pixels square
        std::size_t max_pages = 12; // 4 MB each
        std::size_t max_faces = 64;
        bool gl = true; // false: no textures, for measuring the caches without a GL context
    };
    explicit GlyphAtlas(Limits limits);
    GlyphAtlas() : GlyphAtlas(Limits{}) {}
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // Where a glyph's coverage lies, relative to its pen position on the baseline.
    struct Quad {
        ImTextureID texture = nullptr;
        ImVec2 min, max;  // pixels; y down
        ImVec2 uv0, uv1;
    };
    // A glyph of `face` (named by `key`, its registry family) at `pixels` per
    // em, with the pen `fraction` (0 to 1) of a pixel right of a whole pixel.
    // Null for a glyph that draws nothing (a space) or that FreeType refuses.
    const Quad* glyph(const std::string& key, const core::fonts::Face& face, std::uint32_t id, float pixels,
                      float fraction);
    // Draws a run of shaped glyphs: pen positions in pixels, y_offset up; the
    // slant shears the glyphs as the PDF's 0.2 text skew does.
    void draw(ImDrawList& list, const std::string& key, const core::fonts::Face& face, float pixels, ImVec2 pen,
              const std::uint32_t* ids, const float* x, const float* y, std::size_t count, ImU32 colour, bool slant);

    // Starts a frame: pages drawn from now on are not emptied before it ends.
    void begin_frame();
    // Uploads every page changed this frame; before the frame is rendered.
    void upload();

    std::size_t page_count() const { return m_pages.size(); }
    std::size_t bytes() const; // CPU and GPU memory of the pages
    std::uint64_t rasterised() const { return m_rasterised; }

private:
    struct Page;
    struct FaceSlot;
    struct Key {
        std::uint32_t face, id;
        std::uint16_t size_q; // size × 4
        std::uint8_t fraction_q; // 0..3
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return (static_cast<std::size_t>(k.face) * 0x9E3779B97F4A7C15ull) ^ (static_cast<std::size_t>(k.id) << 20) ^
                   (static_cast<std::size_t>(k.size_q) << 4) ^ k.fraction_q;
        }
    };
    struct Entry {
        Quad quad;
        std::size_t page = 0;
        bool empty = false;
    };
    FaceSlot* face_slot(const std::string& key, const core::fonts::Face& face);
    Entry rasterise(FaceSlot& slot, const Key& key);
    bool place(int width, int height, std::size_t& page, int& x, int& y);
    void empty_page(std::size_t page);
    std::unique_ptr<Page> new_page() const;

    Limits m_limits;
    struct Library;
    std::unique_ptr<Library> m_library;
    std::map<std::string, std::unique_ptr<FaceSlot>> m_faces;
    std::uint32_t m_next_face = 0;
    std::unordered_map<Key, Entry, KeyHash> m_glyphs;
    std::vector<std::unique_ptr<Page>> m_pages;
    std::uint64_t m_frame = 0;
    std::uint64_t m_rasterised = 0;
};

} // namespace app::editor::fonts
