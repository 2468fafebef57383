// The desktop side of spell checking: the dictionary catalog with what is
// installed, the jobs that install, import and load dictionaries, the one
// speller the editors check with, and the [spelling] choices. UI thread only;
// jobs reach it through their handles in poll().
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/centres/kit.hpp"
#include "app/jobs/job_error.hpp"
#include "app/jobs/job_handle.hpp"
#include "app/jobs/job_runner.hpp"
#include "core/config/ai_settings.hpp"
#include "core/spell/catalog_entry.hpp"
#include "core/spell/dictionary_store.hpp"
#include "core/spell/speller.hpp"

namespace app::spell {

// What the editor and the panel show for spelling or for one dictionary.
struct SpellStatus {
    enum class Tag : std::uint8_t { Off = 0, NotInstalled = 1, Downloading = 2, Loading = 3, Ready = 4, Unavailable = 5 };
    Tag tag = Tag::Off;
    float fraction = 0; // Downloading only: done / total of the current file

    static SpellStatus downloading(float fraction) { return {Tag::Downloading, fraction}; }
    friend bool operator==(const SpellStatus&, const SpellStatus&) = default;
};

struct DictionaryState {
    core::spell::DictionaryEntry entry;
    std::optional<core::spell::InstalledDictionary> installed;
};

struct Task {
    jobs::JobHandle<core::spell::InstalledDictionary> handle;
    bool import = false; // else a download
};

struct SpellEvent {
    struct Installed {
        std::string code;
    };
    struct Imported {
        std::string code;
    };
    struct Removed {
        std::string code;
    };
    struct Failed {
        jobs::JobError error;
    };
    std::variant<Installed, Imported, Removed, Failed> value;
};

// One entry of the editor's language menu.
struct SpellLanguage {
    std::string code;
    std::string name;
    bool installed = false;
    bool available = false; // installed, or downloadable
    friend bool operator==(const SpellLanguage&, const SpellLanguage&) = default;
};

using SharedSpeller = std::shared_ptr<const core::spell::Speller>;

class SpellCenter {
public:
    // Takes [spelling] from the kit's settings, then refreshes and loads.
    SpellCenter(const kit::Kit& kit, const jobs::JobRunner& runner);
    SpellCenter(SpellCenter&&) noexcept;
    SpellCenter& operator=(SpellCenter&&) noexcept;
    ~SpellCenter();

    // The catalog and what the store holds of it; a failure keeps the old states.
    void refresh();
    // Starts loading the effective language's speller when one is needed.
    void load();
    // Collects finished jobs; returns and empties `events`.
    std::vector<SpellEvent> poll();

    void set_enabled(bool on);
    void set_language(std::string code);
    // Once after each batch of changes.
    std::optional<core::config::SpellingSettings> take_settings();

    // Each is ignored while a job of the code runs.
    void install(std::string_view code);
    void import(std::string code, std::filesystem::path aff, std::filesystem::path dic);
    // At once on this thread; a load of the code is cancelled.
    void remove(std::string_view code);
    void cancel(std::string_view code);
    void track(std::string code, bool import, jobs::JobHandle<core::spell::InstalledDictionary> handle);

    // Only with spelling on and only the effective language's speller.
    SharedSpeller current() const;
    SpellStatus status() const;
    SpellStatus status_of(std::string_view code) const;
    // The chosen language, else the interface language when the catalog has it.
    std::optional<std::string> effective_language() const;
    std::vector<SpellLanguage> languages() const;

    // The choices the context copies into [spelling] when settings_changed is set.
    std::optional<std::string> language;
    bool enabled = true;
    bool settings_changed = false;
    std::vector<DictionaryState> states;
    std::vector<SpellEvent> events;

private:
    struct Loading {
        std::string code;
        jobs::JobHandle<SharedSpeller> handle;
    };
    core::spell::DictionaryStore store() const;
    const DictionaryState* state_of(std::string_view code) const;
    void finish_tasks();
    void finish_load();

    std::shared_ptr<const kit::Kit> m_kit;
    std::unique_ptr<jobs::JobRunner> m_jobs;
    SharedSpeller m_speller;
    std::optional<Loading> m_loading;
    std::map<std::string, Task, std::less<>> m_tasks;
    // A load that failed is not tried again until something it depends on changes.
    std::optional<std::string> m_failed_load;
};

} // namespace app::spell

namespace app {
namespace spelling = spell;
} // namespace app
