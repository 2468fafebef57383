#include "app/account_deletion/account_deletion.hpp"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "app/history/history.hpp"
#include "core/account/session.hpp"

namespace app::account_deletion {
namespace {

namespace fs = std::filesystem;

// The path with links and ".." resolved as far as it exists.
path resolved(const path& p) {
    std::error_code error;
    path out = fs::weakly_canonical(p, error);
    return error ? p.lexically_normal() : out;
}

// `inner` is `outer` or lies below it, by components.
bool within(const path& inner, const path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty() && std::next(o) == outer.end())
            break; // a trailing separator
        if (i == inner.end() || *i != *o)
            return false;
    }
    return true;
}

} // namespace

std::optional<path> home_folder() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return std::nullopt;
    return path(home);
}

std::optional<std::string> cache_refusal(const core::paths::AppPaths& paths, const std::optional<path>& home) {
    if (paths.cache.empty())
        return "the cache folder is not set";
    if (!paths.cache.is_absolute())
        return "the cache folder is not an absolute path";
    const path cache = resolved(paths.cache);
    if (cache == cache.root_path() || cache.relative_path().empty())
        return "the cache folder is a root folder";
    if (home && within(resolved(*home), cache))
        return "the cache folder is the home folder or holds it";
    for (const path& kept : {paths.data, paths.config})
        if (!kept.empty() && within(resolved(kept), cache))
            return "the cache folder holds the program's data or settings";
    return std::nullopt;
}

std::vector<path> local_targets(const core::paths::AppPaths& paths, const std::optional<path>& home) {
    std::vector<path> targets{history::History::file(paths.data)};
    if (cache_refusal(paths, home))
        return targets;
    std::vector<path> entries;
    std::error_code error;
    fs::directory_iterator it(paths.cache, error);
    if (error)
        return targets;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break;
        entries.push_back(it->path());
    }
    std::sort(entries.begin(), entries.end());
    targets.insert(targets.end(), entries.begin(), entries.end());
    return targets;
}

Wipe wipe_local_data(const core::paths::AppPaths& paths, const core::secrets::SecretStore& store,
                     ui_state::UiState& ui, const std::optional<path>& home) {
    Wipe wipe;
    if (core::Result<void> forgotten = core::account::Session::forget(store); !forgotten)
        wipe.failed.emplace_back("session", forgotten.error().text());
    if (std::optional<std::string> refusal = cache_refusal(paths, home))
        wipe.failed.emplace_back(paths.cache.string(), *refusal);
    for (const path& target : local_targets(paths, home)) {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(target, error);
        if (error || !fs::exists(status))
            continue;
        if (fs::is_directory(status))
            fs::remove_all(target, error); // links inside are removed, not followed
        else
            fs::remove(target, error);
        if (error)
            wipe.failed.emplace_back(target.string(), error.message());
        else
            wipe.removed.push_back(target);
    }
    if (!cache_refusal(paths, home)) {
        const path cache = paths.cache.lexically_normal();
        std::erase_if(ui.recent, [&](const path& recent) { return within(recent.lexically_normal(), cache); });
    }
    return wipe;
}

} // namespace app::account_deletion
