// Splicing block by block must give what one splice of all the edits in
// order gives, whatever the blocks hold: edits far apart, a block reaching
// back into earlier ones, overlaps across blocks, edits that splice leaves out.
#include <gtest/gtest.h>

#include <random>

#include "core/doc_translate/markup.hpp"

namespace core::doc_translate::markup {
namespace {

using Blocks = std::vector<std::vector<Edit>>;

std::string spliced_whole(std::string_view xml, const Blocks& blocks) {
    std::vector<Edit> all;
    for (const auto& block : blocks)
        all.insert(all.end(), block.begin(), block.end());
    return splice(xml, std::move(all));
}

TEST(SpliceBlocks, SplicesAsOneSpliceOfEveryEdit) {
    const std::string xml = "0123456789abcdefghijklmnopqrstuvwxyz";
    const std::vector<std::pair<const char*, Blocks>> cases = {
        {"no blocks", {}},
        {"empty blocks", {{}, {}, {}}},
        {"blocks apart", {{{1, 3, "A"}, {4, 4, "+"}}, {{10, 12, "BB"}}, {}, {{20, 30, ""}, {35, 36, "Z"}}}},
        {"edits out of order in a block", {{{8, 9, "x"}, {2, 3, "y"}}, {{12, 13, "z"}}}},
        {"a block reaching back past two others",
         {{{1, 2, "a"}, {30, 31, "b"}}, {{32, 33, "c"}}, {{34, 35, "d"}}, {{5, 6, "e"}}, {{36, 36, "f"}}}},
        {"a later block starting inside an earlier one's reach", {{{2, 4, "a"}, {20, 25, "b"}}, {{22, 23, "c"}, {26, 27, "d"}}}},
        {"overlaps across blocks", {{{2, 10, "long"}}, {{5, 6, "inside"}, {10, 11, "after"}}}},
        {"equal starts across blocks", {{{3, 3, "first"}}, {{3, 3, "second"}, {3, 5, "third"}}}},
        {"edits left out", {{{5, 2, "backwards"}, {1, 2, "ok"}}, {{30, 99, "past the end"}}, {{50, 60, "outside"}}, {{33, 34, "!"}}}},
        {"an edit at the very end", {{{0, 0, "<"}}, {{36, 36, ">"}}}},
    };
    for (const auto& [name, blocks] : cases)
        EXPECT_EQ(splice_blocks(xml, blocks), spliced_whole(xml, blocks)) << name;
}

TEST(SpliceBlocks, GeneratedBlocks) {
    std::mt19937 random(5);
    const std::string xml(2000, 'x');
    for (int round = 0; round < 300; ++round) {
        Blocks blocks(1 + random() % 12);
        std::size_t at = 0;
        for (auto& block : blocks) {
            for (std::size_t n = random() % 6; n-- > 0;) {
                // Mostly forward, as paragraphs come; now and then reaching back or overlapping.
                const auto start = random() % 8 == 0 ? random() % (at + 1) : at + random() % 40;
                const auto end = start + random() % 30;
                block.push_back({start, end, std::string(random() % 5, static_cast<char>('a' + round % 26))});
                at = std::max(at, start);
            }
        }
        ASSERT_EQ(splice_blocks(xml, blocks), spliced_whole(xml, blocks)) << round;
    }
}

} // namespace
} // namespace core::doc_translate::markup
