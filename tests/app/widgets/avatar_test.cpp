/*
 * Two tables pin how a display name turns into initials and how a signed seed picks one of eight
 * avatar colours, with the failing input printed beside the mismatch.
 */
#include "app/widgets/avatar.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace app::widgets::avatar {
namespace {

TEST(Initials, FirstLetterOrDigitOfTheFirstTwoWords) {
    struct Case {
        std::string_view name, initials;
    };
    for (const Case& c : {
             // Words without a letter or digit are skipped, so "-- bob" gives B. Upper-casing can
             // lengthen the result: ß becomes SS.
             Case{"anna maria lee", "AM"},
             Case{"Aziza", "A"},
             Case{"(x) 2nd", "X2"},
             Case{"-- bob", "B"},
             Case{"straße", "S"},
             Case{"ßigrid öz", "SSÖ"},
             Case{"\u0448\u043e\u0445\u0440\u0443\u0445  \u0430\u043b\u0438", "\u0428\u0410"},
             Case{"o\u02bbktam\u00a0ergash", "OE"},
             Case{"", "?"},
             Case{" \t\u3000 ", "?"},
             Case{"!!! ...", "?"},
         })
        EXPECT_EQ(initials(c.name), c.initials) << c.name;
}

TEST(AvatarColour, TheSeedsMagnitudeModuloEight) {
    const ImU32 first = IM_COL32(0x25, 0x63, 0xEB, 255), second = IM_COL32(0x7C, 0x3A, 0xED, 255);
    const ImU32 last = IM_COL32(0x4F, 0x46, 0xE5, 255);
    struct Case {
        std::int64_t seed;
        ImU32 colour;
    };
    for (const Case& c : {
             // The sign is dropped before the modulo, so -1 and 1 share a colour. The magnitude of
             // the smallest int64, 2^63, doesn't fit in an int64.
             Case{0, first},
             Case{8, first},
             Case{1, second},
             Case{-1, second},
             Case{std::numeric_limits<std::int64_t>::min(), first}, // 2^63 is a multiple of 8
             Case{std::numeric_limits<std::int64_t>::max(), last},  // 2^63 - 1 ≡ 7
         })
        EXPECT_EQ(avatar_colour(c.seed), c.colour) << c.seed;
}

} // namespace
} // namespace app::widgets::avatar
