// The document translation panel's state: the document it was opened for,
// its preparation (segments extracted, all selected), the mode and language
// pair, and the running or last translation. Hosts (the viewer, the
// editors) create one per file, call `poll` at the start of every frame and
// draw it; failures go to the host's report.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/doc_translate/doc_translate_job.hpp"
#include "app/i18n/i18n.hpp"
#include "app/jobs/job_handle.hpp"
#include "app/jobs/job_runner.hpp"
#include "app/kit/kit.hpp"
#include "app/ui/ui.hpp"
#include "app/widgets/language_combo.hpp"
#include "core/job/job_context.hpp"

namespace app::doc_translate {

// What the panel needs of the application context.
class PanelHost : public widgets::language_combo::ListHost {
public:
    virtual const i18n::I18n& i18n() const = 0;
    virtual const jobs::JobRunner& runner() const = 0;
    virtual kit::Kit kit() const = 0;
    // The configured engine chain, built on the job's thread from a snapshot.
    virtual TranslatorBuilder translator() const = 0;
    virtual void report(const jobs::JobError& error) = 0;
    // Counts a document translation, paces ads; the token marks the run as
    // going on while it lives.
    virtual std::shared_ptr<const void> begin_document_translation() = 0;
    virtual void count_transliteration() = 0;
    virtual widgets::language_combo::OfflineMarks offline_marks() const = 0;
};

std::string section_label(const i18n::I18n& i18n, const doc::locate::Section& section);
std::string unit_count(const i18n::I18n& i18n, doc::format::DocFormat format, std::uint64_t count);
// What the card counts: a package deck's slides and workbook's sheets; for
// other documents the units a run of every segment goes through, so the
// card and the run's "part n of m" agree.
std::uint64_t part_count(const doc::Extraction& extraction);
// The 1-based unit being translated; none before the first unit is counted.
std::optional<std::string> unit_progress(const i18n::I18n& i18n, doc::format::DocFormat format,
                                         const core::Progress& progress);
// One line, cut after 90 characters with "…".
std::string segment_preview(std::string_view text);
std::optional<doc::format::DocFormat> format_of(const std::filesystem::path& path);

// What the full-page form's card buttons asked for in a frame.
enum class PageAction : std::uint8_t { None = 0, Another = 1, Close = 2 };

class DocTranslatePanel {
public:
    DocTranslatePanel(std::filesystem::path path, PanelHost& host);

    void poll(PanelHost& host);
    // The side-panel form: title with a close button, the hint, the body.
    // False in the frame the close button is pressed.
    bool ui(ui::Ui& ui, PanelHost& host, bool unsaved);
    // The full-page form, for an editor that shows the panel as its page: the
    // document card, whose buttons wait while a run goes on, then the body.
    PageAction page_ui(ui::Ui& ui, PanelHost& host);
    void body(ui::Ui& ui, PanelHost& host);
    // Translates the selected segments into a copy; nothing before preparation ends.
    void start(PanelHost& host);

    const std::filesystem::path& path() const { return m_path; }
    const std::optional<doc::Extraction>& extraction() const { return m_extraction; }
    const std::optional<std::filesystem::path>& prepared() const { return m_prepared; }
    doc::Selection& selected() { return m_selected; }
    const std::optional<jobs::JobHandle<Finished>>& job() const { return m_job; }
    const std::optional<Finished>& result() const { return m_result; }
    bool preparing() const { return m_prepare_job.has_value(); }

    std::optional<core::translate::Transliteration> transliteration;
    std::string source = "auto";
    std::string target;
    std::string source_query, target_query;
    std::string filter;
    widgets::language_combo::LanguageList languages;

private:
    void mode_row(ui::Ui& ui, PanelHost& host);
    void selection_row(ui::Ui& ui, PanelHost& host);
    void footer(ui::Ui& ui, PanelHost& host);
    void result_card(ui::Ui& ui, PanelHost& host, const Finished& result);
    void tree(ui::Ui& ui, PanelHost& host);
    void select_all();

    std::filesystem::path m_path;
    std::optional<jobs::JobHandle<Prepared>> m_prepare_job;
    std::optional<std::filesystem::path> m_prepared;
    std::optional<doc::Extraction> m_extraction;
    std::vector<std::string> m_lowered; // each segment's shown text, lower-cased once, by id
    std::uint64_t m_parts = 0;          // part_count of the extraction
    doc::Selection m_selected;
    std::optional<jobs::JobHandle<Finished>> m_job;
    std::optional<Finished> m_result;
};

} // namespace app::doc_translate
