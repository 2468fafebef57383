/*
 * Drives spell checking as a small state machine on top of background jobs. Installs and imports
 * run side by side, one per code, while at most one speller load is held at a time. Changes of
 * language, setting or files end in load() or leave it to the next poll(), which compares what is
 * wanted with what is loaded and starts a job if needed. Finished jobs take effect only in poll(),
 * so it has to be called regularly.
 */
#include "app/centres/spelling.hpp"

#include <algorithm>

#include "app/kit/kit.hpp"
#include "core/tessdata/model_manager.hpp"

namespace app::spell {

using core::spell::DictionaryStore;
using core::spell::InstalledDictionary;
using Tag = SpellStatus::Tag;

// Works on its own copy of the kit, so the interface language and paths are those at construction.
// refresh() comes first because load() looks the language up in states and would find nothing.
SpellCenter::SpellCenter(const kit::Kit& kit, const jobs::JobRunner& runner)
    : language(kit.settings.spelling.language), enabled(kit.settings.spelling.enabled),
      m_kit(std::make_shared<const kit::Kit>(kit)), m_jobs(std::make_unique<jobs::JobRunner>(runner)) {
    refresh();
    load();
}

SpellCenter::SpellCenter(SpellCenter&&) noexcept = default;
SpellCenter& SpellCenter::operator=(SpellCenter&&) noexcept = default;
SpellCenter::~SpellCenter() = default;

DictionaryStore SpellCenter::store() const {
    return DictionaryStore::for_app(m_kit->paths).with_downloads(m_kit->download_locks);
}

// The pointer leads into states and dangles once refresh() replaces that vector.
const DictionaryState* SpellCenter::state_of(std::string_view code) const {
    const auto found = std::ranges::find(states, code, [](const DictionaryState& s) { return s.entry.code; });
    return found == states.end() ? nullptr : &*found;
}

void SpellCenter::refresh() {
    const DictionaryStore dictionaries = store();
    auto catalog = core::tessdata::ModelManager::for_app(m_kit->paths, m_kit->settings.models)
                       .with_downloads(m_kit->download_locks)
                       .dictionaries();
    // Returning before states is touched keeps the previous list usable after a catalog failure.
    if (!catalog) {
        events.push_back({SpellEvent::Failed{jobs::JobError::from(std::move(catalog).error())}});
        return;
    }
    std::vector<DictionaryState> fresh;
    for (core::spell::DictionaryEntry& entry : *catalog) {
        // A catalog row whose code is no plain language tag ("user", a path) is never offered.
        if (!core::spell::checked_code(entry.code))
            continue;
        // Has to come before the entry is moved into the new row, since it reads the code.
        auto installed = dictionaries.installed(entry.code);
        fresh.push_back({std::move(entry), std::move(installed)});
    }
    states = std::move(fresh);
}

// A chosen language is returned even if the catalog lacks it; the interface language counts only
// with a catalog row. With no choice and the interface in "hu", the result is "hu" if such a row
// exists, else nothing.
std::optional<std::string> SpellCenter::effective_language() const {
    if (language)
        return language;
    if (state_of(m_kit->settings.ui_language))
        return m_kit->settings.ui_language;
    return std::nullopt;
}

// May be called after any change: it returns early when the right speller is present, spelling is
// off or the last try for this language failed.
void SpellCenter::load() {
    const auto code = effective_language();
    if (!code || !enabled || current())
        return;
    // A load for another language is cancelled but keeps its slot. finish_load() clears it later
    // and calls load() again, which then starts the wanted one.
    if (m_loading) {
        if (m_loading->code != *code)
            m_loading->handle.cancel();
        return;
    }
    const DictionaryState* state = state_of(*code);
    if (!state || !state->installed || m_failed_load == *code)
        return;
    // The job gets its own store and entry, because refresh() may replace states while it runs.
    auto handle = m_jobs->spawn([dictionaries = store(), entry = state->entry](core::JobContext&) -> core::Result<SharedSpeller> {
        core::spell::Speller speller = TRY(dictionaries.load(entry));
        return std::make_shared<const core::spell::Speller>(std::move(speller));
    });
    m_loading.emplace(Loading{*code, std::move(handle)});
}

void SpellCenter::finish_tasks() {
    // Finished codes are collected first, since extracting from the map inside the loop would
    // invalidate its iterator.
    std::vector<std::string> done;
    for (auto& [code, task] : m_tasks) {
        task.handle.poll();
        if (task.handle.finished())
            done.push_back(code);
    }
    for (const std::string& code : done) {
        auto node = m_tasks.extract(code);
        auto result = node.mapped().handle.take_result();
        if (result && !*result) {
            events.push_back({SpellEvent::Failed{std::move(*result).error()}});
        } else {
            // This speller was built from the old files. If it stayed, load() would find it
            // current and not read the new ones.
            if (m_speller && m_speller->code() == code)
                m_speller.reset();
            if (node.mapped().import)
                events.push_back({SpellEvent::Imported{code}});
            else
                events.push_back({SpellEvent::Installed{code}});
        }
        // New files deserve a new try.
        m_failed_load.reset();
        refresh();
        load();
    }
}

void SpellCenter::finish_load() {
    if (!m_loading)
        return;
    m_loading->handle.poll();
    if (!m_loading->handle.finished())
        return;
    auto result = m_loading->handle.take_result();
    // The code and the cancelled flag are read before the reset destroys the handle they come
    // from.
    const std::string code = m_loading->code;
    // A load this centre cancelled ends silently, however far it got.
    const bool cancelled = m_loading->handle.is_cancelled();
    m_loading.reset();
    if (result && !cancelled) {
        if (*result) {
            m_speller = std::move(**result);
        } else if (!std::holds_alternative<jobs::JobError::Cancelled>(result->error().value)) {
            // Remembering the code stops the load() below from starting the same failing load
            // again on each poll.
            m_failed_load = code;
            events.push_back({SpellEvent::Failed{std::move(*result).error()}});
        }
    }
    load();
}

std::vector<SpellEvent> SpellCenter::poll() {
    finish_tasks();
    finish_load();
    return std::exchange(events, {});
}

// Switching off does not drop a loaded speller; current() merely hides it, so switching on again
// can use it at once.
void SpellCenter::set_enabled(bool on) {
    if (on == enabled)
        return;
    enabled = on;
    settings_changed = true;
    m_failed_load.reset();
    load();
}

void SpellCenter::set_language(std::string code) {
    if (language != code) {
        language = std::move(code);
        settings_changed = true;
        m_failed_load.reset();
    }
    load();
}

std::optional<core::config::SpellingSettings> SpellCenter::take_settings() {
    if (!std::exchange(settings_changed, false))
        return std::nullopt;
    return core::config::SpellingSettings{enabled, language};
}

// Needs a catalog row with a download source; an import below needs neither.
void SpellCenter::install(std::string_view code) {
    const DictionaryState* state = state_of(code);
    if (!state || !state->entry.source || m_tasks.contains(code))
        return;
    auto handle = m_jobs->spawn_async([dictionaries = store(), entry = state->entry](core::JobContext ctx) {
        return dictionaries.install(entry, std::move(ctx));
    });
    track(std::string(code), false, std::move(handle));
}

void SpellCenter::import(std::string code, std::filesystem::path aff, std::filesystem::path dic) {
    if (m_tasks.contains(code))
        return;
    auto handle = m_jobs->spawn([dictionaries = store(), code, aff = std::move(aff), dic = std::move(dic)](
                                    core::JobContext&) { return dictionaries.import(code, aff, dic); });
    track(std::move(code), true, std::move(handle));
}

void SpellCenter::track(std::string code, bool import, jobs::JobHandle<InstalledDictionary> handle) {
    m_tasks.insert_or_assign(std::move(code), Task{std::move(handle), import});
}

// Only asks the job to stop. The task stays in m_tasks, blocking a new install or import of the
// code, until a poll finds it finished.
void SpellCenter::cancel(std::string_view code) {
    if (const auto found = m_tasks.find(code); found != m_tasks.end())
        found->second.handle.cancel();
}

void SpellCenter::remove(std::string_view code) {
    if (auto removed = store().remove(code); removed) {
        if (m_speller && m_speller->code() == code)
            m_speller.reset();
        // A load begun before the files went must not bring them back.
        if (m_loading && m_loading->code == code)
            m_loading->handle.cancel();
        events.push_back({SpellEvent::Removed{std::string(code)}});
    } else {
        events.push_back({SpellEvent::Failed{jobs::JobError::from(std::move(removed).error())}});
    }
    // The files have changed, so an earlier load failure no longer counts, and states must show
    // the dictionary as gone.
    m_failed_load.reset();
    refresh();
}

SharedSpeller SpellCenter::current() const {
    const auto code = effective_language();
    // After a change of language m_speller still holds the previous one until the new load ends,
    // so the code is compared before handing it out.
    if (!code || !enabled || !m_speller || m_speller->code() != *code)
        return nullptr;
    return m_speller;
}

SpellStatus SpellCenter::status() const {
    if (!enabled)
        return {Tag::Off};
    const auto code = effective_language();
    if (!code)
        return {Tag::Unavailable};
    if (current())
        return {Tag::Ready};
    if (m_loading && m_loading->code == *code)
        return {Tag::Loading};
    return status_of(*code);
}

SpellStatus SpellCenter::status_of(std::string_view code) const {
    if (const auto task = m_tasks.find(code); task != m_tasks.end()) {
        if (task->second.import)
            return {Tag::Loading};
        const auto& progress = task->second.handle.progress();
        // Covers a download without progress yet and avoids dividing by zero. Later, 30 done of
        // 120 gives 0.25.
        if (!progress || progress->total == 0)
            return SpellStatus::downloading(0);
        return SpellStatus::downloading(static_cast<float>(progress->done) / static_cast<float>(progress->total));
    }
    const DictionaryState* state = state_of(code);
    if (!state)
        return {Tag::Unavailable};
    if (!state->installed)
        return {state->entry.source ? Tag::NotInstalled : Tag::Unavailable};
    // Ready means here that the files are installed, not that a speller has been loaded from them.
    return {m_loading && m_loading->code == code ? Tag::Loading : Tag::Ready};
}

std::vector<SpellLanguage> SpellCenter::languages() const {
    std::vector<SpellLanguage> out;
    for (const DictionaryState& state : states)
        out.push_back({state.entry.code, state.entry.name, state.installed.has_value(),
                       state.installed.has_value() || state.entry.source.has_value()});
    return out;
}

} // namespace app::spell
