/*
 * Checks colours as presentation XML writes them: hex text, theme slots, modifiers such as lumMod,
 * and fills. Most tests load one fixed theme into a Palette, resolve small XML snippets against it
 * and compare the resulting RGB values. An optional colour map re-points the slots before the
 * lookup. Elements are matched with or without a namespace prefix.
 */
#include <gtest/gtest.h>

#include "core/package/xml.hpp"
#include "core/presentation/color.hpp"

namespace {

using namespace core::document;
using presentation::color::Color;
using presentation::color::Palette;
using presentation::color::Rgb;

xml::Element parse(const std::string& text) { return xml::parse(text).value(); }

// The parsed theme and map die when this function returns, while the tests go on using the
// palette, so load must not keep pointers into them. An empty string stands for no map, and
// aliases such as bg1 then fall back to the usual slots.
Palette standard(const std::string& colour_map = "") {
    const auto theme = parse(
        "<a:theme xmlns:a=\"urn:a\"><a:themeElements><a:clrScheme name=\"x\">"
        "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1><a:lt1><a:srgbClr val=\"FFFFFF\"/></a:lt1>"
        "<a:dk2><a:srgbClr val=\"44546A\"/></a:dk2><a:lt2><a:srgbClr val=\"E7E6E6\"/></a:lt2>"
        "<a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1><a:accent2><a:srgbClr val=\"ED7D31\"/></a:accent2>"
        "<a:accent3><a:srgbClr val=\"A5A5A5\"/></a:accent3><a:accent4><a:srgbClr val=\"FFC000\"/></a:accent4>"
        "<a:accent5><a:srgbClr val=\"5B9BD5\"/></a:accent5><a:accent6><a:srgbClr val=\"70AD47\"/></a:accent6>"
        "<a:hlink><a:srgbClr val=\"0563C1\"/></a:hlink><a:folHlink><a:srgbClr val=\"954F72\"/></a:folHlink>"
        "</a:clrScheme></a:themeElements></a:theme>");
    if (colour_map.empty()) return Palette::load(&theme, nullptr);
    const auto map = parse(colour_map);
    return Palette::load(&theme, &map);
}

// Turns a colour that cannot be resolved into "none", so that failures fit in the same table as
// hex values.
std::string resolved(const Palette& palette, const std::string& element) {
    auto rgb = palette.color(parse(element));
    return rgb ? Color::hex(*rgb) : "none";
}

TEST(PresentationColor, HexInput) {
    // Surrounding spaces, leading # signs and letter case do not matter, but exactly six hex
    // digits must remain.
    const struct {
        const char* text;
        std::optional<Rgb> expected;
    } cases[] = {
        {"  ##1a2B3c ", Rgb{0x1A, 0x2B, 0x3C}}, {"abc", std::nullopt},    {"#1234567", std::nullopt},
        {"12345g", std::nullopt},               {"", std::nullopt},       {"000000", Rgb{0, 0, 0}},
    };
    for (const auto& c : cases) {
        auto colour = Color::parse_hex(c.text);
        if (!c.expected) {
            EXPECT_FALSE(colour) << c.text;
            continue;
        }
        ASSERT_TRUE(colour) << c.text;
        EXPECT_EQ(std::get<Rgb>(colour->value), *c.expected) << c.text;
    }
    // Single-digit values are padded: 5 is written as 05.
    EXPECT_EQ(Color::hex(Rgb{5, 160, 255}), "05A0FF");
    EXPECT_EQ(Color::hex(Rgb{0, 0, 0}), "000000");
    const auto element = Color::rgb(Rgb{255, 0, 128}).element("a");
    EXPECT_EQ(element.name, "a:srgbClr");
    EXPECT_EQ(element.attr("val"), "FF0080");
    EXPECT_EQ(Color::scheme("accent1").solid_fill("").to_xml(), "<solidFill><schemeClr val=\"accent1\"/></solidFill>");
}

TEST(PresentationColor, ModifierVectors) {
    const Palette palette = standard();
    // Values are in thousandths of a percent, so 75000 is 75%. Shade scales each channel: 75% of
    // 44 72 C4 is 51, 85.5 and 147, rounded to 33 56 93. Tint scales the distance to white: for 44
    // at 40%, 255 - 187 * 0.4 is 180, or B4. LumMod multiplies the lightness and lumOff adds to
    // it, so black with 65% and 35% gets a lightness of 0.35, or 59 in each channel.
    const struct {
        const char* element;
        const char* expected;
    } cases[] = {
        {"<schemeClr val=\"accent1\"><lumMod val=\"75000\"/></schemeClr>", "2F5597"},
        {"<schemeClr val=\"accent1\"><lumMod val=\"60000\"/><lumOff val=\"40000\"/></schemeClr>", "8FABDB"},
        {"<schemeClr val=\"accent1\"><tint val=\"40000\"/></schemeClr>", "B4C7E7"},
        {"<schemeClr val=\"accent1\"><shade val=\"75000\"/></schemeClr>", "335693"},
        {"<srgbClr val=\"ED7D31\"><shade val=\"50000\"/></srgbClr>", "773F19"},
        {"<srgbClr val=\"FFFFFF\"><lumMod val=\"85000\"/></srgbClr>", "D9D9D9"},
        {"<srgbClr val=\"000000\"><lumMod val=\"65000\"/><lumOff val=\"35000\"/></srgbClr>", "595959"},
        {"<srgbClr val=\"808080\"><lumOff val=\"10000\"/></srgbClr>", "9A9A9A"},
        {"<srgbClr val=\"808080\"><lumMod val=\"50000\"/></srgbClr>", "404040"},
        {"<srgbClr val=\"4472C4\"><lumMod val=\"abc\"/></srgbClr>", "4472C4"},
        {"<srgbClr val=\"4472C4\"><alpha val=\"50000\"/></srgbClr>", "4472C4"},
        {"<srgbClr val=\"4472C4\"><comp/></srgbClr>", "4472C4"},
        {"<schemeClr val=\"phClr\"/>", "none"},
        {"<schemeClr val=\"bg1\"/>", "FFFFFF"},
        {"<schemeClr val=\"tx2\"/>", "44546A"},
        {"<sysClr val=\"window\"/>", "none"},
        {"<prstClr val=\"red\"/>", "none"},
        {"<srgbClr val=\"12345\"/>", "none"},
    };
    // An unreadable value and the alpha and comp modifiers leave the base colour as it is, whereas
    // an unknown base colour gives "none".
    for (const auto& c : cases) EXPECT_EQ(resolved(palette, c.element), c.expected) << c.element;
}

TEST(PresentationColor, PaletteLoading) {
    // A system colour takes its value from lastClr, since its name alone says nothing about the
    // RGB value.
    EXPECT_EQ(standard().get("dk1"), (Rgb{0, 0, 0}));
    const Palette dark = standard("<p:clrMap xmlns:p=\"urn:p\" bg1=\"dk1\" tx1=\"lt1\"/>");
    EXPECT_EQ(dark.get("bg1"), (Rgb{0, 0, 0}));
    EXPECT_EQ(dark.get("tx1"), (Rgb{255, 255, 255}));
    // The namespace declaration is an attribute of the map too, but it must not become a slot.
    EXPECT_FALSE(dark.get("xmlns:p"));
    // A re-pointed slot changes every later alias.
    const Palette moved = standard("<clrMap accent1=\"accent2\" bg2=\"accent1\"/>");
    // The map is applied entry by entry: accent1 first takes ED7D31 from accent2, and bg2 then
    // reads the changed accent1. Reading the original theme would give 4472C4 instead.
    EXPECT_EQ(moved.get("bg2"), (Rgb{0xED, 0x7D, 0x31}));

    const auto no_last = parse("<theme><clrScheme><dk1><sysClr val=\"windowText\"/></dk1></clrScheme></theme>");
    EXPECT_FALSE(Palette::load(&no_last, nullptr).get("dk1"));
    // Null is allowed for both the theme and the map and gives an empty palette.
    EXPECT_TRUE(Palette::load(nullptr, nullptr).empty());
    EXPECT_TRUE(Palette::load(nullptr, nullptr).swatches().empty());

    const auto swatches = standard().swatches();
    ASSERT_EQ(swatches.size(), 8u);
    // The first half of each pair is the scheme colour by name, not its RGB value. The order is
    // fixed as well: text, then background, with accent6 last.
    EXPECT_EQ(swatches[0].first, Color::scheme("tx1"));
    EXPECT_EQ(swatches[1].first, Color::scheme("bg1"));
    EXPECT_EQ(swatches[7].first, Color::scheme("accent6"));
}

TEST(PresentationColor, Fills) {
    using presentation::color::FillResult;
    const Palette palette = standard();
    // The result names are easily confused: an explicit noFill, an empty solidFill and a picture
    // fill give Uncoloured, while properties without any fill element give NoFill. The first fill
    // element decides, so the solidFill after noFill is ignored. A gradient is reduced to the
    // colour of its first stop.
    const struct {
        const char* properties;
        FillResult expected;
    } cases[] = {
        {"<spPr><noFill/><solidFill><srgbClr val=\"FF0000\"/></solidFill></spPr>", presentation::color::Uncoloured{}},
        {"<spPr><xfrm/></spPr>", presentation::color::NoFill{}},
        {"<spPr><solidFill><srgbClr val=\"FF0000\"/></solidFill></spPr>", Rgb{255, 0, 0}},
        {"<spPr><solidFill/></spPr>", presentation::color::Uncoloured{}},
        {"<spPr><gradFill><gsLst><gs pos=\"0\"><schemeClr val=\"accent2\"/></gs><gs pos=\"1\"><srgbClr "
         "val=\"000000\"/></gs></gsLst></gradFill></spPr>",
         Rgb{0xED, 0x7D, 0x31}},
        {"<spPr><blipFill/></spPr>", presentation::color::Uncoloured{}},
    };
    for (const auto& c : cases) EXPECT_EQ(palette.fill(parse(c.properties)), c.expected) << c.properties;
}

} // namespace
