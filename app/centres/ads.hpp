// Ads: the side-panel ad with its retry, rotation and impression, the paced
// interstitial with its countdown, and ad reports. Every service call runs in
// a job of its own; the centre only starts jobs and reads their results, so a
// frame never waits on the network or a file.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/centres/remote_pictures.hpp"
#include "app/jobs/job_error.hpp"
#include "app/jobs/job_runner.hpp"
#include "app/state/ui_state.hpp"
#include <nlohmann/json.hpp>

#include "core/account/replies.hpp"
#include "core/ad_rotation/ad_rotation.hpp"
#include "core/config/account_settings.hpp"
#include "core/config/ad_settings.hpp"
#include "core/orsival/orsival.hpp"

namespace app::widgets::ad_attribution {

// In the order the menu offers them.
enum class AdReportReason : std::uint8_t { Misleading, Offensive, Scam, Irrelevant, Other };
inline constexpr std::array<AdReportReason, 5> report_reasons = {
    AdReportReason::Misleading, AdReportReason::Offensive, AdReportReason::Scam, AdReportReason::Irrelevant,
    AdReportReason::Other};
// "misleading", "offensive", "scam", "irrelevant", "other".
std::string_view reason_wire(AdReportReason reason);
// "ads.reason_misleading" and so on.
std::string_view reason_key(AdReportReason reason);

struct AdMenuAction {
    struct Open {
        std::string url;
        friend bool operator==(const Open&, const Open&) = default;
    };
    struct Hide {
        friend bool operator==(const Hide&, const Hide&) = default;
    };
    struct Report {
        AdReportReason reason = AdReportReason::Other;
        friend bool operator==(const Report&, const Report&) = default;
    };
    std::variant<Open, Hide, Report> value;
    friend bool operator==(const AdMenuAction&, const AdMenuAction&) = default;
};

} // namespace app::widgets::ad_attribution

namespace app::ads {

using core::account::AdInfo;
using core::orsival::HiddenAds;
using Instant = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;
using AdJob = jobs::JobHandle<AdInfo>;
using AdLedger = ui_state::AdLedger;
using widgets::ad_attribution::AdReportReason;

// The pacing limits of the [ads] settings; an `every` of 0 counts as 1.
struct AdRules {
    std::uint32_t seconds = 10;
    std::uint32_t every = 3;
    std::uint32_t min_interval_secs = 600;
    std::uint32_t daily_cap = 6;
    std::uint32_t free_translations = 3;
    static AdRules resolve(const core::config::AdSettings& settings);
};

// Day of a Unix time, rounded towards minus infinity.
std::int64_t day_of(std::int64_t unix_seconds);
// Counts one translation start (saturating) and says whether the ledger lets
// an interstitial open at `now` (Unix seconds).
bool record_translation(AdLedger& ledger, const AdRules& rules, std::int64_t now);
// An interstitial opened at `now`; the day's new count.
std::uint32_t mark_shown(AdLedger& ledger, std::int64_t now);

// When one shown ad counts as seen: one unbroken visible stretch of the threshold, once.
struct Exposure {
    std::optional<Instant> start;
    bool counted = false;
    bool observe(bool visible, Instant now, Duration threshold);
};

struct InterstitialView {
    std::optional<AdJob> job;
    std::optional<AdInfo> ad;
    Instant opened{};
    Duration countdown{};
    Exposure exposure;
    bool dismissed = false;

    Duration remaining(Instant now) const;
    bool can_close(Instant now) const;
    // Drops the fetch for good and takes the ad out; the view stays open.
    std::optional<AdInfo> dismiss();
};

// A running document translation holds a share; busy while more than one
// share exists. The count changes atomically, so job threads may drop theirs.
class DocumentJobs {
public:
    std::shared_ptr<const int> share() const { return m_token; }
    bool busy() const { return m_token.use_count() > 1; }

private:
    std::shared_ptr<const int> m_token = std::make_shared<const int>(0);
};

struct Sidebar {
    std::optional<AdJob> job;
    std::optional<AdJob> rotation_job;
    std::optional<AdInfo> ad;
    std::optional<AdInfo> pending;
    core::ad_rotation::Rotation rotation;
    std::optional<Instant> retry_at;
    Exposure exposure;
};

using ReportResult = std::variant<core::orsival::AdReportOutcome, jobs::JobError>;

// Starts GetAd for a placement with copies of everything the job needs;
// `prev` goes out only when not empty.
AdJob fetch_ad(const jobs::JobRunner& runner, const core::config::AccountSettings& account,
               const core::config::AdSettings& ads, std::string placement, std::uint32_t width, std::uint32_t height,
               const HiddenAds& hidden, std::optional<std::string> prev);
// The request body a fetch sends.
nlohmann::json ad_request(const core::config::AdSettings& ads, std::string placement, std::uint32_t width,
                                  std::uint32_t height, const HiddenAds& hidden, const std::optional<std::string>& prev);
// None while the job runs; then the ad, or none for a failure, no ad or a hidden key. Empties the slot.
std::optional<std::optional<AdInfo>> take_ad(std::optional<AdJob>& slot, const HiddenAds& hidden);
core::ad_rotation::RotationRules rotation_rules(const std::optional<AdInfo>& ad, const core::config::AdSettings& ads);
// The requested slot size: rounded, halves away from zero; 0 for nothing
// usable, saturated at the largest unsigned 32-bit value.
std::uint32_t slot_extent(float points);
// `now` plus `seconds`, or the farthest representable time when that overflows.
Instant saturating_after(Instant now, std::uint64_t seconds);

class AdCenter {
public:
    // Once a frame in the "sidebar" and "interstitial" modes.
    void poll(const jobs::JobRunner& runner, const core::config::AccountSettings& account,
              const core::config::AdSettings& ads, bool focused, const HiddenAds& hidden);
    // The "none" mode: both ads go, with their jobs and timers; reports,
    // impressions, the document token and the slot's values stay.
    void clear();
    void open_interstitial(const jobs::JobRunner& runner, const core::config::AccountSettings& account,
                           const core::config::AdSettings& ads, Duration countdown, const HiddenAds& hidden);
    // False while the countdown runs or when none is open.
    bool close_interstitial();
    // Takes the interstitial's or the side ad out of its place; the ad shown, if any.
    std::optional<AdInfo> hide(bool interstitial);
    // Starts ReportAd for the ad of that place; false without an ad or its token.
    bool report(const jobs::JobRunner& runner, const core::config::AccountSettings& account, bool interstitial,
                AdReportReason reason);
    // The finished reports' results in start order; running ones stay.
    std::vector<ReportResult> take_reports();
    bool documents_busy() const { return documents.busy(); }

    Sidebar sidebar;
    std::optional<InterstitialView> interstitial;
    DocumentJobs documents;
    // Written by the side slot while it is drawn.
    float slot_width = 0;
    bool in_view = false;
    bool swap_ready = false;
    // The one loader of remote pictures the ad widgets draw from.
    pictures::RemotePictures pictures;
    // The monotonic clock; tests give their own.
    std::function<Instant()> now = [] { return std::chrono::steady_clock::now(); };

private:
    void track(const jobs::JobRunner& runner, const core::config::AccountSettings& account, std::string token);

    std::vector<jobs::JobHandle<core::account::Ack>> m_impressions;
    std::vector<jobs::JobHandle<core::orsival::AdReportOutcome>> m_reports;
};

} // namespace app::ads
