/*
 * Checks the style side of the OpenDocument reader: turning attribute values into points, colours
 * and numbers, resolving styles through their parents, and separating what the model can hold from
 * what must be kept as markup. The value tests call the parsing and formatting functions directly.
 * The sheet tests parse markup into an element tree, build a StyleSheet from pointers to one or
 * more roots and then query it by style name. Most of these keep the tree in a local variable
 * declared before the sheet, so that it outlives it.
 */
#include "core/odt/styles.hpp"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "core/odt/reader.hpp"
#include "core/package/xml.hpp"
#include "tests/core/odt/odt_fixture.hpp"

namespace core::document::odt {
namespace {

// For markup that has to parse: the result is opened without a check.
xml::Element parsed(std::string_view text) { return xml::parse(text).value(); }

// The tree is handed to the caller through holder, because build() receives only a pointer to it
// and a local tree would be gone on return.
StyleSheet sheet_of(const odt_fixture::Parts& parts, xml::Element& holder) {
    holder = parsed(odt_fixture::flat(parts));
    return StyleSheet::build({&holder});
}

TEST(OdtValues, LengthsAreReadIntoPoints) {
    // An inch is 72 points, so 2.54cm gives 72, 2pc gives 24 and 4px, at 96 to the inch, gives 3.
    // Spaces around the value and before the unit are allowed, as are a sign and an exponent. No
    // value comes back for a missing or relative unit, a decimal comma, a doubled sign, infinity,
    // not-a-number, or a number too large for a float.
    const struct {
        std::string_view text;
        std::optional<float> points;
    } cases[] = {
        {"2.54cm", 72.0f},  {" 3mm ", 8.503937f}, {"1in", 72.0f},     {"2pc", 24.0f},    {"4px", 3.0f},
        {"12pt", 12.0f},    {"-0.5cm", -14.173229f}, {"1e1pt", 10.0f}, {"+2pt", 2.0f},    {"12", std::nullopt},
        {"1,5cm", std::nullopt}, {"10 em", std::nullopt}, {"120%", std::nullopt}, {"infpt", std::nullopt},
        {"nanpt", std::nullopt}, {"1e999pt", std::nullopt}, {"p", std::nullopt}, {"--1pt", std::nullopt},
        {"2 cm", 56.692913f},
    };
    for (const auto& c : cases) {
        auto got = parse_length(c.text);
        // Has to stop on a mismatch, since the comparison below opens both optionals.
        ASSERT_EQ(got.has_value(), c.points.has_value()) << c.text;
        if (got) {
            EXPECT_FLOAT_EQ(*got, *c.points) << c.text;
        }
    }
}

TEST(OdtValues, ColoursAreHashAndSixHexDigits) {
    EXPECT_EQ(parse_color("#FF8000"), (Rgb{255, 128, 0}));
    EXPECT_EQ(parse_color("#ff8000"), (Rgb{255, 128, 0}));
    // The last text is seven bytes long, the same as a valid colour, because its final letter
    // takes two bytes. Checking the length is therefore not enough; each digit has to be checked
    // too.
    for (auto bad : {"#FFF", "FF8000", "transparent", "#GG0000", "#ff80000", "#ff80\xC3\xA9"})
        EXPECT_FALSE(parse_color(bad)) << bad;
}

TEST(OdtValues, NumbersAreShortestFixedText) {
    // The text is the shortest that reads back as the same float, hence "4.4449997" for 7 *
    // 0.635f, whose rounding error must show. Small values are written without an exponent, and
    // negative zero loses its sign.
    const struct {
        float value;
        std::string_view text;
    } cases[] = {{12.0f, "12"}, {10.5f, "10.5"}, {-18.0f, "-18"}, {56.692913f, "56.692913"}, {0.00001f, "0.00001"},
                 {7 * 0.635f, "4.4449997"}, {425.2f, "425.2"}, {0.0f, "0"}, {-0.0f, "0"}};
    for (const auto& c : cases)
        EXPECT_EQ(format_number(c.value), c.text);
    // The helpers add the unit to the number and write colours in lower case, as the parsers above
    // read them.
    EXPECT_EQ(points(72), "72pt");
    EXPECT_EQ(color_text({255, 128, 0}), "#ff8000");
}

TEST(OdtStyleSheet, TextAndParagraphPropertiesFollowTheTables) {
    // The properties are optionals, and an empty one equals neither true nor false. A check such
    // as bold == false therefore demands that the style says so. Weights are bold from 600 up, so
    // 599 is not. The sign of the text position decides between raised and lowered, and 0% is the
    // baseline. Relative font sizes and fixed line heights leave their field empty, because the
    // model holds only points for the one and a factor for the other. A column break counts as no
    // page break.
    const struct {
        std::string_view properties;
        std::function<bool(const StyleProps&)> check;
    } cases[] = {
        {R"(<style:text-properties fo:font-weight="700"/>)", [](auto& p) { return p.text.bold == true; }},
        {R"(<style:text-properties fo:font-weight="600"/>)", [](auto& p) { return p.text.bold == true; }},
        {R"(<style:text-properties fo:font-weight="599"/>)", [](auto& p) { return p.text.bold == false; }},
        {R"(<style:text-properties fo:font-weight="light"/>)", [](auto& p) { return p.text.bold == false; }},
        {R"(<style:text-properties fo:font-style="oblique"/>)", [](auto& p) { return p.text.italic == true; }},
        {R"(<style:text-properties style:text-position="33% 100%"/>)", [](auto& p) { return p.text.vertical == superscript; }},
        {R"(<style:text-properties style:text-position="-33% 100%"/>)", [](auto& p) { return p.text.vertical == subscript; }},
        {R"(<style:text-properties style:text-position="0% 100%"/>)", [](auto& p) { return p.text.vertical == baseline; }},
        {R"(<style:text-properties style:text-position="super 58%"/>)", [](auto& p) { return p.text.vertical == superscript; }},
        {R"(<style:text-properties fo:font-size="120%"/>)", [](auto& p) { return !p.text.size; }},
        {R"(<style:text-properties fo:background-color="transparent"/>)", [](auto& p) { return !p.text.highlight; }},
        {R"(<style:text-properties style:text-underline-style="dotted"/>)", [](auto& p) { return p.text.underline == true; }},
        {R"(<style:paragraph-properties fo:line-height="150%"/>)", [](auto& p) { return p.line_spacing == 1.5f; }},
        {R"(<style:paragraph-properties fo:line-height="0.6cm"/>)", [](auto& p) { return !p.line_spacing; }},
        {R"(<style:paragraph-properties fo:text-align="end"/>)", [](auto& p) { return p.align == Align::Right; }},
        {R"(<style:paragraph-properties fo:text-align="start"/>)", [](auto& p) { return p.align == Align::Left; }},
        {R"(<style:paragraph-properties fo:break-before="column"/>)", [](auto& p) { return p.break_before == false; }},
        {R"(<style:paragraph-properties fo:border-bottom="0.5pt solid #000"/>)", [](auto& p) { return p.border_bottom == true; }},
        {R"(<style:paragraph-properties fo:margin-left="1cm" fo:text-indent="-0.5cm"/>)",
         [](auto& p) { return std::abs(*p.indent_left - 28.346457f) < 1e-4f && std::abs(*p.first_line_indent + 14.173229f) < 1e-4f; }},
    };
    for (const auto& c : cases) {
        xml::Element root;
        auto sheet = sheet_of({.automatic = R"(<style:style style:name="P1" style:family="paragraph">)"
                                             + std::string(c.properties) + "</style:style>"},
                              root);
        // The false leaves the common styles out, so only what P1 itself says is tested.
        EXPECT_TRUE(c.check(sheet.resolve_with("P1", false))) << c.properties;
    }
}

TEST(OdtStyleSheet, ChainsPrecedenceAndRoles) {
    xml::Element root;
    // P1 and P2 lead straight to common styles, P3 goes through another automatic style to
    // Standard, and L1 and L2 are each other's parent.
    auto sheet = sheet_of(
        {.automatic =
             R"(<style:style style:name="P1" style:family="paragraph" style:parent-style-name="Heading_20_1"><style:paragraph-properties fo:text-align="center"/></style:style>)"
             R"(<style:style style:name="P2" style:family="paragraph" style:parent-style-name="Quotations"/>)"
             R"(<style:style style:name="P3" style:family="paragraph" style:parent-style-name="P4"><style:text-properties fo:font-weight="bold"/></style:style>)"
             R"(<style:style style:name="P4" style:family="paragraph" style:parent-style-name="Standard"><style:text-properties fo:font-style="italic" fo:font-weight="normal"/></style:style>)"
             R"(<style:style style:name="L1" style:family="paragraph" style:parent-style-name="L2"/>)"
             R"(<style:style style:name="L2" style:family="paragraph" style:parent-style-name="L1"/>)",
         .styles = R"(<style:style style:name="Standard" style:family="paragraph"><style:text-properties fo:font-size="12pt"/></style:style>)"
                   R"(<style:style style:name="Heading_20_1" style:family="paragraph"><style:text-properties fo:font-size="20pt"/></style:style>)"
                   R"(<style:style style:name="Quotations" style:family="paragraph"/>)"},
        root);
    auto p1 = sheet.resolve_with("P1", false);
    EXPECT_EQ(p1.align, Align::Center);
    // The 20pt belongs to the common parent and is left out when only automatic styles are asked
    // for.
    EXPECT_FALSE(p1.text.size);
    // A parent named like a heading does not make the style a heading, whereas the name Quotations
    // does give the quote role.
    EXPECT_EQ(sheet.role_of("P1"), Role::normal());
    EXPECT_EQ(sheet.role_of("P2"), Role::quote());
    auto p3 = sheet.resolve_with("P3", false);
    // The nearest style wins: P3's bold beats P4's normal weight, while italic is inherited from
    // P4 because P3 does not mention it.
    EXPECT_EQ(p3.text.bold, true);
    EXPECT_EQ(p3.text.italic, true);
    EXPECT_FALSE(p3.text.size);
    // With common styles included, the chain goes on to Standard and finds its 12pt.
    EXPECT_EQ(sheet.resolve_with("P3", true).text.size, 12.0f);
    // The parents form a loop, so the walk would not end by itself; it is cut off at 16 styles.
    EXPECT_EQ(sheet.chain("paragraph", "L1", true).size(), 16u);
    // An unknown name gives properties with nothing set, which here means an empty optional and
    // not a value of false.
    EXPECT_FALSE(sheet.resolve_with("missing", true).text.bold);
}

TEST(OdtStyleSheet, ContentStylesReplaceStylesPartOnes) {
    auto styles = parsed(std::string("<office:document-styles") + std::string(odt_fixture::declarations)
                         + R"(><office:automatic-styles><style:style style:name="P1" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/></style:style></office:automatic-styles></office:document-styles>)");
    auto content = parsed(std::string("<office:document-content") + std::string(odt_fixture::declarations)
                          + R"(><office:automatic-styles><style:style style:name="P1" style:family="paragraph"><style:paragraph-properties fo:text-align="justify"/></style:style></office:automatic-styles></office:document-content>)");
    // Both parts define P1. The content part comes last and its justify replaces the centring; the
    // two are not merged.
    auto sheet = StyleSheet::build({&styles, &content});
    EXPECT_EQ(sheet.resolve_with("P1", false).align, Align::Justify);
}

TEST(OdtStyleSheet, ListStyleLevels) {
    xml::Element root;
    // Levels are counted from 1 in the markup and from 0 in the array. The styles cover a level
    // past the end, a zero, a missing level, and numbers with a plus sign or too many digits.
    auto sheet = sheet_of({.automatic = R"(<text:list-style style:name="A"><text:list-level-style-number text:level="2"/><text:list-level-style-number text:level="11"/></text:list-style>)"
                                        R"(<text:list-style style:name="B"><text:list-level-style-number text:level="0"/></text:list-style>)"
                                        R"(<text:list-style style:name="C"><text:list-level-style-number/></text:list-style>)"
                                        R"(<text:list-style style:name="D"><text:list-level-style-number text:level="+3"/><text:list-level-style-number text:level="99999999999999999999"/></text:list-style>)"},
                          root);
    const auto* a = sheet.list_style("A");
    ASSERT_TRUE(a);
    for (std::size_t i = 0; i < list_levels; ++i)
        EXPECT_EQ((*a)[i], i == 1 ? ListKind::Numbered : ListKind::Bullet) << i;
    // Zero and a missing level both mean the first level.
    EXPECT_EQ((*sheet.list_style("B"))[0], ListKind::Numbered);
    EXPECT_EQ((*sheet.list_style("C"))[0], ListKind::Numbered);
    EXPECT_EQ((*sheet.list_style("D"))[0], ListKind::Numbered);
    // "+3" is not read as 3, so the third level keeps its bullet.
    EXPECT_EQ((*sheet.list_style("D"))[2], ListKind::Bullet);
}

TEST(OdtStyleSheet, HeadingRoleStyleNames) {
    auto heading = [](std::string_view name) {
        return R"(<style:style style:name=")" + std::string(name)
             + R"(" style:family="paragraph" style:default-outline-level="2"/>)";
    };
    // The styles all have outline level 2, so the choice between them is by name. The standard
    // name wins where it is present. Otherwise Abc is taken before Xyz, although it comes later in
    // the markup. With no such style the standard name is returned anyway.
    const struct {
        std::string styles;
        std::string_view expected;
    } cases[] = {
        {heading("Heading_20_2") + heading("Abc"), "Heading_20_2"},
        {heading("Xyz") + heading("Abc"), "Abc"},
        {"", "Heading_20_2"},
    };
    for (const auto& c : cases) {
        xml::Element root;
        auto sheet = sheet_of({.styles = c.styles}, root);
        EXPECT_EQ(sheet.role_style(Role::heading(2)), c.expected);
    }
}

TEST(OdtStyleSheet, ColumnWidthsAreAllOrNothing) {
    auto column_style = [](std::string_view name, std::string_view width) {
        return R"(<style:style style:name=")" + std::string(name) + R"(" style:family="table-column"><style:table-column-properties style:column-width=")"
             + std::string(width) + R"("/></style:style>)";
    };
    xml::Element root;
    auto sheet = sheet_of({.automatic = column_style("A", "1in") + column_style("B", "2cm")}, root);
    auto columns_of = [](std::string_view markup) {
        return parsed(std::string("<table:table") + std::string(odt_fixture::declarations) + ">" + std::string(markup) + "</table:table>");
    };
    // The pointers lead into the table's tree, so the tree stays in a local variable until the
    // widths are worked out.
    auto widths = [&](std::string_view markup) {
        auto table = columns_of(markup);
        std::vector<const xml::Element*> columns;
        // A repeated column comes out once for each repetition, with the same element behind it.
        // The count itself is not needed here, and the cast keeps the compiler from warning about
        // it.
        for (auto [column, repeat] : expand_columns(column_elements(table))) {
            (void)repeat;
            columns.push_back(column);
        }
        return sheet.column_widths(columns);
    };
    // A is repeated, so its 1in appears twice, followed by 2cm for B.
    EXPECT_EQ(widths(R"(<table:table-column table:style-name="A" table:number-columns-repeated="2"/><table:table-column table:style-name="B"/>)"),
              (std::vector<float>{72, 72, 56.692913f}));
    // The last column has no style and so no width. A partial list could not be matched to the
    // columns, so none is returned.
    EXPECT_TRUE(widths(R"(<table:table-column table:style-name="A"/><table:table-column table:style-name="B"/><table:table-column/>)").empty());
    // A repeat of 16384 is still accepted; cut to one, it would have given two widths. With B the
    // table has 16385 columns, and no widths are returned.
    EXPECT_TRUE(widths(R"(<table:table-column table:style-name="A" table:number-columns-repeated="16384"/><table:table-column table:style-name="B"/>)").empty());
    // A repeat far out of range counts as a single column, so the result is one width and not a
    // huge list.
    EXPECT_EQ(widths(R"(<table:table-column table:style-name="A" table:number-columns-repeated="1000000000"/>)"), std::vector<float>{72});
}

TEST(OdtStyleSheet, FontFacesGiveFamilies) {
    xml::Element root;
    // Built by hand, because Parts has no place for font face declarations.
    auto holder = parsed(std::string("<office:document") + std::string(odt_fixture::declarations)
                         + R"(><office:font-face-decls><style:font-face style:name="F1" svg:font-family="'DejaVu Sans', sans-serif"/></office:font-face-decls>)"
                           R"(<office:automatic-styles><style:style style:name="T1" style:family="text"><style:text-properties style:font-name="F1"/></style:style>)"
                           R"(<style:style style:name="T2" style:family="text"><style:text-properties style:font-name="Nowhere"/></style:style></office:automatic-styles></office:document>)");
    auto sheet = StyleSheet::build({&holder});
    // The style names a font face, and the face gives a list of families. The first is taken,
    // without its quotes.
    EXPECT_EQ(sheet.span("T1", {}).font, Symbol("DejaVu Sans"));
    // A name with no declared face is used as the family itself.
    EXPECT_EQ(sheet.span("T2", {}).font, Symbol("Nowhere"));
}

TEST(OdtModeled, StripKeepsOnlyWhatTheModelCannotHold) {
    // A style is complete when nothing is left after stripping, which means the model can write it
    // again without loss. A weight of 400 is plain normal, but 300 would come back as normal and
    // so has to stay. The same holds for a dotted underline, which the model knows only as on or
    // off, and for a margin that cannot be read, such as "wide".
    const struct {
        std::string_view style;
        bool complete;
    } cases[] = {
        {R"(<style:style style:name="P" style:family="paragraph" style:parent-style-name="S"><style:text-properties fo:font-weight="bold" fo:color="#ff0000"/></style:style>)", true},
        {R"(<style:style style:name="P" style:family="paragraph"><style:paragraph-properties fo:line-height="115%"/></style:style>)", true},
        {R"(<style:style style:name="P" style:family="paragraph"><style:paragraph-properties fo:line-height="0.6cm"/></style:style>)", false},
        {R"(<style:style style:name="P" style:family="paragraph"><style:paragraph-properties fo:margin-left="wide"/></style:style>)", false},
        {R"(<style:style style:name="T" style:family="text"><style:text-properties fo:font-size="80%"/></style:style>)", false},
        {R"(<style:style style:name="T" style:family="text"><style:text-properties fo:font-weight="300"/></style:style>)", false},
        {R"(<style:style style:name="T" style:family="text"><style:text-properties fo:font-weight="400"/></style:style>)", true},
        {R"(<style:style style:name="T" style:family="text"><style:text-properties style:text-underline-style="dotted"/></style:style>)", false},
        {R"(<style:style style:name="T" style:family="text"><style:text-properties style:text-underline-style="solid" style:text-underline-width="auto"/></style:style>)", true},
    };
    for (const auto& c : cases) {
        // "<style:style" is 12 characters long, so the declarations go in right after the element
        // name. Without them the prefixes would be unbound.
        auto rest = strip_modeled(parsed(std::string(c.style).insert(12, odt_fixture::declarations)));
        // The declarations were added by this test and would otherwise count as something left
        // over.
        std::erase_if(rest.attrs, [](const xml::Attribute& attr) { return attr.name.starts_with("xmlns:"); });
        // The children have to be gone as well: a properties element that has lost all its
        // attributes must not stay behind empty.
        EXPECT_EQ(rest.attrs.empty() && rest.children.empty(), c.complete) << c.style << " -> " << rest.to_xml();
    }
}

} // namespace
} // namespace core::document::odt
