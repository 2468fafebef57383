// The language list and the searchable language picker every translation
// screen shares: recent languages first, offline marks, a pack download
// offer. A picker never acts on the application itself: it leaves one
// ComboAction pending, which the shell takes once a frame.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/i18n/i18n.hpp"
#include "app/jobs/job_handle.hpp"
#include "app/ui/job_view.hpp"
#include "app/ui/ui.hpp"
#include "core/offline/hybrid_engine.hpp"
#include "core/translate/translation_engine.hpp"

namespace app::widgets::language_combo {

using core::translate::Language;

// The code of the "detect the language" entry at the head of a source list.
inline constexpr std::string_view auto_code = "auto";

enum class Availability : std::uint8_t { Offline, NeedsInternet, Unmarked };

struct OfflineMarks {
    core::hybrid::OfflineLanguages offline{std::vector<std::string>{}};
    std::vector<std::string> recent;                            // newest first
    std::vector<std::pair<std::string, std::uint64_t>> downloads; // pack code, bytes
    bool online = true;

    Availability availability(std::string_view code) const;
    // The first listed pack of the code's base language, ASCII case ignored.
    const std::pair<std::string, std::uint64_t>* download(std::string_view code) const;
    std::optional<std::uint64_t> download_size(std::string_view code) const;
};

struct Chosen {
    std::string code;
    friend bool operator==(const Chosen&, const Chosen&) = default;
};
struct Download {
    std::string code;
    friend bool operator==(const Download&, const Download&) = default;
};
struct Manage {
    friend bool operator==(const Manage&, const Manage&) = default;
};
using ComboAction = std::variant<Chosen, Download, Manage>;

// One slot per Ui shared by every picker: a later action replaces a waiting one.
void emit(ui::Ui& ui, ComboAction action);
std::optional<ComboAction> take_combo_action(ui::Ui& ui);

std::vector<Language> source_options(const std::vector<Language>& languages, std::string_view auto_label);
// Empty stays empty; an unknown code becomes the first language's. True when changed.
bool sanitize(std::string& selected, const std::vector<Language>& languages);
std::string display_name(const std::vector<Language>& languages, std::string_view code);
// display_name, or "languages.not_available" for a code the list lacks.
std::string shown_name(const i18n::I18n& i18n, const std::vector<Language>& languages, std::string_view code);
std::vector<Language> model_only(const std::vector<Language>& languages, const core::hybrid::OfflineLanguages& set);
// Full Unicode lower case.
std::string lower(std::string_view text);
// Trimmed, fully lower-cased search text, matched against the lower-cased
// name, then the code.
bool matches(const Language& language, std::string_view search);
// At most five recent languages that match, then every other match in list order.
std::vector<const Language*> ordered(const std::vector<Language>& languages, const std::vector<std::string>& recent,
                                     std::string_view search);
std::string marked_name(const i18n::I18n& i18n, const OfflineMarks& marks, const Language& language);

// What a selected code that the list lacks becomes before drawing.
enum class Unlisted : std::uint8_t {
    First, // the first language's code (sanitize)
    Keep,  // left alone and shown as not available, until the user picks another
};

struct ComboSpec {
    std::string_view id;
    const std::vector<Language>& languages;
    const OfflineMarks& marks;
    std::string& selected;
    std::string& search;
    Unlisted unlisted = Unlisted::First;
    // Pixels; 0 is combo_width. A row narrower than two combos gives less.
    float width = 0;
};
void language_combo(ui::Ui& ui, const i18n::I18n& i18n, const ComboSpec& spec);
// The width a language combo takes, in pixels.
float combo_width(const ui::Ui& ui);

// What a language list needs of the application context.
class ListHost {
public:
    virtual ~ListHost() = default;
    // The installed release's core id with offline translation on (empty
    // without a model), none with it off.
    virtual std::optional<std::string> engine_key() const = 0;
    // Builds the current engine on a job thread and asks it for its languages.
    virtual jobs::JobHandle<std::vector<Language>> start_load() = 0;
    virtual std::vector<std::string> model_languages() const = 0;
    virtual std::string label(std::string_view code) const = 0;
    virtual job_view::ViewContext& view_context() = 0;
};

// The languages of the engine the settings select, kept to the model's
// languages and relabelled. A failed load is kept and shown with a retry
// button; it is loaded again on that click, when the engine changes, or
// (unless the model is missing) after a back-off that doubles from 2 s to a
// minute, never once a frame.
class LanguageList {
public:
    using Instant = std::chrono::steady_clock::time_point;

    void load(ListHost& host, Instant now);
    void follow_engine(ListHost& host, Instant now);
    // Polls and draws the loading or failure line; the shown languages, or
    // none while there are none.
    const std::vector<Language>* ready(ui::Ui& ui, ListHost& host);

    const std::vector<Language>& loaded() const { return m_loaded; }
    // As the last `ready` left them.
    const std::vector<Language>& shown() const { return m_shown; }
    bool loading() const { return m_job.has_value() && !m_job->finished(); }
    const std::optional<jobs::JobError>& error() const { return m_error; }

private:
    void failed(jobs::JobError error, Instant now);

    std::optional<jobs::JobHandle<std::vector<Language>>> m_job;
    std::vector<Language> m_loaded;
    std::vector<Language> m_shown;
    std::optional<std::string> m_engine_key;
    std::optional<jobs::JobError> m_error;
    std::optional<Instant> m_retry_at; // none: only a click or a new engine
    unsigned m_failures = 0;
};

} // namespace app::widgets::language_combo
