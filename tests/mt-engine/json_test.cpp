/*
 * Pins down what the JSON parser accepts and how it reports faults. Broken texts run through one
 * table-driven test that compares the whole message, offset included. Two further tests parse good
 * texts and read them through the typed accessors, covering places where the parser is more
 * lenient than the JSON standard.
 */
#include "json.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Returns an empty string if the text parses, which no table entry expects.
std::string failure(std::string_view text) {
    try {
        mt::json::parse(text);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

struct SyntaxCase {
    const char* label;
    std::string text;
    std::string message;
};

// Offsets count bytes from 0 and mark where reading stopped, which may lie past the faulty part.
// In lone_surrogate the quote is byte 0 and the escape bytes 1 to 6, so the fault is at 7; in
// bad_pair both escapes are read first, giving 13.
const SyntaxCase syntax_cases[] = {
    {"empty", "", "json: unexpected end at offset 0"},
    {"blank", "  \n", "json: unexpected end at offset 3"},
    {"byte_order_mark", "\xEF\xBB\xBF{}", "json: invalid value at offset 0"},
    {"comma_before_bracket", "[1,]", "json: invalid value at offset 3"},
    {"comma_before_brace", "{\"a\":1,}", "json: expected key at offset 7"},
    {"capital_true", "True", "json: invalid value at offset 0"},
    {"two_numbers", "1 2", "json: trailing characters at offset 2"},
    {"missing_colon", "{\"a\" 1}", "json: expected ':' at offset 5"},
    {"missing_comma", "[1 2]", "json: expected ',' at offset 3"},
    {"unterminated_string", "\"abc", "json: unterminated string at offset 4"},
    {"invalid_escape", "\"\\q\"", "json: invalid escape at offset 3"},
    {"short_escape", "\"\\u12\"", "json: short unicode escape at offset 3"},
    {"bad_hex", "\"\\u12g4\"", "json: invalid unicode escape at offset 6"},
    {"lone_surrogate", "\"\\ud83dx\"", "json: lone surrogate at offset 7"},
    {"bad_pair", "\"\\ud83d\\u0041\"", "json: invalid surrogate pair at offset 13"},
    {"deep_nesting", std::string(600, '['), "json: nesting too deep at offset 513"},
};

class JsonSyntax : public testing::TestWithParam<SyntaxCase> {};

TEST_P(JsonSyntax, FaultsNameTheirOffset) { EXPECT_EQ(failure(GetParam().text), GetParam().message); }

INSTANTIATE_TEST_SUITE_P(Json, JsonSyntax, testing::ValuesIn(syntax_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Json, NumbersFollowTheStrtodGrammar) {
    // Standard JSON forbids +1, 01 and .5, but this parser takes them. The values are exact in
    // binary, so comparing doubles for equality is sound.
    const auto value = mt::json::parse("[+1, 01, .5, 1e3, 0.25]");
    std::vector<double> numbers;
    for (const auto& item : value.as_array("list"))
        numbers.push_back(item.as_number("item"));
    EXPECT_EQ(numbers, (std::vector<double>{1, 1, 0.5, 1000, 0.25}));
}

TEST(Json, StringsObjectsAndAccessors) {
    const auto value = mt::json::parse("{\"b\": \"\\ud83d\\ude00\\n\", \"a\": 1, \"a\": 2, \"c\": null, \"d\": \"\\udc00\"}");
    const auto& members = value.as_object("root");
    // Of two members with the same key the later one wins, so "a" is 2.
    EXPECT_EQ(members.at("a").as_number("a"), 2);
    EXPECT_EQ(members.at("b").as_string("b"), "\xF0\x9F\x98\x80\n");
    // A low surrogate on its own is accepted and written as three bytes, unlike a lone high
    // surrogate, which the table above expects to fail.
    EXPECT_EQ(members.at("d").as_string("d"), "\xED\xB0\x80");
    EXPECT_TRUE(members.at("c").is_null());
    // "b" comes first in the text, so members are ordered by key and not by appearance.
    EXPECT_EQ(members.begin()->first, "a");
    try {
        members.at("c").as_array("c");
        // Reached if nothing was thrown. FAIL returns from the test instead of throwing, so the
        // handler below cannot swallow it.
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "json: 'c' must be an array");
    }
}

} // namespace
