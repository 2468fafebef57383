/*
 * Holds one document at a time in the variant m_body and redraws it frame by frame. A frame first
 * polls the background jobs, then starts a save that a quit asked for, draws a waiting prompt,
 * keeps the recovery copy going and finally draws whichever alternative the body holds. User
 * actions that may replace the document go through request, which resolves the file picker, parks
 * the action in m_prompt when edits would be lost, and otherwise passes it to carry_out. install
 * swaps the body but leaves the path and the autosaver alone, so close_document or reset has to
 * clear the old document's state first.
 */
#include "app/screens/editor/editor_screen.hpp"

#include <algorithm>
#include <chrono>

#include <imgui.h>

#include "app/context/app_ctx.hpp"
#include "app/dialogs/tool_missing.hpp"
#include "app/doc_translate/ctx_host.hpp"
#include "app/files/files.hpp"
#include "app/recovery/recovery.hpp"
#include "app/screens/viewer/empty_card.hpp"
#include "app/ui/job_view.hpp"
#include "app/ui/widgets.hpp"
#include "app/widgets/file_picker.hpp"
#include "app/widgets/page.hpp"
#include "app/widgets/region.hpp"
#include "app/widgets/script.hpp"
#include "core/doc_translate/format.hpp"
#include "core/document/io.hpp"

namespace app::screens::editor {

namespace sheet = widgets::sheet_editor;
using context::ToastKind;
namespace slides = widgets::slide_editor;
using app::editor::EditorBody;

EditorScreen::EditorScreen(app::editor::plain::PlainMaker make_plain) : m_make_plain(std::move(make_plain)) {}

// Gives null for sheets, slides and the placeholder bodies, so callers must check. The pointer
// belongs to m_body and dies with the next install.
EditorBody* EditorScreen::editor_body() {
    if (auto* rich = std::get_if<RichBody>(&m_body))
        return rich->get();
    if (auto* plain = std::get_if<PlainBodyPtr>(&m_body))
        return plain->get();
    return nullptr;
}

// The smart pointers are dereferenced unchecked: a rich or plain body must not be null once it is
// in m_body. Bodies without an editor of their own, such as an import under way, report false.
bool EditorScreen::has_unsaved_changes() const {
    if (const auto* rich = std::get_if<RichBody>(&m_body))
        return (*rich)->is_dirty();
    if (const auto* plain = std::get_if<PlainBodyPtr>(&m_body))
        return (*plain)->is_dirty();
    if (const auto* book = std::get_if<sheet::SheetEditor>(&m_body))
        return book->has_unsaved_changes();
    if (const auto* deck = std::get_if<slides::SlideEditor>(&m_body))
        return deck->has_unsaved_changes();
    return false;
}

// Counts the screen's own jobs. A sheet's or deck's save_job, a slide import and a running
// recovery copy do not make it true.
bool EditorScreen::busy() const { return m_opening || m_saving || m_printing || m_transliterating; }

// Only records the wish, because save needs the file dialogs that frame gets from its ui. The next
// frame takes m_save_for_quit, while the QuitRequest waits in m_pending for the outcome.
void EditorScreen::save_unsaved(context::AppCtx&) {
    if (!has_unsaved_changes())
        return;
    // A prompt on screen waited for another answer; the quit's own save may
    // raise its own (a lossy format, characters the encoding lacks).
    m_prompt.reset();
    m_pending = QuitRequest{};
    m_save_for_quit = true;
}

// Takes the first path and ignores the rest. Null dialogs are enough, since a request that already
// names its file shows no picker.
void EditorScreen::open_files(std::vector<fs::path> paths, context::AppCtx& ctx) {
    if (!paths.empty())
        request(OpenRequest{std::move(paths.front())}, ctx, nullptr);
}

void EditorScreen::request(Request request, context::AppCtx& ctx, platform::FileDialogs* dialogs) {
    if (std::holds_alternative<PickRequest>(request)) {
        // The picker first: "Don't save" followed by a dismissed picker would
        // leave the edits on screen but counted as saved.
        if (!dialogs)
            return;
        auto chosen = widgets::file_picker::pick_office_document(*dialogs, ctx.i18n);
        if (!chosen)
            return;
        // From here on the request names a file, so drops_document can test its path and carry_out
        // does not ask a second time.
        request = OpenRequest{std::move(*chosen)};
    }
    // A file another screen shows leaves this document open: nothing to ask.
    if (has_unsaved_changes() && drops_document(request)) {
        // The prompt takes ownership of the request; the document stays untouched until it is
        // answered.
        m_prompt = UnsavedPrompt{std::move(request)};
        return;
    }
    carry_out(std::move(request), ctx, dialogs);
}

// Close, quit and pick requests count as dropping the document. An open counts only if opens_here
// accepts its path for this screen.
bool EditorScreen::drops_document(const Request& request) {
    const auto* open_request = std::get_if<OpenRequest>(&request);
    return !open_request || opens_here(open_request->path);
}

// Does not look for unsaved edits itself: request and after_body_save settle that before calling.
// A quit merely raises m_close_window, which show reads after the frame is done. A pick without
// dialogs does nothing.
void EditorScreen::carry_out(Request request, context::AppCtx& ctx, platform::FileDialogs* dialogs) {
    if (auto* open_request = std::get_if<OpenRequest>(&request))
        open(open_request->path, ctx);
    else if (std::holds_alternative<CloseRequest>(request))
        close_document();
    else if (std::holds_alternative<QuitRequest>(request))
        m_close_window = true;
    else if (dialogs)
        if (auto chosen = widgets::file_picker::pick_office_document(*dialogs, ctx.i18n))
            open(*chosen, ctx);
}

// The member is emptied before the copy is discarded, so the next prepare_autosave builds a new
// autosaver for whatever document is current then. Without an autosaver this does nothing.
void EditorScreen::discard_autosave() {
    if (auto saver = std::exchange(m_autosaver, std::nullopt))
        saver->discard();
}

// The dialog is dropped along with the body it was opened over. Pointers and references into the
// old body are invalid after this call, so callers return or look the body up again.
void EditorScreen::install(Body body) {
    m_body = std::move(body);
    m_dialog.reset();
    ++m_body_number;
    // Takes the new workbook's own generation as the baseline; otherwise frame would see a
    // mismatch and take the workbook for one that had just been replaced.
    if (const auto* book = std::get_if<sheet::SheetEditor>(&m_body))
        m_sheet_generation = book->generation;
}

// Drops edits without asking, so callers must have dealt with them. Clearing m_opening also means
// that poll_open will not install the result of an open still under way.
void EditorScreen::close_document() {
    discard_autosave();
    m_preserved.clear();
    m_translate_panel.reset();
    m_prompt.reset();
    m_find = {};
    m_path.reset();
    m_target.reset();
    m_opened_as.reset();
    m_opening.reset();
    ++m_generation;
    install(EmptyBody{});
}

// Clears the same per-document state as close_document but leaves m_body in place and points
// m_path at the new file. m_target and m_opened_as stay empty until the format is known; poll_open
// fills them in for loaded documents.
void EditorScreen::reset(const fs::path& path, context::AppCtx& ctx) {
    discard_autosave();
    // A lookup that yields nothing counts as an empty list, and opening goes on.
    auto preserved = core::document::preserved::preserved_file(path);
    m_preserved = preserved ? std::move(*preserved) : std::vector<core::document::preserved::Preserved>{};
    ctx.remember(path);
    m_translate_panel.reset();
    m_prompt.reset();
    m_find = {};
    m_target.reset();
    m_opened_as.reset();
    m_opening.reset();
    m_path = path;
    ++m_generation;
}

// Emptying the cache makes soffice look for the tool again. The path is handed over as a copy, so
// it does not depend on m_path, which reset assigns.
void EditorScreen::check_again(context::AppCtx& ctx) {
    m_soffice.reset();
    if (m_path)
        open(fs::path(*m_path), ctx);
}

// Caches the answer even when the tool was not found: an empty m_soffice means "not looked yet",
// while a held empty path option means "looked, nothing there". Only the first leads to a lookup.
std::optional<fs::path> EditorScreen::soffice(context::AppCtx& ctx) {
    if (!m_soffice)
        m_soffice = ctx.kit().soffice();
    return *m_soffice;
}

template <typename Editor>
bool EditorScreen::after_body_save(Editor& editor, context::AppCtx& ctx, platform::FileDialogs& dialogs) {
    // A sheet or slides save runs as the editor's own job: the request that
    // waited for it goes ahead once that job ended clean, else it is dropped.
    if (!m_pending || editor.save_job)
        return false;
    // Emptied before the test below, so a request whose save failed cannot go ahead later after
    // some unrelated save.
    auto pending = std::exchange(m_pending, std::nullopt);
    if (editor.has_unsaved_changes())
        return false;
    discard_autosave();
    // This may replace m_body and destroy editor. The true result tells frame to return without
    // touching its pointer again.
    carry_out(std::move(*pending), ctx, &dialogs);
    return true;
}

void EditorScreen::show(ui::Ui& ui, context::AppCtx& ctx) {
    frame(ui, ctx);
    // Closing again passes the quit guard now that nothing is left unsaved.
    if (std::exchange(m_close_window, false))
        ui.platform().request_close();
}

void EditorScreen::frame(ui::Ui& ui, context::AppCtx& ctx) {
    clean_print_folder(ctx);
    // Must come before the body is looked up, because a finished job may install another one.
    poll_jobs(ctx);
    if (std::exchange(m_save_for_quit, false))
        save(ctx, ui.platform().dialogs());
    if (m_prompt)
        show_prompt(ui, ctx);
    if (const auto* missing = std::get_if<ToolMissingBody>(&m_body)) {
        const auto choice = dialogs::tool_missing(ui, ctx.i18n, missing->tool, m_path.value_or(fs::path()));
        if (choice.download)
            ctx.open_url("https://www.libreoffice.org/download/");
        // check_again can replace the body that missing points into, so the branch returns
        // straight after it.
        if (choice.check_again)
            check_again(ctx);
        return;
    }
    // Runs before the body is drawn, so edits made while drawing this frame are seen on the next
    // call.
    autosave(ui, ctx);
    if (std::holds_alternative<ImportingBody>(m_body)) {
        show_importing(ui, ctx);
        return;
    }
    auto& dialogs = ui.platform().dialogs();
    if (auto* deck = std::get_if<slides::SlideEditor>(&m_body)) {
        if (after_body_save(*deck, ctx, dialogs))
            return;
        // A deck that was dirty before drawing and clean after it no longer needs its recovery
        // copy.
        const bool dirty_before = deck->has_unsaved_changes();
        deck->show(ui, ctx);
        if (dirty_before && !deck->has_unsaved_changes())
            discard_autosave();
        return;
    }
    if (auto* book = std::get_if<sheet::SheetEditor>(&m_body)) {
        if (after_body_save(*book, ctx, dialogs))
            return;
        // Comparing dirty flags alone would miss a workbook replaced while clean: both are false,
        // and only the generation, say 4 against a remembered 3, tells them apart.
        const bool dirty_before = book->has_unsaved_changes();
        const sheet::Request asked = book->show(ui, ctx);
        // The sheet saved itself, or put a new workbook in its own place.
        if ((dirty_before && !book->has_unsaved_changes()) || book->generation != m_sheet_generation) {
            m_sheet_generation = book->generation;
            discard_autosave();
        }
        // Acted on last, since either request may destroy the workbook that book points to.
        if (asked == sheet::Request::Open)
            request(PickRequest{}, ctx, &dialogs);
        else if (asked == sheet::Request::Home)
            request(CloseRequest{}, ctx, &dialogs);
        return;
    }
    if (auto* page = std::get_if<TranslateBody>(&m_body)) {
        doc_translate::CtxPanelHost host(ctx);
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        // Centres a column of limited width. With 1200 available and px mapping one to one, the
        // width is 920 - 24 = 896 and the left offset (1200 - 896) / 2 = 152.
        const float width = std::max(std::min(avail.x, ui.px(920)) - ui.px(24), 0.0f);
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max((avail.x - width) / 2, 0.0f));
        // The height is kept at 1 or more because ImGui reads zero and negative child sizes as
        // "fill the remaining space".
        ImGui::BeginChild("editor.translate_page", ImVec2(width, std::max(avail.y - ui.px(24), 1.0f)));
        const auto action = (*page)->page_ui(ui, host);
        ImGui::EndChild();
        // Handled after EndChild, as both actions can destroy the page. Closing needs no prompt
        // because a translate page does not count as unsaved.
        if (action == doc_translate::PageAction::Another)
            request(PickRequest{}, ctx, &dialogs);
        else if (action == doc_translate::PageAction::Close)
            close_document();
        return;
    }
    if (std::holds_alternative<EmptyBody>(m_body)) {
        // A failed open leaves m_path set, so the card naming that file is shown then too, not
        // just while loading. The start page needs both path and job to be absent.
        if (!m_path && !m_opening)
            start_page(ui, ctx);
        else
            empty_state(ui, ctx);
        return;
    }
    show_text_body(ui, ctx);
}

void EditorScreen::poll_jobs(context::AppCtx& ctx) {
    poll_open(ctx);
    poll_save(ctx);
    poll_print(ctx);
    poll_transliteration(ctx);
    poll_image(ctx);
}

// Does nothing until the job yields a result. The job is cleared before the result is used, so an
// error also leaves the screen ready for another open.
void EditorScreen::poll_open(context::AppCtx& ctx) {
    if (!m_opening)
        return;
    m_opening->poll();
    auto result = m_opening->take_result();
    if (!result)
        return;
    m_opening.reset();
    if (!*result) {
        ctx.report(result->error());
        return;
    }
    if (!m_path)
        return;
    if (auto* rich = std::get_if<LoadedRich>(&**result)) {
        const auto format = static_cast<DocFormat>(rich->format);
        if (rich->imported)
            m_opened_as = OpenedImported{rich->format};
        else
            m_opened_as = OpenedNative{format};
        // m_target records where and in which format the document can be written back. Imported
        // files and RTFD leave it empty.
        if (!rich->imported && format != DocFormat::Rtfd)
            m_target.emplace(*m_path, SaveFormat::document(format));
        install(std::make_unique<app::editor::rich::RichEditor>(std::move(rich->document),
                                                                recovery::fnv1a(std::string_view("editor.rich"))));
        return;
    }
    auto& plain = std::get<LoadedPlain>(**result);
    m_opened_as = OpenedText{};
    // Without a maker there is no plain text editor to install: the user gets a notice and the
    // current body stays.
    if (!m_make_plain) {
        ctx.notify(ToastKind::Info, "drop.unsupported");
        return;
    }
    if (!plain.large)
        m_target.emplace(*m_path, SaveFormat::plain());
    const std::string extension = core::doc_translate::format::extension_of(*m_path).value_or("");
    // The raw bytes travel with the decoded text, because reopen_with later asks the body for
    // source_bytes to decode them in another encoding.
    auto body = m_make_plain(app::editor::plain::PlainSource{std::move(plain.decoded), std::move(plain.bytes),
                                                             plain.large,
                                                             recovery::fnv1a(std::string_view("editor.plain"))});
    // The maker may return null; stopping here keeps null pointers out of m_body, where
    // has_unsaved_changes would dereference them.
    if (!body)
        return;
    body->set_delimiter(app::editor::plain::delimiter_for_extension(extension));
    body->set_monospace(app::editor::plain::monospace_for_extension(extension));
    install(std::move(body));
}

void EditorScreen::poll_transliteration(context::AppCtx& ctx) {
    if (!m_transliterating)
        return;
    m_transliterating->job.poll();
    auto result = m_transliterating->job.take_result();
    if (!result)
        return;
    // Moved out and cleared first, so the error and stale paths below also leave room for a new
    // transliteration.
    const Transliterating done = std::move(*m_transliterating);
    m_transliterating.reset();
    if (!*result) {
        ctx.report(result->error());
        return;
    }
    // The body is fetched anew, as it may have changed while the job ran. If the texts were cut at
    // edit count 7 and the count is now 8, the result is refused.
    EditorBody* body = editor_body();
    // Texts cut from another document, or from this one before later edits,
    // would land in the wrong runs.
    if (done.stamp != stamp() || !body || body->edit_count() != done.counter) {
        ctx.notify(ToastKind::Info, "editor.translit_stale");
        return;
    }
    // A rich document takes the texts back as the list that run_texts cut. Plain text was sent as
    // a single string, so its first entry is the whole text; an empty result changes nothing.
    if (auto* rich = std::get_if<RichBody>(&m_body))
        (*rich)->update_texts(**result);
    else if (auto* plain = std::get_if<PlainBodyPtr>(&m_body); plain && !(*result)->empty())
        (*plain)->set_text(std::move((*result)->front()));
}

// Works on a snapshot of the texts, so editing can go on while the job runs. A read-only body, or
// a transliteration already under way, makes the call a no-op.
void EditorScreen::transliterate(core::translate::Transliteration direction, context::AppCtx& ctx) {
    EditorBody* body = editor_body();
    if (!body || m_transliterating || body->read_only())
        return;
    std::vector<std::string> texts;
    if (auto* rich = std::get_if<RichBody>(&m_body))
        texts = core::document::edit::run_texts((*rich)->document().blocks);
    else
        texts.push_back(body->plain_text());
    // Copied so that the job does not read the context's settings from another thread.
    auto settings = ctx.settings.translate;
    auto job = ctx.jobs.spawn(gated([settings, texts = std::move(texts), direction](core::JobContext& job) mutable {
        return core::runtime::Runtime::shared().block_on(
            widgets::script::transliterate_texts(settings, job, std::move(texts), direction));
    }));
    // The stamp and edit count describe the moment the texts were cut; poll_transliteration
    // compares both before applying the result.
    m_transliterating = Transliterating{std::move(job), stamp(), body->edit_count()};
}

// Decodes from the source bytes, not the current text, so edits would be lost. A dirty body
// therefore raises a prompt first.
void EditorScreen::reopen_with(core::text::Encoding encoding) {
    auto* plain = std::get_if<PlainBodyPtr>(&m_body);
    if (!plain)
        return;
    if ((*plain)->is_dirty()) {
        m_prompt = ReopenPrompt{encoding};
        return;
    }
    auto bytes = (*plain)->source_bytes();
    (*plain)->reopen(core::text::decode_with(bytes, encoding));
}

void EditorScreen::autosave(ui::Ui& ui, context::AppCtx& ctx) {
    recovery::Autosave::Serialiser serialise;
    if (!prepare_autosave(ctx, serialise))
        return;
    const auto now = ctx.clock().now();
    // A workbook is serialised and written on the blocking pool, its editor
    // holding every change of it off until the bytes are made: on a long
    // sheet that takes many frames' time.
    auto* book = std::get_if<sheet::SheetEditor>(&m_body);
    // Read before the tick, which may itself start an attempt. The workbook's read guard is then
    // added just for an attempt begun in this call, not again on each frame while it runs.
    const bool was_running = m_autosaver->attempt_running();
    auto ticked = book ? m_autosaver->tick_aside(now, true, std::move(serialise), ctx.jobs.runtime().blocking_pool())
                       : m_autosaver->tick(now, true, serialise);
    if (!ticked)
        ctx.fail(ticked.error().text());
    if (book && !was_running)
        if (auto reading = m_autosaver->reading())
            book->reads.add(std::move(*reading));
    // An idle window draws no frame: ask for the one that takes the outcome
    // of the running attempt, or the one in which the next copy is due.
    if (m_autosaver->attempt_running()) {
        ui.platform().request_repaint_after(std::chrono::milliseconds(15));
    } else if (const auto due = m_autosaver->due_at()) {
        // Rounded up so the frame does not arrive before the copy is due: 2.3 ms becomes 3 ms. An
        // overdue copy gives a negative wait, which is clamped to 0.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - now);
        ui.platform().request_repaint_after(std::clamp<std::chrono::milliseconds>(
            wait, std::chrono::milliseconds(0), recovery::Autosave::interval));
    }
}

// Goes through the same preparation as the timed copy, so a clean document or a plain text body
// writes nothing here either.
void EditorScreen::write_recovery(context::AppCtx& ctx) {
    recovery::Autosave::Serialiser serialise;
    if (prepare_autosave(ctx, serialise))
        (void)m_autosaver->flush(ctx.clock().now(), serialise); // nobody is left to be told of a failure
}

// On true, both serialise and m_autosaver are set. The serialisers capture raw pointers into
// m_body, so they must not run once the body has been replaced.
bool EditorScreen::prepare_autosave(context::AppCtx& ctx, recovery::Autosave::Serialiser& serialise) {
    if (!has_unsaved_changes() || std::holds_alternative<PlainBodyPtr>(m_body))
        return false;
    std::optional<recovery::RecoveryDoc> described;
    const std::string untitled(ctx.t("office_editor.untitled"));
    if (auto* rich = std::get_if<RichBody>(&m_body)) {
        // Recovery copies of rich text are DOCX whatever format was opened, so the description and
        // the serialiser must both name that format.
        described = m_path ? recovery::RecoveryDoc::for_path(*m_path, "docx")
                           : recovery::RecoveryDoc::untitled("untitled-docx", untitled, "docx");
        const auto* editor = rich->get();
        serialise = [editor] { return core::document::write(editor->document(), DocFormat::Docx); };
    } else if (auto* book = std::get_if<sheet::SheetEditor>(&m_body)) {
        // Macro and template workbooks keep their extension; everything else is recovered as xlsx.
        // A source ending in ods thus gives xlsx, one ending in xlsm stays xlsm, and a workbook
        // without a source becomes "untitled-xlsx".
        std::string extension = book->source ? core::doc_translate::format::extension_of(*book->source).value_or("") : "";
        if (extension != "xlsm" && extension != "xltx" && extension != "xltm")
            extension = "xlsx";
        described = book->source ? recovery::RecoveryDoc::for_path(*book->source, extension)
                                 : recovery::RecoveryDoc::untitled("untitled-" + extension, untitled, extension);
        serialise = [book] { return book->recovery_bytes(); };
    } else if (auto* deck = std::get_if<slides::SlideEditor>(&m_body)) {
        described = deck->path ? recovery::RecoveryDoc::for_path(*deck->path, deck->format)
                               : recovery::RecoveryDoc::untitled("untitled-" + deck->format, untitled, deck->format);
        // The deck delivers its bytes as a string, copied here into the byte vector a serialiser
        // returns. TRY passes a failure on to the autosaver.
        serialise = [deck]() -> core::Result<std::vector<std::byte>> {
            std::string bytes = TRY(deck->recovery_bytes());
            const auto* data = reinterpret_cast<const std::byte*>(bytes.data());
            return std::vector<std::byte>(data, data + bytes.size());
        };
    }
    if (!described)
        return false;
    // An existing autosaver keeps its first description, and the one just built is dropped. This
    // is why discard_autosave has to run whenever the document changes.
    if (!m_autosaver)
        m_autosaver.emplace(ctx.paths.data, std::move(*described));
    return true;
}

void EditorScreen::show_importing(ui::Ui& ui, context::AppCtx& ctx) {
    auto& importing = std::get<ImportingBody>(m_body);
    importing.job.poll();
    // Both outcomes replace the body and so destroy importing, hence the return before anything
    // more is drawn. A failed import closes the document, which also clears the path.
    if (auto result = importing.job.take_result()) {
        if (*result) {
            install(slides::SlideEditor::imported(**result, ctx));
        } else {
            ctx.report(result->error());
            close_document();
        }
        return;
    }
    widgets::page::page(ui, [&](ui::Ui& ui) {
        ui::label(ui, "editor.importing.name", m_path ? files::file_name(*m_path) : std::string());
        widgets::job_view::progress_labeled(ui, "editor.importing", ctx.i18n, importing.job, std::nullopt);
    });
}

void EditorScreen::start_page(ui::Ui& ui, context::AppCtx& ctx) {
    const auto& recent = m_recent.entries(ctx.ui.recent, ctx.clock().now());
    if (auto action = app::editor::start::start_page(ui, ctx.i18n, recent))
        start(std::move(*action), ctx, &ui.platform().dialogs());
}

void EditorScreen::start(app::editor::start::StartAction action, context::AppCtx& ctx, platform::FileDialogs* dialogs) {
    namespace start = app::editor::start;
    if (auto* made = std::get_if<start::NewDocument>(&action)) {
        // Only shown without a document, so nothing unsaved is closed here.
        if (made->family == start::Family::Word) {
            auto document = start::word_document(ctx.i18n, made->kind);
            close_document();
            // Set after close_document, which clears it. m_path stays empty, so the recovery copy
            // is described as untitled.
            m_opened_as = OpenedNative{DocFormat::Docx};
            install(std::make_unique<app::editor::rich::RichEditor>(std::move(document),
                                                                    recovery::fnv1a(std::string_view("editor.rich"))));
        } else if (made->family == start::Family::Sheet) {
            close_document();
            // The cast relies on the start page numbering its sheet kinds in the same order as
            // sheet::Template.
            install(sheet::SheetEditor::from_template(static_cast<sheet::Template>(made->kind), ctx));
        } else {
            close_document();
            install(slides::SlideEditor::blank(ctx));
        }
    } else if (auto* recent = std::get_if<start::OpenRecent>(&action)) {
        request(OpenRequest{recent->path}, ctx, dialogs);
    } else {
        request(PickRequest{}, ctx, dialogs);
    }
}

void EditorScreen::empty_state(ui::Ui& ui, context::AppCtx& ctx) {
    static constexpr files::FileKind kinds[] = {files::FileKind::Pdf, files::FileKind::Image,
                                                files::FileKind::Office, files::FileKind::Text};
    const auto& i18n = ctx.i18n;
    const std::string icon = widgets::glyph(0xEB1E);
    viewer::chrome::CardTexts texts{icon, i18n.t("editor.empty_title"), i18n.t("editor.empty_hint"),
                                    i18n.t("viewer.open"), i18n.t("viewer.recent")};
    const auto recent = files::recent_of(ctx.ui.recent, kinds, 6);
    std::optional<viewer::chrome::CardStatus> status;
    // The file name is shown whenever a path is set, the progress line only during loading. The
    // lambda reads m_opening when it is called, which is while the card below is drawn.
    if (m_path) {
        status.emplace();
        status->name = files::file_name(*m_path);
        if (m_opening)
            status->line = [this, &ctx](ui::Ui& ui) {
                widgets::job_view::progress_labeled(ui, "editor.open_status", ctx.i18n, *m_opening, std::nullopt);
            };
    }
    // The choice is only stored during drawing and acted on after the page is finished, because
    // request may show a picker or replace the document.
    std::optional<viewer::chrome::EmptyPick> pick;
    widgets::page::page(ui, [&](ui::Ui& ui) { pick = viewer::chrome::empty_card(ui, i18n, texts, recent, status); });
    if (!pick)
        return;
    if (auto* chosen = std::get_if<viewer::chrome::PickRecent>(&*pick))
        request(OpenRequest{chosen->path}, ctx, &ui.platform().dialogs());
    else
        request(PickRequest{}, ctx, &ui.platform().dialogs());
}

} // namespace app::screens::editor
