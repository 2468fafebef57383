#include <gtest/gtest.h>

#include "core/document/room.hpp"

#include <bit>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace core::document {
namespace {

struct Filled {
    std::size_t largest_copy = 0; // the most items moved by one growth
    std::size_t growths = 0;
    std::size_t capacity = 0;
};

// `count` items made at the input positions `at` gives, out of `total` bytes, with room made before each.
Filled fill(std::size_t count, std::size_t total, const std::function<std::size_t(std::size_t)>& at) {
    std::vector<int> items;
    Filled filled;
    for (std::size_t i = 0; i < count; ++i) {
        const auto before = items.capacity();
        make_room(items, at(i), total);
        if (items.capacity() != before) {
            ++filled.growths;
            filled.largest_copy = std::max(filled.largest_copy, items.size());
        }
        // Full here, push_back would grow the list itself: the margin was not enough.
        EXPECT_LT(items.size(), items.capacity()) << "full at " << i;
        items.push_back(static_cast<int>(i));
    }
    filled.capacity = items.capacity();
    return filled;
}

// Items spread evenly over the input are grown to their whole once it is in
// reach, so the last copy is of well under the whole, where doubling copies
// nearly all of a count just past a power of two. However the items lie, the
// list grows a bounded number of times and holds at most four times the room
// it needs.
TEST(MakeRoom, AnEvenInputIsGrownToItsWholeBeforeTheLastCopyIsLarge) {
    constexpr std::size_t total = 50'000'000;
    struct Case {
        const char* label;
        std::size_t count;
        std::function<std::size_t(std::size_t, std::size_t)> at; // (item, count) -> position
        bool even;
    };
    const auto evenly = [](std::size_t i, std::size_t count) { return (i + 1) * (total / count); };
    const std::vector<Case> cases = {
        {"just past a power of two", (std::size_t{1} << 19) + 50'000, evenly, true},
        {"a thousand", 1000, evenly, true},
        {"ten thousand and one", 10'001, evenly, true},
        {"all at the start", 200'000, [](std::size_t i, std::size_t) { return i + 1; }, false},
        {"all at the end", 200'000, [](std::size_t i, std::size_t count) { return total - count + i; }, false},
        {"positions past the end", 5000, [](std::size_t, std::size_t) { return total + 1; }, false},
        {"nothing read yet", 5000, [](std::size_t, std::size_t) { return std::size_t{0}; }, false},
    };
    for (const auto& c : cases) {
        auto filled = fill(c.count, total, [&](std::size_t i) { return c.at(i, c.count); });
        if (c.even) {
            EXPECT_LT(filled.largest_copy, c.count * 65 / 100) << c.label;
        }
        EXPECT_LE(filled.capacity, 4 * c.count + 64) << c.label;
        EXPECT_LE(filled.growths, std::size_t(std::bit_width(c.count)) + 2) << c.label;
    }
}

TEST(MakeRoom, ARoomyListIsLeftAsItIs) {
    std::vector<std::string> items;
    items.reserve(100);
    items.resize(50);
    const auto* data = items.data();
    make_room(items, 1, 1000);
    EXPECT_EQ(items.capacity(), 100u);
    EXPECT_EQ(items.data(), data);
}

} // namespace
} // namespace core::document
