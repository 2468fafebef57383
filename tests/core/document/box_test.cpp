/*
 * Covers the compact holders the document model uses in place of std::optional. Box keeps its
 * value outside itself yet copies and compares by value, DefaultedBox reads as a default value
 * while nothing is set, and OptionalIndex packs an index and its absence into 32 bits. Most checks
 * set a holder beside the std::optional it should behave like. The size limits at the end keep the
 * model's records small.
 */
#include "core/document/box.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/document/model.hpp"

namespace core::document {
namespace {

TEST(Box, CopiesAreDeepAndCompareByValue) {
    Box<Native> a = Native{"<w:bookmarkStart/>", "", DocFormat::Docx};
    Box<Native> b = a;
    ASSERT_TRUE(b);
    // The contents are equal but the addresses must differ; a shared value would let the edit
    // through b below change a as well.
    EXPECT_NE(&*a, &*b);
    EXPECT_EQ(a, b);
    b->xml = "<w:bookmarkEnd/>";
    EXPECT_EQ(a->xml, "<w:bookmarkStart/>");
    EXPECT_NE(a, b);
    a = b;
    EXPECT_EQ(a, b);
    // Assignment over a filled box must copy the value too, not take over b's storage.
    EXPECT_NE(&*a, &*b);
}

TEST(Box, BehavesAsAnOptionalDoesForEveryAssignment) {
    struct Case {
        const char* name;
        Box<std::string> box;
        std::optional<std::string> expected;
    };
    // The boxes are built one by one because each takes another route to its state: move, reset,
    // nullopt, an optional or emplace. The table then moves them in, which also shows that both
    // filled and empty boxes survive a move.
    Box<std::string> filled = std::string("x");
    Box<std::string> moved_from = std::string("y");
    Box<std::string> reset = std::string("z");
    reset.reset();
    Box<std::string> nulled = std::string("z");
    nulled = std::nullopt;
    Box<std::string> from_optional = std::optional<std::string>("o");
    Box<std::string> from_empty_optional = std::optional<std::string>();
    Box<std::string> emplaced;
    // The arguments go to the string's constructor, so this makes three times "e".
    emplaced.emplace(3, 'e');
    Case cases[] = {
        {"empty", Box<std::string>(), std::nullopt},
        {"value", filled, "x"},
        {"moved", std::move(moved_from), "y"},
        {"reset", std::move(reset), std::nullopt},
        {"nullopt", std::move(nulled), std::nullopt},
        {"optional", std::move(from_optional), "o"},
        {"empty optional", std::move(from_empty_optional), std::nullopt},
        {"emplace", std::move(emplaced), "eee"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.box.has_value(), c.expected.has_value());
        EXPECT_EQ(c.box.optional(), c.expected);
        EXPECT_EQ(c.box.value_or("-"), c.expected.value_or("-"));
        EXPECT_EQ(c.box == std::nullopt, !c.expected);
        if (c.expected) {
            EXPECT_EQ(c.box, *c.expected);
            EXPECT_EQ(c.box.value(), *c.expected);
        } else {
            // An empty box throws the same exception type as std::optional, so code that catches
            // it works with either.
            EXPECT_THROW((void)c.box.value(), std::bad_optional_access);
        }
    }
}

// A box holding an empty string is filled, and so differs from an empty box.
TEST(Box, AnEmptyBoxEqualsOnlyAnEmptyOne) {
    Box<std::string> empty, other_empty, blank = std::string();
    EXPECT_EQ(empty, other_empty);
    EXPECT_NE(empty, blank);
    EXPECT_FALSE(empty == std::string());
}

TEST(DefaultedBox, AnEmptyBoxReadsAsTheDefaultAndEqualsOneSetToIt) {
    DefaultedBox<StyleLook> empty, set;
    EXPECT_FALSE(empty->bold);
    EXPECT_FALSE(empty.is_set());
    // Calling edit on an unset box creates a value to write to, while reading through the arrow
    // operator leaves the box unset.
    set.edit().bold = true;
    EXPECT_TRUE(set.is_set());
    EXPECT_NE(empty, set);
    set.edit().bold.reset();
    // Equality goes by what is read, so a value that has returned to the default equals a box that
    // was never set.
    EXPECT_EQ(empty, set) << "a value edited back to the default";
    set = StyleLook{.size = 12.0f};
    EXPECT_EQ(set->size, 12.0f);
    set = StyleLook{};
    EXPECT_FALSE(set.is_set()) << "assigning the default lets the value go";
}

TEST(DefaultedBox, CopiesAreDeep) {
    RunStyle a;
    a.look = RunLook{.bold = true};
    RunStyle b = a;
    EXPECT_NE(&*a.look, &*b.look);
    b.look.edit().italic = true;
    EXPECT_FALSE(a.look->italic);
    EXPECT_NE(a, b);
    a = b;
    EXPECT_EQ(a, b);
    EXPECT_NE(&*a.look, &*b.look);
    // The temporary box is gone when the reference is read on the next line, so the default that
    // an empty box hands out must not live inside the box.
    const StyleLook& read = DefaultedBox<StyleLook>();
    EXPECT_EQ(read, StyleLook{});
}

TEST(OptionalIndex, ReadsAsAnOptionalSizeDoes) {
    struct Case {
        const char* name;
        OptionalIndex index;
        std::optional<std::size_t> expected;
    };
    // The largest 32-bit value is given up to mean absent. UINT32_MAX - 1 is therefore the highest
    // index kept, and UINT32_MAX itself reads back as nullopt instead of wrapping to a wrong
    // index.
    const Case cases[] = {
        {"absent", {}, std::nullopt},
        {"nullopt", std::nullopt, std::nullopt},
        {"zero", std::size_t(0), 0},
        {"largest kept", std::size_t(UINT32_MAX - 1), UINT32_MAX - 1},
        {"past 32 bits", std::size_t(UINT32_MAX), std::nullopt},
        {"from an optional", std::optional<std::size_t>(7), 7},
        {"from an absent optional", std::optional<std::size_t>(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.index.has_value(), c.expected.has_value());
        EXPECT_EQ(std::optional<std::size_t>(c.index), c.expected);
        EXPECT_TRUE(c.index == c.expected);
        // No case holds 99, so the fallback cannot be mistaken for a stored index.
        EXPECT_EQ(c.index.value_or(99), c.expected.value_or(99));
        EXPECT_EQ(c.index == std::nullopt, !c.expected);
        if (c.expected) {
            EXPECT_EQ(*c.index, *c.expected);
        }
    }
    EXPECT_FALSE(OptionalIndex(3) == std::optional<std::size_t>(4));
    // Absent must not compare equal to index zero.
    EXPECT_FALSE(OptionalIndex() == std::optional<std::size_t>(0));
}

TEST(Box, AnEmptyBoxEqualsAnEmptyOptional) {
    Box<std::string> empty, set = std::string("a");
    EXPECT_TRUE(empty == std::optional<std::string>());
    EXPECT_FALSE(set == std::optional<std::string>());
    // Comparison with an optional looks at presence first and then at the value.
    EXPECT_TRUE(set == std::optional<std::string>("a"));
    ListItem item{.label = "%1."};
    EXPECT_EQ(item.label, std::string("%1."));
}

// The model's records are what a large document is made of; these sizes are
// what keeps one of tens of megabytes within bounded memory.
#if defined(__GLIBCXX__) && defined(__x86_64__)
static_assert(sizeof(Box<Native>) == sizeof(void*));
static_assert(sizeof(DefaultedBox<StyleLook>) == sizeof(void*));
// Four bytes leave no room for a separate flag, which is why absence has to use up one of the
// index values.
static_assert(sizeof(OptionalIndex) == 4);
// A new inline member can push a record over its limit and stop the build; one that is rarely set
// costs a single pointer when kept in a Box. The limits hold for libstdc++ on x86-64 only, since
// the sizes of strings and vectors differ between libraries.
static_assert(sizeof(Run) <= 120);
// A paragraph's own end may be a tracked change, or two (inserted, then
// deleted): a pointer more for each.
static_assert(sizeof(Paragraph) <= 104);
static_assert(sizeof(Block) <= 112);
static_assert(sizeof(ListItem) <= 24);
static_assert(sizeof(Table) <= 56);
#endif

} // namespace
} // namespace core::document
