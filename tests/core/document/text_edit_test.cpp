/*
 * Tests text editing on a flow, a list of paragraphs addressed by one running position. A code
 * point, an atom and the break between two paragraphs take one position each, so in "ab", "cd" the
 * letter c is at 3. Fixed cases cover joins, splits, formats and pasted fragments. A random test
 * then applies the same edits to a flow and to a plain string, compares them after each step, and
 * finally undoes everything back to the start.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/document/history.hpp"
#include "core/text/utf8.hpp"
#include "edit_support.hpp"

namespace core::document::edit {
namespace {

using namespace testing_support;

TEST(Insert, SplitsAtNewlinesAndDropsCarriageReturns) {
    auto flow = flow_of({"ab"});
    // Three positions are added at 1, counting the break, so the result 4 is the place just after
    // y.
    EXPECT_EQ(insert(flow, 1, "x\ny", {}), 4u);
    EXPECT_EQ(texts_of(flow), (Texts{"ax", "yb"}));

    flow = flow_of({"ab"});
    // The carriage return is dropped before counting: the result is 2 and not 3.
    EXPECT_EQ(insert(flow, 1, "\r\n", {}), 2u);
    EXPECT_EQ(texts_of(flow), (Texts{"a", "b"}));
    EXPECT_EQ(insert(flow, 1, "", {}), 1u);
    EXPECT_EQ(texts_of(flow), (Texts{"a", "b"}));
}

TEST(Insert, JoinsARunOfTheSameStyleOnly) {
    std::vector<Paragraph> flow(1);
    flow[0].runs = {document::Run::plain("ab", bold_style())};
    // Position 2 touches the end of the bold run, but the default style differs, so x becomes a
    // run of its own.
    insert(flow, 2, "x", {});
    EXPECT_EQ(run_texts_of(flow[0]), (Texts{"ab", "x"}));
    flow[0].runs = {document::Run::plain("ab", bold_style())};
    insert(flow, 2, "x", bold_style());
    EXPECT_EQ(run_texts_of(flow[0]), (Texts{"abx"}));
}

TEST(Insert, TypingAfterALinkStaysInsideItsWrapper) {
    std::vector<Paragraph> flow(1);
    document::Run link = document::Run::plain("site");
    link.wrapper = Native{"<w:hyperlink r:id=\"rId5\">", "", DocFormat::Docx};
    flow[0].runs = {link};
    // The link run has the default style, as does the typed text, so they join and the wrapper
    // covers the new letter as well.
    insert(flow, 4, "s", {});
    ASSERT_EQ(flow[0].runs.size(), 1u);
    EXPECT_EQ(flow[0].runs[0].text, "sites");
}

TEST(Insert, NewlineAtTheEndOfAHeadingGivesANormalParagraph) {
    auto flow = flow_of({"Title"});
    flow[0].format.role = Role::heading(1);
    flow[0].format.look.edit().size = 16;
    // Position 5 is the very end of the heading, so the new paragraph starts as body text.
    insert(flow, 5, "\n", {});
    EXPECT_EQ(flow[0].format.role, Role::heading(1));
    EXPECT_EQ(flow[1].format.role, Role::normal());
    EXPECT_EQ(flow[1].format.look, StyleLook{}) << "the heading style's look does not follow";
    // Position 2 is inside "Title", so both halves remain heading text and the second keeps the
    // role and look.
    insert(flow, 2, "\n", {});
    EXPECT_EQ(flow[1].format.role, Role::heading(1));
    EXPECT_EQ(flow[1].format.look->size, 16.0f);
}

TEST(Delete, JoinsParagraphsKeepingTheFirstFormat) {
    auto flow = flow_of({"ab", "cd"});
    flow[0].format.align = Align::Right;
    // Positions 1 to 4 cover b, the break and c; what is left of the two paragraphs joins under
    // the first one's format.
    delete_range(flow, 1, 4);
    EXPECT_EQ(texts_of(flow), (Texts{"ad"}));
    EXPECT_EQ(flow[0].format.align, Align::Right);

    flow = flow_of({"ab", "cd"});
    // Only the break lies between 2 and 3. The two runs it parted have the same style and must
    // become one.
    delete_range(flow, 2, 3);
    EXPECT_EQ(texts_of(flow), (Texts{"abcd"}));
    EXPECT_EQ(flow[0].runs.size(), 1u);
    delete_range(flow, 2, 2);
    EXPECT_EQ(texts_of(flow), (Texts{"abcd"}));
}

TEST(Replace, ReturnsThePositionAfterTheText) {
    auto flow = flow_of({"ab"});
    EXPECT_EQ(replace(flow, 0, 2, "xyz", {}), 3u);
    EXPECT_EQ(texts_of(flow), (Texts{"xyz"}));
}

TEST(InsertAtom, IntoAnEmptyFlow) {
    std::vector<Paragraph> flow;
    // The flow has no paragraph at all, so one has to be created to hold the atom.
    EXPECT_EQ(insert_atom(flow, 0, document::Run::note_atom(0)), 1u);
    ASSERT_EQ(flow.size(), 1u);
    EXPECT_EQ(flow[0].runs, std::vector{document::Run::note_atom(0)});
}

TEST(Fragment, PasteAndSlice) {
    auto flow = flow_of({"ab"});
    auto fragment = flow_of({"x", "y"});
    fragment[1].format.align = Align::Center;
    // The fragment is three positions long: x, the break and y. Its first paragraph joins the text
    // before the insert point and its last takes the text after it, with the fragment's alignment.
    EXPECT_EQ(insert_fragment(flow, 1, fragment), 4u);
    EXPECT_EQ(texts_of(flow), (Texts{"ax", "yb"}));
    EXPECT_EQ(flow[1].format.align, Align::Center);
    // An empty fragment leaves the position where it was.
    EXPECT_EQ(insert_fragment(flow, 1, {}), 1u);

    EXPECT_EQ(texts_of(slice(flow_of({"ab", "cd"}), 1, 4)), (Texts{"b", "c"}));
}

TEST(SplitAt, AtTheStartLeavesAnEmptyParagraph) {
    auto flow = flow_of({"ab"});
    // The result is the start of the second paragraph, one past the new break.
    EXPECT_EQ(split_at(flow, 0), 1u);
    ASSERT_EQ(flow.size(), 2u);
    // The empty half must have no runs, as an empty text run would not be normalised.
    EXPECT_TRUE(flow[0].runs.empty());
    EXPECT_EQ(flow[1].text(), "ab");
}

// Random edits against a plain string of code points; after every step the
// flow's text must equal the model and its runs must be normalised.
class RandomEdits {
public:
    // A fixed seed repeats the same edits, so a failing step can be reached again with the same
    // standard library.
    explicit RandomEdits(unsigned seed) : m_random(seed) {}

    void step(std::vector<Paragraph>& flow, std::u32string& model) {
        // Taken before the edit. Positions are drawn from 0 to len inclusive, so edits at the very
        // end occur too.
        std::size_t len = model.size();
        switch (pick(6)) {
        case 0: {
            auto at = pick(len + 1);
            auto text = random_text();
            // The returned position counts what was really inserted, so carriage returns are taken
            // out of the expected length.
            EXPECT_EQ(insert(flow, at, text::utf8::encode(text), random_style()), at + without_cr(text).size());
            model.insert(at, without_cr(text));
            break;
        }
        case 1: {
            auto [a, b] = random_range(len);
            delete_range(flow, a, b);
            model.erase(a, b - a);
            break;
        }
        case 2: {
            auto [a, b] = random_range(len);
            auto text = random_text();
            replace(flow, a, b, text::utf8::encode(text), random_style());
            model.erase(a, b - a);
            model.insert(a, without_cr(text));
            break;
        }
        case 3: {
            auto [a, b] = random_range(len);
            auto fragment = slice(flow, a, b);
            // The slice is checked against the model before it is pasted back, so a failure shows
            // which of the two went wrong.
            EXPECT_EQ(text::utf8::decode(flow_text(fragment)), model.substr(a, b - a));
            auto at = pick(len + 1);
            EXPECT_EQ(insert_fragment(flow, at, fragment), at + (fragment.empty() ? 0 : b - a));
            // substr makes a copy first, so the insert does not read from the string it is
            // changing.
            model.insert(at, model.substr(a, b - a));
            break;
        }
        case 4: {
            auto [a, b] = random_range(len);
            // A style change may split or join runs but not alter the text, so the model is left
            // alone.
            apply(flow, {a, b}, pick(2) ? StyleChange(change::Bold{pick(2) == 0}) : StyleChange(change::Grow{1}));
            break;
        }
        default: {
            auto at = pick(len + 1);
            insert_atom(flow, at, document::Run::field_atom(Field::Page));
            // The model holds one placeholder character for an atom, matching the single position
            // it takes in the flow.
            model.insert(at, 1, atom_char);
        }
        }
    }

private:
    // n must be at least 1, since n - 1 would wrap around at zero; callers pass len + 1 or a
    // positive constant.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_random); }
    std::pair<std::size_t, std::size_t> random_range(std::size_t len) {
        // The two draws may be equal, so empty ranges are tried as well.
        auto a = pick(len + 1), b = pick(len + 1);
        return {std::min(a, b), std::max(a, b)};
    }
    std::u32string random_text() {
        // Mixes characters of one, two and four UTF-8 bytes, so code that confuses byte offsets
        // with code points fails. The newline and carriage return exercise splitting and dropping.
        static constexpr char32_t alphabet[] = {U'a', U'b', U' ', U'\n', U'\r', U'\u045E', U'\u02BB', U'\U0001F600'};
        std::u32string text;
        // Draws zero to four characters, so inserting nothing is covered.
        for (std::size_t n = pick(5); n > 0; --n)
            text += alphabet[pick(std::size(alphabet))];
        return text;
    }
    RunStyle random_style() { return pick(2) ? bold_style() : RunStyle{}; }
    static std::u32string without_cr(std::u32string text) {
        std::erase(text, U'\r');
        return text;
    }

    std::mt19937 m_random;
};

// Runs are normalised when no plain run is empty and no two plain neighbours share a style. Atoms
// are exempt, so two equal atoms may stand side by side.
void expect_normalised(const std::vector<Paragraph>& flow) {
    for (const auto& paragraph : flow) {
        for (std::size_t r = 0; r < paragraph.runs.size(); ++r) {
            const auto& run = paragraph.runs[r];
            EXPECT_FALSE(run.is_plain() && run.text.empty());
            if (r > 0) {
                const auto& before = paragraph.runs[r - 1];
                EXPECT_FALSE(before.is_plain() && run.is_plain() && before.style == run.style);
            }
        }
    }
}

TEST(TextEditing, RandomEditsMatchAPlainStringAndUndoRestoresEveryStep) {
    for (unsigned seed : {1u, 7u, 42u, 2024u}) {
        SCOPED_TRACE(seed);
        RandomEdits edits(seed);
        Document document = Document::from_paragraphs(flow_of({"start"}));
        std::u32string model = U"start";
        // Larger than the 400 states recorded below, all of which must still be there for the undo
        // loop.
        History<Document> history(1000);
        std::vector<Document> before;
        for (int i = 0; i < 400; ++i) {
            before.push_back(document);
            // Recorded before the edit, so that undo returns the state the step started from.
            history.record(edit_kind_command, document);
            with_flow(document.blocks, 0, [&](std::vector<Paragraph>& flow) { edits.step(flow, model); });
            auto& flow_blocks = document.blocks;
            std::vector<Paragraph> flow;
            // std::get throws if a block is not a paragraph, so an edit that left another kind of
            // block would fail here.
            for (const auto& block : flow_blocks)
                flow.push_back(std::get<Paragraph>(block));
            ASSERT_EQ(text::utf8::decode(flow_text(flow)), model) << "step " << i;
            ASSERT_EQ(flow_len(flow), model.size());
            expect_normalised(flow);
        }
        // Walks back from the newest state to the oldest, comparing the whole document and not
        // just its text.
        while (!before.empty()) {
            auto restored = history.undo(document);
            ASSERT_TRUE(restored);
            document = std::move(*restored);
            ASSERT_EQ(document, before.back());
            before.pop_back();
        }
        // There were as many undos as records, so nothing may be left.
        EXPECT_FALSE(history.undo(document));
    }
}

} // namespace
} // namespace core::document::edit
