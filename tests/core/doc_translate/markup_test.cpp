/*
 * Checks the round trip of a single paragraph. `Paragraph::build` turns spans and atoms into text
 * with numbered tags, `restore` maps a translated string back onto the original runs as byte-range
 * edits, and `splice` applies those edits to the XML. `Fragment` supplies the items with offsets
 * into its own `xml`, so edits must be spliced into that same string. The last tests call
 * `piece_edits`, `span_edits` and `splice` directly.
 */
#include "core/doc_translate/markup.hpp"

#include <gtest/gtest.h>

namespace core::doc_translate::markup {
namespace {

// `Paragraph::build` requires a location, but no test here reads it back.
const locate::Location flow{{locate::Place::Flow{}}, {locate::Section::Body{}}};
const SpanKey plain_key{};
// The second part of the key holds the run's property markup; a run without any has the empty key
// above.
const SpanKey bold_key{{}, "<w:b/>"};

// Builds a paragraph from a WordprocessingML fragment: each <w:t> is a piece
// (bold when its run has <w:b/>), each <w:tab/> an atom.
struct Fragment {
    // Plain string search, not an XML parser: it finds only runs written exactly as `<w:r>`, with
    // no attributes, as the helpers below write them.
    explicit Fragment(std::string text) : xml(std::move(text)) {
        for (std::size_t pos = 0; pos < xml.size();) {
            const auto run = xml.find("<w:r>", pos);
            if (run == std::string::npos)
                break;
            const auto run_end = xml.find("</w:r>", run);
            const auto body = std::string_view(xml).substr(run, run_end - run);
            if (body.find("<w:tab/>") != std::string_view::npos) {
                builder.atom();
            } else {
                // `<w:t` would also match `<w:tab/>`, but runs with a tab took the branch above,
                // so the first match is the text element.
                const auto tag = xml.find("<w:t", run);
                const auto data = xml.find('>', tag) + 1;
                const auto data_end = xml.find("</w:t>", data);
                // Ranges are half-open byte offsets: the start tag, then its text. In
                // "<w:p><w:r><w:t>Hello </w:t>" they are 10 to 15 and 15 to 21. The tag's range is
                // kept because `xml:space` may have to be added there.
                Piece piece{true, {tag, data}, xml.substr(data, data_end - data), {data, data_end}};
                builder.piece(body.find("<w:b/>") != std::string_view::npos ? bold_key : plain_key, std::move(piece));
            }
            pos = run_end;
        }
    }
    std::optional<Paragraph> paragraph() { return Paragraph::build(flow, builder.items); }

    std::string xml;
    ItemsBuilder builder;
};

// `text` goes in as it stands, so callers must pass it already escaped.
std::string run(std::string_view text) { return "<w:r><w:t>" + std::string(text) + "</w:t></w:r>"; }
std::string bold(std::string_view text) { return "<w:r><w:rPr><w:b/></w:rPr><w:t>" + std::string(text) + "</w:t></w:r>"; }
const std::string tab = "<w:r><w:tab/></w:r>";

std::string hello_world() { return "<w:p>" + run("Hello ") + bold("world") + tab + run("again") + "</w:p>"; }

// The base is the formatting that covers the most text: plain has 11 characters against 5 in bold,
// so only the bold span is tagged. Spans and atoms share one run of numbers, hence `<1>` and then
// `<x2/>`.
TEST(Paragraph, TagsFormattingThatIsNotTheBase) {
    Fragment f(hello_world());
    const auto paragraph = f.paragraph();
    ASSERT_TRUE(paragraph.has_value());
    EXPECT_EQ(paragraph->base(), plain_key);
    EXPECT_EQ(paragraph->tagged(), "Hello <1>world</1><x2/>again");
    // The tab atom reads as a space here, which keeps "world" and "again" apart.
    EXPECT_EQ(paragraph->plain(), "Hello world again");
    // One role per item, in order. Base spans have number 0; the others carry the number of their
    // tag.
    EXPECT_EQ(paragraph->roles(), (std::vector<Role>{{Role::Kind::Plain, 0},
                                                     {Role::Kind::Tagged, 1},
                                                     {Role::Kind::Atom, 2},
                                                     {Role::Kind::Plain, 0}}));
}

// Both keys cover two letters, so the earlier one, bold, becomes the base and the plain run is
// tagged. The tabs at the edges get no tag and use up no number, so "cd" is 1.
TEST(Paragraph, TieGoesToTheFirstKeyAndEdgeAtomsAreLeftOut) {
    Fragment f("<w:p>" + tab + bold("ab") + run("cd") + tab + "</w:p>");
    EXPECT_EQ(f.paragraph()->tagged(), "ab<1>cd</1>");
}

// Digits, dashes, percent signs and atoms alone give no paragraph at all, and neither does an
// empty one.
TEST(Paragraph, TextWithoutLettersIsNotTranslated) {
    EXPECT_FALSE(Fragment("<w:p>" + run("2024 – 15%") + "</w:p>").paragraph().has_value());
    EXPECT_FALSE(Fragment("<w:p>" + tab + tab + "</w:p>").paragraph().has_value());
    EXPECT_FALSE(Fragment("<w:p></w:p>").paragraph().has_value());
}

// Only "Hallo " ends in a space, so only its tag gains `xml:space="preserve"`, without which a
// reader may drop that space.
TEST(Paragraph, RestoresEachRunAndPreservesEdgeSpaces) {
    Fragment f(hello_world());
    const auto restored = f.paragraph()->restore(f.xml, "Hallo <1>Welt</1><x2/>wieder", true);
    EXPECT_FALSE(restored.simplified);
    EXPECT_EQ(splice(f.xml, restored.edits), "<w:p><w:r><w:t xml:space=\"preserve\">Hallo </w:t></w:r>" + bold("Welt") +
                                                 tab + run("wieder") + "</w:p>");
}

// Text equal to the original gives no edit, so untouched runs keep their bytes. "Hello " ends in a
// space, yet even with the flag set its tag is left alone.
TEST(Paragraph, UnchangedTranslationMakesNoEdits) {
    Fragment f(hello_world());
    const auto paragraph = f.paragraph();
    const auto restored = paragraph->restore(f.xml, paragraph->tagged(), true);
    EXPECT_TRUE(restored.edits.empty());
    EXPECT_FALSE(restored.simplified);
}

// The four translations have the atom before the span, an unclosed span, an unknown number and an
// extra atom. Each time the words go into the first run without tags, and `simplified` tells the
// caller that formatting was lost.
TEST(Paragraph, TagsThatDoNotFitFallBackToTheFirstRun) {
    for (const char* translation : {"Hallo <x2/><1>Welt</1>wieder", "Hallo <1>Welt<x2/>wieder",
                                    "Hallo <3>Welt</3><x2/>wieder", "Hallo <1>Welt</1><x2/>wieder<x3/>"}) {
        Fragment f(hello_world());
        const auto restored = f.paragraph()->restore(f.xml, translation, false);
        EXPECT_TRUE(restored.simplified) << translation;
        const auto xml = splice(f.xml, restored.edits);
        EXPECT_TRUE(xml.starts_with("<w:p><w:r><w:t>Hallo Welt")) << xml;
        // The other runs are emptied, not removed, and the tab stays where it was.
        EXPECT_NE(xml.find(bold("")), std::string::npos) << xml;
        EXPECT_NE(xml.find(tab + run("") + "</w:p>"), std::string::npos) << xml;
    }
}

// No base run stands before the bold one, so "Oh, " has no run of its own and goes into the bold
// run rather than forcing the fallback.
TEST(Paragraph, TextBeforeALeadingTaggedSpanJoinsIt) {
    Fragment f("<w:p>" + bold("Salom") + run(" dunyo") + "</w:p>");
    const auto paragraph = f.paragraph();
    ASSERT_EQ(paragraph->tagged(), "<1>Salom</1> dunyo");
    const auto restored = paragraph->restore(f.xml, "Oh, <1>hello</1> world", false);
    EXPECT_FALSE(restored.simplified);
    EXPECT_EQ(splice(f.xml, restored.edits), "<w:p>" + bold("Oh, hello") + run(" world") + "</w:p>");
}

// The tags are right in number and order, but no run lies between the two tabs and there is no
// tagged span to take the "X".
TEST(Paragraph, TextBetweenAtomsWithoutTaggedSpansFallsBack) {
    Fragment f("<w:p>" + run("a") + tab + tab + run("b") + "</w:p>");
    const auto restored = f.paragraph()->restore(f.xml, "a<x1/>X<x2/>b", false);
    EXPECT_TRUE(restored.simplified);
}

// Text of the document that reads as a tag must come back as it was, not be
// taken for markup and lost.
TEST(Paragraph, TagLikeDocumentTextSurvives) {
    Fragment f("<w:p>" + run("Type &lt;1&gt; or 5 &lt; 6 &gt; 4 here") + "</w:p>");
    // The scanner hands decoded text; this fixture keeps it raw, so decode here.
    auto items = f.builder.items;
    // Only the text changes. The piece's offsets still cover the escaped bytes in `f.xml`, which
    // is what an edit has to replace.
    std::get<Span>(items[0]).pieces[0].text = "Type <1> or 5 < 6 > 4 here";
    const auto paragraph = Paragraph::build(flow, items);
    const auto tagged = paragraph->tagged();
    EXPECT_TRUE(paragraph->expected_tags().empty());
    // The tokens are views into `tagged`, which must outlive them. Text tokens only means that
    // `<1>` from the document was not taken for a tag.
    const auto tokens = tags::tokenize(tagged);
    EXPECT_TRUE(std::all_of(tokens.begin(), tokens.end(),
                            [](const auto& t) { return std::holds_alternative<std::string_view>(t); }));
    std::string translated = tagged;
    translated.replace(translated.find("here"), 4, "there");
    const auto restored = paragraph->restore(f.xml, translated, false);
    EXPECT_FALSE(restored.simplified);
    EXPECT_EQ(splice(f.xml, restored.edits), "<w:p>" + run("Type &lt;1&gt; or 5 &lt; 6 &gt; 4 there") + "</w:p>");
}

// Symbol and icon fonts use the private-use area: such characters are the
// document's own and pass unchanged, beside masked tag-like text or not.
TEST(Paragraph, PrivateUseCharactersSurvive) {
    struct Case {
        std::string decoded, raw, expected;
    };
    // `expected` holds the character itself rather than `&#xE000;`, because an edit writes decoded
    // text and escapes only markup. The second case mixes such characters with tag-like text, so
    // the masking must not confuse the two.
    const Case cases[] = {
        {"\uE000Test", "&#xE000;Test", "\uE000Тест"},
        {"\uE000 <1> \uE001 Test", "&#xE000; &lt;1&gt; &#xE001; Test", "\uE000 &lt;1&gt; \uE001 Тест"},
    };
    for (const auto& c : cases) {
        Fragment f("<w:p>" + run(c.raw) + "</w:p>");
        auto items = f.builder.items;
        std::get<Span>(items[0]).pieces[0].text = c.decoded;
        const auto paragraph = Paragraph::build(flow, items);
        ASSERT_TRUE(paragraph.has_value()) << c.raw;
        std::string translated = paragraph->tagged();
        translated.replace(translated.find("Test"), 4, "Тест");
        const auto restored = paragraph->restore(f.xml, translated, false);
        EXPECT_FALSE(restored.simplified) << c.raw;
        EXPECT_EQ(splice(f.xml, restored.edits), "<w:p>" + run(c.expected) + "</w:p>") << c.raw;
    }
}

// U+0001 and U+FFFE (the bytes EF BF BE) are not allowed in XML 1.0 even as references, so they
// are dropped. Quotes need no escaping in element text.
TEST(PieceEdits, EscapesMarkupAndDropsWhatXmlForbids) {
    const std::string xml = "<w:t>x</w:t>";
    const Piece piece{true, {0, 5}, "x", {5, 6}};
    const auto edits = piece_edits(xml, piece, "a&b<c>\"d'\x01\xEF\xBF\xBE", false);
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].replacement, "a&amp;b&lt;c&gt;\"d'");
}

TEST(PieceEdits, AddsXmlSpaceOnlyWhereItCan) {
    // Returns the number of edits: one for the text, and a second when `xml:space` is added to the
    // start tag.
    const auto tag_edit = [](std::string xml, std::size_t tag_end) {
        const Piece piece{true, {0, tag_end}, "x", {tag_end, tag_end + 1}};
        return piece_edits(xml, piece, " y", true).size();
    };
    EXPECT_EQ(tag_edit("<w:t>x</w:t>", 5), 2u);
    // A tag that already has the attribute gets no second one, whatever its value, since a
    // duplicate would make the XML malformed.
    EXPECT_EQ(tag_edit("<w:t xml:space=\"default\">x</w:t>", 25), 1u);
    EXPECT_EQ(tag_edit("<w:t/>x", 6), 1u);
    const Piece piece{true, {0, 5}, "x", {5, 6}};
    EXPECT_EQ(piece_edits("<w:t>x</w:t>", piece, " y", false).size(), 1u);
    EXPECT_TRUE(piece_edits("<w:t>x</w:t>", piece, "x", true).empty());
}

// Each filled element is 12 bytes long, so the tags start at 0, 12 and 24. The third piece is
// empty, with the empty range 29 to 29.
TEST(SpanEdits, FirstPieceTakesTheTextOthersEmpty) {
    const std::string xml = "<w:t>a</w:t><w:t>b</w:t><w:t></w:t>";
    Span span{plain_key, {{true, {0, 5}, "a", {5, 6}}, {true, {12, 17}, "b", {17, 18}}, {true, {24, 29}, "", {29, 29}}}};
    EXPECT_EQ(splice(xml, span_edits(xml, span, "xyz", false)), "<w:t>xyz</w:t><w:t></w:t><w:t></w:t>");
}

TEST(Splice, KeepsBytesOutsideEditsAndSkipsOverlaps) {
    EXPECT_EQ(splice("abcdef", {}), "abcdef");
    // The first edit turns "bc" into "X". The second starts at 1, inside bytes already replaced,
    // and is skipped. The range 4 to 4 is empty, so "-" is inserted before "e".
    EXPECT_EQ(splice("abcdef", {{1, 3, "X"}, {1, 2, "Y"}, {4, 4, "-"}}), "aXd-ef");
}

} // namespace
} // namespace core::doc_translate::markup
