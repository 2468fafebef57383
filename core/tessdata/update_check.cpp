// Whether the server holds other copies of the installed models, and how large
// remote language files are; HEAD requests only, at most 6 in flight.
#include "core/tessdata/model_manager.hpp"

#include <algorithm>
#include <memory>
#include <system_error>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/this_coro.hpp>

#include "core/downloads/probe.hpp"

namespace core::tessdata {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t in_flight = 6;

// Each task leaves one result here; the concurrent kind of channel lets tasks that end on
// different threads send at the same time.
template <typename T>
using Finished = asio::experimental::concurrent_channel<void(asio::error_code, T)>;

// Both parameters are taken by value: the coroutine runs detached, so its own frame must keep the
// task and the channel alive, whatever becomes of the frame that started it.
template <typename T>
runtime::Task<void> run_into(runtime::Task<T> task, std::shared_ptr<Finished<T>> finished) {
    T value = co_await std::move(task);
    // The channel holds a slot for every task, so this never waits.
    finished->try_send(asio::error_code(), std::move(value));
}

// Runs the tasks, at most `limit` at a time, starting the next as one ends;
// the results in completion order.
template <typename T>
runtime::Task<std::vector<T>> in_completion_order(std::vector<runtime::Task<T>> tasks, std::size_t limit) {
    auto executor = co_await asio::this_coro::executor;
    // One slot for each task lets a finished task drop its result and end, even while the receiver
    // is busy. An empty list gets one slot and passes both loops untouched.
    auto finished = std::make_shared<Finished<T>>(executor, std::max<std::size_t>(tasks.size(), 1));
    std::size_t started = 0;
    // Moves the next task out of the vector and counts it, so no task starts twice. The caller
    // must first check that one is left.
    const auto start_next = [&] { asio::co_spawn(executor, run_into(std::move(tasks[started++]), finished), asio::detached); };
    while (started < tasks.size() && started < limit)
        start_next();
    std::vector<T> results;
    // A new task starts only after a result has arrived, so started minus received stays within
    // the limit. With 8 tasks and a limit of 6, six start at once, the first two results start the
    // seventh and eighth, and the rest only drain. A limit of 0 with tasks present would wait for
    // ever.
    while (results.size() < tasks.size()) {
        T value = co_await finished->async_receive(asio::use_awaitable);
        results.push_back(std::move(value));
        if (started < tasks.size())
            start_next();
    }
    co_return results;
}

// No address and a failed probe both give an empty size, so one missing file never spoils the
// other answers. The arguments are copies because the task outlives the loop pass that built it.
runtime::Task<RemoteSize> remote_size(std::string code, std::optional<std::string> url) {
    if (!url)
        co_return RemoteSize{std::move(code), std::nullopt};
    Result<downloads::RemoteVersion> remote = co_await downloads::probe(*url);
    co_return RemoteSize{std::move(code), remote ? remote->size : std::nullopt};
}

// The code and the variant must match within the same entry.
bool has_url(const std::vector<CatalogEntry>& catalog, const InstalledModel& model) {
    return std::ranges::any_of(catalog, [&](const CatalogEntry& entry) {
        return entry.code == model.code && std::ranges::find(entry.urls, model.variant, &VariantUrl::variant) != entry.urls.end();
    });
}

} // namespace

runtime::Task<Result<std::vector<UpdateCheck>>> ModelManager::check_updates() const {
    const std::vector<InstalledModel> models = CO_TRY(installed());
    const std::vector<CatalogEntry> entries = CO_TRY(catalog());
    std::vector<runtime::Task<Result<UpdateCheck>>> checks;
    // Models under these three variant names, or without a catalog address for their variant, are
    // left out of the result rather than reported as Unknown.
    for (const InstalledModel& model : models)
        if (model.variant != "pack" && model.variant != "active" && model.variant != "custom" && has_url(entries, model))
            checks.push_back(check_update(model));
    std::vector<Result<UpdateCheck>> results = co_await in_completion_order(std::move(checks), in_flight);
    std::vector<UpdateCheck> updates;
    // One local failure discards all the other answers. Results come in completion order, so the
    // error returned is that of the check that failed first, and the updates are not in the order
    // of the installed models.
    for (Result<UpdateCheck>& result : results) {
        if (!result)
            co_return fail(result.error());
        updates.push_back(std::move(*result));
    }
    co_return updates;
}

runtime::Task<Result<UpdateCheck>> ModelManager::check_update(InstalledModel model) const {
    Source found = CO_TRY(source(model.code, model.variant));
    const path file = CO_TRY(model_file(model.variant, model.code));
    std::error_code error;
    // The size is read before the request, so a missing or unreadable file fails without using the
    // network.
    const std::uint64_t size = fs::file_size(file, error);
    if (error)
        co_return fail(CoreError::io(file, error));
    UpdateCheck check{model.code, model.variant, found.entry.name, size, {}, downloads::UpdateStatus::Unknown};
    Result<downloads::RemoteVersion> remote = co_await downloads::probe(found.url);
    if (!remote)
        co_return check; // the server's silence is no local fault
    const auto provenance = downloads::Provenance::read(file);
    std::optional<std::string> local;
    // Without a checksum from the server nothing is hashed, and the decision rests on the other
    // remote data and the provenance. The lambda may refer to locals because this coroutine stays
    // suspended until the hash is done.
    if (remote->sha256) {
        // Hashing a large file must not hold up the runtime's other tasks.
        Result<std::string> digest = co_await runtime::Runtime::shared().spawn_blocking(
            [&] { return local_sha(file, found.url, size, provenance); });
        local = CO_TRY(std::move(digest));
    }
    // The decision reads the remote version, so it must come before the move below.
    check.status = downloads::decide(*remote, local, provenance);
    check.remote = std::move(*remote);
    co_return check;
}

// Gives one answer for each code, in completion order: match them by code, not by position. A
// catalog that cannot be read counts as empty, which leaves every size empty instead of failing.
runtime::Task<std::vector<RemoteSize>> ModelManager::remote_sizes(std::vector<std::string> codes,
                                                                  std::string variant) const {
    const std::vector<CatalogEntry> entries = catalog().value_or(std::vector<CatalogEntry>());
    std::vector<runtime::Task<RemoteSize>> probes;
    for (std::string& code : codes) {
        auto entry = std::ranges::find(entries, code, &CatalogEntry::code);
        std::optional<std::string> url = entry == entries.end() ? std::nullopt : variant_url(*entry, variant);
        probes.push_back(remote_size(std::move(code), std::move(url)));
    }
    std::vector<RemoteSize> sizes = co_await in_completion_order(std::move(probes), in_flight);
    co_return sizes;
}

} // namespace core::tessdata
