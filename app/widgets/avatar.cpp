/*
 * Draws a round, clickable avatar from a texture or, without one, from initials on a coloured
 * disc. Letters and colour are computed afresh from the name and the seed, so the same account
 * looks the same everywhere without stored state. Upper-casing goes through ICU, so names in any
 * script work.
 */
#include "app/widgets/avatar.hpp"

#include <array>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "app/ui/basic_widgets.hpp"
#include "app/ui/theme.hpp"
#include "app/widgets/region.hpp"
#include "core/text/utf8.hpp"

namespace app::widgets::avatar {
namespace {

// The colour is picked by remainder, so changing the order or number of entries gives existing
// users other colours.
constexpr std::array<ImU32, 8> palette = {
    IM_COL32(0x25, 0x63, 0xEB, 255), IM_COL32(0x7C, 0x3A, 0xED, 255), IM_COL32(0x08, 0x91, 0xB2, 255),
    IM_COL32(0xEA, 0x58, 0x0C, 255), IM_COL32(0x05, 0x96, 0x69, 255), IM_COL32(0xDB, 0x27, 0x77, 255),
    IM_COL32(0xCA, 0x8A, 0x04, 255), IM_COL32(0x4F, 0x46, 0xE5, 255),
};

// ICU works in UTF-16, where one code point can take two units. The output has more room because
// upper case can be longer: "ß" becomes "SS". On failure the character is returned as it was.
std::string upper(char32_t c) {
    const UChar32 one = static_cast<UChar32>(c);
    UChar source[2];
    int32_t length = 0;
    U16_APPEND_UNSAFE(source, length, one);
    UChar out[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = u_strToUpper(out, 8, source, length, "", &status);
    if (U_FAILURE(status))
        return core::text::utf8::encode(std::u32string(1, c));
    std::u32string code_points;
    for (int32_t i = 0; i < n;) {
        UChar32 cp;
        U16_NEXT(out, i, n, cp);
        code_points += static_cast<char32_t>(cp);
    }
    return core::text::utf8::encode(code_points);
}

} // namespace

std::string initials(std::string_view name) {
    std::string out;
    int found = 0;
    bool in_word = false, taken = false;
    for (char32_t c : core::text::utf8::decode(name)) {
        if (core::text::utf8::is_white_space(c)) {
            in_word = false;
            continue;
        }
        if (!in_word) {
            in_word = true;
            taken = false;
        }
        // A word without a letter or digit does not count towards the two, and leading punctuation
        // is skipped: "(x) -- 7up" gives "X7".
        if (!taken && found < 2 && u_isalnum(static_cast<UChar32>(c))) {
            out += upper(c);
            taken = true;
            ++found;
        }
    }
    return out.empty() ? "?" : out;
}

// Seeds of opposite sign share a colour: 9 and -9 both give 9 % 8 = 1, the second entry.
ImU32 avatar_colour(std::int64_t seed) {
    // The magnitude without negating INT64_MIN.
    const std::uint64_t magnitude = seed < 0 ? 0 - static_cast<std::uint64_t>(seed) : static_cast<std::uint64_t>(seed);
    return palette[magnitude % palette.size()];
}

bool avatar(ui::Ui& ui, std::string_view id, float points, const platform::Texture* texture, std::string_view name,
            std::int64_t seed) {
    const float size = ui.px(points);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max(min.x + size, min.y + size);
    const ImVec2 centre(min.x + size / 2, min.y + size / 2);
    // The button reserves the space and takes the click; the picture is then painted over it.
    const bool clicked = ImGui::InvisibleButton(std::string(id).c_str(), ImVec2(size, size));
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    if (texture) {
        draw->AddImageRounded(texture->id(), min, max, ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE, size / 2);
    } else {
        draw->AddCircleFilled(centre, size / 2, avatar_colour(seed), 48);
        const std::string letters = initials(name);
        ui.fonts().add_text(letters);
        // Letters are two fifths of the diameter: 16 points in a 40-point avatar.
        ImFont* font = font_at(ui, ui::Family::Strong, points * 0.4f);
        const ImVec2 text = text_size(font, letters);
        draw_text(font, ImVec2(centre.x - text.x / 2, centre.y - text.y / 2), IM_COL32_WHITE, letters);
    }
    if (hovered) {
        // The ring lies just outside the disc and takes no layout space.
        draw->AddCircle(centre, size / 2 + ui.px(1), packed(theme::accent(ui.visuals().dark)), 48, ui.px(2));
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }
    ui.probes().record({std::string(id), ui::Role::Button, texture ? std::string("picture") : initials(name),
                        rect_of(min, max), true, hovered});
    return clicked;
}

} // namespace app::widgets::avatar
