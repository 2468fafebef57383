/*
 * Tests the style layer from the bottom up: parsing and editing one XML element, the canonical
 * text used to compare elements, colours with theme and tint, and finally a complete styles part.
 * Two embedded XML samples, a theme and a styles part, feed the later tests through parsed(). The
 * styles tests check that entries resolve to cell formats, that untouched styles are written back
 * byte for byte, and that added entries are spliced in with their counts corrected. An entry is
 * identified by its index in its collection, so existing indexes must not move.
 */
#include <gtest/gtest.h>

#include "books.hpp"
#include "core/workbook/numfmt.hpp"
#include "core/workbook/style.hpp"

namespace core::workbook::style {
namespace {

using test_support::message;

TEST(Fragment, ParsesNormalisesAndRenders) {
    auto xf = Fragment::parse("<xf  numFmtId='0'   fontId=\"0\"/>");
    ASSERT_TRUE(xf) << xf.error().text();
    // `open` holds the start tag without its closing "/>", so attributes can be added at its end
    // and render() can finish it either way. Spacing and quotes have been made uniform.
    EXPECT_EQ(xf->open, "<xf numFmtId=\"0\" fontId=\"0\"");
    EXPECT_EQ(xf->name, "xf");
    EXPECT_EQ(xf->render(), "<xf numFmtId=\"0\" fontId=\"0\"/>");
    EXPECT_EQ(xf->attribute("fontId"), "0");
    EXPECT_EQ(xf->attribute("fillId"), std::nullopt);

    auto font = Fragment::parse("<x:font><x:b/>text<x:color rgb=\"FF000000\"><x:deep/></x:color></x:font>");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->name, "x:font");
    // Direct children alone are listed. The nested x:deep stays inside the text of its parent, and
    // the loose text between the elements is dropped.
    ASSERT_EQ(font->children.size(), 2u);
    // A child is keyed by its name without prefix, while its stored text keeps the prefix. That
    // lets child() and without() work alike on prefixed and plain parts.
    EXPECT_EQ(font->children[0], (std::pair<std::string, std::string>{"b", "<x:b/>"}));
    EXPECT_EQ(font->children[1].second, "<x:color rgb=\"FF000000\"><x:deep/></x:color>");
    EXPECT_EQ(Fragment::child(font->children, "color"), font->children[1].second);
    EXPECT_EQ(Fragment::child(font->children, "sz"), std::nullopt);
    font->without("b");
    // Removing a child that is not there does nothing. With the last child gone the element is
    // rendered self-closing.
    font->without("u");
    font->without("color");
    EXPECT_EQ(font->render(), "<x:font/>");

    EXPECT_EQ(message(Fragment::parse("  ").error()), "empty style record");
    EXPECT_FALSE(Fragment::parse("<xf><b></xf>"));
}

TEST(Fragment, SetsAttributesInPlace) {
    auto xf = *Fragment::parse("<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\"/>");
    // An attribute that exists is replaced where it stands and a new one goes to the end. nullopt
    // removes an attribute, and has no effect if it is absent.
    const std::vector<std::pair<AttributeEdits, std::string>> cases = {
        {{{"fontId", "3"}}, "<xf numFmtId=\"0\" fontId=\"3\" fillId=\"0\""},
        {{{"applyFont", "1"}}, "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" applyFont=\"1\""},
        {{{"applyFont", std::nullopt}}, "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\""},
        {{{"numFmtId", std::nullopt}}, "<xf fontId=\"0\" fillId=\"0\""},
    };
    for (const auto& [edits, open] : cases) {
        Fragment copy = xf;
        ASSERT_TRUE(copy.set_attributes(edits));
        EXPECT_EQ(copy.open, open);
    }
    // Takes a start tag in the unfinished form that `open` has.
    EXPECT_FALSE(Fragment::has_attributes("<alignment"));
    EXPECT_TRUE(Fragment::has_attributes("<alignment wrapText=\"1\""));
}

TEST(Fragment, EssenceIgnoresApplyFlagsAndOrder) {
    // Returns by value because the fragment is a temporary. Both optional results are
    // dereferenced, so the input has to be well formed.
    const auto essence = [](std::string_view xml) { return *Fragment::parse(xml)->essence(); };
    EXPECT_EQ(essence("<xf fontId=\"1\" applyFill=\"1\"/>"), essence("<xf fontId=\"1\"/>"));
    EXPECT_EQ(essence("<xf fontId=\"1\" fillId=\"2\"/>"), essence("<xf fillId=\"2\" fontId=\"1\"/>"));
    // xfId does count: an entry that has it differs from one that leaves it out.
    EXPECT_NE(essence("<xf fontId=\"1\" xfId=\"0\"/>"), essence("<xf fontId=\"1\"/>"));
}

TEST(Canonical, IgnoresPrefixQuotesAndLayoutOnly) {
    // The form writes "<depth:name[attributes]" for a start tag and ">depth" for an end tag,
    // without the prefix. The font sits at depth 0 and its children at depth 1.
    EXPECT_EQ(canonical("<x:font><x:b/><x:sz val=\"11\"/><x:name val=\"Calibri\"/></x:font>"),
              "<0:font[]<1:b[]<1:sz[val=11]<1:name[val=Calibri]>0");
    // The name element is written here as a start and end tag, which adds ">1"; a self-closing
    // element has no end mark. The two fonts therefore differ, and they would be stored as
    // separate entries.
    EXPECT_EQ(canonical("<font><b/><sz  val='11'/><name val=\"Calibri\"></name></font>"),
              "<0:font[]<1:b[]<1:sz[val=11]<1:name[val=Calibri]>1>0");
    EXPECT_EQ(canonical("<b val=\"1\"/>"), canonical("<x:b val='1'/>"));
    EXPECT_NE(canonical("<b val=\"1\"/>"), canonical("<b val=\"1\"></b>"));
    // Attribute values are compared as written. Both of these mean "&", but the references are not
    // decoded.
    EXPECT_NE(canonical("<b val=\"&amp;\"/>"), canonical("<b val=\"&#38;\"/>"));
    // Attributes are sorted by name, so b comes before z.
    EXPECT_EQ(canonical("<a z=\"1\" b=\"2\"/>"), "<0:a[b=2,z=1]");
    // Markup that breaks off yields what was read up to that point instead of an error. The
    // unfinished c does not appear.
    EXPECT_EQ(canonical("<a><b/><c"), "<0:a[]<1:b[]");
}

TEST(Canonical, FlagsAndPrefixes) {
    // A flag is on unless its value is 0 or false, ignoring case and outer spaces. A missing value
    // counts as on, since a bare <b/> means bold, and so does an unknown word such as "off".
    const std::vector<std::pair<std::optional<std::string_view>, bool>> flags = {
        {" FALSE ", false}, {"0", false}, {"off", true}, {"", true}, {std::nullopt, true}, {"1", true},
    };
    for (const auto& [value, expected] : flags)
        EXPECT_EQ(flag(value), expected) << value.value_or("(none)");
    EXPECT_EQ(with_prefix("<{p}b/><{p}i/>", "x:"), "<x:b/><x:i/>");
    EXPECT_EQ(with_prefix("<{p}b/>", ""), "<b/>");
}

// The first dark colour is a system colour whose value is in lastClr, the second light one lists
// two colours, and just two accents are given. The colour test relies on these irregularities.
constexpr std::string_view theme = R"(<a:theme xmlns:a="a"><a:themeElements><a:clrScheme name="x">
<a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1><a:lt1><a:srgbClr val="FFFFFF"/></a:lt1>
<a:dk2><a:srgbClr val="44546A"/></a:dk2><a:lt2><a:srgbClr val="E7E6E6"/><a:srgbClr val="111111"/></a:lt2>
<a:accent1><a:srgbClr val="4472C4"/></a:accent1><a:accent2><a:srgbClr val="ED7D31"/></a:accent2>
</a:clrScheme></a:themeElements></a:theme>)";

TEST(Colors, RgbTintAndTheme) {
    // Of eight digits the first two are alpha and are dropped. Six digits, lower case and outer
    // spaces are accepted as well, but five digits or a non-hex character are not.
    EXPECT_EQ(Rgb::parse("FF1F4E79"), (Rgb{0x1F, 0x4E, 0x79}));
    EXPECT_EQ(Rgb::parse(" 1f4e79 "), (Rgb{0x1F, 0x4E, 0x79}));
    EXPECT_EQ(Rgb::parse("1F4E7"), std::nullopt);
    EXPECT_EQ(Rgb::parse("1F4EZ9"), std::nullopt);
    // A positive tint moves towards white: half of 255 is 127.5, rounded to 128.
    EXPECT_EQ((Rgb{0, 0, 0}.tinted(0.5)), (Rgb{128, 128, 128}));
    // A negative tint darkens, here to three quarters: 0x44 is 68 and gives 51, or 0x33; 0x72 is
    // 114 and gives 85.5, rounded to 86, or 0x56.
    EXPECT_EQ((Rgb{0x44, 0x72, 0xC4}.tinted(-0.25)), (Rgb{0x33, 0x56, 0x93}));
    auto colors = theme_colors(theme);
    ASSERT_TRUE(colors);
    ASSERT_EQ(colors->size(), 12u);
    // Light and dark are swapped against the order in the part: index 0 is lt1 and 1 is dk1, then
    // lt2 and dk2, with the accents from index 4 on.
    EXPECT_EQ((*colors)[0], (Rgb{255, 255, 255}));
    EXPECT_EQ((*colors)[1], (Rgb{0, 0, 0}));
    // The first of the two colours listed in lt2 counts.
    EXPECT_EQ((*colors)[2], (Rgb{0xE7, 0xE6, 0xE6}));
    EXPECT_EQ((*colors)[4], (Rgb{0x44, 0x72, 0xC4}));
    // The result has 12 entries even if the theme lists fewer; those it lacks are black.
    EXPECT_EQ((*colors)[11], (Rgb{0, 0, 0}));
    EXPECT_FALSE(theme_colors("<a:theme><a:dk1></a:theme>"));

    Styles styles;
    styles.theme = *colors;
    // An rgb value that cannot be read falls back to the theme, and an unreadable tint is ignored.
    // Theme 12 is one past the last of the 12 colours. Indexed and automatic colours have no value
    // here, and a colour on a nested element is not taken for the outer one.
    const std::vector<std::pair<std::string, std::optional<Rgb>>> elements = {
        {R"(<color rgb="FF1F4E79"/>)", Rgb{0x1F, 0x4E, 0x79}},
        {R"(<color rgb="1F4E7" theme="4"/>)", Rgb{0x44, 0x72, 0xC4}},
        {R"(<color theme=" +4 " tint="-0.25"/>)", Rgb{0x33, 0x56, 0x93}},
        {R"(<color theme="12"/>)", std::nullopt},
        {R"(<color indexed="64"/>)", std::nullopt},
        {R"(<color auto="1"/>)", std::nullopt},
        {R"(<color rgb="FF000000" tint="x"/>)", Rgb{0, 0, 0}},
        {R"(<fgColor rgb="FFFFFFFF"><deeper rgb="FF000000"/></fgColor>)", Rgb{255, 255, 255}},
    };
    for (const auto& [element, expected] : elements)
        EXPECT_EQ(styles.color(element), expected) << element;
    EXPECT_EQ(styles.color_element("color", {31, 78, 121}), R"(<color rgb="FF1F4E79"/>)");
}

// The five cell formats differ in what they state: the second points into each table with a
// non-default entry, while later ones leave out attributes, use a number format id that is not
// declared, or name alignments that must be mapped to simpler ones. Fonts and borders also contain
// elements that are present but switched off.
constexpr std::string_view styles_part =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<x:styleSheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<x:numFmts count="1"><x:numFmt numFmtId="164" formatCode="0.0&quot;kg&quot;"/></x:numFmts>
<x:fonts count="2"><x:font><x:sz val="11"/><x:name val="Calibri"/></x:font><x:font><x:b/><x:i val="0"/><x:color theme="4" tint="-0.25"/><x:sz val="11"/></x:font></x:fonts>
<x:fills count="3"><x:fill><x:patternFill patternType="none"/></x:fill><x:fill><x:patternFill patternType="gray125"/></x:fill><x:fill><x:patternFill patternType="solid"><x:fgColor rgb="FFFFFF00"/></x:patternFill></x:fill></x:fills>
<x:borders count="2"><x:border><x:left/><x:right/><x:top/><x:bottom/><x:diagonal/></x:border><x:border><x:left style="thin"><x:color indexed="64"/></x:left><x:right style="none"/><x:top style="medium"/><x:bottom/><x:diagonal/></x:border></x:borders>
<x:cellStyleXfs count="1"><x:xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></x:cellStyleXfs>
<x:cellXfs count="5"><x:xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><x:xf numFmtId="164" fontId="1" fillId="2" borderId="1" xfId="0"/><x:xf numFmtId="14" fontId="0" fillId="0" borderId="0"><x:alignment horizontal="justify"/></x:xf><x:xf fontId="0"><x:alignment horizontal="centerContinuous" wrapText="1"/></x:xf><x:xf numFmtId="99"><x:alignment horizontal="general"/></x:xf></x:cellXfs>
<x:cellStyles count="1"><x:cellStyle name="Normal" xfId="0" builtinId="0"/></x:cellStyles>
</x:styleSheet>)";

// Uses the theme above, so theme="4" in a part means 4472C4. The helper returns a value and can
// therefore only EXPECT before it moves the result out.
Styles parsed(std::string_view part) {
    auto styles = Styles::parse(std::string(part), *theme_colors(theme));
    EXPECT_TRUE(styles) << styles.error().text();
    return std::move(*styles);
}

TEST(Styles, ResolvesEveryCellFormat) {
    const Styles styles = parsed(styles_part);
    EXPECT_EQ(styles.prefix, "x:");
    ASSERT_EQ(styles.formats.size(), 5u);
    EXPECT_EQ(styles.formats[0], CellFormat{.number_format = "General"});
    const CellFormat& rich = styles.formats[1];
    // Id 164 is declared in the part's own numFmts, and the &quot; in its code has been decoded.
    EXPECT_EQ(rich.number_format, "0.0\"kg\"");
    EXPECT_TRUE(rich.bold);
    // The font does have an italic element, but with val="0".
    EXPECT_FALSE(rich.italic);
    // Theme colour 4 darkened by the tint of -0.25, as worked out in the colour test.
    EXPECT_EQ(rich.font_color, (Rgb{0x33, 0x56, 0x93}));
    EXPECT_EQ(rich.fill, (Rgb{255, 255, 0}));
    // The order is left, right, top, bottom. A side counts if it has a style other than "none", so
    // the empty bottom element does not.
    EXPECT_EQ(std::vector<bool>(rich.borders, rich.borders + 4), (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(styles.formats[2].number_format, numfmt::builtin(14));
    // Justified text is shown as left, and centerContinuous below as centred. "general" gives no
    // alignment at all, leaving the choice to the caller.
    EXPECT_EQ(styles.formats[2].align, CellAlign::Left);
    EXPECT_EQ(styles.formats[3].number_format, "General");
    EXPECT_EQ(styles.formats[3].align, CellAlign::Center);
    // Id 99 is not declared in the part, so the format stays unknown. A missing id, as in the
    // entry before, means General instead.
    EXPECT_EQ(styles.formats[4].number_format, std::nullopt);
    EXPECT_EQ(styles.formats[4].align, std::nullopt);
    EXPECT_EQ(styles.number_format(1), "0.0\"kg\"");
    // The argument is the index of a cell format, not a number format id. Past the end the answer
    // is General, and resolve_index() gives a default format.
    EXPECT_EQ(styles.number_format(99), "General");
    EXPECT_EQ(styles.resolve_index(50), CellFormat{});
}

// Entries are read from the one walk of the part; each must come out as if
// it had been read alone, repeated, referenced, tabbed or not ASCII alike.
TEST(Styles, EntriesReadAsIfAlone) {
    std::string part(styles_part);
    // The four entries are, in turn: an id spelled with a character reference beside a tab and
    // single quotes; an exact repeat of an entry in the part; a padded id with a non-ASCII
    // attribute; and an attribute whose name merely begins with numFmtId, next to a comment.
    const std::string extra =
        "<x:xf numFmtId=\"&#x31;4\" fontId='1'\tfillId=\"2\"/>"
        "<x:xf numFmtId=\"164\" fontId=\"1\" fillId=\"2\" borderId=\"1\" xfId=\"0\"/>"
        "<x:xf numFmtId=\" 14\" name=\"\xC3\xA4\"><x:alignment horizontal=\"right\"/></x:xf>"
        "<x:xf numFmtId=\"0\" fontId=\"1\" numFmtId2=\"3\"><!-- note --><x:alignment/></x:xf>";
    // 21 is the length of the searched tag, so the entries go in right behind it. The count
    // attribute still says 5, and the nine formats found below show that the elements are counted,
    // not the attribute.
    part.replace(part.find("<x:cellXfs count=\"5\">") + 21, 0, extra);
    Styles styles = parsed(part);
    for (const auto& [name, collection] : styles.collections) {
        const auto& keys = styles.keys(name);
        ASSERT_EQ(keys.size(), collection.items.size()) << name;
        for (std::size_t i = 0; i < collection.items.size(); ++i) {
            // An item is a byte range in `source`, with `end` one past its last byte. Its key must
            // equal the canonical form of just that slice.
            const auto text = std::string_view(styles.source).substr(collection.items[i].start,
                                                                     collection.items[i].end - collection.items[i].start);
            EXPECT_EQ(keys[i], canonical(text)) << name << " " << i;
        }
    }
    ASSERT_EQ(styles.formats.size(), 9u);
    for (std::size_t i = 0; i < styles.formats.size(); ++i)
        EXPECT_EQ(styles.formats[i], styles.resolve_index(i)) << i;
    EXPECT_EQ(styles.formats[0].number_format, numfmt::builtin(14));
    EXPECT_TRUE(styles.formats[0].bold);
    // Four entries were put in front, so the part's former format 1 is now at 5, and the repeat at
    // 1 must resolve to the same.
    EXPECT_EQ(styles.formats[1], styles.formats[5]);
    EXPECT_EQ(styles.formats[2].align, CellAlign::Right);
}

TEST(Styles, ParseFailures) {
    // Compares the first 22 characters, which are the fixed words; any detail after them is left
    // open.
    EXPECT_EQ(message(Styles::parse("<x:styleSheet>", {}).error()).substr(0, 22), "malformed workbook xml");
    EXPECT_EQ(message(Styles::parse("", {}).error()), "styles part is empty");
}

TEST(Styles, UnchangedStylesWriteTheSameBytes) {
    Styles styles = parsed(styles_part);
    EXPECT_FALSE(styles.is_changed());
    EXPECT_EQ(*styles.to_bytes(), styles_part);
    // Interning an existing font in another order adds nothing.
    EXPECT_EQ(styles.intern("fonts", "<x:font><x:name val='Calibri'/><x:sz val='11'/></x:font>"), 2u);
    // Matches font 0 although prefix and quotes differ, because entries are compared in canonical
    // form.
    EXPECT_EQ(styles.intern("fonts", "<font><sz val=\"11\"/><name val=\"Calibri\"/></font>"), 0u);
    // Fonts 0 and 1 come from the part, so the 2 above was a new entry: name before sz is another
    // child order than in font 0. Asking again finds that entry and returns the same index.
    EXPECT_EQ(styles.intern("fonts", "<x:font><x:name val='Calibri'/><x:sz val='11'/></x:font>"), 2u);
}

TEST(Styles, AddedEntriesAreSplicedInWithCounts) {
    Styles styles = parsed(styles_part);
    styles.intern("fonts", "<x:font><x:i/></x:font>");
    // The code is given as plain text and is escaped when written, so the quotes and the & appear
    // below as entities.
    styles.added_numfmts.emplace_back(165, "0 \"a&b\"");
    const std::string bytes = *styles.to_bytes();
    // The count goes from 2 to 3, and the new font goes directly before the closing tag, which
    // keeps indexes 0 and 1 valid for existing cell formats.
    EXPECT_NE(bytes.find("<x:fonts count=\"3\">"), std::string::npos);
    EXPECT_NE(bytes.find("<x:font><x:i/></x:font></x:fonts>"), std::string::npos);
    EXPECT_NE(bytes.find("<x:numFmts count=\"2\"><x:numFmt numFmtId=\"164\" formatCode=\"0.0&quot;kg&quot;\"/>"
                         "<x:numFmt numFmtId=\"165\" formatCode=\"0 &quot;a&amp;b&quot;\"/></x:numFmts>"),
              std::string::npos);
    // Writing does not use up the additions, so a second call gives the same bytes.
    EXPECT_EQ(*styles.to_bytes(), bytes);
    auto reread = Styles::parse(bytes, {});
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->collections["fonts"].items.size(), 3u);
}

TEST(Styles, MissingCollectionsAreInsertedInSchemaOrder) {
    // There is no prefix, numFmts and borders are missing, and cellXfs is self-closing, so it has
    // to be opened up before it can take an entry.
    Styles styles = parsed("<styleSheet><fonts count=\"1\"><font/></fonts><cellXfs count=\"0\"/></styleSheet>");
    styles.added_numfmts.emplace_back(164, "0.0");
    styles.intern("cellXfs", "<xf numFmtId=\"164\"/>");
    // A missing borders collection is first given an empty default border at index 0, so the
    // interned one becomes index 1 and the count is 2.
    styles.intern("borders", "<border/>");
    // The order of the calls above does not matter: numFmts goes before fonts and borders between
    // fonts and cellXfs, as the schema requires.
    EXPECT_EQ(*styles.to_bytes(),
              "<styleSheet><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.0\"/></numFmts>"
              "<fonts count=\"1\"><font/></fonts>"
              "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border><border/></borders>"
              "<cellXfs count=\"1\"><xf numFmtId=\"164\"/></cellXfs></styleSheet>");
}

} // namespace
} // namespace core::workbook::style
