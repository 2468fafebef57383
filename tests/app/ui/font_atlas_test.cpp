#include "app/ui/font_atlas.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/testing/scenes.hpp"
#include "app/ui/widgets.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::ui {
namespace {

std::vector<char32_t> code_points(std::string_view utf8) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        auto lead = static_cast<unsigned char>(utf8[i]);
        int n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? lead : lead & (0x7F >> n);
        for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(c);
        i += static_cast<std::size_t>(n);
    }
    return out;
}

std::string utf8_of(char32_t c) {
    std::string s;
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
    return s;
}

TEST(FontAtlas, SpecimenDrawsEveryCodePointWithoutFallback) {
    testing::UiHarness harness;
    auto& fonts = harness.fonts();
    for (auto line : testing::specimen_lines()) fonts.add_text(line);
    for (char32_t icon : testing::specimen_icons()) fonts.add_text(utf8_of(icon));
    for (float size : testing::specimen_sizes()) fonts.want(Family::Proportional, size);
    harness.frame([](Ui&) {}); // rebuilds the atlas

    for (float size : testing::specimen_sizes()) {
        for (auto line : testing::specimen_lines())
            for (char32_t c : code_points(line))
                EXPECT_TRUE(fonts.has_glyph(Family::Proportional, size, c))
                    << "U+" << std::hex << static_cast<unsigned>(c) << " at " << size << " points";
        for (char32_t icon : testing::specimen_icons()) {
            EXPECT_TRUE(fonts.has_glyph(Family::Proportional, size, icon)) << std::hex << static_cast<unsigned>(icon);
            EXPECT_TRUE(fonts.has_glyph(Family::Strong, text_size::heading, icon)) << std::hex << static_cast<unsigned>(icon);
            EXPECT_FALSE(fonts.has_glyph(Family::Monospace, text_size::monospace, icon))
                << std::hex << static_cast<unsigned>(icon);
        }
    }
    EXPECT_FALSE(fonts.dirty());
}

TEST(FontAtlas, ScriptFacesJoinWhenContentShowsTheirScript) {
    struct Case {
        const char* script;
        std::string_view text;
    };
    const Case cases[] = {
        {"Devanagari", "\u0928\u092E\u0938\u094D\u0924\u0947"},
        {"Arabic", "\u0645\u0631\u062D\u0628\u0627"},
        {"Japanese", "\u65E5\u672C\u8A9E\u3072\u3089\u304C\u306A"},
        {"Korean", "\uD55C\uAD6D\uC5B4"},
        {"Chinese", "\u4E2D\u6587\u6C49\u5B57"},
    };
    testing::UiHarness harness;
    auto& fonts = harness.fonts();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_FALSE(fonts.has_glyph(Family::Proportional, text_size::body, code_points(c.text).front()));
        harness.settle([&](Ui& ui) { ImGui::Begin("content"); label(ui, "content", c.text); ImGui::End(); });
        for (Family family : {Family::Proportional, Family::Strong, Family::Monospace})
            for (char32_t cp : code_points(c.text))
                EXPECT_TRUE(fonts.has_glyph(family, family == Family::Monospace ? text_size::monospace : text_size::body, cp))
                    << std::hex << static_cast<unsigned>(cp);
    }
}

TEST(FontAtlas, HeadingIsSemiboldAndWiderThanRegular) {
    testing::UiHarness harness;
    harness.frame([](Ui&) {});
    auto& fonts = harness.fonts();
    ImFont* strong = fonts.font(Family::Strong, text_size::heading);
    ImFont* regular = fonts.font(Family::Proportional, text_size::body);
    ASSERT_NE(strong, nullptr);
    ASSERT_NE(regular, nullptr);
    EXPECT_FLOAT_EQ(strong->FontSize, text_size::heading);
    EXPECT_FLOAT_EQ(regular->FontSize, text_size::body);
    // The same size in both families: semibold advances are wider.
    fonts.want(Family::Proportional, text_size::heading);
    harness.frame([](Ui&) {});
    float bold = fonts.font(Family::Strong, text_size::heading)->CalcTextSizeA(22, FLT_MAX, 0, "Ravilo Rovidiz").x;
    float plain = fonts.font(Family::Proportional, text_size::heading)->CalcTextSizeA(22, FLT_MAX, 0, "Ravilo Rovidiz").x;
    EXPECT_GT(bold, plain);
}

} // namespace
} // namespace app::ui
