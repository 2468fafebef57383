// The update centre: runs the one check of the release manifest and the
// installed recognition models, keeps its report, and holds what is offered
// until the update dialog ends the offer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/jobs/job_error.hpp"
#include "app/jobs/job_runner.hpp"
#include "core/release/manifest.hpp"
#include "core/runtime/runtime.hpp"
#include "core/tessdata/model_manager.hpp"
#include "core/updates/updates.hpp"

namespace app::updates {

enum class CheckOrigin : std::uint8_t { Automatic, Manual };

struct CheckOutcome {
    struct Available {};   // the offer waits in the prompt
    struct UpToDate {};    // nothing to offer, and the servers answered
    struct Unreachable {}; // nothing to offer, and nothing answered
    struct Failed {        // the job ended without a report
        jobs::JobError error;
    };
    std::variant<Available, UpToDate, Unreachable, Failed> value;
};

// What a check takes along; copies, so the job touches nothing of the centre.
struct CheckSources {
    core::tessdata::ModelManager models;
    std::string manifest_url;
    std::string download_page; // offered when the manifest has no usable asset
    std::string running_version;
    core::release::ManifestLimits manifest_limits = {};
};

// Both questions at once; every failure only leaves its part of the report empty.
core::runtime::Task<core::updates::UpdateReport> check(CheckSources sources);

class UpdateCenter {
public:
    explicit UpdateCenter(core::updates::UpdateLedger ledger) : ledger(std::move(ledger)) {}

    // Records `now` and starts a check, unless one runs: then nothing starts
    // and the time stays, but a manual request makes the running check
    // manual, so the user who asked hears its answer.
    void start_check(CheckSources sources, const jobs::JobRunner& runner, CheckOrigin origin, std::uint64_t now);
    // Once a frame. A manual check yields every outcome, an automatic one only
    // Available; a failed automatic check is dropped.
    std::optional<CheckOutcome> poll();
    // A finished report: becomes `report`; what it offers (all of it for a
    // manual check, less what was declined for an automatic one) becomes the prompt.
    CheckOutcome accept(core::updates::UpdateReport finished, bool manual);
    // That model is installed anew: no longer offered by the last report.
    void mark_current(std::string_view key);
    // Takes the prompt and records it as declined; the caller saves the ledger.
    void dismiss_prompt();
    bool checking() const { return m_running.has_value(); }
    std::optional<CheckOrigin> running_origin() const;

    core::updates::UpdateLedger ledger;
    core::updates::UpdateReport report;               // of the last finished check
    std::optional<core::updates::UpdateReport> prompt; // what the dialog offers

private:
    struct Running {
        jobs::JobHandle<core::updates::UpdateReport> handle;
        CheckOrigin origin;
    };
    std::optional<Running> m_running;
};

} // namespace app::updates
