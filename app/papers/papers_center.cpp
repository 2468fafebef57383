/*
 * Runs the paper operations as authorised jobs and folds their results into the state the screen
 * shows. The starting methods only fill a job slot; poll, called with the current time, takes
 * finished results, updates the state, returns events for the screen and then starts whatever
 * follow-up jobs are due. A generation moves from the pending request to a started task, is asked
 * about at intervals, and on completion causes usage and history to be loaded again. The job
 * bodies work on captured copies and the session they are given, not on the centre's members.
 */
#include "app/papers/papers_center.hpp"

#include <system_error>

#include "core/document/io.hpp"
#include "core/text/utf8.hpp"

namespace app::papers {

using core::account::AccountClient;
using core::account::Session;
using core::account::unix_now;
using core::runtime::Task;

namespace {

// A refusal that asking again cannot change, so polling on would never end.
bool permanent(const core::CoreError& error) {
    if (error.is(core::ErrorKind::Unauthenticated))
        return true;
    // An error that is not a refusal gives null here and counts as passing, so the caller will ask
    // again.
    const core::CoreError::Refused* refused = error.as_refused();
    return refused && (refused->code == core::RpcCode::NotFound || refused->code == core::RpcCode::PermissionDenied ||
                       refused->code == core::RpcCode::InvalidArgument);
}

// Handles only the failure side: an empty outcome or a success is left alone. Being offline sets
// the flag instead of raising an event, so a lost connection does not produce an error for each
// job.
template <typename T>
void collect(std::optional<jobs::Outcome<T>>& outcome, bool& offline, std::vector<PapersEvent>& events) {
    if (!outcome || *outcome)
        return;
    if (outcome->error().template is<jobs::JobError::Offline>())
        offline = true;
    else
        events.push_back({PapersEvent::Error{outcome->error()}});
}

} // namespace

Instant later(Instant now, std::uint64_t ms) {
    // The room left is measured in whole milliseconds before adding, because now + ms could
    // overflow the clock's representation. A delay that reaches the room or exceeds it gives the
    // last instant, which in practice never comes due.
    const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(Instant::max() - now).count();
    if (ms >= static_cast<std::uint64_t>(room))
        return Instant::max();
    return now + std::chrono::milliseconds(ms);
}

const std::string& Generation::title() const {
    if (state && !core::text::utf8::trim_white_space(state->title).empty())
        return state->title;
    return topic;
}

// None means unknown, either because usage has not loaded or because it has no entry for this
// kind. A negative limit gives -1 remaining whatever the service sent; otherwise a negative
// remainder is raised to 0, so limit 5 with remaining -2 gives 0 of 5.
std::optional<Quota> Quota::of(const std::optional<core::account::Usage>& usage, PaperKind kind) {
    if (!usage)
        return std::nullopt;
    const auto it = usage->usage.find(std::string(core::papers::document_type(kind)));
    if (it == usage->usage.end())
        return std::nullopt;
    const core::account::UsageInfo& info = it->second;
    return Quota{info.limit < 0 ? -1 : std::max<std::int64_t>(info.remaining, 0), info.limit};
}

core::Result<void> write_paper(const fs::path& target, std::span<const std::span<const std::byte>> pieces) {
    if (target.has_parent_path()) {
        std::error_code error;
        // A folder that already exists is not an error here, so repeated deliveries to one folder
        // work.
        fs::create_directories(target.parent_path(), error);
        if (error)
            return core::fail(core::CoreError::io(target.parent_path(), error));
    }
    return core::document::write_atomically(target, pieces);
}

void PapersCenter::refresh(PapersEnv env) {
    start_usage(env);
    start_history(env);
}

void PapersCenter::start_usage(PapersEnv env) {
    usage_task.start(env.account.spawn_authorized<core::account::Usage>(
        env.runner, env.account_settings,
        [](const AccountClient& client, Session& session) { return client.paper_usage(session, unix_now()); }));
}

void PapersCenter::start_history(PapersEnv env) {
    history_task.start(env.account.spawn_authorized<core::papers::History>(
        env.runner, env.account_settings, [per_page = env.papers.history_per_page](const AccountClient& client, Session& session) {
            return client.paper_history(session, 1, per_page, unix_now());
        }));
}

void PapersCenter::generate(PapersEnv env, core::papers::PaperRequest request) {
    limit.reset();
    // The job gets its own copy of the request because the original is moved into pending below.
    // The poll needs that original to build the generation, since it takes only the task id from
    // the reply.
    generate_task.start(env.account.spawn_authorized<core::papers::GenerateOutcome>(
        env.runner, env.account_settings, [copy = request](const AccountClient& client, Session& session) {
            return client.generate_paper(session, copy, unix_now());
        }));
    pending = std::move(request);
}

void PapersCenter::remove(PapersEnv env, std::int64_t id) {
    delete_task.start(env.account.spawn_authorized<std::int64_t>(
        env.runner, env.account_settings,
        [id](const AccountClient& client, Session& session) { return client.delete_paper(session, id, unix_now()); }));
}

void PapersCenter::deliver(PapersEnv env, std::string task_id, PaperFormat format, bool save, fs::path target) {
    limit.reset();
    delivery_task.start(env.account.spawn_authorized<Delivered>(
        env.runner, env.account_settings,
        [task_id = std::move(task_id), format, save, target = std::move(target)](
            const AccountClient& client, Session& session) -> Task<core::Result<Delivered>> {
            // The pieces are handed on as spans, so the download must stay alive until write_paper
            // returns.
            core::Result<core::papers::PaperDownload> download =
                co_await client.download_paper(session, task_id, format, unix_now());
            if (!download)
                co_return core::fail(std::move(download).error());
            core::Result<void> written = write_paper(target, download->pieces());
            if (!written)
                co_return core::fail(std::move(written).error());
            co_return Delivered{save ? Delivery::Save : Delivery::Open, target};
        }));
}

void PapersCenter::dismiss() {
    generation.reset();
    limit.reset();
    // Without a generation a late status reply would have nothing to update, so its job is
    // cancelled as well.
    poll_task.cancel();
}

const std::vector<core::papers::HistoryItem>& PapersCenter::history() const {
    // One shared empty list lets the method return a reference even when no page is loaded.
    static const std::vector<core::papers::HistoryItem> none;
    return history_page ? history_page->items : none;
}

std::optional<Instant> PapersCenter::next_poll() const {
    // Relies on the order of TaskStatus: Completed and whatever compares greater count as ended.
    if (!generation || generation->status() >= TaskStatus::Completed)
        return std::nullopt;
    return generation->next_poll;
}

std::vector<PapersEvent> PapersCenter::poll(PapersEnv env, Instant now) {
    std::vector<PapersEvent> events;
    if (auto done = usage_task.poll_current(env.account)) {
        if (*done) {
            usage = std::move(**done);
            // Of all the jobs, only a successful usage load clears the offline flag.
            offline = false;
        }
        collect(done, offline, events);
    }
    if (auto done = history_task.poll_current(env.account)) {
        if (*done) {
            history_page = std::move(**done);
            history_retry.reset();
            history_failure_reported = false;
        } else {
            history_retry = later(now, env.papers.retry_poll_ms);
            // Dropping the outcome keeps collect from reporting a repeated failure at each retry.
            // An offline failure is let through, since collect turns it into the flag and not into
            // an event.
            if (history_failure_reported && !done->error().is<jobs::JobError::Offline>())
                done.reset();
            else
                history_failure_reported = true;
        }
        collect(done, offline, events);
    }
    if (auto done = delete_task.poll_current(env.account)) {
        if (*done) {
            // The row is removed locally by the id the job returned, so the list is right without
            // another history load.
            if (history_page)
                std::erase_if(history_page->items, [id = **done](const auto& item) { return item.id == id; });
            events.push_back({PapersEvent::Deleted{}});
        }
        collect(done, offline, events);
    }
    if (auto done = delivery_task.poll_current(env.account)) {
        if (*done) {
            auto& [delivery, path] = **done;
            if (delivery == Delivery::Open)
                events.push_back({PapersEvent::OpenPath{std::move(path)}});
            else
                events.push_back({PapersEvent::Saved{std::move(path)}});
        }
        collect(done, offline, events);
    }
    if (auto done = generate_task.poll_current(env.account)) {
        // The request is taken out whatever the outcome, so a failed or refused start leaves none
        // behind for a later one.
        std::optional<core::papers::PaperRequest> request = std::exchange(pending, std::nullopt);
        if (*done) {
            if (auto* started = std::get_if<core::papers::GenerateOutcome::Started>(&(*done)->value)) {
                // A new task replaces the old generation, and the old status job is cancelled so
                // that its reply cannot land in the new one. With next_poll set to now, the first
                // status request starts at the end of this same call.
                generation.reset();
                poll_task.cancel();
                if (request)
                    generation = Generation{std::string(core::text::utf8::trim_white_space(request->topic)),
                                            std::move(started->task_id), std::nullopt, now, now, request->kind};
            } else {
                limit = std::get<core::papers::GenerateOutcome::LimitReached>((*done)->value).info;
            }
        }
        collect(done, offline, events);
    }
    if (auto done = poll_task.poll_current(env.account)) {
        // A failed status request raises no event; the generation stays as it was and is asked
        // about again after the retry delay.
        if (!*done) {
            if (generation)
                generation->next_poll = later(now, env.papers.retry_poll_ms);
            if (done->error().is<jobs::JobError::Offline>())
                offline = true;
        } else if (generation) {
            generation->state = std::move(**done);
            generation->next_poll = later(now, env.papers.poll_ms);
            // Emptying the page is what makes the reload condition below true; it stays true until
            // a history load succeeds.
            if (generation->state->status == TaskStatus::Completed)
                history_page.reset();
        }
    }
    const bool completed = generation && generation->status() == TaskStatus::Completed;
    // After a failed load, history_retry holds this back, so a poll on each frame does not start a
    // request on each frame. For example, with a retry delay of 5000 ms a failure at second 10
    // allows the next attempt at second 15.
    if (completed && !history_task.running() && !history_page && (!history_retry || now >= *history_retry)) {
        start_usage(env);
        start_history(env);
    }
    // At most one status request runs at a time, and the next is timed from the arrival of the
    // last reply, not from its start.
    if (generation && generation->status() < TaskStatus::Completed && !poll_task.running() &&
        now >= generation->next_poll) {
        poll_task.start(env.account.spawn_authorized<TaskState>(
            env.runner, env.account_settings,
            [task_id = generation->task_id](const AccountClient& client,
                                            Session& session) -> Task<core::Result<TaskState>> {
                core::Result<TaskState> state = co_await client.paper_task(session, task_id, unix_now());
                // A lasting refusal is returned as a successful reply with a failed state, which
                // ends the polling and carries the error text to the screen. Other errors go back
                // as errors and lead to a retry.
                if (!state && permanent(state.error()))
                    co_return TaskState{TaskStatus::Failed, std::nullopt, "", 0, state.error().text(), true};
                // An unknown status could otherwise keep the generation polling without end, so it
                // is turned into a failure, keeping the service's own error text if there is one.
                if (state && !state->recognised) {
                    state->status = TaskStatus::Failed;
                    if (state->error.empty())
                        state->error = "the service reported a task status this program does not know";
                }
                co_return state;
            }));
    }
    return events;
}

} // namespace app::papers
