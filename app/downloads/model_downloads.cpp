/*
 * Takes requests into a queue, turns them into jobs and sorts the ended ones into installed
 * models, failures and cancellations. The owner calls pump to start queued work and poll to
 * collect it; nothing starts or ends in these members without those calls. Queue, running jobs,
 * failures and batch all refer to a model by the same key, which is how a batch can follow
 * downloads it did not queue itself. Poll drops the batch once none of its keys is waiting or
 * running.
 */
#include "app/downloads/model_downloads.hpp"

#include <algorithm>

#include "core/downloads/model_files.hpp"

namespace app::downloads {

namespace {

using core::tessdata::InstalledModel;
using core::tessdata::ModelManager;

// The parameters are taken by value because a coroutine may outlive its caller's variables; copies
// live in its own frame across each wait.
core::runtime::Task<core::Result<InstalledModel>> download(ModelManager manager, ModelRequest request,
                                                            core::JobContext ctx) {
    // Held across the fetch, so downloads of one model never overlap anywhere in the program.
    auto held = co_await manager.downloads().acquire(request.key());
    // Having waited means another download of this model has just ended. If it left an installed
    // copy, that copy is returned without fetching again; if it failed, none is found and the
    // fetch goes ahead. An update always fetches, since an installed copy is what it replaces.
    if (!request.update && held.waited)
        if (auto installed = manager.exact(request.code, request.variant))
            co_return *installed;
    co_return co_await manager.fetch(request.code, request.variant, std::move(ctx));
}

} // namespace

ModelRequest ModelRequest::create(const core::tessdata::CatalogEntry& entry, std::string_view variant, bool update) {
    // The values follow the field order of ModelRequest. The address starts empty and stays so
    // when the entry has none for this variant.
    ModelRequest request{entry.code, entry.name, std::string(variant), {}, update};
    for (const core::tessdata::VariantUrl& url : entry.urls)
        if (url.variant == variant)
            request.url = url.url;
    return request;
}

std::string ModelRequest::key() const { return core::downloads::update_key(code, variant); }

bool ModelDownloads::queued(std::string_view key) const {
    return std::ranges::any_of(m_queue, [&](const ModelRequest& r) { return r.key() == key; });
}

bool ModelDownloads::request(ModelRequest request) {
    const std::string key = request.key();
    if (is_pending(key))
        return false;
    // Removing the old failure keeps a retried model from counting as failed while it waits or
    // runs.
    if (const auto failed = m_failures.find(key); failed != m_failures.end())
        m_failures.erase(failed);
    m_queue.push_back(std::move(request));
    return true;
}

void ModelDownloads::pump(const ModelManager& manager, const jobs::JobRunner& runner) {
    // With five requests queued and none running, three start and two wait. They start in a later
    // call, after poll has removed a finished job.
    while (m_active.size() < max_active && !m_queue.empty()) {
        ModelRequest request = std::move(m_queue.front());
        m_queue.pop_front();
        // The job gets its own copies of manager and request, so it shares no state with this
        // object. The request is still needed below, so it is copied here and not moved.
        auto handle = runner.spawn_async([manager, request](core::JobContext ctx) {
            return download(manager, request, std::move(ctx));
        });
        // The key is computed in its own statement, before the request is moved into the map
        // entry.
        std::string key = request.key();
        m_active.insert_or_assign(std::move(key), Active{std::move(handle), std::move(request)});
    }
}

std::vector<Finished> ModelDownloads::poll() {
    std::vector<Finished> ended;
    for (auto it = m_active.begin(); it != m_active.end();) {
        it->second.handle.poll();
        if (!it->second.handle.finished()) {
            ++it;
            continue;
        }
        // A finished job without a result is reported as Unavailable, so each ended download
        // yields an entry.
        auto outcome = it->second.handle.take_result();
        ended.push_back(Finished{std::move(it->second.request),
                                 outcome ? std::move(*outcome)
                                         : std::unexpected(jobs::JobError(jobs::JobError::Unavailable{}))});
        it = m_active.erase(it);
    }
    // Recording comes before the batch check and after the removal from m_active, because a key
    // still listed there would count as pending and keep the batch alive.
    for (const Finished& finished : ended)
        record(finished);
    if (m_batch && std::ranges::none_of(m_batch->keys, [&](const std::string& key) { return is_pending(key); }))
        m_batch.reset();
    return ended;
}

void ModelDownloads::record(const Finished& finished) {
    const std::string key = finished.request.key();
    // A cancellation is kept out of the failures, so retry_failed does not bring it back. In a
    // batch it still counts as done.
    const bool cancelled = !finished.result && std::holds_alternative<jobs::JobError::Cancelled>(finished.result.error().value);
    if (!finished.result && !cancelled)
        m_failures.insert_or_assign(key, std::pair{finished.request, finished.result.error()});
    if (m_batch && m_batch->keys.contains(key)) {
        m_batch->done.insert(key);
        if (finished.result) {
            // A success adds the installed size, any other ending the planned one, so the bar can
            // still fill. With planned sizes 10 and 20, where the second fails, the bytes reach 10
            // + 20 = 30.
            m_batch->bytes += finished.result->size;
        } else if (const auto size = m_batch->sizes.find(key); size != m_batch->sizes.end()) {
            m_batch->bytes += size->second;
        }
    }
    ++m_finished;
}

void ModelDownloads::start_batch(std::vector<ModelRequest> requests, std::map<std::string, std::uint64_t> sizes) {
    Batch batch{.sizes = std::move(sizes)};
    for (ModelRequest& request : requests) {
        // The key is read before the request is moved away. A request refused because its model is
        // already pending still belongs to the batch.
        batch.keys.insert(request.key());
        (void)this->request(std::move(request));
    }
    m_batch = std::move(batch);
}

std::size_t ModelDownloads::retry_failed() {
    // The map is emptied first because request() erases from m_failures, which must not happen to
    // a map being iterated.
    auto failed = std::exchange(m_failures, {});
    std::size_t queued = 0;
    for (auto& [key, entry] : failed)
        queued += request(std::move(entry.first)) ? 1 : 0;
    return queued;
}

void ModelDownloads::cancel_all() {
    m_queue.clear();
    // Cancelled jobs stay in m_active until a later poll sees them end. Queued requests vanish at
    // once and are never counted as finished.
    for (const auto& [key, active] : m_active)
        active.handle.cancel();
}

std::optional<BatchProgress> ModelDownloads::batch_progress() const {
    if (!m_batch)
        return std::nullopt;
    BatchProgress progress{.total = m_batch->keys.size(), .done = m_batch->done.size(), .bytes = m_batch->bytes};
    for (const std::string& key : m_batch->keys) {
        progress.failed += m_failures.contains(key) ? 1 : 0;
        // Bytes of running downloads are added only to the returned copy. Record adds a final size
        // when one ends, so storing them here would count them twice.
        if (const auto active = m_active.find(key); active != m_active.end() && active->second.handle.progress())
            progress.bytes += active->second.handle.progress()->done;
    }
    for (const auto& [key, size] : m_batch->sizes)
        progress.expected_bytes += size;
    // One key without a size makes this false, and the expected total is then only a partial sum.
    progress.sizes_known =
        std::ranges::all_of(m_batch->keys, [&](const std::string& key) { return m_batch->sizes.contains(key); });
    return progress;
}

// The pointer leads into the map and is valid only until the entry is removed, so it should not be
// kept across poll.
const Active* ModelDownloads::job(std::string_view code, std::string_view variant) const {
    const auto found = m_active.find(core::downloads::update_key(code, variant));
    return found != m_active.end() ? &found->second : nullptr;
}

const jobs::JobError* ModelDownloads::failure(std::string_view code, std::string_view variant) const {
    const auto found = m_failures.find(core::downloads::update_key(code, variant));
    return found != m_failures.end() ? &found->second.second : nullptr;
}

std::vector<ModelRequest> ModelDownloads::failures() const {
    std::vector<ModelRequest> requests;
    for (const auto& [key, entry] : m_failures)
        requests.push_back(entry.first);
    return requests;
}

bool ModelDownloads::is_pending(std::string_view key) const { return m_active.contains(key) || queued(key); }

bool ModelDownloads::is_queued(std::string_view code, std::string_view variant) const {
    return queued(core::downloads::update_key(code, variant));
}

} // namespace app::downloads
