/*
 * Checks that the font atlas holds a glyph for whatever the interface draws, so that no text falls
 * back to a placeholder. The tests register texts with add_text and sizes with want, then draw a
 * frame, which rebuilds the atlas; has_glyph is asked only after that. The script test skips the
 * registering and relies on drawing a label to bring the missing faces in. Two small helpers
 * convert between UTF-8 and code points, so expectations can be checked one character at a time.
 */
#include "app/ui/font_atlas.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/i18n/i18n.hpp"
#include "app/testing/scenes.hpp"
#include "app/ui/widgets.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::ui {
namespace {

// Decodes UTF-8 into code points. The input must be well formed, as continuation bytes are not
// checked.
std::vector<char32_t> code_points(std::string_view utf8) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the length n, and 0x7F >> n keeps its payload bits. For the bytes D0
        // B4, n is 2 and the mask 0x1F, leaving 0x10; shifting by 6 and adding 0x34 gives U+0434.
        int n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? lead : lead & (0x7F >> n);
        for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(c);
        i += static_cast<std::size_t>(n);
    }
    return out;
}

// Encodes one code point as exactly three bytes, which is right only for U+0800 to U+FFFF. The
// icons lie in that range: U+E06C becomes EE 81 AC.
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
    // Texts, icons and sizes must all be registered before the frame below, so that one rebuild
    // covers them.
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
            // Icons belong to the proportional and strong families only. This also shows that
            // has_glyph can answer no, which gives the checks above their meaning.
            EXPECT_FALSE(fonts.has_glyph(Family::Monospace, text_size::monospace, icon))
                << std::hex << static_cast<unsigned>(icon);
        }
    }
    // Nothing may be left waiting for another rebuild, or the answers above would describe an
    // atlas about to change.
    EXPECT_FALSE(fonts.dirty());
}

// Every icon the screens, widgets and dialogs draw.
constexpr char32_t interface_icons[] = {
    0xE036, 0xE038, 0xE03E, 0xE058, 0xE05C, 0xE06C, 0xE08E, 0xE094, 0xE098, 0xE0A0, 0xE0AA, 0xE0CE, 0xE0E6,
    0xE0EE, 0xE0F4, 0xE108, 0xE136, 0xE138, 0xE13A, 0xE13C, 0xE150, 0xE166, 0xE16E, 0xE184, 0xE18A, 0xE198,
    0xE1A0, 0xE1AA, 0xE1AE, 0xE1BC, 0xE1CA, 0xE1DA, 0xE208, 0xE20C, 0xE218, 0xE21E, 0xE220, 0xE224, 0xE230,
    0xE236, 0xE23A, 0xE248, 0xE24A, 0xE256, 0xE270, 0xE272, 0xE292, 0xE296, 0xE2A2, 0xE2C2, 0xE2CA, 0xE2CE,
    0xE2D6, 0xE2E2, 0xE2F2, 0xE2F6, 0xE308, 0xE30C, 0xE30E, 0xE310, 0xE32A, 0xE330, 0xE348, 0xE392, 0xE3AC,
    0xE3B2, 0xE3B4, 0xE3B8, 0xE3D4, 0xE3DC, 0xE3DE, 0xE3F0, 0xE428, 0xE42A, 0xE434, 0xE45E, 0xE466, 0xE472,
    0xE476, 0xE480, 0xE482, 0xE484, 0xE486, 0xE48A, 0xE4A2, 0xE4A6, 0xE4A8, 0xE4C4, 0xE4E0, 0xE4E2, 0xE4F2,
    0xE4F6, 0xE534, 0xE536, 0xE542, 0xE544, 0xE546, 0xE586, 0xE596, 0xE59E, 0xE5A0, 0xE5A2, 0xE5BC, 0xE5BE,
    0xE5C0, 0xE5C2, 0xE5C4, 0xE5DE, 0xE5E8, 0xE606, 0xE60C, 0xE610, 0xE61E, 0xE626, 0xE62C, 0xE654, 0xE67C,
    0xE6A2, 0xE6EE, 0xE6F0, 0xE702, 0xE83C, 0xE8F2, 0xE958, 0xE960, 0xEA1C, 0xEA1E, 0xEA24, 0xEA48, 0xEAB6,
    0xEAB8, 0xEAE0, 0xEAF0, 0xEAF4, 0xEB16, 0xEB1C, 0xEB1E, 0xEB20, 0xEB22, 0xEB35, 0xEB44, 0xEB6A, 0xEBA4,
    0xEBB6, 0xEBE4, 0xEC76, 0xEC96, 0xEC98, 0xEC9A, 0xED34, 0xED3C, 0xED3E, 0xED4A, 0xEDF2,
};

TEST(FontAtlas, EveryCatalogTextAndInterfaceIconDrawsWithoutFallback) {
    testing::UiHarness harness;
    auto& fonts = harness.fonts();
    i18n::I18n texts("en");
    // Serves as the list of characters to check and as the hint in a failure message. emplace
    // keeps the first key found, so a character shared by many texts is checked once.
    std::map<char32_t, std::string> first_use; // code point -> a key that has it
    for (const auto& [locale, catalog] : texts.catalogs) {
        ASSERT_FALSE(catalog.empty()) << i18n::locale_code(locale);
        for (const auto& [key, text] : catalog) {
            fonts.add_text(text);
            // Control characters such as line breaks are skipped, as they have no glyph to draw.
            for (char32_t c : code_points(text))
                if (c >= 0x20) first_use.emplace(c, std::string(i18n::locale_code(locale)) + " " + key);
        }
    }
    for (char32_t icon : interface_icons) {
        fonts.add_text(utf8_of(icon));
        // An icon that a catalog text already uses keeps that key as its hint.
        first_use.emplace(icon, "icon");
    }
    for (float size : {text_size::small, text_size::body, text_size::heading}) {
        fonts.want(Family::Proportional, size);
        fonts.want(Family::Strong, size);
    }
    harness.frame([](Ui&) {}); // rebuilds the atlas
    // Stops here if one frame did not take in all that was registered, since each check below
    // would then fail for the same reason.
    ASSERT_FALSE(fonts.dirty());
    for (const auto& [c, where] : first_use)
        for (Family family : {Family::Proportional, Family::Strong})
            EXPECT_TRUE(fonts.has_glyph(family, text_size::body, c))
                << "U+" << std::hex << static_cast<unsigned>(c) << " of " << where << " in family "
                << static_cast<int>(family);
}

// The cases share one harness, so their order matters: the first character of each text must still
// be missing after the scripts before it have joined. The Chinese case therefore starts with a
// character that the Japanese text does not contain.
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
        // No add_text or want is called here, so drawing the label must itself make the atlas
        // notice the missing characters and rebuild.
        harness.settle([&](Ui& ui) { ImGui::Begin("content"); label(ui, "content", c.text); ImGui::End(); });
        // The new face has to join all three families, not just the one the label is drawn in.
        for (Family family : {Family::Proportional, Family::Strong, Family::Monospace})
            for (char32_t cp : code_points(c.text))
                EXPECT_TRUE(fonts.has_glyph(family, family == Family::Monospace ? text_size::monospace : text_size::body, cp))
                    << std::hex << static_cast<unsigned>(cp);
    }
}

TEST(FontAtlas, HeadingIsSemiboldAndWiderThanRegular) {
    testing::UiHarness harness;
    // Fonts can be fetched only after a frame has built the atlas.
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
    // Draws again so that the heading size just requested for the regular family is built.
    harness.frame([](Ui&) {});
    // The font is fetched again instead of reusing the pointer above, because a rebuild can
    // replace the ImFont objects. Both calls measure the same string at size 22 without a width
    // limit, so only the glyph advances can make a difference.
    float bold = fonts.font(Family::Strong, text_size::heading)->CalcTextSizeA(22, FLT_MAX, 0, "Ravilo Rovidiz").x;
    float plain = fonts.font(Family::Proportional, text_size::heading)->CalcTextSizeA(22, FLT_MAX, 0, "Ravilo Rovidiz").x;
    EXPECT_GT(bold, plain);
}

} // namespace
} // namespace app::ui
