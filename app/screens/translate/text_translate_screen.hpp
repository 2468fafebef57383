// The text translation screen of the routes text_translate and
// transliterate: two panes, the language or script-variant bar above them,
// a translation started 800 ms after the last change, documents read into
// the input, and the history of finished translations.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/history/history.hpp"
#include "app/screens/translate/text_host.hpp"
#include "app/ui/ui.hpp"
#include "app/widgets/language_combo.hpp"
#include "core/translate/script.hpp"

namespace app::screens::translate {

using Instant = std::chrono::steady_clock::time_point;

inline constexpr std::chrono::milliseconds typing_pause{800};
inline constexpr std::size_t auto_limit = 20'000; // characters

// At most 20,000 characters: longer texts wait for the translate button.
bool auto_translates(std::string_view text);
bool should_translate(std::string_view input, const std::optional<std::string>& last_input,
                      std::optional<Instant> edited, Instant now);
// (new source, new target): a detected source swaps into the default source.
std::pair<std::string, std::string> swap_languages(const std::string& source, const std::string& target,
                                                   const std::string& default_source);
// The script of the output for an Uzbek or Karakalpak target; none otherwise.
std::optional<core::translate::Script> output_script(std::string_view target, std::string_view result_case);

// The operating system's text of a failed write, else the error's own.
std::string system_text(const core::CoreError& error);

// The written format decides the name: DOCX and text names stay, any other
// name (an office one included) is given ".txt", since plain text is written.
std::filesystem::path save_path(std::filesystem::path chosen);

std::string direction_title(const i18n::I18n& i18n, const std::vector<core::translate::Language>& names,
                            const history::Direction& direction);
// White space runs as one blank, cut after 80 characters with "…".
std::string preview(std::string_view text);

class TextTranslateScreen {
public:
    explicit TextTranslateScreen(bool transliterate = false) : m_transliterate(transliterate) {}

    void show(ui::Ui& ui, TextHost& host);
    // Loads the first path that is a PDF, office document, text or image.
    void open_files(const std::vector<std::filesystem::path>& paths, TextHost& host);
    // A text handed over by another screen replaces the input and is translated next frame.
    void apply_text(std::string text, Instant now);

    void browse(ui::Ui& ui, TextHost& host);
    void load_document(const std::filesystem::path& path, TextHost& host);
    void start(TextHost& host);

    // Read by tests and the harness.
    const std::string& input() const { return m_input; }
    const std::string& output() const { return m_output; }
    const std::string& source() const { return m_source; }
    const std::string& target() const { return m_target; }
    bool transliterating() const { return m_transliterate; }
    bool translating() const { return m_request.has_value() && !m_request->job.finished(); }
    const std::optional<std::string>& error() const { return m_error; }

private:
    struct Request {
        jobs::JobHandle<Translated> job;
        std::string input;
        history::Direction direction;
    };
    struct DocumentJob {
        jobs::JobHandle<std::string> job;
        std::filesystem::path path;
    };

    void poll_document(TextHost& host, Instant now);
    void poll_request(TextHost& host);
    bool pair_ready() const;
    void language_bar(ui::Ui& ui, TextHost& host, Instant now);
    void translate_bar(ui::Ui& ui, TextHost& host, const std::vector<core::translate::Language>& sources,
                       const std::vector<core::translate::Language>& targets, float width);
    void variant_bar(ui::Ui& ui, TextHost& host, float width);
    void swap_button(ui::Ui& ui, TextHost& host, std::pair<std::string, std::string> swapped);
    void panes(ui::Ui& ui, TextHost& host);
    void input_pane(ui::Ui& ui, TextHost& host, float width, float height);
    void output_pane(ui::Ui& ui, TextHost& host, float width, float height);
    void output_bar(ui::Ui& ui, TextHost& host);
    void bar_actions(ui::Ui& ui, TextHost& host, bool narrow);
    float right_group_width(ui::Ui& ui, TextHost& host, bool narrow) const;
    bool script_buttons_shown() const;
    static float script_label_width(ui::Ui& ui, const i18n::I18n& i18n, bool latin, bool narrow);
    static std::string script_label(const i18n::I18n& i18n, bool latin, bool narrow);
    void status(ui::Ui& ui, TextHost& host, bool narrow);
    bool offers_translate_button() const;
    void save_output(ui::Ui& ui, TextHost& host);
    void history_button(ui::Ui& ui, TextHost& host, bool narrow);
    void restore(const history::HistoryEntry& entry);
    void record(TextHost& host, history::HistoryEntry entry);
    history::History& loaded_history(TextHost& host);
    void clear_input();
    void invalidate(Instant now);

    widgets::language_combo::LanguageList m_languages;
    std::optional<DocumentJob> m_document_job;
    std::optional<Request> m_request;
    std::string m_source = "auto";
    std::string m_target;
    std::string m_source_query;
    std::string m_target_query;
    std::string m_input;
    std::string m_editor_text; // what the input editor showed last frame
    std::string m_output;
    std::optional<std::filesystem::path> m_document;
    std::optional<std::string> m_last_input;
    std::optional<std::string> m_error;
    std::optional<core::hybrid::Source> m_served_by;
    std::optional<Instant> m_edited;
    bool m_transliterate = false;
    bool m_focus_input = false;
};

} // namespace app::screens::translate
