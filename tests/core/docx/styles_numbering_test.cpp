/*
 * Checks how styles and list numbering are looked up, and what is added when a document lacks the
 * style or definition asked for. Most tests wrap a snippet of markup into a part with styles_of or
 * numbering_of and then question the object built from it. ListFlow sits on top of Numbering and
 * plans whether a list continues, restarts or lacks a definition, while SourceNumbers works out
 * the number an item shows. These objects carry state: ensure, add_num, add_shaped, reshape, use,
 * commit and reset affect later answers, so the order of calls within a test is part of the case.
 */
#include <gtest/gtest.h>

#include "core/docx/numbering.hpp"
#include "core/docx/styles.hpp"
#include "core/package/xml.hpp"

#include <fmt/format.h>

#include <functional>
#include <ranges>

namespace core::document::docx {
namespace {

// The prefix w is bound to a dummy namespace, "u", so these tests rely on the prefixed names
// alone. A snippet that fails to parse is recorded as a failure and then treated as a missing
// part, since a function that returns a value cannot use a fatal assertion.
Styles styles_of(std::string_view inner) {
    auto root = xml::parse(std::string("<w:styles xmlns:w=\"u\">") + std::string(inner) + "</w:styles>");
    EXPECT_TRUE(root) << root.error().text();
    return Styles("word/styles.xml", root ? std::optional(std::move(*root)) : std::nullopt);
}

// The extra markup goes in after the name, unescaped, so it must be well-formed in itself. The
// type defaults to paragraph, which the tests of character styles use to build a style of the
// wrong type.
std::string style(std::string_view id, std::string_view name, std::string_view extra = "", std::string_view type = "paragraph") {
    return fmt::format(R"(<w:style w:type="{}" w:styleId="{}"><w:name w:val="{}"/>{}</w:style>)", type, id, name, extra);
}

// With no part at all, a lone Normal definition is still on offer, but it does not count as a
// change, so merely looking styles up gives no reason to write a part.
TEST(Styles, MissingPartGivesOnlyNormal) {
    Styles styles(std::nullopt, std::nullopt);
    ASSERT_EQ(styles.defs().size(), 1u);
    EXPECT_EQ(styles.defs()[0].style_id, "Normal");
    EXPECT_FALSE(styles.changed());
    EXPECT_EQ(styles.role("Normal"), std::nullopt);
}

TEST(Styles, RolesComeFromMeaningNotIds) {
    // Ids and names disagree on purpose. "Ueberschrift1" is a heading by its name, "Heading1" is
    // none despite its id, "Chapter" can get its role only from the style it is based on, and
    // "Deep" only from its outline level.
    auto styles = styles_of(style("Ueberschrift1", "heading 1") + style("Heading1", "My Heading")
                            + style("Chapter", "Chapter", R"(<w:basedOn w:val="Ueberschrift1"/>)")
                            + style("Deep", "Deep", R"(<w:pPr><w:outlineLvl w:val="5"/></w:pPr>)"));
    EXPECT_EQ(styles.role("Ueberschrift1"), Role::heading(1));
    EXPECT_EQ(styles.canonical({Preset::Kind::Heading, 1}), "Ueberschrift1");
    // A style that exists is judged by its own name and properties, so the telling id gives no
    // role here. Ids count just for styles that are absent, as with "Heading2" below.
    EXPECT_EQ(styles.role("Heading1"), std::nullopt);
    EXPECT_EQ(styles.canonical({Preset::Kind::Heading, 2}), "Heading2") << "a missing plain id reads as its role";
    EXPECT_EQ(styles.role("Chapter"), Role::heading(1));
    // Outline levels count from 0, so 5 means the sixth level. Heading roles stop at 3 here, and
    // deeper levels are folded into that one.
    EXPECT_EQ(styles.role("Deep"), Role::heading(3));
    EXPECT_EQ(styles.role("Heading2"), Role::heading(2)) << "missing style read by its id";
    auto clashing = styles_of(style("Heading1", "My Heading"));
    // The plain id is taken by a style with another meaning. Answering "Heading1" would give
    // headings the look of "My Heading", so a prefixed id is used instead.
    EXPECT_EQ(clashing.canonical({Preset::Kind::Heading, 1}), "RvHeading1");
}

TEST(Styles, CharacterPresetsCheckTheStyleType) {
    EXPECT_EQ(styles_of(style("Hyperlink", "Hyperlink", "", "character")).canonical({Preset::Kind::Hyperlink, 0}), "Hyperlink");
    // The helper makes this a paragraph style with a foreign name, so it cannot serve as the
    // character style for links, and its id is taken.
    EXPECT_EQ(styles_of(style("Hyperlink", "Other")).canonical({Preset::Kind::Hyperlink, 0}), "RvHyperlink");
    EXPECT_EQ(styles_of("").canonical({Preset::Kind::FootnoteReference, 0}), "FootnoteReference");
}

TEST(Styles, ChainEndsCyclesAndListFollowsIt) {
    // A and B are each based on the other. The list settings sit on B alone, so asking A for them
    // has to follow the chain.
    auto styles = styles_of(style("A", "A", R"(<w:basedOn w:val="B"/>)")
                            + style("B", "B", R"(<w:basedOn w:val="A"/><w:pPr><w:numPr><w:ilvl w:val="2"/><w:numId w:val="7"/></w:numPr></w:pPr>)"));
    // The walk is cut off at 16 entries, A and B alternating, which is what ends a cycle. A
    // legitimate chain longer than that would be cut as well.
    EXPECT_EQ(styles.chain("A").size(), 16u);
    // The pair holds the num id first and the level second, both taken from B.
    EXPECT_EQ(styles.list("A"), (std::pair<std::string, std::uint8_t>{"7", 2}));
    EXPECT_TRUE(styles.chain("missing").empty());
}

TEST(Preset, OfKey) {
    EXPECT_EQ(Preset::of_key("heading0"), std::nullopt);
    EXPECT_EQ(Preset::of_key("heading-1"), std::nullopt);
    // 256 does not fit into eight bits. It must be refused, not wrapped to 0 and not capped the
    // way "heading7" is.
    EXPECT_EQ(Preset::of_key("heading256"), std::nullopt);
    // An explicit plus sign is accepted, whereas the minus sign above is not.
    EXPECT_EQ(Preset::of_key("heading+2"), (Preset{Preset::Kind::Heading, 2}));
    // Levels beyond the third are capped, so 7 becomes 3. The same limit applies to styles with a
    // deep outline level.
    EXPECT_EQ(Preset::of_key("heading7"), (Preset{Preset::Kind::Heading, 3}));
    // Near relatives share one preset, so the intense variant maps to the plain quote.
    EXPECT_EQ(Preset::of_key("intensequote"), (Preset{Preset::Kind::Quote, 0}));
    EXPECT_EQ(Preset::of_key("normal"), std::nullopt);
    // This is the style's name, with a space. The id used for it in the cases below is
    // "HTMLPreformatted", without one.
    EXPECT_EQ((Preset{Preset::Kind::Code, 0}).name(), "HTML Preformatted");
}

// Each case: the style part's inner markup (none: the package has no style
// part), the preset asked for, the id answered and the style added (empty
// when nothing may be added).
TEST(Styles, EnsureAddsBuiltInStylesOnlyWhenMissing) {
    using Kind = Preset::Kind;
    struct Case {
        std::optional<std::string> inner;
        Preset preset;
        std::string id;
        std::string added;
    };
    // The outline level written is one less than the heading level: Heading2 gets 1. Sizes are in
    // half points, so 32, 28 and 26 stand for 16, 14 and 13 points. Paragraph styles name Normal
    // as the next style, and character styles leave that out. In the last three cases the source
    // already has a style with the right name, which is used whatever its id or look: "Big" keeps
    // its size of 99.
    const Case cases[] = {
        {std::nullopt, {Kind::Heading, 2}, "Heading2",
         R"(<w:style w:type="paragraph" w:styleId="Heading2"><w:name w:val="heading 2"/><w:next w:val="Normal"/><w:qFormat/>)"
         R"(<w:pPr><w:keepNext/><w:spacing w:before="240" w:after="60"/><w:outlineLvl w:val="1"/></w:pPr><w:rPr><w:b/><w:sz w:val="28"/></w:rPr></w:style>)"},
        {"", {Kind::Heading, 1}, "Heading1",
         R"(<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:next w:val="Normal"/><w:qFormat/>)"
         R"(<w:pPr><w:keepNext/><w:spacing w:before="240" w:after="60"/><w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:b/><w:sz w:val="32"/></w:rPr></w:style>)"},
        {"", {Kind::Heading, 3}, "Heading3",
         R"(<w:style w:type="paragraph" w:styleId="Heading3"><w:name w:val="heading 3"/><w:next w:val="Normal"/><w:qFormat/>)"
         R"(<w:pPr><w:keepNext/><w:spacing w:before="240" w:after="60"/><w:outlineLvl w:val="2"/></w:pPr><w:rPr><w:b/><w:sz w:val="26"/></w:rPr></w:style>)"},
        {style("Heading1", "My Heading"), {Kind::Heading, 1}, "RvHeading1",
         R"(<w:style w:type="paragraph" w:styleId="RvHeading1"><w:name w:val="heading 1"/><w:next w:val="Normal"/><w:qFormat/>)"
         R"(<w:pPr><w:keepNext/><w:spacing w:before="240" w:after="60"/><w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:b/><w:sz w:val="32"/></w:rPr></w:style>)"},
        {"", {Kind::Title, 0}, "Title",
         R"(<w:style w:type="paragraph" w:styleId="Title"><w:name w:val="Title"/><w:next w:val="Normal"/><w:qFormat/>)"
         R"(<w:pPr><w:spacing w:after="80"/><w:contextualSpacing/></w:pPr><w:rPr><w:sz w:val="56"/></w:rPr></w:style>)"},
        {"", {Kind::Quote, 0}, "Quote",
         R"(<w:style w:type="paragraph" w:styleId="Quote"><w:name w:val="Quote"/><w:next w:val="Normal"/><w:qFormat/>)"
         R"(<w:pPr><w:ind w:left="864" w:right="864"/></w:pPr><w:rPr><w:i/><w:color w:val="404040"/></w:rPr></w:style>)"},
        {"", {Kind::Code, 0}, "HTMLPreformatted",
         R"(<w:style w:type="paragraph" w:styleId="HTMLPreformatted"><w:name w:val="HTML Preformatted"/><w:next w:val="Normal"/><w:qFormat/>)"
         R"(<w:pPr><w:spacing w:after="0"/></w:pPr><w:rPr><w:rFonts w:ascii="Courier New" w:hAnsi="Courier New" w:cs="Courier New"/><w:sz w:val="20"/></w:rPr></w:style>)"},
        {"", {Kind::Hyperlink, 0}, "Hyperlink",
         R"(<w:style w:type="character" w:styleId="Hyperlink"><w:name w:val="Hyperlink"/><w:qFormat/>)"
         R"(<w:rPr><w:color w:val="0563C1"/><w:u w:val="single"/></w:rPr></w:style>)"},
        {style("Hyperlink", "Other"), {Kind::Hyperlink, 0}, "RvHyperlink",
         R"(<w:style w:type="character" w:styleId="RvHyperlink"><w:name w:val="Hyperlink"/><w:qFormat/>)"
         R"(<w:rPr><w:color w:val="0563C1"/><w:u w:val="single"/></w:rPr></w:style>)"},
        {"", {Kind::FootnoteReference, 0}, "FootnoteReference",
         R"(<w:style w:type="character" w:styleId="FootnoteReference"><w:name w:val="footnote reference"/><w:qFormat/>)"
         R"(<w:rPr><w:vertAlign w:val="superscript"/></w:rPr></w:style>)"},
        {style("Big", "Title", "<w:rPr><w:sz w:val=\"99\"/></w:rPr>"), {Kind::Title, 0}, "Big", ""},
        {style("Heading1", "heading 1"), {Kind::Heading, 1}, "Heading1", ""},
        {style("Link", "Hyperlink", "", "character"), {Kind::Hyperlink, 0}, "Link", ""},
    };
    for (const auto& c : cases) {
        auto label = fmt::format("{} in {}", c.preset.name(), c.inner.value_or("no style part"));
        // An absent part and a present but empty one are different inputs: the first has neither a
        // path nor a root to start from, the second has both.
        Styles styles = c.inner ? styles_of(*c.inner) : Styles(std::nullopt, std::nullopt);
        // The markup and the number of children are taken before the first call to ensure, since
        // that call may already alter the root.
        auto before = styles.root().to_xml();
        auto children = styles.root().children.size();
        EXPECT_EQ(styles.ensure(c.preset), c.id) << label;
        // The second call must find what the first one added. Together with the child count below,
        // this shows that the style is not added twice.
        EXPECT_EQ(styles.ensure(c.preset), c.id) << label << ": asked again";
        EXPECT_EQ(styles.changed(), !c.added.empty()) << label;
        // When nothing may be added, the markup must be the same as before, and the checks on an
        // added style do not apply.
        if (c.added.empty()) {
            EXPECT_EQ(styles.root().to_xml(), before) << label;
            continue;
        }
        ASSERT_EQ(styles.root().children.size(), children + 1) << label << ": added once";
        // A child need not be an element, so the pointer is checked before it is used.
        const auto* last = styles.root().children.back().element();
        ASSERT_NE(last, nullptr) << label;
        EXPECT_EQ(last->to_xml(), c.added) << label;
        // The new style must be known to lookups at once, with the right role, without the part
        // being parsed again.
        EXPECT_EQ(styles.defs().back().style_id, c.id) << label;
        EXPECT_EQ(styles.role(c.id), c.preset.role()) << label;
    }
}

// The counterpart of styles_of for numbering parts: a snippet that fails to parse is reported and
// then treated as a missing part.
Numbering numbering_of(std::string_view inner) {
    auto root = xml::parse(std::string("<w:numbering xmlns:w=\"u\">") + std::string(inner) + "</w:numbering>");
    EXPECT_TRUE(root) << root.error().text();
    return Numbering("word/numbering.xml", root ? std::optional(std::move(*root)) : std::nullopt);
}

// This has abstract id 1 and defines level 0 alone. Tests that ask about deeper levels depend on
// that gap.
constexpr std::string_view bullet_abstract =
    R"(<w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/></w:lvl></w:abstractNum>)";
// This has abstract id 2 and defines levels 0 and 8 but none between, so a test can tell a level
// that is defined from one that is not.
constexpr std::string_view numbered_abstract =
    R"(<w:abstractNum w:abstractNumId="2"><w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/></w:lvl><w:lvl w:ilvl="8"><w:numFmt w:val="decimal"/></w:lvl></w:abstractNum>)";

TEST(Numbering, EnsureOnAnEmptyPartCreatesDefinitions) {
    Numbering numbering(std::nullopt, std::nullopt);
    EXPECT_EQ(numbering.ensure(ListKind::Bullet), "1");
    EXPECT_TRUE(numbering.changed());
    EXPECT_EQ(numbering.kind("1", 0), ListKind::Bullet);
    EXPECT_EQ(numbering.ensure(ListKind::Numbered), "2");
    // Level 1 is asked for here, so the created definition has to answer for more than the top
    // level.
    EXPECT_EQ(numbering.kind("2", 1), ListKind::Numbered);
    // The schema wants all abstract definitions ahead of the nums. The second ensure therefore has
    // to put its abstractNum before the num that the first one made, not at the end.
    auto names = numbering.root().elements() | std::views::transform([](const xml::Element& e) { return e.name; });
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()),
              (std::vector<std::string>{"w:abstractNum", "w:abstractNum", "w:num", "w:num"}));
    auto reparsed = xml::parse(xml::serialize(numbering.root()));
    EXPECT_TRUE(reparsed);
}

TEST(Numbering, NumsSortByNumberAndAddNumContinues) {
    // The source lists the ids as 10, x, 2 and 3. Numeric ids sort by value, so 2 comes before 10,
    // and "x" goes last. Num 3 names no abstract definition and is left out.
    auto numbering = numbering_of(std::string(bullet_abstract)
                                  + R"(<w:num w:numId="10"><w:abstractNumId w:val="1"/></w:num><w:num w:numId="x"><w:abstractNumId w:val="1"/></w:num>
                                       <w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num><w:num w:numId="3"/><w:numIdMacAtCleanup w:val="0"/>)");
    std::vector<std::string> ids;
    for (const auto& def : numbering.nums())
        ids.push_back(def.num_id);
    EXPECT_EQ(ids, (std::vector<std::string>{"2", "10", "x"}));
    // The next id follows the highest number in use, 10, and is not disturbed by the "x".
    EXPECT_EQ(numbering.add_num("1", false), "11");
    // The cleanup element must stay the last child, so the new num is placed before it.
    EXPECT_EQ(numbering.root().children.back().element()->local(), "numIdMacAtCleanup");
    // Level 12 is not defined, yet the kind is still answered from the list. The shape of an
    // undefined level, by contrast, is reported as absent in other tests.
    EXPECT_EQ(numbering.kind("2", 12), ListKind::Bullet);
    EXPECT_EQ(numbering.kind("missing", 0), std::nullopt);
}

TEST(Numbering, LevelShapesComeFromTheLevelOrTheNumsOverride) {
    // The raw strings use the delimiter x because level texts such as "%1)" contain a parenthesis
    // followed by a quote, which would end a plain raw string early.
    auto numbering = numbering_of(
        R"x(<w:abstractNum w:abstractNumId="4"><w:lvl w:ilvl="0"><w:start w:val="2"/><w:numFmt w:val="lowerLetter"/><w:lvlText w:val="%1)"/></w:lvl>)x"
        R"x(<w:lvl w:ilvl="1"><w:numFmt w:val="upperRoman"/><w:lvlText w:val="(%2)"/></w:lvl><w:lvl w:ilvl="2"><w:numFmt w:val="decimal"/></w:lvl></w:abstractNum>)x"
        R"x(<w:num w:numId="1"><w:abstractNumId w:val="4"/></w:num>)x"
        R"x(<w:num w:numId="2"><w:abstractNumId w:val="4"/><w:lvlOverride w:ilvl="1"><w:lvl w:ilvl="1"><w:numFmt w:val="ordinal"/><w:lvlText w:val="%2:"/></w:lvl></w:lvlOverride></w:num>)x");
    EXPECT_EQ(numbering.shape("1", 0), (LevelShape{NumberStyle::LowerLetter, "%1)"}));
    EXPECT_EQ(numbering.shape("1", 1), (LevelShape{NumberStyle::UpperRoman, "(%2)"}));
    // Num 2 overrides level 1 alone, so level 0 still comes from the shared abstract definition.
    EXPECT_EQ(numbering.shape("2", 0), (LevelShape{NumberStyle::LowerLetter, "%1)"}));
    // The text "%2:" comes from the override, not from the "(%2)" underneath, so a level given in
    // an override replaces the shared one.
    EXPECT_EQ(numbering.shape("2", 1), (LevelShape{NumberStyle::Decimal, "%2:"})) << "formats without a style of their own count in decimal";
    EXPECT_EQ(numbering.shape("1", 2), std::nullopt) << "a level without text";
    EXPECT_EQ(numbering.shape("9", 0), std::nullopt);
}

TEST(Numbering, OverridesAndMissingAbstracts) {
    auto numbering = numbering_of(std::string(bullet_abstract)
                                  + R"(<w:num w:numId="5"><w:abstractNumId w:val="1"/><w:lvlOverride w:ilvl="0"><w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/></w:lvl></w:lvlOverride></w:num>
                                       <w:num w:numId="6"><w:abstractNumId w:val="99"/></w:num>)");
    // The abstract definition says bullet, but the num's own level says decimal, and the num wins.
    EXPECT_EQ(numbering.kind("5", 0), ListKind::Numbered);
    // Num 6 points at abstract definition 99, which does not exist, so its kind is unknown and not
    // guessed.
    EXPECT_EQ(numbering.kind("6", 0), std::nullopt);
}

TEST(Numbering, IdsNeverWrapToZero) {
    // The large id is the highest 64-bit value, so adding one to it would give 0, an id that
    // WordprocessingML uses to mean no list. With 1 also taken, the next free number is 2.
    auto numbering = numbering_of(std::string(bullet_abstract)
                                  + R"(<w:num w:numId="18446744073709551615"><w:abstractNumId w:val="1"/></w:num><w:num w:numId="1"><w:abstractNumId w:val="1"/></w:num>)");
    EXPECT_EQ(numbering.add_num("1", false), "2");
}

// A shaped definition's levels may take another shape until an item uses
// them; the source's own definitions never change; a full index keeps both.
TEST(Numbering, ShapedDefinitionsChangeOnlyUnusedLevelsOfTheirOwn) {
    auto numbering = numbering_of(std::string(numbered_abstract) + R"(<w:num w:numId="1"><w:abstractNumId w:val="2"/></w:num>)");
    const LevelShape roman{NumberStyle::UpperRoman, "%1."}, parens{NumberStyle::LowerLetter, "(%2)"};
    // Definition 2 comes from the source, so reshaping is refused even though its level 1 is not
    // defined and no item has used it.
    EXPECT_FALSE(numbering.reshape("2", 1, parens, 1));
    // Abstract ids 1 and 2 could both come from a source, and here 2 is the highest, so the new
    // definition gets 3. Its level 0 starts at 4; the other levels get default shapes.
    auto abstract = numbering.add_shaped(0, roman, 4);
    EXPECT_EQ(abstract, "3");
    auto num = numbering.add_num(abstract, false);
    EXPECT_EQ(numbering.shape(num, 0), roman);
    EXPECT_EQ(numbering.level_start(abstract, 0), 4u);
    EXPECT_EQ(numbering.shape(num, 1), default_shape(1));
    // The search goes by level and shape together, so the new definition is found for roman at
    // level 0 but not for parens at level 1.
    EXPECT_EQ(numbering.shaped(0, roman), abstract);
    EXPECT_EQ(numbering.shaped(1, parens), std::nullopt);
    // Marking the level as used freezes it: an item already shows that shape, and changing it
    // would alter text that was written earlier. Level 1 has not been marked and can still change.
    numbering.use(num, 0);
    EXPECT_FALSE(numbering.reshape(abstract, 0, parens, 1)) << "an item showed that level";
    EXPECT_TRUE(numbering.reshape(abstract, 1, parens, 2));
    EXPECT_EQ(numbering.shaped(1, parens), abstract);
    // The index is built again from the markup, so the answers after it show that the new shape
    // and start were stored in the definition itself and not just in memory.
    numbering.index();
    EXPECT_EQ(numbering.shape(num, 1), parens);
    EXPECT_EQ(numbering.level_start(abstract, 1), 2u);
    EXPECT_EQ(numbering.kind(num, 8), ListKind::Numbered);
    // Num 1 uses the source's definition 2, which must not have gained a level 1 from any of this.
    EXPECT_EQ(numbering.shape("1", 1), std::nullopt);
}

TEST(ListFlow, NumberedListsRestartAfterAResetBulletsContinue) {
    // Nums 2 and 3 share one abstract definition. Num 3 overrides the start, which makes it usable
    // for a list that begins again at 1.
    auto numbering = numbering_of(std::string(bullet_abstract) + std::string(numbered_abstract)
                                  + R"(<w:num w:numId="1"><w:abstractNumId w:val="1"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="2"/></w:num>
                                       <w:num w:numId="3"><w:abstractNumId w:val="2"/><w:lvlOverride w:ilvl="0"><w:startOverride w:val="1"/></w:lvlOverride></w:num>)");
    ListFlow flow;
    // Nothing has been committed yet, so the first numbered list takes the first num of its kind,
    // "2", without needing a restart.
    EXPECT_EQ(flow.plan(ListKind::Numbered, 0, numbering), (ListPlan{ListPlan::Continue{"2"}}));
    flow.commit(ListKind::Numbered, "2");
    EXPECT_EQ(flow.plan(ListKind::Numbered, 0, numbering), (ListPlan{ListPlan::Continue{"2"}}));
    flow.commit(ListKind::Bullet, "1");
    // A reset ends the current run of items. A numbered list after it must begin anew, while a
    // bullet list has no count to restart and may carry on with the same num.
    flow.reset();
    EXPECT_EQ(flow.plan(ListKind::Numbered, 0, numbering), (ListPlan{ListPlan::Restart{}}));
    EXPECT_EQ(flow.restart_candidate(ListKind::Numbered, numbering), "3");
    flow.commit(ListKind::Numbered, "3");
    flow.reset();
    // Num 3 has been committed, so it cannot restart another list. With no other candidate left,
    // the caller has to add a num.
    EXPECT_EQ(flow.restart_candidate(ListKind::Numbered, numbering), std::nullopt);
    EXPECT_EQ(flow.plan(ListKind::Bullet, 0, numbering), (ListPlan{ListPlan::Continue{"1"}}));
    Numbering empty(std::nullopt, std::nullopt);
    // With no definition of the kind at all, the plan says so and leaves creating one to the
    // caller.
    EXPECT_EQ(ListFlow{}.plan(ListKind::Bullet, 0, empty), (ListPlan{ListPlan::Missing{}}));
}

// Nums added one by one keep kinds, sorting and restart candidates as a full
// index of the part would give them, and an id that sorts before the others
// (here "x" sorts last, so "12" goes before it) re-sorts the list.
TEST(ListFlow, AddedNumsAreFoundAsIfIndexedAgain) {
    auto numbering = numbering_of(std::string(bullet_abstract) + std::string(numbered_abstract)
                                  + R"(<w:num w:numId="1"><w:abstractNumId w:val="1"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="2"/></w:num>)");
    ListFlow flow;
    flow.commit(ListKind::Numbered, "2");
    // Neither num in the source overrides its start, so there is no candidate until add_num makes
    // some below with true as its second argument.
    EXPECT_EQ(flow.restart_candidate(ListKind::Numbered, numbering), std::nullopt);
    for (const char* expected : {"3", "4", "5"}) {
        EXPECT_EQ(numbering.add_num("2", true), expected);
        EXPECT_EQ(numbering.kind(expected, 0), ListKind::Numbered);
    }
    EXPECT_EQ(flow.restart_candidate(ListKind::Numbered, numbering), "3");
    // Nums 3 and 5 are committed, leaving a gap. The candidate must then be 4, so used nums are
    // passed over one by one and not by assuming that all ids up to the last one are spent.
    flow.commit(ListKind::Numbered, "3");
    flow.commit(ListKind::Numbered, "5");
    EXPECT_EQ(flow.restart_candidate(ListKind::Numbered, numbering), "4");
    flow.commit(ListKind::Numbered, "4");
    EXPECT_EQ(flow.restart_candidate(ListKind::Numbered, numbering), std::nullopt);
    // The search had run out just before this. A num added afterwards must still be found, so
    // having no candidate is not a lasting answer.
    EXPECT_EQ(numbering.add_num("2", true), "6");
    EXPECT_EQ(flow.restart_candidate(ListKind::Numbered, numbering), "6");

    auto mixed = numbering_of(std::string(bullet_abstract)
                              + R"(<w:num w:numId="x"><w:abstractNumId w:val="1"/></w:num><w:num w:numId="11"><w:abstractNumId w:val="1"/></w:num>)");
    // "x" comes first in the markup, but the sorted order decides, so 11 is the first bullet num.
    EXPECT_EQ(mixed.first_of_kind(ListKind::Bullet)->num_id, "11");
    EXPECT_EQ(mixed.add_num("1", false), "12");
    std::vector<std::string> ids;
    for (const auto& def : mixed.nums())
        ids.push_back(def.num_id);
    EXPECT_EQ(ids, (std::vector<std::string>{"11", "12", "x"}));
    // Inserting 12 moves "x" from the second to the third place, so a lookup by id that still used
    // the old position would return the wrong num.
    EXPECT_EQ(mixed.num("x")->abstract_id, "1");
    EXPECT_EQ(mixed.kind("12", 0), ListKind::Bullet);
}

// The nums add_num keeps beside the root until it is asked for are written
// where placing each at once puts them, whatever comes between: definitions
// made or reshaped, ids that sort before the source's, a cleanup element.
TEST(Numbering, NumsKeptApartAreWrittenAsIfPlacedAtOnce) {
    const LevelShape roman{NumberStyle::UpperRoman, "%1."}, parens{NumberStyle::LowerLetter, "(%2)"};
    using Step = std::function<void(Numbering&)>;
    // The two extra arguments are the level and the start value: this num restarts level 1 at 7.
    const Step restart = [](Numbering& n) { n.add_num("2", true, 1, 7); };
    const Step plain = [](Numbering& n) { n.add_num("1", false); };
    const Step bullet = [](Numbering& n) { n.ensure(ListKind::Bullet); };
    const Step numbered = [](Numbering& n) { n.ensure(ListKind::Numbered); };
    // The lambda holds references to the shapes above, which outlive the steps. Each run adds a
    // definition and a num that uses it, without looking for an existing one first.
    const Step shaped = [&](Numbering& n) { n.add_num(n.add_shaped(0, roman, 3), false); };
    // This needs an earlier shaped step, since it looks up the definition that step made; the one
    // case that uses it has that order.
    const Step reshaped = [&](Numbering& n) { n.reshape(n.shaped(0, roman).value_or(""), 1, parens, 2); };
    struct Case {
        const char* label;
        std::string inner;
        std::vector<Step> steps;
        std::vector<std::string_view> names; // the root's children at the end
    };
    const std::string two = std::string(bullet_abstract) + std::string(numbered_abstract);
    // The names can be counted from the steps. In the cleanup case, plain and restart add two nums
    // to the one in the source, numbered adds none because the first restart already provides a
    // numbered num, and the last restart makes four. In the shaped case, two shaped steps bring
    // the definitions from two to four, and the nums go from one to six.
    const std::vector<Case> cases = {
        {"an empty part", "", {numbered, restart, restart, bullet, restart}, {"abstractNum", "abstractNum", "num", "num", "num", "num", "num"}},
        {"before the cleanup element", two + R"(<w:num w:numId="1"><w:abstractNumId w:val="1"/></w:num><w:numIdMacAtCleanup w:val="0"/>)",
         {plain, restart, numbered, restart},
         {"abstractNum", "abstractNum", "num", "num", "num", "num", "numIdMacAtCleanup"}},
        {"shaped definitions between", two + R"(<w:num w:numId="1"><w:abstractNumId w:val="2"/></w:num>)",
         {restart, shaped, restart, reshaped, restart, shaped},
         {"abstractNum", "abstractNum", "abstractNum", "abstractNum", "num", "num", "num", "num", "num", "num"}},
        {"an id that sorts last", two + R"(<w:num w:numId="x"><w:abstractNumId w:val="1"/></w:num>)", {plain, restart, plain},
         {"abstractNum", "abstractNum", "num", "num", "num", "num"}},
    };
    for (const auto& c : cases) {
        // Both copies get the same steps. They differ in when root() is asked for: after each step
        // for placed, and not until the text has been written for kept.
        auto kept = numbering_of(c.inner);
        auto placed = numbering_of(c.inner);
        for (const auto& step : c.steps) {
            step(kept);
            step(placed);
            // The result is ignored on purpose. Asking for the root is what puts the waiting nums
            // in their place.
            placed.root();
        }
        std::string written;
        // This must run before kept.root() is called further down, because that call would place
        // the nums and leave nothing kept apart to test.
        kept.serialize_into(written);
        EXPECT_EQ(written, xml::serialize(placed.root())) << c.label;
        EXPECT_EQ(kept.nums(), placed.nums()) << c.label;
        EXPECT_TRUE(kept.changed()) << c.label;
        std::vector<std::string_view> names;
        for (const auto& child : kept.root().elements())
            names.push_back(child.local());
        EXPECT_EQ(names, c.names) << c.label;
        // By now the nums have been placed by the call above, so this compares the text written
        // with them apart to the text written with them in place.
        EXPECT_EQ(xml::serialize(kept.root()), written) << c.label << ": placing them changes nothing";
        auto reparsed = xml::parse(written);
        ASSERT_TRUE(reparsed) << c.label;
        EXPECT_EQ(*reparsed, kept.root()) << c.label;
    }
}

// A part of many lists is handed over a part at a time and comes out whole.
TEST(Numbering, ALargePartIsDrainedInPartsThatMakeTheWhole) {
    Numbering numbering(std::nullopt, std::nullopt);
    const auto abstract = numbering.num(numbering.ensure(ListKind::Numbered))->abstract_id;
    // The count has to be large enough for two full parts of one mebibyte, which means about 70
    // bytes or more per num. Levels run through 0 to 8, and the start values differ, so a lost,
    // repeated or reordered num would change the text.
    for (std::uint32_t i = 0; i < 30'000; ++i)
        numbering.add_num(abstract, true, static_cast<std::uint8_t>(i % 9), i);
    // The whole is written first, without a callback, to serve as the reference for the pieces.
    std::string whole;
    numbering.serialize_into(whole);
    std::string joined;
    std::vector<std::size_t> sizes;
    std::string out;
    // The callback receives the buffer itself and has to empty it after taking the contents. If it
    // did not, text already handed over would appear again in the next part.
    numbering.serialize_into(out, [&](std::string& part) {
        sizes.push_back(part.size());
        joined += part;
        part.clear();
    });
    // What remains after the last full part is not passed to the callback; it stays in the buffer
    // and must be added by the caller.
    joined += out;
    EXPECT_EQ(joined, whole);
    ASSERT_GE(sizes.size(), 2u);
    // A part is handed over once the buffer has reached 1,048,576 bytes, so none is smaller, and
    // the remainder checked below must be.
    for (auto size : sizes)
        EXPECT_GE(size, std::size_t{1} << 20);
    EXPECT_LT(out.size(), std::size_t{1} << 20);
    // The root is asked for last, since that places the nums and the earlier writes are meant to
    // run with them still apart.
    EXPECT_EQ(whole, xml::serialize(numbering.root()));
}

// Levels that start at 2 or leave their start out, a num restarting the shared
// count with a start override, and a deeper level begun anew under each item.
TEST(SourceNumbers, FollowStartsOverridesAndTheSharedCount) {
    // Nums 1 and 2 share definition 1, whose top level starts at 2, and num 2 overrides that start
    // with 1. Definition 2 leaves its start out, and definition 3 is a bullet list.
    auto numbering = numbering_of(R"(<w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"><w:start w:val="2"/><w:numFmt w:val="decimal"/></w:lvl>
          <w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="decimal"/></w:lvl></w:abstractNum>
        <w:abstractNum w:abstractNumId="2"><w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/></w:lvl></w:abstractNum>
        <w:abstractNum w:abstractNumId="3"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/></w:lvl></w:abstractNum>
        <w:num w:numId="1"><w:abstractNumId w:val="1"/></w:num>
        <w:num w:numId="2"><w:abstractNumId w:val="1"/><w:lvlOverride w:ilvl="0"><w:startOverride w:val="1"/></w:lvlOverride></w:num>
        <w:num w:numId="3"><w:abstractNumId w:val="2"/></w:num><w:num w:numId="4"><w:abstractNumId w:val="3"/></w:num>)");
    struct Step {
        const char* num;
        std::uint8_t level;
        std::optional<std::uint32_t> number;
    };
    // Num 1 gives 2 and 3, its sublevel 1 and 2, then 4 at the top, after which the sublevel
    // begins again at 1. Num 2 restarts the shared count and gives 1 and 2, so num 1 goes on with
    // 3 and not 5. Without a start the count begins at 0. A bullet and an unknown num have no
    // number.
    const Step steps[] = {{"1", 0, 2}, {"1", 0, 3}, {"1", 1, 1}, {"1", 1, 2}, {"1", 0, 4}, {"1", 1, 1}, {"2", 0, 1},
                          {"2", 0, 2}, {"1", 0, 3}, {"3", 0, 0}, {"4", 0, std::nullopt}, {"9", 0, std::nullopt}};
    // One counter serves the whole sequence, because the expected numbers depend on the steps
    // before them; a new one per step would give first numbers only.
    SourceNumbers numbers;
    for (std::size_t i = 0; i < std::size(steps); ++i)
        EXPECT_EQ(numbers.next(numbering, steps[i].num, steps[i].level), steps[i].number) << "step " << i;
}

} // namespace
} // namespace core::document::docx
