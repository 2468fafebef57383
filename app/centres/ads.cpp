/*
 * Supplies a side ad and an interstitial from background jobs and decides frame by frame when to
 * fetch, rotate, count and drop them. AdCenter::poll drives this: fetch_ad fills a job slot,
 * take_ad empties it in the same or a later poll, and Exposure tells when a shown ad has earned
 * the impression that track sends. Interstitial pacing stands apart in an AdLedger:
 * record_translation says whether one may open, and mark_shown has to follow the opening or the
 * next translation may pass as well. The coroutines work on their own copies, so a frame can drop
 * an ad while its request runs.
 */
#include "app/centres/ads.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "app/state/ui_state.hpp"
#include "core/account/account_client.hpp"

namespace app::widgets::ad_attribution {

std::string_view reason_wire(AdReportReason reason) {
    switch (reason) {
    case AdReportReason::Misleading: return "misleading";
    case AdReportReason::Offensive: return "offensive";
    case AdReportReason::Scam: return "scam";
    case AdReportReason::Irrelevant: return "irrelevant";
    // Other shares the final return with values outside the enumerators, so the service gets a
    // usable word for those too.
    case AdReportReason::Other: break;
    }
    return "other";
}

std::string_view reason_key(AdReportReason reason) {
    switch (reason) {
    case AdReportReason::Misleading: return "ads.reason_misleading";
    case AdReportReason::Offensive: return "ads.reason_offensive";
    case AdReportReason::Scam: return "ads.reason_scam";
    case AdReportReason::Irrelevant: return "ads.reason_irrelevant";
    case AdReportReason::Other: break;
    }
    return "ads.reason_other";
}

} // namespace app::widgets::ad_attribution

namespace app::ads {
namespace {

using core::account::AccountClient;
using core::account::Message;
using core::runtime::Task;

constexpr std::uint32_t side_sized = 3; // a side ad is asked for width × 3 width
constexpr std::uint32_t interstitial_width = 520;
constexpr std::uint32_t interstitial_height = 420;

// Parameters are taken by value because the coroutine frame must own them: a reference could
// dangle once the job suspends at co_await. The client lives in the same frame and so outlasts its
// call.
Task<core::Result<AdInfo>> get_ad(core::config::AccountSettings account, Message request) {
    core::Result<AccountClient> client = AccountClient::from_settings(account);
    if (!client)
        co_return core::fail(std::move(client).error());
    core::Result<AdInfo> ad = co_await client->get_ad(std::move(request));
    co_return std::move(ad);
}

Task<core::Result<core::account::Ack>> track_impression(core::config::AccountSettings account, std::string token) {
    core::Result<AccountClient> client = AccountClient::from_settings(account);
    if (!client)
        co_return core::fail(std::move(client).error());
    Message request = Message::object();
    request["impressionToken"] = std::move(token);
    core::Result<core::account::Ack> ack = co_await client->track_impression(std::move(request));
    co_return std::move(ack);
}

Task<core::Result<core::orsival::AdReportOutcome>> report_ad(core::config::AccountSettings account, std::string token,
                                                             AdReportReason reason) {
    core::Result<AccountClient> client = AccountClient::from_settings(account);
    if (!client)
        co_return core::fail(std::move(client).error());
    Message request = Message::object();
    request["impressionToken"] = std::move(token);
    request["reason"] = widgets::ad_attribution::reason_wire(reason);
    core::Result<std::string> status = co_await client->report_ad(std::move(request));
    // A failed call is classified from its error and a successful one from its status text. A
    // client that could not be built skips classify and fails the job.
    if (!status)
        co_return core::orsival::classify(std::move(status).error());
    co_return core::orsival::classify(*status);
}

std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    // On overflow the true difference has the sign of a compared with b. With a = 5 and b at the
    // minimum the result is the maximum; with a = -2 and b at the maximum it is the minimum.
    if (__builtin_sub_overflow(a, b, &out))
        return a >= b ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return out;
}

} // namespace

AdRules AdRules::resolve(const core::config::AdSettings& settings) {
    // Filled by position, so the order must follow the fields of AdRules; they share one type, and
    // a swapped pair would still compile.
    return {settings.interstitial_seconds, std::max<std::uint32_t>(settings.interstitial_every, 1),
            settings.interstitial_min_interval_secs, settings.interstitial_daily_cap,
            settings.interstitial_free_translations};
}

std::int64_t day_of(std::int64_t unix_seconds) {
    // Division truncates towards zero, so a negative remainder needs one day less: -1 gives 0 and
    // becomes day -1, while -86400 divides evenly and stays -1.
    const std::int64_t day = unix_seconds / 86400;
    return unix_seconds % 86400 < 0 ? day - 1 : day;
}

// Both counters rise before the checks, so a refused translation still brings the next
// interstitial closer. With 3 free translations and `every` at 3, a new ledger refuses the first
// three and can pass the fourth. A true result changes nothing more: since_last keeps growing
// until mark_shown clears it.
bool record_translation(AdLedger& ledger, const AdRules& rules, std::int64_t now) {
    ledger.install_translations = ui_state::saturating_add(ledger.install_translations);
    ledger.since_last = ui_state::saturating_add(ledger.since_last);
    // Compared with != so that a clock set back to an earlier day also starts a new count.
    if (const std::int64_t today = day_of(now); today != ledger.day) {
        ledger.day = today;
        ledger.shown_today = 0;
    }
    if (ledger.install_translations <= rules.free_translations || ledger.since_last < rules.every)
        return false;
    // With an interval of 600 and a last showing at 1000, 1599 is refused and 1600 passes. A clock
    // behind last_shown gives a negative gap and is refused as well.
    if (saturating_sub(now, ledger.last_shown) < static_cast<std::int64_t>(rules.min_interval_secs))
        return false;
    return ledger.shown_today < rules.daily_cap;
}

std::uint32_t mark_shown(AdLedger& ledger, std::int64_t now) {
    // Checks the day for itself: an opening just after midnight starts the new day at 1 instead of
    // adding to yesterday's count.
    if (const std::int64_t today = day_of(now); today == ledger.day) {
        ledger.shown_today = ui_state::saturating_add(ledger.shown_today);
    } else {
        ledger.day = today;
        ledger.shown_today = 1;
    }
    ledger.since_last = 0;
    ledger.last_shown = now;
    return ledger.shown_today;
}

// Returns true in one call and then stays silent until the owner assigns a new Exposure, which
// must happen whenever the ad changes. With a threshold of 1 s, an ad visible from 0 s, hidden at
// 0.9 s and visible again at 1 s counts at 2 s at the earliest. A zero threshold counts in the
// first visible call.
bool Exposure::observe(bool visible, Instant now, Duration threshold) {
    if (counted)
        return false;
    if (!visible) {
        start.reset();
        return false;
    }
    if (!start)
        start = now;
    if (now - *start < threshold)
        return false;
    counted = true;
    return true;
}

Duration InterstitialView::remaining(Instant now) const {
    const Duration shown = now - opened;
    // Clamped at the same boundary that can_close uses, so a remaining time of zero and permission
    // to close arrive together.
    return shown >= countdown ? Duration::zero() : countdown - shown;
}

bool InterstitialView::can_close(Instant now) const { return now - opened >= countdown; }

std::optional<AdInfo> InterstitialView::dismiss() {
    dismissed = true;
    // Dropping the job keeps a late result from putting an ad back into the dismissed view. The
    // view itself stays until poll finds its countdown over.
    job.reset();
    return std::exchange(ad, std::nullopt);
}

Message ad_request(const core::config::AdSettings& ads, std::string placement, std::uint32_t width,
                   std::uint32_t height, const HiddenAds& hidden, const std::optional<std::string>& prev) {
    // Keys go out in ascending order, which is the order the service expects.
    Message request{{"device", ads.device},       {"height", height}, {"hideKeys", hidden.keys()},
                    {"placement", std::move(placement)}, {"surface", ads.surface}, {"width", width}};
    // A JSON object keeps its keys sorted, so `prev` lands between `placement` and `surface`
    // although it is added last.
    if (prev && !prev->empty())
        request["prev"] = *prev;
    return request;
}

AdJob fetch_ad(const jobs::JobRunner& runner, const core::config::AccountSettings& account,
               const core::config::AdSettings& ads, std::string placement, std::uint32_t width, std::uint32_t height,
               const HiddenAds& hidden, std::optional<std::string> prev) {
    // Built before the job starts, so the job never reads `hidden` or `ads`. Keys hidden after
    // this point are missing from the request, and take_ad filters them out.
    Message request = ad_request(ads, std::move(placement), width, height, hidden, prev);
    return runner.spawn_async([account, request = std::move(request)](core::JobContext) mutable {
        return get_ad(std::move(account), std::move(request));
    });
}

// The outer optional says whether the fetch has ended, the inner one whether it brought a usable
// ad. Callers must test the outer one first: an empty inner value is a finished fetch, not one to
// wait for.
std::optional<std::optional<AdInfo>> take_ad(std::optional<AdJob>& slot, const HiddenAds& hidden) {
    if (!slot)
        return std::nullopt;
    slot->poll();
    if (!slot->finished())
        return std::nullopt;
    std::optional<jobs::Outcome<AdInfo>> outcome = slot->take_result();
    // Freed before the outcome is judged, so a failure also makes room for the next fetch.
    slot.reset();
    if (!outcome || !*outcome || !(*outcome)->has_ad)
        return std::optional<AdInfo>();
    const std::vector<std::string> keys = hidden.keys();
    // Checked against the current list, because the ad may have been hidden while its request was
    // under way.
    if (std::ranges::find(keys, (*outcome)->ad_key) != keys.end())
        return std::optional<AdInfo>();
    return std::optional<AdInfo>(std::move(**outcome));
}

core::ad_rotation::RotationRules rotation_rules(const std::optional<AdInfo>& ad, const core::config::AdSettings& ads) {
    core::ad_rotation::RotationRules rules;
    // Capped at 9,223,372,036,854 ms, so that turning it into nanoseconds stays within a signed
    // 64-bit count.
    const std::uint64_t step_ms = std::min<std::uint64_t>(ads.rotation_step_ms, std::numeric_limits<std::int64_t>::max() / 1'000'000);
    rules.step = std::chrono::milliseconds(static_cast<std::int64_t>(step_ms));
    // Without an ad, or when its refresh time yields no interval, the default interval of
    // RotationRules stands.
    if (ad)
        if (auto interval = core::ad_rotation::refresh_interval(ad->refresh_seconds))
            rules.interval = *interval;
    rules.cap = ads.rotation_cap;
    return rules;
}

std::uint32_t slot_extent(float points) {
    if (!std::isfinite(points) || points <= 0)
        return 0;
    const float rounded = std::round(points);
    // The literal becomes 4294967296 as a float, the first value that no longer fits. It has to be
    // caught here, since converting an out-of-range float to an integer is undefined. In range,
    // 0.4 gives 0 and 0.5 gives 1.
    if (rounded >= 4294967295.0f)
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(rounded);
}

Instant saturating_after(Instant now, std::uint64_t seconds) {
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(Instant::max() - now).count();
    // Compared as unsigned before the cast below, so a huge `seconds` can't turn negative. With
    // 100 whole seconds left, 99 is added and 100 already gives the farthest time.
    if (left <= 0 || seconds >= static_cast<std::uint64_t>(left))
        return Instant::max();
    return now + std::chrono::seconds(static_cast<std::int64_t>(seconds));
}

// An ad without a token sends nothing. The handle is kept until poll finds the job finished; its
// result is not read, so a failed impression is not sent again.
void AdCenter::track(const jobs::JobRunner& runner, const core::config::AccountSettings& account, std::string token) {
    if (token.empty())
        return;
    m_impressions.push_back(runner.spawn_async([account, token = std::move(token)](core::JobContext) mutable {
        return track_impression(std::move(account), std::move(token));
    }));
}

void AdCenter::poll(const jobs::JobRunner& runner, const core::config::AccountSettings& account,
                    const core::config::AdSettings& ads, bool focused, const HiddenAds& hidden) {
    const Instant at = now();
    const Duration threshold = std::chrono::milliseconds(
        static_cast<std::int64_t>(std::min<std::uint64_t>(ads.impression_visible_ms, 1ull << 40)));
    std::vector<std::string> seen;

    // 1. The interstitial.
    if (interstitial && interstitial->dismissed && interstitial->can_close(at))
        interstitial.reset();
    if (interstitial) {
        // A fetch without a usable ad leaves the view open and empty; poll starts no second one
        // for it.
        if (auto result = take_ad(interstitial->job, hidden))
            interstitial->ad = std::move(*result);
        // Exposure is not asked before the ad is there, so loading time does not count as seen.
        if (interstitial->ad && interstitial->exposure.observe(focused, at, threshold))
            seen.push_back(interstitial->ad->impression_token);
    }

    // 2. and 3. The slot's size and flags.
    const std::uint32_t width = slot_extent(slot_width);
    // Taken from the unrounded width: 200.4 gives a width of 200 and a height of 601, not 600.
    const std::uint32_t height = slot_extent(slot_width * static_cast<float>(side_sized));
    bool shown = false;
    if (focused) {
        // Taken and cleared, so one drawing of the slot vouches for one focused poll. Without
        // focus the flag waits; swap_ready below is cleared either way and can't trigger a swap in
        // a later poll.
        shown = std::exchange(in_view, false);
    }
    const bool swap = std::exchange(swap_ready, false);

    // 4. and 5. The side ad's fetch and result.
    if (width != 0 && focused && !sidebar.ad && !sidebar.job && (!sidebar.retry_at || *sidebar.retry_at <= at)) {
        sidebar.job = fetch_ad(runner, account, ads, ads.sidebar_placement, width, height, hidden, std::nullopt);
        // The wait runs from the start of the fetch, not from its failure: with 60 s, a fetch that
        // fails after 5 s is repeated 55 s later. A slower one is protected from a double start by
        // `job`.
        sidebar.retry_at = saturating_after(at, ads.sidebar_retry_secs);
    }
    if (auto result = take_ad(sidebar.job, hidden)) {
        sidebar.ad = std::move(*result);
        sidebar.exposure = {};
        sidebar.rotation = {};
    }

    // 6. and 7. Rotation: a due timer fetches a replacement once.
    const core::ad_rotation::RotationRules rules = rotation_rules(sidebar.ad, ads);
    // observe comes first in the condition and so runs in every poll, with or without an ad. While
    // a replacement is loading or waiting it is told that the ad is not shown, which keeps a
    // second fetch from starting.
    if (sidebar.rotation.observe(at, shown && !sidebar.pending && !sidebar.rotation_job, rules) && sidebar.ad)
        sidebar.rotation_job =
            fetch_ad(runner, account, ads, ads.sidebar_placement, width, height, hidden, sidebar.ad->ad_key);
    if (auto result = take_ad(sidebar.rotation_job, hidden)) {
        // No replacement, or the same ad again, leaves the current one in place and starts the
        // timer over.
        if (!*result || (sidebar.ad && (*result)->ad_key == sidebar.ad->ad_key))
            sidebar.rotation.restart();
        else
            sidebar.pending = std::move(*result);
    }

    // 8. The swap, once the slot has the replacement ready to show.
    if (swap && sidebar.pending) {
        // The exchange also empties `pending`; a plain move would leave it engaged with a
        // moved-from ad that a later swap would show. The fresh exposure lets the replacement earn
        // its own impression.
        sidebar.ad = std::exchange(sidebar.pending, std::nullopt);
        sidebar.exposure = {};
        sidebar.rotation.restart();
        sidebar.rotation.count = ui_state::saturating_add(sidebar.rotation.count);
    }

    // 9. to 11. Impressions.
    if (sidebar.ad && !sidebar.exposure.counted && sidebar.exposure.observe(focused, at, threshold))
        seen.push_back(sidebar.ad->impression_token);
    for (std::string& token : seen)
        track(runner, account, std::move(token));
    std::erase_if(m_impressions, [](jobs::JobHandle<core::account::Ack>& job) {
        job.poll();
        return job.finished();
    });
}

void AdCenter::clear() {
    interstitial.reset();
    // A new Sidebar has no retry time, so the next focused poll with a usable width may fetch at
    // once.
    sidebar = Sidebar{};
}

void AdCenter::open_interstitial(const jobs::JobRunner& runner, const core::config::AccountSettings& account,
                                 const core::config::AdSettings& ads, Duration countdown, const HiddenAds& hidden) {
    interstitial.reset();
    InterstitialView view;
    view.job = fetch_ad(runner, account, ads, ads.interstitial_placement, interstitial_width, interstitial_height,
                        hidden, std::nullopt);
    // The countdown starts with the opening, not with the ad's arrival, so a slow or failed fetch
    // can't hold the user longer. The ledger is not consulted here; pacing is up to the caller.
    view.opened = now();
    view.countdown = countdown;
    interstitial = std::move(view);
}

bool AdCenter::close_interstitial() {
    if (!interstitial || !interstitial->can_close(now()))
        return false;
    interstitial.reset();
    return true;
}

// For the side ad, the waiting and the loading replacement go too, or they could fill the place
// just emptied. Clearing retry_at lets the next poll fetch without waiting. HiddenAds is not
// changed here, so the caller has to add the returned ad's key to keep it away.
std::optional<AdInfo> AdCenter::hide(bool interstitial_ad) {
    if (interstitial_ad)
        return interstitial ? interstitial->dismiss() : std::nullopt;
    sidebar.job.reset();
    sidebar.rotation_job.reset();
    sidebar.pending.reset();
    sidebar.retry_at.reset();
    sidebar.exposure = {};
    return std::exchange(sidebar.ad, std::nullopt);
}

bool AdCenter::report(const jobs::JobRunner& runner, const core::config::AccountSettings& account,
                      bool interstitial_ad, AdReportReason reason) {
    const std::optional<AdInfo>* ad = &sidebar.ad;
    if (interstitial_ad) {
        if (!interstitial)
            return false;
        ad = &interstitial->ad;
    }
    if (!*ad || (*ad)->impression_token.empty())
        return false;
    m_reports.push_back(
        runner.spawn_async([account, token = (*ad)->impression_token, reason](core::JobContext) mutable {
            return report_ad(std::move(account), std::move(token), reason);
        }));
    return true;
}

std::vector<ReportResult> AdCenter::take_reports() {
    std::vector<ReportResult> out;
    // The predicate takes results as it goes, which works because erase_if applies it once to each
    // job.
    std::erase_if(m_reports, [&out](jobs::JobHandle<core::orsival::AdReportOutcome>& job) {
        job.poll();
        if (!job.finished())
            return false;
        // A value, an error or a missing outcome each add one entry, so no finished report
        // vanishes without an answer.
        std::optional<jobs::Outcome<core::orsival::AdReportOutcome>> outcome = job.take_result();
        if (outcome && *outcome)
            out.emplace_back(**outcome);
        else if (outcome)
            out.emplace_back(std::move(outcome->error()));
        else
            out.emplace_back(jobs::JobError(jobs::JobError::Unavailable{""}));
        return true;
    });
    return out;
}

} // namespace app::ads
