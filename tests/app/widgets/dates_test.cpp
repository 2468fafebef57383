/*
 * A table pins format_date as plain text surgery: the first ten bytes are split at dashes, exactly
 * three parts are joined in reverse with dots, and other input comes back unchanged.
 */
#include "app/widgets/dates.hpp"

#include <gtest/gtest.h>

namespace app::widgets {
namespace {

TEST(FormatDate, DayMonthYearOfTheFirstTenBytes) {
    struct Case {
        std::string_view in, out;
    };
    for (const Case& c : {
             // Nothing is checked as a number, and empty parts count: "--" has three.
             Case{"2024-03-15T10:00:00Z", "15.03.2024"},
             Case{"2024-03-15", "15.03.2024"},
             Case{"2024-03", "2024-03"},
             Case{"2024-03-15-01", "15.03.2024"},
             Case{"2024-3-5", "5.3.2024"},
             Case{"2024-03-", ".03.2024"},
             Case{"", ""},
             Case{"--", ".."},
             Case{"1-2-3-4", "1-2-3-4"},
             Case{"yesterday", "yesterday"},
             // Byte 10 inside a character: the whole text is split.
             Case{"2024-03-1\xC3\xA9", "1\xC3\xA9.03.2024"},
             Case{"2024-03-15\xC3\xA9-x", "15.03.2024"},
         })
        EXPECT_EQ(format_date(c.in), c.out) << c.in;
}

} // namespace
} // namespace app::widgets
