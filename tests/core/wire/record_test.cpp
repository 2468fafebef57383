/*
 * Checks the JSON layer: parse turns text into a Value, read_fields and the field readers fill a
 * struct from it, and to_text writes it back. Integers are read leniently and fall back to 0,
 * while texts, duplicate declared members and malformed JSON are refused with an error. The
 * remaining tests cover hostile nesting, error wording and the repair of invalid UTF-8.
 */
#include "core/wire/record.hpp"

#include <gtest/gtest.h>

using namespace core;
using namespace core::wire;

namespace {

struct Int64Case {
    const char* label;
    std::string_view json;
    std::int64_t expected;
};

// Numbers and decimal texts give the same result, signs and leading zeros included. Whatever is
// not a whole number within 64 signed bits gives 0 and no error: 9223372036854775807 is kept, one
// more becomes 0.
const Int64Case int64_cases[] = {
    {"number", "12", 12},
    {"text", R"("12")", 12},
    {"negative_text", R"("-5")", -5},
    {"plus_text", R"("+7")", 7},
    {"leading_zeros", R"("007")", 7},
    {"blank_before_digits", R"(" 7")", 0},
    {"text_with_point", R"("7.0")", 0},
    {"fraction", "7.5", 0},
    {"exponent", "1e3", 0},
    {"empty_text", R"("")", 0},
    {"lone_minus", R"("-")", 0},
    {"null", "null", 0},
    {"true", "true", 0},
    {"array", "[1]", 0},
    {"max_number", "9223372036854775807", 9223372036854775807},
    {"max_text", R"("9223372036854775807")", 9223372036854775807},
    {"above_max_number", "9223372036854775808", 0},
    {"above_max_text", R"("9223372036854775808")", 0},
    {"min_number", "-9223372036854775808", INT64_MIN},
    {"min_text", R"("-9223372036854775808")", INT64_MIN},
    {"below_min_number", "-9223372036854775809", 0},
    {"beyond_64_bits_text", R"("99999999999999999999999")", 0},
};

class Int64Values : public testing::TestWithParam<Int64Case> {};

TEST_P(Int64Values, ReadNumbersAndDecimalTextsAlike) {
    // Parsing must succeed even for numbers past the 64-bit range; the fallback to 0 belongs to
    // int64 alone.
    const auto value = parse(GetParam().json);
    ASSERT_TRUE(value) << value.error().text();
    EXPECT_EQ(int64(*value), GetParam().expected);
}

// The labels become test names, for which GoogleTest takes letters, digits and underscores and
// needs each to be unique.
INSTANTIATE_TEST_SUITE_P(Wire, Int64Values, testing::ValuesIn(int64_cases),
                         [](const auto& info) { return std::string(info.param.label); });

struct Pair {
    std::string name;
    std::int64_t id = 0;
    // The field readers write straight into the local pair, and TRY leaves early on failure, so a
    // half-filled pair is not returned. A member absent from the JSON keeps its initial value.
    static Result<Pair> from_wire(const Value& value) {
        Pair pair;
        TRY(read_fields(value, "struct Pair", {{"name", text(pair.name)}, {"id", lenient_int64(pair.id)}}));
        return pair;
    }
};

TEST(WireRecord, SkipsUnknownMembersAndDefaultsAbsentOnes) {
    // The undeclared "other" appears twice, with different types, and is still skipped; the
    // duplicate check applies to declared members.
    const auto pair = decode<Pair>(R"({"other":{"x":[null]},"id":"42","other":1})");
    ASSERT_TRUE(pair) << pair.error().text();
    EXPECT_EQ(pair->id, 42);
    EXPECT_EQ(pair->name, "");
}

TEST(WireRecord, RefusesADeclaredMemberGivenTwice) {
    const auto pair = decode<Pair>(R"({"name":"a","name":"b"})");
    ASSERT_FALSE(pair);
    EXPECT_EQ(pair.error().kind(), ErrorKind::Service);
    EXPECT_NE(pair.error().text().find("duplicate field `name`"), std::string::npos);
}

TEST(WireRecord, RefusesNullAndWrongTypesForTexts) {
    // Unlike the lenient integer, a text member accepts neither null nor a number. The last two
    // bodies are not objects at all.
    for (std::string_view body : {R"({"name":null})", R"({"name":5})", R"([])", R"("x")"}) {
        const auto pair = decode<Pair>(body);
        ASSERT_FALSE(pair) << body;
        EXPECT_EQ(pair.error().kind(), ErrorKind::Service);
    }
}

TEST(WireValue, ParseErrorsNameTheOffsetButNoInputBytes) {
    // The syntax error comes right after the token value, where quoting nearby input would put the
    // token into the message.
    const auto value = parse(R"({"token":"secret-token-value" trailing})");
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error().text().find("secret"), std::string::npos) << value.error().text();
    EXPECT_NE(value.error().text().find("byte"), std::string::npos);
}

TEST(WireValue, RefusesEmptyInputTrailingTextAndInvalidUtf8) {
    for (std::string_view text : {"", "  ", "{} x", "\"\xff\"", "[1,]"})
        EXPECT_FALSE(parse(text)) << text;
    EXPECT_TRUE(parse(" {}\n\t"));
}

TEST(WireValue, RefusesDeepNestingInsteadOfOverflowingTheStack) {
    // A parser that recursed for every bracket could exhaust the stack here and end the process,
    // so the depth must be limited.
    EXPECT_FALSE(parse(std::string(100000, '[')));
}

TEST(WireValue, WritesCompactTextKeepingOrderAndDuplicates) {
    // The key "b" occurs twice with different values; storing members in a map would lose one of
    // them or the order.
    const std::string text = R"({"b":1,"a":[true,null,"x\"y"],"b":-2})";
    const auto value = parse(text);
    ASSERT_TRUE(value);
    EXPECT_EQ(to_text(*value), text);
}

TEST(WireValue, ReplacesInvalidUtf8Sequences) {
    // The literal is split so that "b" is not read as a further hex digit of the escape.
    EXPECT_EQ(valid_utf8("a\xff" "b"), "a\xEF\xBF\xBD" "b");
    // The complete two-byte character stays, and the cut-off three-byte one gives a replacement
    // for each of its two bytes.
    EXPECT_EQ(valid_utf8("\xC3\xA9\xE2\x82"), "\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(valid_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"); // a surrogate
    EXPECT_EQ(valid_utf8("o\xCA\xBBzbek"), "o\xCA\xBBzbek");
}

} // namespace
