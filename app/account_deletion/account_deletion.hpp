// The local traces of a deleted account: the stored session, the translation
// history and every entry of the cache folder. Offline models, settings, the
// UI state and the rest of the data folder stay. A cache folder that is not
// the program's own (empty, relative, a root, the home folder or above it,
// or holding the data or settings folder) is left alone; links are removed
// as links, never followed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/state/ui_state.hpp"
#include "core/paths/app_paths.hpp"
#include "core/secrets/secret_store.hpp"

namespace app::account_deletion {

using std::filesystem::path;

struct Wipe {
    std::vector<path> removed;
    // (path, error text); the session's entry is reported as "session".
    std::vector<std::pair<std::string, std::string>> failed;
};

// The user's home folder, none when it is not known.
std::optional<path> home_folder();

// Why the cache folder must not be emptied, none when it may be.
std::optional<std::string> cache_refusal(const core::paths::AppPaths& paths, const std::optional<path>& home);

// The history file, then each entry directly inside the cache folder in
// ascending path order (none of them when the cache folder is refused or
// cannot be listed).
std::vector<path> local_targets(const core::paths::AppPaths& paths, const std::optional<path>& home = home_folder());

// Deletes the session entry and the targets, and drops the recent files
// that lay inside the cache folder. One failure does not stop the rest.
Wipe wipe_local_data(const core::paths::AppPaths& paths, const core::secrets::SecretStore& store,
                     ui_state::UiState& ui, const std::optional<path>& home = home_folder());

} // namespace app::account_deletion
