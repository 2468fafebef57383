// The OCR workspace: open a scan (PDF or image), choose the recognition
// languages, recognise the pages one by one as they arrive, review and edit
// each page's text, then copy, change script, translate or save it as text,
// DOCX or a searchable PDF beside the input. A PDF's own text stands in for
// recognition only where it suits the chosen languages. A cancelled or failed
// run keeps every page it finished.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/jobs/job_channel.hpp"
#include "app/jobs/job_handle.hpp"
#include "app/kit/kit.hpp"
#include "app/ocr_options/ocr_options.hpp"
#include "app/platform/texture.hpp"
#include "app/screens/ocr/ocr_jobs.hpp"
#include "app/screens/screen.hpp"
#include "core/ocr/ocr_document.hpp"

namespace app::screens::ocr {

class OcrScreen final : public Screen {
public:
    void show(ui::Ui& ui, context::AppCtx& ctx) override;
    // The first PDF or image; while edits are unsaved it waits for the user's word.
    void open_files(std::vector<std::filesystem::path> paths, context::AppCtx& ctx) override;
    // Edits, recognised pages not saved since, or a recognition under way.
    bool has_unsaved_changes() const override;
    // Saves the text as DOCX beside the input, unless a recognition runs.
    void save_unsaved(context::AppCtx& ctx) override;

    // Opens the file at once, dropping the document shown.
    void perform(context::AppCtx& ctx, std::filesystem::path path);
    // Confirms the step's choice and recognises every page still without text,
    // and those whose own text does not suit the chosen languages.
    void start(context::AppCtx& ctx);
    // Recognises every page, the PDF's own text included.
    void redo_text_layer(context::AppCtx& ctx);
    // Recognises one page again with the step's choice.
    void rerun(context::AppCtx& ctx, std::size_t page);
    void cancel();
    void save(context::AppCtx& ctx, SaveFormat format);
    void transliterate(context::AppCtx& ctx);
    bool undo();
    void translate(context::AppCtx& ctx);
    void copy_all(ui::Ui& ui) const;
    // Takes what the jobs sent since the last frame.
    void poll(context::AppCtx& ctx);

    const std::optional<core::ocr::OcrDocument>& document() const { return m_document; }
    std::optional<core::ocr::OcrDocument>& document() { return m_document; }
    const std::optional<std::filesystem::path>& pending_open() const { return m_pending_open; }
    const std::vector<std::filesystem::path>& saved() const { return m_saved; }
    bool busy() const { return (m_open_job && !m_open_job->finished()) || m_run || m_save_job || m_script_job; }
    // The open's failure, shown on the card until another file is opened.
    const jobs::JobError* open_error() const {
        if (!m_open_job || !m_open_job->result() || m_open_job->result()->has_value())
            return nullptr;
        return &m_open_job->result()->error();
    }
    bool recognizing() const { return m_run.has_value(); }
    // The page being recognised, while a run goes on.
    std::optional<std::uint32_t> running_page() const;
    // The run's newest report: a language download, then pages.
    std::optional<core::Progress> run_progress() const {
        return m_run ? m_run->job.progress() : std::nullopt;
    }
    std::size_t text_layer_pages() const { return m_text_layer_pages; }
    std::size_t mismatched_pages() const { return m_mismatched; }
    widgets::ocr_options::LanguageStep& step() { return m_step; }

private:
    // A document is open, no run goes on and the step has a language.
    bool can_run() const;
    void recognize(context::AppCtx& ctx, std::vector<std::uint32_t> pages);
    void close_document();
    void take_opened(context::AppCtx& ctx, Opened opened);
    void drain_pages();
    void show_empty(ui::Ui& ui, context::AppCtx& ctx);
    void show_document(ui::Ui& ui, context::AppCtx& ctx);
    void show_actions(ui::Ui& ui, context::AppCtx& ctx);
    void show_pages(ui::Ui& ui, context::AppCtx& ctx);
    void show_pending_open(ui::Ui& ui, context::AppCtx& ctx);
    void toggle_preview(ui::Ui& ui, context::AppCtx& ctx, std::size_t page);
    void show_preview(ui::Ui& ui, context::AppCtx& ctx);
    void browse(ui::Ui& ui, context::AppCtx& ctx);

    std::optional<jobs::JobHandle<Opened>> m_open_job;
    std::filesystem::path m_opening;
    std::optional<std::filesystem::path> m_path;
    std::vector<std::string> m_layer_texts;
    std::optional<core::ocr::OcrDocument> m_document;
    std::size_t m_text_layer_pages = 0;
    std::size_t m_mismatched = 0;

    struct Run {
        jobs::JobHandle<void> job;
        jobs::ChannelReceiver<RecognizedPage> pages;
        std::vector<std::uint32_t> queue;
        std::size_t received = 0;
    };
    std::optional<Run> m_run;
    // The last run's choice: its languages load the engine of the PDF save and
    // tell the script apart; each page keeps the resolution it was recognised at.
    std::optional<kit::OcrChoice> m_recognized_with;

    std::optional<jobs::JobHandle<std::filesystem::path>> m_save_job;
    std::optional<jobs::JobHandle<std::vector<std::string>>> m_script_job;
    std::vector<std::filesystem::path> m_saved;
    std::optional<std::filesystem::path> m_pending_open;

    // The one page shown as an image beside its text.
    struct Preview {
        std::size_t page = 0;
        std::optional<jobs::JobHandle<core::pdf::RgbaImage>> job;
        platform::Texture texture;
    };
    std::optional<Preview> m_preview;
    widgets::ocr_options::LanguageStep m_step;
};

} // namespace app::screens::ocr
