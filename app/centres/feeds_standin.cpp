// Until the feeds are built: nothing is fetched or checked, and the update
// ledger is the default one.
#include "app/centres/feeds.hpp"

#include <algorithm>

#include "core/downloads/model_files.hpp"
#include "core/http/url.hpp"
#include "core/text/ascii.hpp"

namespace core::notifications {

bool RovidizNotification::critical() const { return text::equals_ignoring_ascii_case(level, "critical"); }

std::optional<std::string> safe_url(std::string_view link) {
    const Result<http::detail::Origin> origin = http::detail::origin_of(link);
    if (!origin || origin->host.empty())
        return std::nullopt;
    return std::string(link);
}

} // namespace core::notifications

namespace app::notifications {

void NotificationCenter::fetch(const jobs::JobRunner&, const core::config::AccountSettings&,
                               const core::config::NotificationSettings&, FetchRequest) {}

std::vector<core::notifications::RovidizNotification> NotificationCenter::poll(core::notifications::NotificationLedger&) {
    return {};
}

} // namespace app::notifications

namespace core::updates {

UpdateLedger UpdateLedger::load(const std::filesystem::path&) { return {}; }

void UpdateLedger::dismiss(const UpdateReport& report) {
    if (report.program)
        dismissed_app = report.program->version;
    for (const tessdata::UpdateCheck& check : report.models)
        if (std::ranges::find(dismissed_models, check.key()) == dismissed_models.end())
            dismissed_models.push_back(check.key());
}

} // namespace core::updates

namespace app::updates {

void UpdateCenter::start_check(const kit::Kit&, const jobs::JobRunner&, bool, std::int64_t) {}

std::optional<UpdateEvent> UpdateCenter::poll() { return std::nullopt; }

void UpdateCenter::mark_current(std::string_view) {}

} // namespace app::updates
