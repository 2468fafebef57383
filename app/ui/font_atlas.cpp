/*
 * Collects the code points and sizes the interface asks for and bakes them into an ImGui atlas on
 * demand. add_text, want and set_scale only record a change and set the dirty flag; build then
 * turns the records into glyph ranges and merges the faces of each family's chain into one font
 * per size. Between builds, font answers from the baked list with the closest match and records
 * what was missing, so a new size is drawn approximately until the next build. Each build
 * invalidates the font pointers handed out before it.
 */
#include "app/ui/font_atlas.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <imgui_freetype.h>

#include "core/fonts/font_catalog.hpp"

// Declares the first byte and the end of an embedded font; its size is the distance between the
// two symbols. C linkage below keeps the symbol names unmangled so that they match the embedded
// data.
#define RAVILO_UI_FONT(name) extern const unsigned char ravilo_ui_font_##name[], ravilo_ui_font_##name##_end[];
extern "C" {
RAVILO_UI_FONT(devanagari)
RAVILO_UI_FONT(arabic)
RAVILO_UI_FONT(cjk)
RAVILO_UI_FONT(dejavu_sans)
RAVILO_UI_FONT(dejavu_mono)
RAVILO_UI_FONT(phosphor)
}

namespace app::ui {
namespace {

std::span<const std::byte> between(const unsigned char* begin, const unsigned char* end) {
    return {reinterpret_cast<const std::byte*>(begin), static_cast<std::size_t>(end - begin)};
}

struct Block {
    char32_t first, last;
};

// Always baked: Latin with its extensions, spacing modifier letters (ʻ ʼ),
// Cyrillic with its supplement, general punctuation, arrows.
constexpr std::array base_blocks{Block{0x0020, 0x024F}, Block{0x02B0, 0x02FF}, Block{0x0400, 0x052F},
                                 Block{0x2000, 0x206F}, Block{0x2190, 0x21FF}, Block{0xFFFD, 0xFFFD}};

// Faces that join a family only when content shows their script.
struct ScriptFace {
    // Must equal the name used in the chains and in faces(), since build matches faces by it.
    std::string_view name;
    std::span<const Block> blocks;
};
constexpr std::array devanagari_blocks{Block{0x0900, 0x097F}, Block{0x1CD0, 0x1CFF}, Block{0xA8E0, 0xA8FF}};
constexpr std::array arabic_blocks{Block{0x0600, 0x06FF}, Block{0x0750, 0x077F}, Block{0x08A0, 0x08FF},
                                   Block{0xFB50, 0xFDFF}, Block{0xFE70, 0xFEFF}};
constexpr std::array cjk_blocks{Block{0x1100, 0x11FF}, Block{0x2E80, 0x2FDF}, Block{0x3000, 0x4DBF},
                                Block{0x4E00, 0x9FFF}, Block{0xA960, 0xA97F}, Block{0xAC00, 0xD7FF},
                                Block{0xF900, 0xFAFF}, Block{0xFE30, 0xFE4F}, Block{0xFF00, 0xFFEF}};
// The three CJK faces share one set of blocks, so a single Han, kana or Hangul code point brings
// in all of them.
constexpr std::array script_faces{
    ScriptFace{"noto-devanagari", devanagari_blocks}, ScriptFace{"noto-arabic", arabic_blocks},
    ScriptFace{"noto-jp", cjk_blocks}, ScriptFace{"noto-kr", cjk_blocks}, ScriptFace{"noto-sc", cjk_blocks}};

bool in_blocks(char32_t c, std::span<const Block> blocks) {
    return std::any_of(blocks.begin(), blocks.end(), [c](Block b) { return c >= b.first && c <= b.last; });
}

// Order is priority: when ImGui merges faces, a glyph already supplied by an earlier face is kept.
// A Han character found in both the JP and the SC face therefore comes from JP. The first face of
// a chain must not be a script face, because it is the base the others merge into.
constexpr std::array<std::string_view, 8> proportional_chain{
    "noto-sans", "phosphor", "dejavu-sans", "noto-devanagari", "noto-arabic", "noto-jp", "noto-kr", "noto-sc"};
constexpr std::array<std::string_view, 7> monospace_chain{
    "noto-sans-mono", "dejavu-mono", "noto-devanagari", "noto-arabic", "noto-jp", "noto-kr", "noto-sc"};
constexpr std::array<std::string_view, 9> strong_chain{"noto-sans-semibold", "noto-sans", "phosphor",
                                                       "dejavu-sans", "noto-devanagari", "noto-arabic",
                                                       "noto-jp", "noto-kr", "noto-sc"};

const std::vector<FaceSpec>& faces() {
    using core::fonts::bundled;
    using core::fonts::Generic;
    // Built on the first call and kept for the life of the program, so references to its elements
    // and the font bytes stay valid for the atlas.
    static const std::vector<FaceSpec> all{
        {"noto-sans", bundled(Generic::Sans, false, false).bytes, 0},
        {"noto-sans-semibold", bundled(Generic::Sans, true, false).bytes, 0},
        {"noto-sans-mono", bundled(Generic::Mono, false, false).bytes, 0},
        {"phosphor", between(ravilo_ui_font_phosphor, ravilo_ui_font_phosphor_end), 0},
        {"dejavu-sans", between(ravilo_ui_font_dejavu_sans, ravilo_ui_font_dejavu_sans_end), 0},
        {"dejavu-mono", between(ravilo_ui_font_dejavu_mono, ravilo_ui_font_dejavu_mono_end), 0},
        {"noto-devanagari", between(ravilo_ui_font_devanagari, ravilo_ui_font_devanagari_end), 0},
        {"noto-arabic", between(ravilo_ui_font_arabic, ravilo_ui_font_arabic_end), 0},
        // Debian's Regular collection: faces 0, 1 and 2 are JP, KR and SC.
        {"noto-jp", between(ravilo_ui_font_cjk, ravilo_ui_font_cjk_end), 0},
        {"noto-kr", between(ravilo_ui_font_cjk, ravilo_ui_font_cjk_end), 1},
        {"noto-sc", between(ravilo_ui_font_cjk, ravilo_ui_font_cjk_end), 2},
    };
    return all;
}

// Decodes well-formed UTF-8; malformed bytes are skipped.
template <typename Visit>
void each_code_point(std::string_view s, Visit visit) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto lead = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the sequence length; 0 marks a continuation byte or an
        // invalid lead.
        std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size()) { ++i; continue; }
        // Keeps the payload bits of the lead. For "é", C3 A9: n is 2, C3 & 1F is 3, and shifting
        // in 29 from the second byte gives U+00E9.
        char32_t c = n == 1 ? lead : lead & (0x7F >> n);
        bool ok = true;
        for (std::size_t k = 1; k < n; ++k) {
            auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) { ok = false; break; }
            c = (c << 6) | (b & 0x3F);
        }
        // Steps over one byte only, so a valid character right after a broken sequence is still
        // found.
        if (!ok) { ++i; continue; }
        visit(c);
        i += n;
    }
}

// Absorbs float rounding: 14.5 and 14.504 count as one size, 14.5 and 14.52 as two.
bool same_size(float a, float b) { return std::fabs(a - b) < 0.01f; }

} // namespace

const FaceSpec& builtin_face(std::string_view name) {
    for (const auto& face : faces())
        if (face.name == name) return face;
    // An unknown name falls back to noto-sans instead of failing.
    return faces().front();
}

std::span<const std::string_view> family_chain(Family family) {
    switch (family) {
    case Family::Proportional: return proportional_chain;
    case Family::Monospace: return monospace_chain;
    case Family::Strong: return strong_chain;
    }
    // Reached only for a value outside the enumeration.
    return proportional_chain;
}

FontAtlas::FontAtlas(float scale) : m_scale(scale) {
    // Body first: the first baked font is ImGui's default.
    m_sizes.insert({Family::Proportional, text_size::body});
    for (float size : {text_size::small, text_size::button}) m_sizes.insert({Family::Proportional, size});
    m_sizes.insert({Family::Strong, text_size::heading});
    m_sizes.insert({Family::Monospace, text_size::monospace});
}

void FontAtlas::add_text(std::string_view utf8) {
    each_code_point(utf8, [&](char32_t c) {
        // Control characters have no glyph, code points above FFFF do not fit the 16-bit ImWchar,
        // and the base blocks are baked anyway. Dropping the last also keeps ordinary Latin text
        // from causing rebuilds.
        if (c < 0x20 || c > 0xFFFF || in_blocks(c, base_blocks)) return;
        // Only a code point seen for the first time makes the atlas dirty, so passing the same
        // text every frame costs no rebuild.
        if (m_code_points.insert(c).second) m_dirty = true;
    });
}

void FontAtlas::want(Family family, float points) {
    // A plain set insertion would keep two nearly equal floats as separate sizes and bake both.
    for (const auto& [f, p] : m_sizes)
        if (f == family && same_size(p, points)) return;
    m_sizes.insert({family, points});
    m_dirty = true;
}

void FontAtlas::set_scale(float scale) {
    // Fonts are baked in pixels, so a real change of scale affects all of them: 15 points are 15
    // pixels at scale 1 and 22.5 at 1.5.
    if (same_size(scale, m_scale)) return;
    m_scale = scale;
    m_dirty = true;
}

void FontAtlas::build(ImFontAtlas& atlas) {
    atlas.Clear();
    atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    atlas.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
    // Clearing the atlas destroyed the fonts these entries point to.
    m_baked.clear();
    m_ranges.clear();

    std::vector<ImWchar> ranges;
    for (Block b : base_blocks) {
        ranges.push_back(static_cast<ImWchar>(b.first));
        ranges.push_back(static_cast<ImWchar>(b.last));
    }
    for (auto it = m_code_points.begin(); it != m_code_points.end();) {
        char32_t first = *it, last = *it;
        // The set is sorted, so one pass joins neighbours into runs: 4E00, 4E01 and 4E03 become
        // the pairs 4E00 to 4E01 and 4E03 to 4E03.
        for (++it; it != m_code_points.end() && *it == last + 1; ++it) last = *it;
        ranges.push_back(static_cast<ImWchar>(first));
        ranges.push_back(static_cast<ImWchar>(last));
    }
    // ImGui reads pairs up to a zero. No pair contains one, since add_text rejects everything
    // below 20 hex.
    ranges.push_back(0);
    m_ranges.push_back(std::move(ranges));
    // Taken after the move into m_ranges: the atlas keeps this pointer and reads it in Build, when
    // the local vector is gone.
    const ImWchar* glyphs = m_ranges.back().data();

    // A script face is needed once any collected code point lies in its blocks; faces not listed
    // in script_faces always are. This keeps the large CJK faces out of the atlas for Latin-only
    // content.
    auto needed = [&](std::string_view name) {
        for (const auto& script : script_faces) {
            if (script.name != name) continue;
            return std::any_of(m_code_points.begin(), m_code_points.end(),
                               [&](char32_t c) { return in_blocks(c, script.blocks); });
        }
        return true;
    };

    // The body size first, so that it is ImGui's default font.
    std::vector<std::pair<Family, float>> order(m_sizes.begin(), m_sizes.end());
    // The set orders by family and then size, which would put small at 12.5 ahead of body at 15.
    // The partition moves body to the front and leaves the rest in order.
    std::stable_partition(order.begin(), order.end(), [](const auto& s) {
        return s.first == Family::Proportional && same_size(s.second, text_size::body);
    });
    for (const auto& [family, points] : order) {
        ImFont* font = nullptr;
        for (std::string_view name : family_chain(family)) {
            if (!needed(name)) continue;
            const FaceSpec& face = builtin_face(name);
            ImFontConfig config;
            config.FontDataOwnedByAtlas = false;
            config.FontNo = face.index;
            // The first face creates the font; each later one adds its glyphs to that same font.
            config.MergeMode = font != nullptr;
            config.PixelSnapH = true;
            config.GlyphRanges = glyphs;
            auto* data = const_cast<std::byte*>(face.bytes.data()); // never written: the atlas does not own it
            ImFont* added = atlas.AddFontFromMemoryTTF(data, static_cast<int>(face.bytes.size()),
                                                       points * m_scale, &config);
            if (!font) font = added;
        }
        m_baked.push_back({family, points, font});
    }
    atlas.Build();
    m_dirty = false;
}

ImFont* FontAtlas::font(Family family, float points) {
    Baked* nearest = nullptr;
    for (auto& baked : m_baked) {
        if (baked.family != family) continue;
        if (same_size(baked.points, points)) return baked.font;
        // On a tie the size baked earlier wins.
        if (!nearest || std::fabs(baked.points - points) < std::fabs(nearest->points - points)) nearest = &baked;
    }
    // Asking for a size is enough to get it baked. With Strong baked only at 22, a request for 17
    // returns the 22 font now and marks the atlas dirty.
    want(family, points);
    if (nearest) return nearest->font;
    // With no font of the family, the first baked one, body, stands in; before the first build the
    // result is null.
    return m_baked.empty() ? nullptr : m_baked.front().font;
}

bool FontAtlas::has_glyph(Family family, float points, char32_t code_point) {
    // Goes through font, so a query for a size not yet baked also requests it.
    ImFont* f = font(family, points);
    return f && code_point <= 0xFFFF && f->FindGlyphNoFallback(static_cast<ImWchar>(code_point)) != nullptr;
}

} // namespace app::ui
