// Spell checking as the context uses it: the dictionary jobs and their store.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/centres/kit.hpp"
#include "app/jobs/job_error.hpp"
#include "app/jobs/job_runner.hpp"
#include "core/downloads/download_registry.hpp"
#include "core/paths/app_paths.hpp"

namespace app::spelling {

struct SpellEvent {
    struct Installed {};
    struct Imported {};
    struct Removed {};
    struct Failed {
        jobs::JobError error;
    };
    std::variant<Installed, Imported, Removed, Failed> value;
};

// The dictionaries in the data folder's "spelling" folder.
class DictionaryStore {
public:
    // With a download registry of its own.
    static DictionaryStore for_app(const core::paths::AppPaths& paths);
    // The store sharing `registry` (a shared handle) with the other downloads.
    DictionaryStore with_downloads(core::downloads::DownloadRegistry registry) &&;

    const std::filesystem::path& folder() const { return m_folder; }

private:
    std::filesystem::path m_folder;
    core::downloads::DownloadRegistry m_registry;
};

class SpellCenter {
public:
    SpellCenter(const kit::Kit& kit, const jobs::JobRunner& runner);
    // What the dictionary jobs did since the last call.
    std::vector<SpellEvent> poll();

    // The centre's own choice of language and switch, and whether it changed
    // since the context last copied it into the settings.
    std::optional<std::string> language;
    bool enabled = false;
    bool settings_changed = false;

    // Stand-in only: the events the next poll yields; tests fill it.
    std::vector<SpellEvent> scripted;
};

} // namespace app::spelling
