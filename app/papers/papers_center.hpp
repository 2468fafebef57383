// The papers service for the signed-in user on the UI thread: the usage of
// each kind, the first history page, at most one generation with its polling
// schedule, the last refusal, an offline flag, and one authorised job slot per
// service operation. Owned by the papers screen, which polls it per frame;
// the centre never waits for the network.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/account/account_task.hpp"
#include "app/jobs/job_error.hpp"
#include "app/jobs/job_runner.hpp"
#include "app/papers/naming.hpp"
#include "core/account/replies.hpp"
#include "core/config/account_settings.hpp"
#include "core/config/papers_settings.hpp"
#include "core/papers/papers.hpp"

namespace app::papers {

namespace fs = std::filesystem;
using core::papers::PaperFormat;
using core::papers::PaperKind;
using core::papers::TaskState;
using core::papers::TaskStatus;
using Instant = std::chrono::steady_clock::time_point;

enum class Delivery : std::uint8_t { Open = 0, Save = 1 };
using Delivered = std::pair<Delivery, fs::path>;

// `later(now, ms)` without running past the clock's last instant.
Instant later(Instant now, std::uint64_t ms);

struct Generation {
    std::string topic; // trimmed
    std::string task_id;
    std::optional<TaskState> state;
    Instant next_poll;
    Instant started;
    PaperKind kind = PaperKind::Referat;

    // The state's title unless blank, else the topic.
    const std::string& title() const;
    TaskStatus status() const { return state ? state->status : TaskStatus::Pending; }
};

struct Quota {
    std::int64_t remaining = 0; // -1 when unlimited
    std::int64_t limit = 0;     // negative: unlimited
    static std::optional<Quota> of(const std::optional<core::account::Usage>& usage, PaperKind kind);
    friend bool operator==(const Quota&, const Quota&) = default;
};

struct PapersEvent {
    struct Error {
        jobs::JobError error;
    };
    struct OpenPath {
        fs::path path;
    };
    struct Saved {
        fs::path path;
    };
    struct Deleted {};
    std::variant<Error, OpenPath, Saved, Deleted> value;
};

struct PapersEnv {
    account::AccountCenter& account;
    const jobs::JobRunner& runner;
    const core::config::AccountSettings& account_settings;
    const core::config::PapersSettings& papers;
};

// The delivery job's body: downloads and writes `target` through a temporary
// sibling, creating its folder.
core::Result<void> write_paper(const fs::path& target, std::span<const std::span<const std::byte>> pieces);

class PapersCenter {
public:
    void refresh(PapersEnv env);
    void generate(PapersEnv env, core::papers::PaperRequest request);
    void remove(PapersEnv env, std::int64_t id);
    void deliver(PapersEnv env, std::string task_id, PaperFormat format, bool save, fs::path target);
    void dismiss();
    std::vector<PapersEvent> poll(PapersEnv env, Instant now);

    const std::vector<core::papers::HistoryItem>& history() const;
    std::optional<Quota> quota(PaperKind kind) const { return Quota::of(usage, kind); }
    // When the generation's next GetTask is due; none once it has ended.
    std::optional<Instant> next_poll() const;

    std::optional<core::account::Usage> usage;
    account::AccountTask<core::account::Usage> usage_task;
    std::optional<core::papers::History> history_page;
    account::AccountTask<core::papers::History> history_task;
    account::AccountTask<std::int64_t> delete_task;
    account::AccountTask<core::papers::GenerateOutcome> generate_task;
    std::optional<core::papers::PaperRequest> pending;
    account::AccountTask<TaskState> poll_task;
    std::optional<Generation> generation;
    account::AccountTask<Delivered> delivery_task;
    std::optional<core::papers::LimitInfo> limit;
    bool offline = false;
    // A failed history load is retried no sooner than this, and reported once
    // until one succeeds.
    std::optional<Instant> history_retry;
    bool history_failure_reported = false;

private:
    void start_usage(PapersEnv env);
    void start_history(PapersEnv env);
};

} // namespace app::papers
