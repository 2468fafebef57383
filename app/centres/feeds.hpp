// The service's feeds as the context and the shell use them: notifications,
// release and model update checks, and the queue of recognition-model downloads.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/centres/kit.hpp"
#include "app/downloads/model_downloads.hpp"
#include "app/jobs/job_error.hpp"
#include "app/jobs/job_runner.hpp"
#include "app/state/ui_state.hpp"
#include "core/config/account_settings.hpp"
#include "core/config/feed_settings.hpp"
#include "core/error/core_error.hpp"
#include "core/notifications/notification.hpp"
#include "core/release/manifest.hpp"
#include "core/tessdata/catalog.hpp"
#include "core/tessdata/model_manager.hpp"

namespace app::notifications {

// What a fetch carries.
struct FetchRequest {
    std::string device_id;
    std::string version;
    std::string os;
    std::string locale;
    std::optional<std::string> token;
};

class NotificationCenter {
public:
    // Enabled, no fetch running and next_fetch reached (or never set).
    bool due(const core::config::NotificationSettings& settings, std::chrono::steady_clock::time_point now) const;
    // Starts fetching what is newer than the newest known notification.
    void fetch(const jobs::JobRunner& runner, const core::config::AccountSettings& account,
               const core::config::NotificationSettings& settings, FetchRequest request);
    // Merges fetched notifications into the list and the record; the ones not
    // seen before. Critical ones also join the queue of critical notices.
    std::vector<core::notifications::RovidizNotification> poll(core::notifications::NotificationLedger& record);
    // The first critical notice was acknowledged.
    void dismiss_critical();

    std::vector<core::notifications::RovidizNotification> list;           // newest first
    bool open = false;                                                   // the notifications window
    std::vector<core::notifications::RovidizNotification> critical_queue; // in arrival order
    std::optional<std::chrono::steady_clock::time_point> next_fetch;
    bool fetching() const { return m_job.has_value(); }

private:
    std::optional<jobs::JobHandle<std::vector<core::notifications::RovidizNotification>>> m_job;
};

// Of a fetch's fresh notifications, the ones to announce as system
// notices: all of them, except when nothing had been seen before (a first
// start, or a lost ui state), when only the newest few are, so a feed's whole
// history does not pop up at once.
inline constexpr std::size_t first_start_notices = 3;
std::vector<core::notifications::RovidizNotification> to_announce(
    std::vector<core::notifications::RovidizNotification> fresh, std::int64_t seen_before);

} // namespace app::notifications

namespace core::updates {

struct ProgramOffer {
    std::string version;
    std::optional<std::uint64_t> size; // bytes
    std::string url;
};

struct UpdateReport {
    std::optional<ProgramOffer> program;
    std::vector<tessdata::UpdateCheck> models;
};

// "updates.toml": when the last check ran and which offers the user dismissed.
struct UpdateLedger {
    std::optional<std::int64_t> last_check; // Unix seconds
    std::optional<std::string> dismissed_app;
    std::vector<std::string> dismissed_models; // update keys

    // The default ledger when the file is missing or unreadable.
    static UpdateLedger load(const std::filesystem::path& file);
    // Replaces the file whole.
    Result<void> save(const std::filesystem::path& file) const;
    // The file's text; a key of the wrong type is left out, a text that is
    // no TOML document fails.
    static Result<UpdateLedger> parse(std::string_view text);
    std::string to_text() const;
    friend bool operator==(const UpdateLedger&, const UpdateLedger&) = default;
    // Remembers the report's program version and model update keys as dismissed.
    void dismiss(const UpdateReport& report);
};

} // namespace core::updates

namespace app::updates {

struct UpdateEvent {
    struct UpdateFound {};
    struct UpToDate {};
    struct Unreachable {};
    struct CheckFailed {
        jobs::JobError error;
    };
    std::variant<UpdateFound, UpToDate, Unreachable, CheckFailed> value;
};

// The release on offer.
struct OfferedRelease {
    std::string url;
    std::string min_supported_version;
};

class UpdateCenter {
public:
    explicit UpdateCenter(core::updates::UpdateLedger ledger) : ledger(std::move(ledger)) {}

    // Nothing while a check runs; otherwise records `now` as the last check
    // and starts checking the release manifest and the models.
    void start_check(const kit::Kit& kit, const jobs::JobRunner& runner, bool explicit_check, std::int64_t now);
    // The finished check; one started without `explicit_check` yields only UpdateFound.
    std::optional<UpdateEvent> poll();
    // Forgets the offered update of that model.
    void mark_current(std::string_view update_key);
    bool checking() const { return m_checking; }

    core::updates::UpdateLedger ledger;
    std::optional<std::int64_t> last_check;
    std::optional<core::updates::UpdateReport> report; // taken out by the updates dialog
    std::optional<OfferedRelease> offered;
    // Stand-in only: the event the next poll yields; tests fill it.
    std::optional<UpdateEvent> scripted;

private:
    bool m_checking = false;
    bool m_explicit = false;
};

} // namespace app::updates
