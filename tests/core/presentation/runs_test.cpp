/*
 * Checks the text run functions on small pieces of DrawingML: splitting, merging, formatting and
 * rewriting paragraphs. The table-driven cases share one path: markup is parsed, an edit function
 * changes the element in place, and the serialised result is compared with the expected markup.
 * Offsets count characters, with a line break as one, a field as the length of its text and a
 * paragraph separator as one. The closing tests call the read-only helpers directly.
 */
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "core/package/xml.hpp"
#include "core/presentation/runs.hpp"

namespace {

using namespace core::document;
using namespace core::document::presentation;
using runs::TextFormat;

// A parse failure is recorded with the markup and yields an empty element, so the test goes on
// without dereferencing a missing result. The a: and p: prefixes are used without declarations,
// which the parser accepts.
xml::Element parsed(const std::string& markup) {
    auto element = xml::parse(markup);
    EXPECT_TRUE(element) << markup;
    return element ? std::move(*element) : xml::Element();
}

std::string p(const std::string& inner) { return "<a:p>" + inner + "</a:p>"; }
std::string body(const std::string& inner) { return "<p:txBody>" + inner + "</p:txBody>"; }
// The text goes in unescaped, so it must already be valid XML content. Properties stand before
// a:t, where the schema expects them.
std::string run(const std::string& text, const std::string& properties = "") {
    return "<a:r>" + properties + "<a:t>" + text + "</a:t></a:r>";
}

// Fields left unset in a TextFormat leave the matching property alone, so this format touches the
// b attribute and nothing else.
TextFormat bold() { return TextFormat{.bold = true}; }

// The edit works in place on the parsed "before" element. The name serves both as the test's
// suffix and as the printed form of the case.
struct RunCase {
    const char* name;
    std::string before;
    std::function<void(xml::Element&)> edit;
    std::string after;
};

// Googletest prints a parameter through this operator, so a failure shows the case name instead of
// a dump of the object's bytes.
std::ostream& operator<<(std::ostream& out, const RunCase& c) { return out << c.name; }

class RunEdit : public testing::TestWithParam<RunCase> {};

TEST_P(RunEdit, GivesTheMarkup) {
    const RunCase& c = GetParam();
    xml::Element element = parsed(c.before);
    c.edit(element);
    // The comparison is on text, so attribute order, element order and self-closing tags count as
    // well as meaning.
    EXPECT_EQ(element.to_xml(), c.after);
}

// This and the helpers below return closures that run later, inside the test body, so they capture
// their arguments by value.
auto split(std::size_t offset) {
    return [offset](xml::Element& e) { runs::split_at(e, offset); };
}
auto merge() {
    return [](xml::Element& e) { runs::merge_runs(e); };
}
// std::nullopt stands for the whole body, which is treated differently from a range: it also
// reaches empty paragraphs.
auto format(std::optional<runs::Range> range, TextFormat f) {
    return [range, f](xml::Element& e) { runs::format_body(e, range, f); };
}
// Here the element is the properties element itself, not a paragraph or a body.
auto properties(TextFormat f) {
    return [f](xml::Element& e) { runs::apply_format(e, f); };
}
auto write(std::string text) {
    return [text](xml::Element& e) { runs::write_paragraph(e, text); };
}

// The text is three characters long, so the field takes up three offsets in the cases below.
const std::string field = "<a:fld id=\"{F}\" type=\"slidenum\"><a:t>123</a:t></a:fld>";
const std::string bold_rpr = "<a:rPr b=\"1\"/>";

// A split at 0, at a run's end or inside a field changes nothing; fields are never cut. Both
// halves of a split run keep its properties. In AfterBreak "ab" covers 0 to 2, the break 2 to 3
// and "cd" 3 to 5, so offset 4 falls between c and d. In NonBmpCountsOne the emoji counts as one
// character, so offset 2 lies right behind it, not in the middle of its bytes.
INSTANTIATE_TEST_SUITE_P(
    Split, RunEdit,
    testing::Values(
        RunCase{"AtStart", p(run("ab")), split(0), p(run("ab"))},
        RunCase{"AtRunEnd", p(run("ab") + run("cd")), split(2), p(run("ab") + run("cd"))},
        RunCase{"InsideField", p(run("ab") + field), split(3), p(run("ab") + field)},
        RunCase{"InsideRun", p(run("ab", "<a:rPr lang=\"en\"/>")), split(1),
                p(run("a", "<a:rPr lang=\"en\"/>") + run("b", "<a:rPr lang=\"en\"/>"))},
        RunCase{"AfterBreak", p(run("ab") + "<a:br/>" + run("cd")), split(4),
                p(run("ab") + "<a:br/>" + run("c") + run("d"))},
        RunCase{"NonBmpCountsOne", p(run("a\U0001F600bc")), split(2), p(run("a\U0001F600") + run("bc"))}),
    [](const auto& info) { return std::string(info.param.name); });

// Adjacent runs join when their properties are equal, and having none differs from having some. A
// run with an attribute or an unknown child stays apart, because joining would lose that markup,
// and a break ends a row of joinable runs. Text interrupted by an XML comment is gathered into one
// node, which drops the comment. A run without a text element counts as empty text and disappears
// into its neighbour.
INSTANTIATE_TEST_SUITE_P(
    Merge, RunEdit,
    testing::Values(
        RunCase{"EqualProperties", p(run("Hel", bold_rpr) + run("lo", bold_rpr)), merge(), p(run("Hello", bold_rpr))},
        RunCase{"NoProperties", p(run("a") + run("b") + run("c")), merge(), p(run("abc"))},
        RunCase{"DifferentBold", p(run("Hel", bold_rpr) + run("lo", "<a:rPr b=\"0\"/>")), merge(),
                p(run("Hel", bold_rpr) + run("lo", "<a:rPr b=\"0\"/>"))},
        RunCase{"OneWithoutProperties", p(run("Hel", bold_rpr) + run("lo")), merge(),
                p(run("Hel", bold_rpr) + run("lo"))},
        RunCase{"ForeignChild", p(run("Hel") + "<a:r><a:t>lo</a:t><a:extLst/></a:r>"), merge(),
                p(run("Hel") + "<a:r><a:t>lo</a:t><a:extLst/></a:r>")},
        RunCase{"RunAttributes", p(run("a") + "<a:r x=\"1\"><a:t>b</a:t></a:r>"), merge(),
                p(run("a") + "<a:r x=\"1\"><a:t>b</a:t></a:r>")},
        RunCase{"NotAcrossBreak", p(run("a") + "<a:br/>" + run("b")), merge(), p(run("a") + "<a:br/>" + run("b"))},
        RunCase{"ManyIntoOne", p(run("a") + run("b") + run("c") + "<a:br/>" + run("d") + run("e")), merge(),
                p(run("abc") + "<a:br/>" + run("de"))},
        RunCase{"SplitTextBecomesOneNode", p("<a:r><a:t>a<!--x-->b</a:t></a:r>" + run("c")), merge(), p(run("abc"))},
        RunCase{"MissingTextElement", p("<a:r/><a:r><a:t>b</a:t></a:r>"), merge(), p("<a:r><a:t>b</a:t></a:r>")}),
    [](const auto& info) { return std::string(info.param.name); });

// Ranges are half open. In SecondParagraphOnly e=5 and f=6, so {5, 7} covers "ef". In
// FieldFormattedWhole the field spans 2 to 5 and c is 5, so {3, 6} touches part of the field,
// which is then formatted whole, plus c. A paragraph gains an end mark when all of its text is
// covered, as with {0, 3}, where offset 0 is the empty paragraph's separator and "ab" is 1 and 2.
// Covering just a tail adds none. A range skips an empty paragraph; a whole-body format marks it
// too.
INSTANTIATE_TEST_SUITE_P(
    Format, RunEdit,
    testing::Values(
        // Offsets: a=0 b=1 c=2, separator 3, d=4; the second paragraph starts at hi.
        RunCase{"RangeAcrossSeparator", body(p(run("abc")) + p(run("def"))), format(runs::Range{2, 4}, bold()),
                body(p(run("ab") + run("c", bold_rpr)) + p(run("def")))},
        RunCase{"SecondParagraphOnly", body(p(run("abc")) + p(run("def"))), format(runs::Range{5, 7}, bold()),
                body(p(run("abc")) + p(run("d") + run("ef", bold_rpr)))},
        RunCase{"WholeBodyCreatesEndMarks", body(p(run("x") + field) + "<a:p/>"), format(std::nullopt, bold()),
                body(p(run("x", bold_rpr) + "<a:fld id=\"{F}\" type=\"slidenum\"><a:rPr b=\"1\"/><a:t>123</a:t></a:fld>"
                       "<a:endParaRPr b=\"1\"/>") +
                     p("<a:endParaRPr b=\"1\"/>"))},
        RunCase{"EmptyParagraphUntouchedByRange", body("<a:p/>" + p(run("ab"))), format(runs::Range{0, 3}, bold()),
                body("<a:p/>" + p(run("ab", bold_rpr) + "<a:endParaRPr b=\"1\"/>"))},
        RunCase{"FieldFormattedWhole", body(p(run("ab") + field + run("cd"))), format(runs::Range{3, 6}, bold()),
                body(p(run("ab") + "<a:fld id=\"{F}\" type=\"slidenum\"><a:rPr b=\"1\"/><a:t>123</a:t></a:fld>" +
                       run("c", bold_rpr) + run("d")))},
        RunCase{"NeighboursMergeAfterFormat", body(p(run("ab", bold_rpr) + run("cd"))),
                format(runs::Range{2, 4}, bold()), body(p(run("abcd", bold_rpr)))},
        RunCase{"BreaksGetNoProperties", body(p(run("a") + "<a:br/>" + run("b"))), format(std::nullopt, bold()),
                body(p(run("a", bold_rpr) + "<a:br/>" + run("b", bold_rpr) + "<a:endParaRPr b=\"1\"/>"))},
        RunCase{"NonBmpRange", body(p(run("\U0001F600\U0001F601\U0001F602"))), format(runs::Range{1, 2}, bold()),
                body(p(run("\U0001F600") + run("\U0001F601", bold_rpr) + run("\U0001F602")))}),
    [](const auto& info) { return std::string(info.param.name); });

// Sizes are stored in hundredths of a point: 10.5 becomes 1050. Halves round away from zero, so
// 0.125 gives 12.5 and then 13, and -0.125 gives -13. NaN becomes 0, and values beyond 64 bits
// stop at the integer limits. A new sz goes before a new b, while existing attributes keep their
// place. A colour replaces whatever fill was there and stands right after a:ln, or first if there
// is none, as the schema orders these children. New elements take the prefix of the properties
// element.
INSTANTIATE_TEST_SUITE_P(
    Properties, RunEdit,
    testing::Values(
        RunCase{"NewSizeBeforeNewBold", "<a:rPr lang=\"en\"/>", properties(TextFormat{.size = 18.0F, .bold = true}),
                "<a:rPr lang=\"en\" sz=\"1800\" b=\"1\"/>"},
        RunCase{"ExistingAttributesKeepPlace", "<a:rPr b=\"1\" lang=\"en\" sz=\"1200\"/>",
                properties(TextFormat{.size = 10.5F, .bold = false}), "<a:rPr b=\"0\" lang=\"en\" sz=\"1050\"/>"},
        RunCase{"NegativeSize", "<a:rPr/>", properties(TextFormat{.size = -0.125F}), "<a:rPr sz=\"-13\"/>"},
        RunCase{"HalfAwayFromZero", "<a:rPr/>", properties(TextFormat{.size = 0.125F}), "<a:rPr sz=\"13\"/>"},
        RunCase{"NanSize", "<a:rPr/>", properties(TextFormat{.size = std::numeric_limits<float>::quiet_NaN()}),
                "<a:rPr sz=\"0\"/>"},
        RunCase{"HugeSizeSaturates", "<a:rPr/>", properties(TextFormat{.size = 1e30F}),
                "<a:rPr sz=\"9223372036854775807\"/>"},
        RunCase{"InfiniteNegativeSaturates", "<a:rPr/>",
                properties(TextFormat{.size = -std::numeric_limits<float>::infinity()}),
                "<a:rPr sz=\"-9223372036854775808\"/>"},
        RunCase{"ColourAfterLine", "<a:rPr><a:ln w=\"1\"/><a:gradFill/><a:latin typeface=\"X\"/></a:rPr>",
                properties(TextFormat{.color = color::Color::rgb({255, 0, 0})}),
                "<a:rPr><a:ln w=\"1\"/><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>"
                "<a:latin typeface=\"X\"/></a:rPr>"},
        RunCase{"ColourFirstWithoutLine", "<a:rPr><a:latin typeface=\"X\"/><a:noFill/><a:solidFill/></a:rPr>",
                properties(TextFormat{.color = color::Color::scheme("accent1")}),
                "<a:rPr><a:solidFill><a:schemeClr val=\"accent1\"/></a:solidFill><a:latin typeface=\"X\"/></a:rPr>"},
        RunCase{"UnprefixedProperties", "<rPr/>", properties(TextFormat{.color = color::Color::rgb({1, 2, 3})}),
                "<rPr><solidFill><srgbClr val=\"010203\"/></solidFill></rPr>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Text shared at the start and end is kept; what lies between is replaced. For "ab123cd" to
// "ab1X3cd" that is the 2 alone, but it lies in a field, so the field turns into plain text.
// Replacement text takes the properties of the first replaced run, as the bold X in "aXd" shows;
// an insertion takes those of the run before it. U+2028 stands for a line break. With no runs, the
// end mark's properties are copied. Emptying a paragraph removes its text and breaks but leaves
// runs that were already empty.
INSTANTIATE_TEST_SUITE_P(
    Rewrite, RunEdit,
    testing::Values(
        RunCase{"SameTextUnchanged", p(run("a") + run("b")), write("ab"), p(run("a") + run("b"))},
        RunCase{"InsertionMergesBack", p(run("Hello world", "<a:rPr lang=\"en\"/>")), write("Hello brave world"),
                p(run("Hello brave world", "<a:rPr lang=\"en\"/>"))},
        RunCase{"UntouchedRunKeepsMarkup",
                p(run("Keep", "<a:rPr lang=\"en\" dirty=\"0\"><a:latin typeface=\"Arial\"/></a:rPr>") +
                  run(" old", bold_rpr)),
                write("Keep new"),
                p(run("Keep", "<a:rPr lang=\"en\" dirty=\"0\"><a:latin typeface=\"Arial\"/></a:rPr>") +
                  run(" new", bold_rpr))},
        RunCase{"ToEmptyKeepsEmptyRuns",
                p(run("ab") + "<a:r><a:rPr b=\"1\"/><a:t/></a:r><a:br/>" + run("c") + "<a:endParaRPr/>"), write(""),
                p("<a:r><a:rPr b=\"1\"/><a:t/></a:r><a:endParaRPr/>")},
        RunCase{"NoRunsTakesEndMark", p("<a:pPr/><a:endParaRPr lang=\"ru-RU\" sz=\"2000\"/>"), write("Hi"),
                p("<a:pPr/>" + run("Hi", "<a:rPr lang=\"ru-RU\" sz=\"2000\"/>") +
                  "<a:endParaRPr lang=\"ru-RU\" sz=\"2000\"/>")},
        RunCase{"EmptyParagraph", "<a:p/>", write("x\u2028y"), p(run("x") + "<a:br/>" + run("y"))},
        RunCase{"LineBreakCarriesProperties", p(run("ab", "<a:rPr i=\"1\"/>")), write("a\u2028b"),
                p(run("a", "<a:rPr i=\"1\"/>") + "<a:br><a:rPr i=\"1\"/></a:br>" + run("b", "<a:rPr i=\"1\"/>"))},
        RunCase{"TrailingLineBreak", p(run("ab")), write("ab\u2028"), p(run("ab") + "<a:br/>")},
        RunCase{"FieldReplacedWhole", p(run("Slide ") + field), write("Slide 4"), p(run("Slide 4"))},
        RunCase{"EditInsideFieldKeepsItsText", p(run("ab") + field + run("cd")), write("ab1X3cd"),
                p(run("ab1X3cd"))},
        RunCase{"TextAfterFieldKeepsField", p(field + run("x", bold_rpr)), write("123xy"),
                p(field + run("xy", bold_rpr))},
        RunCase{"DeletedRangeTakesItsRunProperties", p(run("a") + run("bc", bold_rpr) + run("d")), write("aXd"),
                p(run("a") + run("X", bold_rpr) + run("d"))},
        RunCase{"NonBmpOffsets", p(run("\U0001F600b", bold_rpr) + run("c")), write("\U0001F600Xc"),
                p(run("\U0001F600X", bold_rpr) + run("c"))},
        RunCase{"ForeignMarkupStays", p("<a:pPr algn=\"ctr\"/><x:foo/>" + run("ab") + "<a:endParaRPr/>"),
                write("abc"), p("<a:pPr algn=\"ctr\"/><x:foo/>" + run("abc") + "<a:endParaRPr/>")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Runs, PiecesAndTexts) {
    // a:pPr sits second on purpose: it is a child without text, so the pieces must skip it and yet
    // count it in the child indexes.
    const xml::Element paragraph = parsed(p(run("ab") + "<a:pPr/><a:br/>" + run("c\U0001F600") + field));
    EXPECT_EQ(runs::paragraph_text(paragraph), "ab\u2028c\U0001F600123");
    // Each entry holds the child index, the start and end offsets, and the kind. The indexes go 0,
    // 2, 3, 4 because a:pPr is child 1. The offsets stay contiguous: "c" and the emoji take 3 to
    // 5, the field 5 to 8.
    const std::vector<runs::Piece> expected = {
        {0, 0, 2, runs::PieceKind::Run},
        {2, 2, 3, runs::PieceKind::Break},
        {3, 3, 5, runs::PieceKind::Run},
        {4, 5, 8, runs::PieceKind::Field},
    };
    EXPECT_EQ(runs::pieces(paragraph), expected);
    // a:lstStyle is no paragraph and gives no entry, while the empty paragraph gives an empty
    // string. Positions in the result therefore count paragraphs, not children.
    const xml::Element text_body = parsed(body(p(run("x")) + "<a:lstStyle/>" + "<a:p/>" + p(run("y"))));
    EXPECT_EQ(runs::paragraph_texts(text_body), (std::vector<std::string>{"x", "", "y"}));
}

// The first run or field that has properties wins, even if a run without any comes before it, and
// it beats the end mark. Failing that, the end mark's properties are used, renamed to rPr with
// attributes, children and prefix kept. With neither there is nothing to return.
TEST(Runs, PropertiesForNewText) {
    const struct {
        std::string paragraph;
        std::optional<std::string> properties;
    } cases[] = {
        {p(run("a") + "<a:fld><a:rPr b=\"1\"/><a:t>1</a:t></a:fld>" + run("b", "<a:rPr i=\"1\"/>")),
         "<a:rPr b=\"1\"/>"},
        {p(run("a", "<a:rPr sz=\"900\"><a:latin typeface=\"X\"/></a:rPr>") + "<a:endParaRPr/>"),
         "<a:rPr sz=\"900\"><a:latin typeface=\"X\"/></a:rPr>"},
        {p(run("a") + "<a:endParaRPr lang=\"uz\"><a:solidFill/></a:endParaRPr>"),
         "<a:rPr lang=\"uz\"><a:solidFill/></a:rPr>"},
        {"<p>" + std::string("<endParaRPr b=\"1\"/>") + "</p>", "<rPr b=\"1\"/>"},
        {p(run("a")), std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = runs::run_properties(parsed(c.paragraph));
        // Both sides are compared as optional markup, so a missing result differs from an empty
        // properties element.
        EXPECT_EQ(got ? std::optional(got->to_xml()) : std::nullopt, c.properties) << c.paragraph;
    }
}

// What counts is whether a field is set, not its value: bold = false and size = 0 are real
// instructions to change something.
TEST(Runs, EmptyFormatIsEmpty) {
    EXPECT_TRUE(TextFormat{}.is_empty());
    EXPECT_FALSE(TextFormat{.bold = false}.is_empty());
    EXPECT_FALSE(TextFormat{.size = 0.0F}.is_empty());
    EXPECT_FALSE(TextFormat{.color = color::Color::scheme("tx1")}.is_empty());
}

} // namespace
