#include "core/usage/usage_counters.hpp"

namespace core::usage {
namespace {

// Keys and members in the order the report and the UI state keep them.
struct Count {
    const char* key;
    std::uint32_t UsageCounters::* member;
};
constexpr Count counts[] = {
    {"onlineTranslations", &UsageCounters::online_translations},
    {"offlineTranslations", &UsageCounters::offline_translations},
    {"documents", &UsageCounters::documents},
    {"transliterations", &UsageCounters::transliterations},
    {"conversions", &UsageCounters::conversions},
    {"sessions", &UsageCounters::sessions},
    {"activeMinutes", &UsageCounters::active_minutes},
    {"automationSuspected", &UsageCounters::automation_suspected},
};

} // namespace

void UsageCounters::acknowledge(const UsageCounters& confirmed) {
    for (const Count& count : counts) {
        std::uint32_t& mine = this->*count.member;
        const std::uint32_t theirs = confirmed.*count.member;
        mine = mine > theirs ? mine - theirs : 0;
    }
}

nlohmann::json to_json(const UsageCounters& counters) {
    nlohmann::json out = nlohmann::json::object();
    for (const Count& count : counts)
        out[count.key] = counters.*count.member;
    return out;
}

} // namespace core::usage
