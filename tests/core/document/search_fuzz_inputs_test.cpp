// Find and replace inputs the fuzz target once broke search with
// (fuzz-inputs/search-*): the options byte, the pattern, NUL, the
// replacement, NUL, the text. Each must keep the find contract.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/document/edit.hpp"
#include "core/text/utf8.hpp"
#include "tests/support/files.hpp"

namespace core::document::edit {
namespace {

struct Input {
    SearchOptions options;
    std::string pattern;
    std::string replacement;
    std::string text;
};

// The input must hold at least the options byte, since bytes[0] is read first; the test asserts
// this before calling. The bits worth 1, 2 and 4 turn on match case, whole word and regex, so a
// byte of 5 means match case with regex.
Input split(std::string_view bytes) {
    Input input;
    input.options = {.match_case = (bytes[0] & 1) != 0, .whole_word = (bytes[0] & 2) != 0, .regex = (bytes[0] & 4) != 0};
    std::string_view rest = bytes.substr(1);
    // Takes the part up to the next NUL and moves rest past it. With no NUL left it takes all that
    // remains and leaves rest empty, so a short input gives empty later fields instead of failing.
    auto cut = [&rest] {
        const auto at = rest.find('\0');
        std::string head(rest.substr(0, at));
        rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 1);
        return head;
    };
    input.pattern = cut();
    input.replacement = cut();
    // NULs after the second one stay in the text.
    input.text = std::string(rest);
    return input;
}

TEST(SearchFuzzInputs, MatchesStayOrderedWholeCharactersAndReplaceKeepsUtf8) {
    const auto folder = std::filesystem::path(RAVILO_SOURCE_DIR) / "tests/core/document/fuzz-inputs";
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        if (!name.starts_with("search-"))
            continue;
        const auto bytes = test_support::read_file(entry.path());
        ASSERT_FALSE(bytes.empty()) << name;
        const Input input = split(bytes);
        // Whether or not the pattern is accepted, find keeps its contract.
        const std::size_t length = core::text::utf8::length(input.text);
        // Counted in characters, like length. A match may start where the last one ended, but not
        // before it.
        std::size_t last_end = 0;
        for (const Range& match : find_with(input.text, input.pattern, input.options)) {
            EXPECT_LT(match.start, match.end) << name;
            EXPECT_GE(match.start, last_end) << name;
            EXPECT_LE(match.end, length) << name;
            last_end = match.end;
        }
        std::vector<Paragraph> paragraphs{Paragraph::plain(input.text)};
        replace_all(paragraphs, input.pattern, input.replacement, input.options);
        for (const Paragraph& paragraph : paragraphs)
            EXPECT_TRUE(core::text::utf8::is_valid(paragraph.text())) << name;
        ++seen;
    }
    // Without this, a folder holding no search inputs would pass with nothing checked.
    EXPECT_GT(seen, 0);
}

} // namespace
} // namespace core::document::edit
