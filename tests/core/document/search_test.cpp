/*
 * Checks finding, replacing, word lookup and text counts over plain strings and over flows of
 * paragraphs. Positions are half-open ranges counted in characters, not bytes, and a paragraph
 * break in a flow counts as one character. The find cases run from a table through one
 * parameterized test, while the rest build small flows and compare texts, runs and returned
 * counts. The replacement tests feed a range from a search back with the same text, because
 * captures are worked out again from the pattern at that range.
 */
#include <gtest/gtest.h>

#include "core/document/edit/pcre.hpp"
#include "edit_support.hpp"

namespace core::document::edit {
namespace {

using namespace testing_support;
using Ranges = std::vector<Range>;

SearchOptions regex() { return {.regex = true}; }

struct FindCase {
    const char* label;
    std::string_view text;
    std::string_view pattern;
    SearchOptions options;
    Ranges found;
};

// The label becomes part of the test name, so it must be unique and hold only letters, digits and
// underscores. Ranges count characters: two four-byte emoji before "x" put it at {2, 3}. A pattern
// that can match nothing reports only its non-empty matches, so "a*" in "baa" gives {1, 3} alone.
// A bad pattern or malformed UTF-8 gives an empty list, not an error.
const FindCase find_cases[] = {
    {"literal_dot", "abc a.c", "a.c", {}, {{4, 7}}},
    {"regex_dot", "abc a.c", "a.c", regex(), {{0, 3}, {4, 7}}},
    {"ignore_case", "ab Ab", "AB", {}, {{0, 2}, {3, 5}}},
    {"match_case", "ab Ab", "AB", {.match_case = true}, {}},
    {"whole_word", "on one on", "on", {.whole_word = true}, {{0, 2}, {7, 9}}},
    {"apostrophe_is_a_word_char", "o'on", "on", {.whole_word = true}, {}},
    {"empty_pattern", "abc", "", {}, {}},
    {"bad_regex", "a(b", "(", regex(), {}},
    {"literal_paren", "a(b", "(", {}, {{1, 2}}},
    {"astral_before", "\U0001F600\U0001F600x", "x", {}, {{2, 3}}},
    {"cyrillic_word_class", "\u0421\u0430\u043B\u043E\u043C, \u0434\u0443\u043D\u0451!", "\\w+", regex(),
     {{0, 5}, {7, 11}}},
    {"cyrillic_ignore_case", "\u0421\u0410\u041B\u041E\u041C", "\u0441\u0430\u043B\u043E\u043C", {}, {{0, 5}}},
    {"turned_comma_word", "o\u02BBzbek tili", "O\u02BBZBEK", {.whole_word = true}, {{0, 6}}},
    {"turned_comma_inside_word", "o\u02BBzbek", "zbek", {.whole_word = true}, {}},
    {"multiline_anchors", "ab\ncd", "^c", regex(), {{3, 4}}},
    {"empty_matches_dropped", "baa", "a*", regex(), {{1, 3}}},
    {"malformed_text_finds_nothing", "\xFF ab", "ab", {}, {}},
};

class Find : public testing::TestWithParam<FindCase> {};

TEST_P(Find, GivesCharacterRanges) {
    const auto& c = GetParam();
    EXPECT_EQ(find_with(c.text, c.pattern, c.options), c.found);
}

INSTANTIATE_TEST_SUITE_P(Search, Find, testing::ValuesIn(find_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Search, CatastrophicPatternIsStoppedByTheMatchLimit) {
    // Neither branch can match: the text does not end in "a" and holds no "c". The long run of "a"
    // can be divided among the nested repeats in a huge number of ways before that is known.
    std::string text(40, 'a');
    text += "b ab";
    std::string_view pattern = "(a+)+$|(a|aa)+c";
    // Unbounded backtracking would take 2^40 steps; the match must end on the
    // limit itself, not on a lucky optimisation or a time-out.
    auto code = pcre::compile(pattern, true, pcre::Lines::Single);
    // The raw PCRE2 call below needs a compiled pattern, so the test stops here without one.
    ASSERT_TRUE(code);
    auto context = pcre::limited_context();
    pcre::MatchData data(pcre2_match_data_create_from_pattern(code.get(), nullptr));
    int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data.get(),
                         context.get());
    EXPECT_EQ(rc, PCRE2_ERROR_MATCHLIMIT);

    // The search reports a stopped match as nothing found, not as a failure.
    EXPECT_TRUE(find_with(text, pattern, regex()).empty());
}

TEST(Search, PatternValidity) {
    EXPECT_FALSE(is_valid_pattern("(", regex()));
    // \C matches a single code unit, which in UTF-8 may be part of a character, so the pattern is
    // refused. The next line shows that a search with it finds nothing, even in text that starts
    // with a three-byte character.
    EXPECT_FALSE(is_valid_pattern("a\\C", regex()));
    EXPECT_TRUE(find_with("\xEF\xBF\xBCx", "\\C", regex()).empty());
    // Without the regex option the parenthesis is literal text, so it is valid.
    EXPECT_TRUE(is_valid_pattern("(", {}));
    EXPECT_TRUE(is_valid_pattern("\\p{Cyrillic}+", regex()));
    // Each repeat count is one PCRE2 accepts, but nested they ask for over four billion copies,
    // which is too large to compile.
    EXPECT_FALSE(is_valid_pattern("(?:a{65535}){65535}", regex()));
}

TEST(Search, ExpandReplacementTemplates) {
    std::string_view text = "x left-right y";
    // Covers "left-right", ten characters from position 2.
    Range match{2, 12};
    auto expand = [&](std::string_view pattern, std::string_view replacement) {
        return expand_replacement(text, match, pattern, replacement, regex());
    };
    EXPECT_EQ(expand("(\\w+)-(\\w+)", "$2 $1"), "right left");
    EXPECT_EQ(expand("(\\w+)-(\\w+)", "$$1"), "$1");
    EXPECT_EQ(expand("(\\w+)-(\\w+)", "$9"), "");
    EXPECT_EQ(expand("(\\w+)-(\\w+)", "${1}a"), "lefta");
    // The name after the dollar runs on through letters, so this asks for a group "1a", which does
    // not exist and expands to nothing. Braces, as in the line before, end the name early.
    EXPECT_EQ(expand("(\\w+)-(\\w+)", "$1a"), "");
    EXPECT_EQ(expand("(\\w+)-(\\w+)", "$ and $0"), "$ and left-right");
    EXPECT_EQ(expand("(?<head>\\w+)-\\w+", "[$head]"), "[left]");
    // Without regex the replacement is literal, so the dollar sign stays.
    EXPECT_EQ(expand_replacement(text, match, "(\\w+)", "$1", {}), "$1");
}

TEST(Search, ReplacementCapturesSeeTheMatchInContext) {
    std::string_view text = "ab cb";
    auto found = find_with(text, "(?<=a)(b)", regex());
    ASSERT_EQ(found, (Ranges{{1, 2}}));
    // The lookbehind needs the "a" before the match. Run on the matched "b" alone the pattern
    // would fail and the capture would be lost, so the whole text is passed with the range.
    EXPECT_EQ(expand_replacement(text, found[0], "(?<=a)(b)", "[$1]", regex()), "[b]");
    auto words = find_with("one two", "\\b\\w+$", regex());
    ASSERT_EQ(words, (Ranges{{4, 7}}));
    EXPECT_EQ(expand_replacement("one two", words[0], "\\b(\\w+)$", "<$1>", regex()), "<two>");
}

TEST(Search, ReplaceAllKeepsEachMatchInItsStyle) {
    std::vector<Paragraph> flow(2);
    flow[0].runs = {document::Run::plain("a"), document::Run::plain("x", bold_style())};
    flow[1].runs = {document::Run::plain("x", italic_style()), document::Run::plain("b")};
    // The result counts replacements, one in each paragraph here.
    EXPECT_EQ(replace_all_with(flow, "x", "yy", {}), 2u);
    EXPECT_EQ(flow_text(flow), "ayy\nyyb");
    EXPECT_EQ(flow[0].runs[1].text, "yy");
    EXPECT_TRUE(flow[0].runs[1].style.bold);
    EXPECT_EQ(flow[1].runs[0].text, "yy");
    EXPECT_TRUE(flow[1].runs[0].style.italic);

    auto swapped = flow_of({"one-two", "three-four"});
    EXPECT_EQ(replace_all(swapped, "(\\w+)-(\\w+)", "$2-$1", regex()), 2u);
    EXPECT_EQ(flow_text(swapped), "two-one\nfour-three");

    auto joined = flow_of({"ab", "cd"});
    // The pattern matches the paragraph break itself, so replacing it joins the two paragraphs:
    // "a", "-" and "d" become one.
    EXPECT_EQ(replace_all(joined, "b\\nc", "-", regex()), 1u);
    EXPECT_EQ(texts_of(joined), (Texts{"a-d"}));
}

// A bookmark or comment range between two words shows nothing, so a phrase
// across it is found, and replacing it keeps the marker.
TEST(Search, PhrasesMatchAcrossMarks) {
    auto mark = [](const char* xml) {
        auto run = document::Run::plain(atom_text);
        run.native = Native{.xml = xml, .text = {}, .format = DocFormat::Docx};
        return run;
    };
    // The same kind of atom, but with text to show, so it is not a mark and must break up the
    // phrase.
    auto visible = mark("<w:r><w:sym/></w:r>");
    visible.native->text = "*";
    std::vector<Paragraph> flow(2);
    flow[0].runs = {document::Run::plain("say hello"), mark("<w:bookmarkStart w:id=\"1\"/>"), document::Run::plain(" world")};
    flow[1].runs = {document::Run::plain("hello"), visible, document::Run::plain(" world")};
    ASSERT_TRUE(flow[0].runs[1].is_mark());
    EXPECT_FALSE(flow[1].runs[1].is_mark());
    // The mark takes one position although the pattern does not mention it: "hello" starts at 4,
    // and 5 + 1 + 6 characters end the range at 16.
    EXPECT_EQ(find_in(flow, "hello world", {}), (std::vector<Range>{{4, 16}}));
    EXPECT_EQ(replace_all(flow, "hello world", "hi", {}), 1u);
    // The run " world" is used up by the match, which leaves the new text and the bookmark.
    ASSERT_EQ(flow[0].runs.size(), 2u);
    EXPECT_EQ(flow[0].runs[0].text, "say hi");
    EXPECT_TRUE(flow[0].runs[1].is_mark()) << "the bookmark stays, after the replacement";
    EXPECT_EQ(texts_of(flow)[1], "hello\xEF\xBF\xBC world");
}

TEST(Search, WordAt) {
    EXPECT_EQ(word_at("hello world", 3), (Range{0, 5}));
    // Position 5 is just after "hello", and a word ending at the position still counts.
    EXPECT_EQ(word_at("hello world", 5), (Range{0, 5}));
    EXPECT_EQ(word_at("hello world", 6), (Range{6, 11}));
    // Between two spaces no word touches the position, so the range is empty and stays there.
    EXPECT_EQ(word_at("a  b", 2), (Range{2, 2}));
    EXPECT_EQ(word_at("o'zbek tili", 2), (Range{0, 6}));
    EXPECT_EQ(word_at("o\u02BBzbek tili", 1), (Range{0, 6}));
    // A position past the end is taken as the end of the text.
    EXPECT_EQ(word_at("x", 99), (Range{0, 1}));
}

TEST(Search, Stats) {
    // The numbers are words, characters, characters without spaces, and paragraphs. Line breaks
    // are not characters here: 13 + 11 gives 24, less two spaces gives 22. The empty line is not
    // counted as a paragraph.
    EXPECT_EQ(stats("Hello, world!\n\nSecond line"), (TextStats{4, 24, 22, 2}));
    EXPECT_EQ(stats("- --").words, 0u);
    // The object placeholder neither splits a word nor makes one by itself.
    EXPECT_EQ(stats("a\uFFFCb \uFFFC").words, 1u);
    EXPECT_EQ(stats("\u00A0x\u3000y"), (TextStats{2, 4, 2, 1}));
}

} // namespace
} // namespace core::document::edit
