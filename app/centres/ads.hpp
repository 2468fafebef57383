// Ads as the context and the shell use them: the sidebar ad, the interstitial
// between translations and ad reports.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/jobs/job_error.hpp"
#include "app/jobs/job_runner.hpp"
#include "app/state/ui_state.hpp"
#include "core/config/account_settings.hpp"
#include "core/config/ad_settings.hpp"

namespace core::orsival {

enum class AdReportOutcome : std::uint8_t { Reported, AlreadyReported, TryLater, Expired };

// 16 characters.
bool is_ad_key(std::string_view key);

struct HiddenAds {
    std::vector<std::string> keys;
    // Trims and lower-cases `key`; true when it was a valid key not yet listed, now added.
    bool hide(std::string_view key);
};

} // namespace core::orsival

namespace app::widgets::ad_attribution {

struct AdMenuAction {
    struct OpenLink {
        std::string url;
    };
    struct Hide {};
    struct Report {
        std::string reason;
    };
    std::variant<OpenLink, Hide, Report> value;
};

} // namespace app::widgets::ad_attribution

namespace app::ads {

// The open interstitial ad.
struct InterstitialView {};

struct AdRules {
    std::uint32_t interstitial_seconds = 0;
    std::uint32_t every = 0;
    std::uint64_t min_interval_secs = 0;
    std::uint32_t daily_cap = 0;
    std::uint32_t free_translations = 0;
};

// Kept in the UI state under "ads".
using AdLedger = ui_state::AdLedger;

// A running document translation holds a share; busy while more than one share exists.
class DocumentJobs {
public:
    std::shared_ptr<const int> share() const { return m_token; }
    bool busy() const { return m_token.use_count() > 1; }

private:
    std::shared_ptr<const int> m_token = std::make_shared<const int>(0);
};

using ReportResult = std::variant<core::orsival::AdReportOutcome, jobs::JobError>;

class AdCenter {
public:
    // Closes the open interstitial once its minimum display time has passed.
    void close_interstitial();
    // The finished report jobs' results, in order.
    std::vector<ReportResult> take_reports();
    // Takes fetched ads, counts visible time, tracks impressions and refetches on schedule.
    void poll(const jobs::JobRunner& runner, const core::config::AccountSettings& account,
              const core::config::AdSettings& ads, bool enabled, bool focused, AdLedger& record);
    // Drops the current ads and ad jobs.
    void clear();
    void report(const jobs::JobRunner& runner, const core::config::AccountSettings& account, bool interstitial,
                std::string reason);
    void open_interstitial(const jobs::JobRunner& runner, const core::config::AccountSettings& account,
                           const core::config::AdSettings& ads, std::uint32_t seconds,
                           const std::vector<std::string>& hidden);
    // Takes the current ad out of the sidebar or the open interstitial; none
    // when there is nothing to take, else the hidden ad's key.
    std::optional<std::string> hide(bool interstitial);

    std::optional<InterstitialView> interstitial;
    // Stand-in only: the report results the next take yields, and the ad that
    // hide takes; tests fill them.
    std::vector<ReportResult> scripted;
    std::optional<std::string> scripted_ad;
    // Shares held by running document translations; no interstitial opens while any runs.
    DocumentJobs documents;
};

} // namespace app::ads
