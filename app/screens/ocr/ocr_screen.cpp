/*
 * Runs the screen as a state machine driven once per frame: show first lets poll collect what the
 * background jobs have delivered, then draws either the empty card or the open document. Button
 * handlers spawn jobs that own copies of their input, and their results come back only through
 * poll, apart from the preview image, which show_preview collects itself. Optional members carry
 * the state: m_document and m_path exist while a file is open, and m_run, m_save_job and
 * m_script_job while that work goes on, which is what greys out conflicting buttons. Opening a
 * file goes through open_files, which parks the path in m_pending_open when work is unsaved, and
 * then perform, which clears the old state.
 */
#include "app/screens/ocr/ocr_screen.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <variant>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/context/app_ctx.hpp"
#include "app/context/view_over_ctx.hpp"
#include "app/files/files.hpp"
#include "app/screens/viewer/empty_card.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/job_view.hpp"
#include "app/ui/modal.hpp"
#include "app/ui/theme.hpp"
#include "app/widgets/file_picker.hpp"
#include "app/widgets/form.hpp"
#include "app/widgets/page.hpp"
#include "app/widgets/region.hpp"

namespace app::screens::ocr {
namespace {

using core::ocr::PageStatus;
using widgets::Enabled;

// Shared by open_files, the file dialog and the recent list, so that all three agree on what can
// be opened.
constexpr std::array<files::FileKind, 2> accepted_kinds{files::FileKind::Pdf, files::FileKind::Image};

std::string number(std::size_t value) { return std::to_string(value); }

// Takes a finished job's outcome; none while it runs.
template <typename T>
std::optional<jobs::Outcome<T>> finished(std::optional<jobs::JobHandle<T>>& job) {
    // An empty handle means no such job was started, so callers can ask every frame without
    // checking first.
    if (!job)
        return std::nullopt;
    job->poll();
    if (!job->finished())
        return std::nullopt;
    // The result is taken out before the reset destroys the handle. Emptying the handle means each
    // outcome is handled once, and it also marks the job as over for busy and for the buttons.
    auto outcome = job->take_result();
    job.reset();
    return outcome;
}

// A cancel is the user's own doing: it needs no message.
void report_unless_cancelled(context::AppCtx& ctx, const jobs::JobError& error) {
    if (!std::holds_alternative<jobs::JobError::Cancelled>(error.value))
        ctx.report(error);
}

} // namespace

// Only the first accepted path is used; the rest are dropped, and a list with none leaves the
// screen as it was. With unsaved work the path waits in m_pending_open until show_pending_open
// gets an answer.
void OcrScreen::open_files(std::vector<std::filesystem::path> paths, context::AppCtx& ctx) {
    auto kept = widgets::file_picker::accepted(std::move(paths), accepted_kinds);
    if (kept.empty())
        return;
    if (has_unsaved_changes())
        m_pending_open = std::move(kept.front());
    else
        perform(ctx, std::move(kept.front()));
}

bool OcrScreen::has_unsaved_changes() const {
    // A run counts as unsaved even before its first page arrives, because leaving the document
    // would drop the pages still to come.
    return m_document && (m_run || m_document->has_unsaved_changes());
}

void OcrScreen::save_unsaved(context::AppCtx& ctx) {
    if (!m_run && m_document && m_document->has_text())
        save(ctx, SaveFormat::Docx);
}

// Clears everything tied to the previous document before the new open job starts. The language
// step is left alone, so a choice already made carries over to the next file.
void OcrScreen::perform(context::AppCtx& ctx, std::filesystem::path path) {
    // Must come before m_run is reset, since cancel reaches the job through m_run.
    cancel();
    m_run.reset();
    m_save_job.reset();
    m_script_job.reset();
    m_document.reset();
    m_path.reset();
    m_layer_texts.clear();
    m_saved.clear();
    m_recognized_with.reset();
    m_text_layer_pages = m_mismatched = 0;
    m_pending_open.reset();
    m_preview.reset();
    // Copied before the path is moved into the job below; the card shows this name while the file
    // opens and if opening fails.
    m_opening = path;
    m_open_job = ctx.jobs.spawn([kit = ctx.kit(), path = std::move(path)](core::JobContext&) {
        return open_input(kit, path);
    });
}

// Returns the screen to the empty card. The layer texts and page counts may stay behind: they are
// read only with a document open, and take_opened overwrites them for the next one.
void OcrScreen::close_document() {
    m_document.reset();
    m_path.reset();
    m_preview.reset();
    m_saved.clear();
}

// Builds the document with one page per entry in sizes, then fills in those pages whose own text
// suits the languages. The layer texts are kept because start judges them again if the languages
// change.
void OcrScreen::take_opened(context::AppCtx& ctx, Opened opened) {
    ctx.remember(opened.path);
    m_path = opened.path;
    m_document.emplace(opened.sizes.size());
    m_layer_texts = std::move(opened.texts);
    // The step's selection comes first; before one is made, the app-wide choice stands in for it.
    const auto& languages = (m_step.selection ? *m_step.selection : ctx.ocr_choice()).languages;
    auto judgement = judge_layers(m_layer_texts, languages);
    for (auto page : judgement.fitting)
        m_document->receive_text_layer(page, m_layer_texts[page]);
    m_text_layer_pages = judgement.fitting.size();
    m_mismatched = judgement.mismatched;
}

bool OcrScreen::can_run() const {
    // The callers dereference m_step.selection and m_document right after this check, so both
    // tests have to stay in it.
    return m_document && !m_run && m_step.selection && !m_step.selection->languages.empty();
}

// Builds the queue from the pages that need recognition and leaves the others as they are, so
// starting again after a cancel goes on with what is left.
void OcrScreen::start(context::AppCtx& ctx) {
    if (!can_run())
        return;
    ctx.confirm_ocr(*m_step.selection);
    // The PDF's own text counts only where it suits the languages chosen now.
    auto judgement = judge_layers(m_layer_texts, m_step.selection->languages);
    std::vector<std::uint32_t> pages;
    auto& all = m_document->pages();
    for (std::size_t page = 0; page < all.size(); ++page) {
        // Decides by where the page's text came from. Say page 0 was recognised, page 1 has no
        // text but a fitting layer, page 2 holds a layer that no longer fits, and page 3 has
        // neither: page 1 takes its layer, pages 2 and 3 are queued, and page 0 is untouched. A
        // layer page that still fits is skipped too, which keeps any edits made to it.
        bool from_layer = all[page].source && std::holds_alternative<core::ocr::TextLayer>(*all[page].source);
        bool fits = std::ranges::find(judgement.fitting, page) != judgement.fitting.end();
        if (!all[page].source && fits)
            m_document->receive_text_layer(page, m_layer_texts[page]);
        else if (!all[page].source || (from_layer && !fits))
            pages.push_back(static_cast<std::uint32_t>(page));
    }
    // Updated even when the queue is empty, so the hints match the languages just chosen;
    // recognize then returns without starting a job.
    m_text_layer_pages = judgement.fitting.size();
    m_mismatched = judgement.mismatched;
    recognize(ctx, std::move(pages));
}

void OcrScreen::redo_text_layer(context::AppCtx& ctx) {
    if (!can_run())
        return;
    ctx.confirm_ocr(*m_step.selection);
    std::vector<std::uint32_t> pages(m_document->pages().size());
    for (std::size_t page = 0; page < pages.size(); ++page)
        pages[page] = static_cast<std::uint32_t>(page);
    // Hides the text layer hint together with its redo button, as both are drawn only while this
    // count is above zero.
    m_text_layer_pages = 0;
    recognize(ctx, std::move(pages));
}

void OcrScreen::rerun(context::AppCtx& ctx, std::size_t page) {
    if (!can_run())
        return;
    ctx.confirm_ocr(*m_step.selection);
    recognize(ctx, {static_cast<std::uint32_t>(page)});
}

// Shared end of start, redo_text_layer and rerun. They check can_run first, which this relies on
// when it dereferences the document and the selection.
void OcrScreen::recognize(context::AppCtx& ctx, std::vector<std::uint32_t> pages) {
    if (pages.empty() || !m_path)
        return;
    auto& all = m_document->pages();
    // Page numbers index the document directly below, so any that lie past its end are dropped
    // first.
    std::erase_if(pages, [&](std::uint32_t page) { return page >= all.size(); });
    // Set before the job starts, so the next draw shows the pages as queued. Their editors
    // disappear until they are done again, as show_pages draws an editor only for a Done page.
    for (auto page : pages)
        all[page].status = PageStatus::Waiting;
    auto [sender, receiver] = jobs::make_channel<RecognizedPage>();
    // Remembered apart from the step, whose selection may change afterwards; the PDF save and the
    // transliteration need the choice this text was made with.
    m_recognized_with = *m_step.selection;
    // The job takes a copy of pages, while the original becomes the run's queue. Both must hold
    // the same order, because running_page matches arrivals to the queue by position alone.
    auto job = ctx.jobs.spawn_async([kit = ctx.kit(), choice = *m_step.selection, path = *m_path, pages,
                                     sender = std::move(sender)](core::JobContext job_context) mutable {
        return ocr::recognize(std::move(kit), std::move(choice), std::move(path), std::move(pages), std::move(sender),
                              std::move(job_context));
    });
    m_run.emplace(Run{std::move(job), std::move(receiver), std::move(pages), 0});
}

void OcrScreen::cancel() {
    // Only asks the job to stop. m_run stays until poll sees the job finished, so pages already
    // sent are still taken in.
    if (m_run)
        m_run->job.cancel();
}

// Pages arrive in queue order, so the number received is also the position of the one being worked
// on. With a queue of 2, 5, 7 and one page received, this gives 5, a zero-based index that the
// heading shows as 6. It is empty once every page has arrived, even if the job has not ended yet.
std::optional<std::uint32_t> OcrScreen::running_page() const {
    if (!m_run || m_run->received >= m_run->queue.size())
        return std::nullopt;
    return m_run->queue[m_run->received];
}

void OcrScreen::drain_pages() {
    if (!m_run)
        return;
    // Takes every page that is ready and stops at the first answer that is not a page, so a frame
    // never waits for the recogniser.
    for (;;) {
        auto received = m_run->pages.try_receive();
        auto* page = std::get_if<RecognizedPage>(&received);
        if (!page)
            return;
        // Counted whether or not a document is there to take the page, since running_page depends
        // on this number.
        ++m_run->received;
        if (m_document)
            m_document->receive(page->first, std::move(page->second));
    }
}

void OcrScreen::poll(context::AppCtx& ctx) {
    if (m_open_job) {
        m_open_job->poll();
        // A failed open stays, so that the card shows its error under the file name.
        if (m_open_job->finished() && m_open_job->result() && m_open_job->result()->has_value()) {
            // The opened data is moved out before the handle is reset, as the reset destroys the
            // job's result.
            auto opened = std::move(**m_open_job->take_result());
            m_open_job.reset();
            take_opened(ctx, std::move(opened));
        }
    }
    drain_pages();
    if (m_run) {
        m_run->job.poll();
        if (m_run->job.finished()) {
            // Pages sent just before the end are still queued: take them before settling.
            drain_pages();
            // The outcome is taken and the run cleared before the document settles, so from here
            // on can_run and save no longer see a recognition under way.
            auto outcome = m_run->job.take_result();
            m_run.reset();
            if (m_document)
                m_document->settle();
            if (outcome && !*outcome)
                report_unless_cancelled(ctx, outcome->error());
        }
    }
    // On success the new path joins the list that show_actions draws under the buttons. On failure
    // the document is not marked as saved, so its unsaved state still guards against closing.
    if (auto outcome = finished(m_save_job)) {
        if (*outcome) {
            if (m_document)
                m_document->mark_saved();
            m_saved.push_back(**outcome);
            ctx.notify(context::ToastKind::Success, "ocr.saved");
        } else {
            report_unless_cancelled(ctx, outcome->error());
        }
    }
    if (auto outcome = finished(m_script_job)) {
        // A result that arrives after the document was closed is dropped without a message; only a
        // failure is reported.
        if (*outcome && m_document)
            m_document->replace_texts(std::move(**outcome));
        else if (!*outcome)
            report_unless_cancelled(ctx, outcome->error());
    }
}

void OcrScreen::save(context::AppCtx& ctx, SaveFormat format) {
    // One save at a time, and none during a run, when the pages are still changing.
    if (!m_document || !m_path || m_save_job || m_run)
        return;
    if (format == SaveFormat::Pdf) {
        auto layers = m_document->layers();
        // A searchable PDF needs word positions as well as text, so it is refused when the
        // document cannot supply its layers or no recognition has been run. show_actions greys out
        // the button on the same two conditions.
        if (!layers || !m_recognized_with)
            return;
        m_save_job = ctx.jobs.spawn_async([kit = ctx.kit(), choice = *m_recognized_with, path = *m_path,
                                           layers = std::move(*layers)](core::JobContext job_context) mutable {
            return save_pdf(std::move(kit), std::move(choice), std::move(path), std::move(layers),
                            std::move(job_context));
        });
        return;
    }
    // Both formats go through save_text as a list: a three-page document gives one joined entry
    // for TXT but three entries for DOCX, which needs the page borders to place its page breaks.
    std::vector<std::string> texts = format == SaveFormat::Txt ? std::vector<std::string>{m_document->full_text()}
                                                               : m_document->texts();
    m_save_job = ctx.jobs.spawn([texts = std::move(texts), format, path = *m_path](core::JobContext&) mutable {
        return save_text(std::move(texts), format, path);
    });
}

void OcrScreen::transliterate(context::AppCtx& ctx) {
    if (!m_document || m_run || m_script_job || !m_document->has_text())
        return;
    auto texts = m_document->texts();
    const auto& languages = (m_recognized_with ? *m_recognized_with : ctx.ocr_choice()).languages;
    // The source script is worked out from the text as it stands, so pressing the button again
    // converts back. It has to be read before the next statement moves texts into the job.
    core::translate::Transliteration direction{script_language(languages), dominant_script(texts)};
    m_script_job = ctx.jobs.spawn_async([kit = ctx.kit(), texts = std::move(texts),
                                         direction](core::JobContext) mutable {
        return ocr::transliterate(std::move(kit), std::move(texts), direction);
    });
}

bool OcrScreen::undo() { return m_document && m_document->undo(); }

void OcrScreen::translate(context::AppCtx& ctx) {
    if (!m_document || !m_document->has_text())
        return;
    // Hands over the whole text as an intent; the document here stays open and unchanged.
    ctx.navigate_with(route::Route::TextTranslate, {}, context::Intent{context::Intent::Text{m_document->full_text()}});
}

void OcrScreen::copy_all(ui::Ui& ui) const {
    if (m_document)
        ui.platform().set_clipboard(m_document->full_text());
}

// Goes through open_files like any other way in, so unsaved work is still asked about. A dismissed
// dialog changes nothing.
void OcrScreen::browse(ui::Ui& ui, context::AppCtx& ctx) {
    auto picked = widgets::file_picker::pick_files(ui.platform().dialogs(), ctx.i18n, accepted_kinds, false);
    if (!picked.empty())
        open_files(std::move(picked), ctx);
}

void OcrScreen::show(ui::Ui& ui, context::AppCtx& ctx) {
    // Comes before any drawing, so that this frame already shows what the jobs delivered.
    poll(ctx);
    widgets::page::page(ui, [&](ui::Ui& ui) {
        if (m_document)
            show_document(ui, ctx);
        else
            show_empty(ui, ctx);
    });
    // Drawn after the page, so a close or open request made there brings up the question in the
    // same frame.
    show_pending_open(ui, ctx);
    // Jobs finish on other threads without any user input, so another frame is requested within
    // 100 ms while one is under way; without it, results could sit unseen until the next mouse
    // move or key press. The preview job is named separately because busy does not cover it.
    if (busy() || (m_preview && m_preview->job))
        ui.platform().request_repaint_after(std::chrono::milliseconds(100));
}

void OcrScreen::show_empty(ui::Ui& ui, context::AppCtx& ctx) {
    const auto& i18n = ctx.i18n;
    auto icon = widgets::glyph(0xEBB6);
    viewer::chrome::CardTexts texts{icon, i18n.t("ocr.empty_title"), i18n.t("ocr.empty_hint"), i18n.t("ocr.open"),
                                    i18n.t("ocr.recent")};
    auto recent = files::recent_of(ctx.ui.recent, accepted_kinds, 6);
    std::optional<viewer::chrome::CardStatus> status;
    // The document appears only after a successful open, so this card also serves as the progress
    // and error display for the file being opened.
    if (m_open_job)
        status = viewer::chrome::CardStatus{files::file_name(m_opening), [this, &ctx](ui::Ui& ui) {
                                                context::CtxViewContext view(ctx);
                                                widgets::job_view::inline_status(ui, "ocr.open_status", view,
                                                                                 *m_open_job);
                                            }};
    auto pick = viewer::chrome::empty_card(ui, i18n, texts, recent, status);
    if (!pick)
        return;
    if (auto* chosen = std::get_if<viewer::chrome::PickRecent>(&*pick))
        open_files({chosen->path}, ctx);
    else
        browse(ui, ctx);
}

void OcrScreen::show_document(ui::Ui& ui, context::AppCtx& ctx) {
    const auto& i18n = ctx.i18n;
    const auto total = m_document->pages().size();
    // The page under recognition, else the first one still without text.
    auto missing = m_document->missing();
    // Page numbers are shown from one. With 10 pages, no run, and pages 0 to 3 done, the first
    // missing index is 4 and the heading says 5; with none missing it says 10.
    std::size_t current = running_page() ? *running_page() + 1 : missing.empty() ? total : missing.front() + 1;
    widgets::heading(ui, "ocr.heading", widgets::glyph(0xEBB6), files::file_name(*m_path),
                     i18n.tf("ocr.page_status", {{"current", number(current)},
                                                 {"total", number(total)},
                                                 {"done", number(m_document->done_count())}}));
    // Disabled during a run, so the recognition has to end or be cancelled before the document can
    // be closed.
    if (ui::button(ui, "ocr.close", i18n.t("ocr.close"), m_run ? Enabled::No : Enabled::Yes)) {
        if (has_unsaved_changes()) {
            // An empty path stands for "close without opening another file"; show_pending_open
            // tells the two cases apart by it.
            m_pending_open = std::filesystem::path();
        } else {
            close_document();
            // The document no longer exists here, and everything below dereferences it.
            return;
        }
    }
    if (m_text_layer_pages > 0) {
        widgets::hint(ui, "ocr.text_layer_found",
                      i18n.tf("ocr.text_layer_found", {{"count", number(m_text_layer_pages)}, {"total", number(total)}}));
        if (!m_run && ui::button(ui, "ocr.redo_text_layer", i18n.t("ocr.redo_text_layer")))
            redo_text_layer(ctx);
    }
    if (m_mismatched > 0)
        widgets::hint(ui, "ocr.text_layer_mismatch",
                      i18n.tf("ocr.text_layer_mismatch", {{"count", number(m_mismatched)}}));

    if (m_run) {
        auto page = running_page();
        std::string label = i18n.tf("ocr.recognizing", {{"page", number(page.value_or(0) + 1)},
                                                        {"total", number(total)}});
        widgets::job_view::progress_labeled(ui, "ocr.progress", i18n, m_run->job, std::string_view(label));
    } else if (!m_document->is_complete()) {
        widgets::section_title(ui, "ocr.step_title", i18n.t("ocr_start.title"));
        widgets::hint(ui, "ocr.step_hint", i18n.t("ocr_start.hint"));
        if (m_step.ui(ui, ctx, i18n.t("ocr_start.start")))
            start(ctx);
    }
    show_actions(ui, ctx);
    show_pages(ui, ctx);
}

void OcrScreen::show_actions(ui::Ui& ui, context::AppCtx& ctx) {
    const auto& i18n = ctx.i18n;
    if (!m_document->has_text())
        return;
    ImGui::Dummy(ImVec2(0, ui.px(6)));
    // Saving, changing script and undo shut each other out, as they read or replace the same
    // texts. Copy and translate stay available because they only read the text at the moment of
    // the click.
    bool idle = !m_run && !m_save_job && !m_script_job;
    auto enabled = [](bool on) { return on ? Enabled::Yes : Enabled::No; };
    if (ui::button(ui, "ocr.copy_all", i18n.t("ocr.copy_all"))) {
        copy_all(ui);
        ctx.notify(context::ToastKind::Info, "common.copied");
    }
    ImGui::SameLine();
    if (ui::button(ui, "ocr.transliterate", m_script_job ? i18n.t("ocr.transliterating") : i18n.t("ocr.transliterate"),
                   enabled(idle)))
        transliterate(ctx);
    ImGui::SameLine();
    if (ui::button(ui, "ocr.undo", i18n.t("ocr.undo"), enabled(idle)))
        undo();
    ImGui::SameLine();
    if (ui::button(ui, "ocr.translate", i18n.t("ocr.translate")))
        translate(ctx);
    if (ui::button(ui, "ocr.save_txt", i18n.t("ocr.save_txt"), enabled(idle)))
        save(ctx, SaveFormat::Txt);
    ImGui::SameLine();
    if (ui::button(ui, "ocr.save_docx", i18n.t("ocr.save_docx"), enabled(idle)))
        save(ctx, SaveFormat::Docx);
    ImGui::SameLine();
    bool layers = m_document->layers().has_value() && m_recognized_with.has_value();
    if (ui::button(ui, "ocr.save_pdf", i18n.t("ocr.save_pdf"), enabled(idle && layers)))
        save(ctx, SaveFormat::Pdf);
    if (m_save_job)
        widgets::job_view::progress(ui, "ocr.save_progress", i18n, *m_save_job);
    context::CtxViewContext view(ctx);
    // The index goes into each id, so that several saved files get distinct rows.
    for (std::size_t i = 0; i < m_saved.size(); ++i)
        widgets::job_view::finished(ui, fmt::format("ocr.saved.{}", i), view, m_saved[i]);
}

void OcrScreen::show_pages(ui::Ui& ui, context::AppCtx& ctx) {
    const auto& i18n = ctx.i18n;
    auto running = running_page();
    auto& pages = m_document->pages();
    for (std::size_t index = 0; index < pages.size(); ++index) {
        auto& page = pages[index];
        // Every page's text field uses the same "##text" label, so the pushed index is what keeps
        // their ImGui ids apart. The matching PopID is at the end of the loop body, so a continue
        // or return in between would unbalance the stack.
        ImGui::PushID(static_cast<int>(index));
        ImGui::Dummy(ImVec2(0, ui.px(8)));
        auto title = i18n.tf("ocr.page", {{"number", number(index + 1)}});
        ui::label(ui, fmt::format("ocr.page.{}", index), title);
        ImGui::SameLine(0, ui.px(12));
        std::string_view status;
        // The order of the tests matters: a page whose text the user deleted shows as edited, not
        // as empty. A finished page with unchanged text gets a blank status. Comparing the
        // optional running page with index is false when nothing is running.
        if (page.status == PageStatus::Waiting)
            status = running == index ? i18n.t("ocr.page_running") : i18n.t("ocr.page_waiting");
        else if (page.status == PageStatus::Pending)
            status = i18n.t("ocr.page_pending");
        else if (page.text != page.received)
            status = i18n.t("ocr.edited");
        else if (page.text.empty())
            status = i18n.t("ocr.page_empty");
        widgets::hint(ui, fmt::format("ocr.page.{}.status", index), status);
        if (page.status == PageStatus::Done) {
            bool shown = m_preview && m_preview->page == index;
            if (widgets::tool_button(ui, fmt::format("ocr.page.{}.preview", index), widgets::glyph(0xEA24),
                                     i18n.t("ocr.toggle_preview"), shown))
                toggle_preview(ui, ctx, index);
            ImGui::SameLine();
            if (can_run()) {
                if (ui::button(ui, fmt::format("ocr.page.{}.rerun", index), i18n.t("ocr.rerun_page")))
                    rerun(ctx, index);
            }
            if (m_preview && m_preview->page == index)
                show_preview(ui, ctx);
            // Sizes the field to its text with some room to spare, within 4 to 16 lines: no line
            // breaks gives 2, raised to 4; 9 give 11; 30 give 32, cut to 16.
            float lines = static_cast<float>(std::clamp<std::size_t>(std::ranges::count(page.text, '\n') + 2, 4, 16));
            {
                const theme::ControlOutline outline(ui);
                // Edits go straight into page.text, while page.received keeps the text as it came;
                // the "edited" status above compares the two.
                ImGui::InputTextMultiline("##text", &page.text,
                                          ImVec2(-1, lines * ImGui::GetTextLineHeight() + ui.px(12)));
            }
            // Must directly follow the text field, since the ImGui item queries refer to the last
            // item drawn.
            ui.probes().record({fmt::format("ocr.page.{}.text", index), ui::Role::TextField, page.text,
                                widgets::item_rect(), true, ImGui::IsItemHovered(), false, false,
                                ImGui::IsItemActive()});
        }
        ImGui::PopID();
    }
}

// Only one preview exists at a time: choosing another page replaces it, and choosing the same page
// closes it.
void OcrScreen::toggle_preview(ui::Ui& ui, context::AppCtx& ctx, std::size_t page) {
    if (m_preview && m_preview->page == page) {
        m_preview.reset();
        return;
    }
    m_preview.emplace();
    m_preview->page = page;
    // Measured here because ImGui can be asked only on the screen's thread; the job gets the plain
    // number.
    float width = ImGui::GetContentRegionAvail().x;
    m_preview->job = ctx.jobs.spawn([kit = ctx.kit(), path = *m_path, page = static_cast<std::uint32_t>(page),
                                     width](core::JobContext&) { return render_preview(kit, path, page, width); });
    (void)ui;
}

void OcrScreen::show_preview(ui::Ui& ui, context::AppCtx& ctx) {
    // The job delivers only pixels; the texture is made here, during drawing. On failure the error
    // is reported once and the preview stays without an image.
    if (auto outcome = finished(m_preview->job)) {
        if (*outcome)
            m_preview->texture = platform::Texture::upload_rgba(static_cast<int>((*outcome)->width),
                                                                static_cast<int>((*outcome)->height), (*outcome)->pixels);
        else
            ctx.report(outcome->error());
    }
    const auto& texture = m_preview->texture;
    // Covers the frames before the image arrives and also keeps a zero width out of the division
    // below.
    if (!texture || texture.width() <= 0)
        return;
    // Shrinks the image to the space available but never enlarges it, and keeps its proportions:
    // 1200 by 1600 in a space 900 wide is drawn at 900 by 1200.
    float width = std::min(ImGui::GetContentRegionAvail().x, static_cast<float>(texture.width()));
    float height = width * static_cast<float>(texture.height()) / static_cast<float>(texture.width());
    ImGui::Image(texture.id(), ImVec2(width, height));
    ui.probes().record({"ocr.preview", ui::Role::Panel, {}, widgets::item_rect()});
}

void OcrScreen::show_pending_open(ui::Ui& ui, context::AppCtx& ctx) {
    if (!m_pending_open)
        return;
    const auto& i18n = ctx.i18n;
    ui.modals().begin(ui, "ocr.unsaved", 460);
    ui::text_block(ui, "ocr.unsaved.title", i18n.t("ocr.unsaved_title"),
                   {.family = ui::Family::Strong, .points = 20});
    widgets::hint(ui, "ocr.unsaved.hint", i18n.t("ocr.unsaved_hint"));
    ImGui::Dummy(ImVec2(0, ui.px(12)));
    bool discard = ui::button(ui, "ocr.unsaved.discard", i18n.t("ocr.discard"));
    ImGui::SameLine();
    bool stay = widgets::primary_button(ui, "ocr.unsaved.cancel", i18n.t("common.cancel"));
    // end has to stay on the left of the ||, so that it runs every frame and closes what begin
    // opened; with stay first, clicking Cancel would skip it.
    stay = ui.modals().end(ui) || stay;
    if (discard) {
        // Moved out before the reset, because both branches below need the path after the question
        // has gone away.
        auto next = std::move(*m_pending_open);
        m_pending_open.reset();
        if (next.empty()) {
            close_document();
        } else {
            perform(ctx, std::move(next));
        }
    } else if (stay) {
        // Staying forgets the requested file and leaves the document and its edits as they are.
        m_pending_open.reset();
    }
}

} // namespace app::screens::ocr
