/*
 * Checks that acknowledging sent counts subtracts them field by field without wrapping, and that
 * the JSON form uses fixed key names.
 */
#include "core/usage/usage_counters.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace {

using core::usage::UsageCounters;

TEST(UsageCounters, AcknowledgeSubtractsEachCountDownToZero) {
    // Fields where more is acknowledged than held, 3 - 5 and 60 - 61, must stop at 0 instead of
    // wrapping.
    UsageCounters counts{12, 3, 0, 7, 1, 2, 60, std::numeric_limits<std::uint32_t>::max()};
    counts.acknowledge(UsageCounters{10, 5, 0, 7, 0, 1, 61, 1});
    EXPECT_EQ(counts, (UsageCounters{2, 0, 0, 0, 1, 1, 0, std::numeric_limits<std::uint32_t>::max() - 1}));
}

TEST(UsageCounters, CamelCaseKeys) {
    // Eight different values reveal two swapped fields.
    EXPECT_EQ(core::usage::to_json(UsageCounters{1, 2, 3, 4, 5, 6, 7, 8}).dump(),
              R"({"activeMinutes":7,"automationSuspected":8,"conversions":5,"documents":3,)"
              R"("offlineTranslations":2,"onlineTranslations":1,"sessions":6,"transliterations":4})");
}

} // namespace
