/*
 * Checks a normalizer built from JSON text, either by the string it produces or by the error it
 * raises. Accepted rule sets are parsed and run in one step by the helper apply, and the result
 * must equal the expected UTF-8 bytes. Malformed ones are only parsed, and the exact exception
 * message is compared. Each table row carries a label that becomes part of its test name.
 */
#include "normalizer.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Pastes the list unchanged between the brackets, so it must be comma-separated JSON objects; an
// empty list gives a valid document with no rules.
std::string rules(const std::string& list) { return "{\"version\": 1, \"rules\": [" + list + "]}"; }

std::string apply(const std::string& json, const std::string& text) {
    return mt::Normalizer::from_json(json)->apply(text);
}

// One input and its expected output. The label must be unique in its table and use only letters,
// digits and underscores, because googletest builds the test name from it.
struct ApplyCase {
    const char* label;
    std::string rules;
    std::string input;
    std::string output;
};

// Context rules look at the input, not at what was already written: in "axx" the second x still
// sees an x before it and becomes y. A condition on a neighbour fails at the edge of the text,
// while a null one always holds. Homoglyphs change only in a word that has a character in the
// range: in "aб a" the letter б (1073) converts the first a, and the lone a stays. Invalid UTF-8
// returns the whole text untouched, so even the mapped a survives.
const ApplyCase apply_cases[] = {
    {"no_rules", rules(""), "e\xCC\x88", "e\xCC\x88"},
    {"nfc", rules(R"({"type": "nfc"})"), "\xD0\xB5\xCC\x88", "\xD1\x91"},
    {"map_delete_and_expand", rules(R"({"type": "map", "table": {"a": "", "b": "xyz"}})"), "abc", "xyzc"},
    {"map_then_nfc", rules(R"({"type": "map", "table": {"x": "e\u0308"}}, {"type": "nfc"})"), "x", "\xC3\xAB"},
    {"context_reads_input", rules(R"({"type": "context", "chars": "x", "prev": "ax", "to": "y"})"), "axx", "ayy"},
    {"context_prev_at_start", rules(R"({"type": "context", "chars": "x", "prev": "a", "to": "y"})"), "xax", "xay"},
    {"context_null_prev", rules(R"({"type": "context", "chars": "x", "prev": null, "to": "y"})"), "xx", "yy"},
    {"context_next_at_end", rules(R"({"type": "context", "chars": "x", "next": "a", "to": "y"})"), "xax", "yax"},
    {"homoglyph_word_in_script",
     rules(R"({"type": "homoglyphs", "table": {"a": "а"}, "script_ranges": [[1024, 1279]]})"), "aб a",
     "аб a"},
    {"homoglyph_no_break_space_ends_word",
     rules(R"({"type": "homoglyphs", "table": {"a": "а"}, "script_ranges": [[1024, 1279]]})"),
     "a\xC2\xA0\xD0\xB1", "a\xC2\xA0\xD0\xB1"},
    {"homoglyph_line_separator_joins",
     rules(R"({"type": "homoglyphs", "table": {"a": "а"}, "script_ranges": [[1024, 1279]]})"),
     "a\xE2\x80\xA8\xD0\xB1", "\xD0\xB0\xE2\x80\xA8\xD0\xB1"},
    {"invalid_utf8_passes", rules(R"({"type": "map", "table": {"a": "b"}})"), "a\x80", "a\x80"},
    {"surrogate_passes", rules(R"({"type": "map", "table": {"a": "b"}})"), "a\xED\xA0\x80", "a\xED\xA0\x80"},
};

class NormalizerApply : public testing::TestWithParam<ApplyCase> {};

TEST_P(NormalizerApply, RulesRunInOrder) {
    EXPECT_EQ(apply(GetParam().rules, GetParam().input), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(Normalizer, NormalizerApply, testing::ValuesIn(apply_cases),
                         [](const auto& info) { return std::string(info.param.label); });

struct RejectCase {
    const char* label;
    std::string json;
    std::string message;
};

const RejectCase reject_cases[] = {
    {"no_version", R"({"rules": []})", "lang.normalize: unsupported version (expected 1)"},
    {"version_text", R"({"version": "1", "rules": []})", "json: 'version' must be a number"},
    {"no_rules", R"({"version": 1.0})", "lang.normalize: rule 'normalize' needs 'rules'"},
    {"unknown_type", rules(R"({"type": "upper"})"), "lang.normalize: unknown rule type 'upper'"},
    {"two_character_key", rules(R"({"type": "map", "table": {"ab": "c"}})"),
     "lang.normalize: 'table key ab' must be one character"},
    {"range_of_one", rules(R"({"type": "homoglyphs", "table": {}, "script_ranges": [[1]]})"),
     "lang.normalize: script range needs [lo, hi]"},
    {"hi_before_lo", rules(R"({"type": "homoglyphs", "table": {}, "script_ranges": [["a", "b"]]})"),
     "json: 'hi' must be a number"},
    {"infinite_range", rules(R"({"type": "homoglyphs", "table": {}, "script_ranges": [[0, 1e400]]})"),
     "lang.normalize: script range needs [lo, hi]"},
    {"context_without_to", rules(R"({"type": "context", "chars": "x"})"), "lang.normalize: rule 'context' needs 'to'"},
    {"invalid_utf8_value", rules(R"({"type": "context", "chars": "\udc00", "to": ""})"),
     "lang.normalize: 'chars' is not valid UTF-8"},
};

class NormalizerReject : public testing::TestWithParam<RejectCase> {};

TEST_P(NormalizerReject, MalformedRulesRaiseTheirMessage) {
    try {
        mt::Normalizer::from_json(GetParam().json);
        // Without this line a rule set that parses would let the test pass silently.
        FAIL() << "accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(Normalizer, NormalizerReject, testing::ValuesIn(reject_cases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
