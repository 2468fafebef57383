/*
 * Runs lists of byte edits over the six bytes of abcdef and compares the whole result, so a byte
 * lost outside an edit would show.
 */
#include "core/text/splice.hpp"

#include <gtest/gtest.h>

namespace core::text {
namespace {

// An edit is start, end and new text, with the end excluded. Equal start and end insert.
struct SpliceCase {
    const char* label;
    std::vector<ByteEdit> edits;
    EqualStarts order;
    std::string expected;
};

class Splice : public testing::TestWithParam<SpliceCase> {};

TEST_P(Splice, KeepsEveryByteOutsideTheEdits) {
    EXPECT_EQ(splice("abcdef", GetParam().edits, GetParam().order), GetParam().expected);
}

// In overlap_skipped, X replaces bytes 1 to 3; Y starts at 2, inside that range, and is dropped,
// leaving aXef.
INSTANTIATE_TEST_SUITE_P(
    Text, Splice,
    testing::Values(SpliceCase{"none", {}, EqualStarts::AsGiven, "abcdef"},
                    SpliceCase{"unsorted", {{5, 6, "F"}, {0, 1, "A"}, {6, 6, "!"}}, EqualStarts::AsGiven, "AbcdeF!"},
                    SpliceCase{"overlap_skipped", {{1, 4, "X"}, {2, 5, "Y"}}, EqualStarts::AsGiven, "aXef"},
                    SpliceCase{"equal_starts_as_given", {{1, 3, "X"}, {1, 2, "Y"}}, EqualStarts::AsGiven, "aXdef"},
                    SpliceCase{"equal_starts_shorter_first", {{2, 4, "X"}, {2, 2, "i"}}, EqualStarts::ShorterFirst,
                               "abiXef"},
                    SpliceCase{"outside_or_reversed_skipped", {{4, 9, "X"}, {7, 7, "Y"}, {3, 2, "Z"}, {1, 1, "-"}},
                               EqualStarts::AsGiven, "a-bcdef"}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace core::text
