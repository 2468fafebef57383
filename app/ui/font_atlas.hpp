// The interface's fonts: named faces chained into three families and baked
// at the sizes in use. Glyphs come from the texts the interface shows plus
// fixed ranges (Latin Extended, modifier letters, Cyrillic, punctuation,
// arrows); Devanagari, Arabic and CJK faces join only when content needs
// them. Dear ImGui 1.86 bakes fixed sizes, so a new size or code point marks
// the atlas for a rebuild between frames.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

namespace app::ui {

enum class Family : std::uint8_t { Proportional, Monospace, Strong };

struct FaceSpec {
    std::string name; // the font key: "noto-sans", "phosphor", …
    std::span<const std::byte> bytes;
    int index = 0; // face in a collection
};

// The built-in faces by name.
const FaceSpec& builtin_face(std::string_view name);

// The faces of a family in fallback order, by name.
std::span<const std::string_view> family_chain(Family family);

// Sizes in points of the text styles: heading 22, body 15, button 14.5,
// small 12.5, monospace 13.5.
namespace text_size {
inline constexpr float heading = 22.0f;
inline constexpr float body = 15.0f;
inline constexpr float button = 14.5f;
inline constexpr float small = 12.5f;
inline constexpr float monospace = 13.5f;
} // namespace text_size

class FontAtlas {
public:
    // `scale` is pixels per point.
    explicit FontAtlas(float scale = 1.0f);

    // Texts of the interface or of content: code points not yet baked mark
    // the atlas dirty (and may bring in a script's face).
    void add_text(std::string_view utf8);
    // A size not yet baked marks the atlas dirty.
    void want(Family family, float points);
    void set_scale(float scale);
    float scale() const { return m_scale; }

    bool dirty() const { return m_dirty; }
    // Clears `atlas` and bakes every wanted family and size into it; the
    // caller re-uploads the texture. UI thread, outside a frame.
    void build(ImFontAtlas& atlas);

    // The baked font of this family nearest to `points`; a size not baked
    // yet is wanted for the next build. Valid until the next build.
    ImFont* font(Family family, float points);
    // Whether a face of the family's chain has the glyph (no fallback drawn).
    bool has_glyph(Family family, float points, char32_t code_point);

private:
    struct Baked {
        Family family;
        float points;
        ImFont* font;
    };

    float m_scale;
    bool m_dirty = true;
    std::set<char32_t> m_code_points;
    std::set<std::pair<Family, float>> m_sizes;
    std::vector<Baked> m_baked;
    std::vector<std::vector<ImWchar>> m_ranges; // must outlive the atlas build
};

} // namespace app::ui
