// The application's one queue of recognition-model downloads: requests are
// de-duplicated by model key, at most three run at once as jobs, failures are
// kept for showing and retrying, and an optional batch counts its progress in
// bytes. UI thread only; the jobs share nothing with it but their handles.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/jobs/job_error.hpp"
#include "app/jobs/job_handle.hpp"
#include "app/jobs/job_runner.hpp"
#include "core/tessdata/catalog.hpp"
#include "core/tessdata/model_manager.hpp"

namespace app::downloads {

// One recognition-model download.
struct ModelRequest {
    std::string code;
    std::string name; // for display
    std::string variant;
    std::string url;     // the catalog's address for the variant, empty when it has none
    bool update = false; // replaces an installed copy

    static ModelRequest create(const core::tessdata::CatalogEntry& entry, std::string_view variant, bool update);
    // The update check's key: downloads and offered updates meet under it.
    std::string key() const;
};

struct Active {
    jobs::JobHandle<core::tessdata::InstalledModel> handle;
    ModelRequest request;
};

struct Finished {
    ModelRequest request;
    jobs::Outcome<core::tessdata::InstalledModel> result;
};

struct BatchProgress {
    std::uint64_t total = 0;
    std::uint64_t done = 0;
    std::uint64_t failed = 0;
    std::uint64_t bytes = 0;
    std::uint64_t expected_bytes = 0;
    bool sizes_known = false;
    friend bool operator==(const BatchProgress&, const BatchProgress&) = default;
};

class ModelDownloads {
public:
    static constexpr std::size_t max_active = 3;

    // False, dropping it, when its key is already running or queued; queuing
    // forgets the key's recorded failure.
    bool request(ModelRequest request);
    // Starts queued downloads with the kit's model manager while fewer than three run.
    void pump(const core::tessdata::ModelManager& manager, const jobs::JobRunner& runner);
    // The downloads that ended, in key order, already recorded.
    std::vector<Finished> poll();
    void record(const Finished& finished);
    // Queues the requests and replaces any batch by one of their keys.
    void start_batch(std::vector<ModelRequest> requests, std::map<std::string, std::uint64_t> sizes);
    // Queues every failed request again; how many were queued.
    std::size_t retry_failed();
    // Empties the queue and cancels what runs; failures and the batch stay.
    void cancel_all();

    std::optional<BatchProgress> batch_progress() const;
    const Active* job(std::string_view code, std::string_view variant) const;
    const jobs::JobError* failure(std::string_view code, std::string_view variant) const;
    std::vector<ModelRequest> failures() const;
    bool is_pending(std::string_view key) const;
    bool is_queued(std::string_view code, std::string_view variant) const;
    // Downloads ended since start, whatever their outcome.
    std::uint64_t finished() const { return m_finished; }
    std::size_t active_count() const { return m_active.size(); }
    // A queued request could start now.
    bool ready_to_start() const { return !m_queue.empty() && m_active.size() < max_active; }

private:
    struct Batch {
        std::set<std::string> keys;
        std::map<std::string, std::uint64_t> sizes;
        std::set<std::string> done;
        std::uint64_t bytes = 0;
    };
    bool queued(std::string_view key) const;

    std::optional<Batch> m_batch;
    std::deque<ModelRequest> m_queue;
    std::map<std::string, Active, std::less<>> m_active;
    std::map<std::string, std::pair<ModelRequest, jobs::JobError>, std::less<>> m_failures;
    std::uint64_t m_finished = 0;
};

} // namespace app::downloads
