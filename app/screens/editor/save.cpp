// Save, Save as, the save jobs and what their results do, and the prompts.
#include <imgui.h>

#include "app/context/app_ctx.hpp"
#include "app/dialogs/dialog.hpp"
#include "app/files/files.hpp"
#include "app/screens/editor/editor_screen.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/modal.hpp"
#include "app/ui/widgets.hpp"
#include "app/widgets/file_picker.hpp"
#include "core/document/io.hpp"
#include "core/disk/replace_file.hpp"
#include "core/plain_text/plain_text.hpp"
#include "core/text/encode.hpp"

namespace app::screens::editor {

namespace sheet = widgets::sheet_editor;
namespace slides = widgets::slide_editor;
using context::ToastKind;

namespace {

// The kinds by their catalog entries, as the lossy prompt lists them.
std::string loss_names(const core::document::Losses& losses, context::AppCtx& ctx) {
    // Stays empty when the only loss is unwritable_content, so callers that build a sentence from
    // it must allow for that.
    std::string kinds;
    for (const auto& entry : losses.entries()) {
        if (*entry.kind == core::document::unwritable_content)
            continue;  // the hint says as much
        // Tests the text built so far, not the index: if the first entry is skipped above, the
        // second still starts without a separator.
        if (!kinds.empty())
            kinds += ctx.t("editor.lossy_separator");
        // A kind with no catalog entry falls back to the core's own description, which also takes
        // the count.
        const std::string key = "loss." + std::string(entry.kind->key);
        if (auto named = ctx.i18n.get(key))
            kinds += *named;
        else
            kinds += core::document::describe(*entry.kind, entry.count);
    }
    return kinds;
}

std::string lossy(const fs::path& path) { return path.string(); }

} // namespace

// Sheets and decks save through their own editors; only the rich and plain bodies go on to
// m_target, save_to and the job that poll_save follows.
void EditorScreen::save(context::AppCtx& ctx, platform::FileDialogs& dialogs) {
    if (auto* book = std::get_if<sheet::SheetEditor>(&m_body)) {
        // A pending request waits in show until the sheet reports itself clean.
        if (book->save(ctx, dialogs) && !book->has_unsaved_changes())
            discard_autosave();
        return;
    }
    if (auto* deck = std::get_if<slides::SlideEditor>(&m_body)) {
        if (deck->path)
            deck->save_to(*deck->path, ctx);
        else
            deck->save_as(ctx, dialogs);
        return;
    }
    // m_target is set by an earlier successful save, among others; without one the user has to
    // choose a path first.
    if (m_target)
        save_to(m_target->first, m_target->second, false, ctx);
    else
        save_as(ctx, dialogs);
}

// Asks for a path and format, then hands both to save_to. Nothing of the screen's path or target
// changes here: poll_save does that once the file is written.
void EditorScreen::save_as(context::AppCtx& ctx, platform::FileDialogs& dialogs) {
    const bool rich = std::holds_alternative<RichBody>(m_body);
    if (!rich && !std::holds_alternative<PlainBodyPtr>(m_body))
        return;
    const fs::path source = m_path.value_or(fs::path(std::string(ctx.t("office_editor.untitled"))));
    const std::vector<SaveFormat> targets = rich ? rich_targets(soffice(ctx).has_value())
                                                 : std::vector<SaveFormat>{SaveFormat::plain()};
    // The format last saved to wins; otherwise the first target, which is Docx for a rich body.
    const SaveFormat preferred = m_target ? m_target->second : targets.front();
    std::string extension(preferred.extension());
    // Plain text keeps the extension it came with: "notes.log" gives ".log", then "log", while
    // "README" has none and gets "txt".
    if (preferred.kind() == SaveFormat::Kind::Plain) {
        extension = source.extension().string();
        extension = extension.empty() ? "txt" : extension.substr(1);
    }
    // Same folder and stem, new extension: "docs/notes.md" with Docx preferred is offered as
    // "docs/notes.docx".
    const fs::path suggested = source.parent_path() / (lossy(source.stem()) + "." + extension);
    platform::DialogSpec spec;
    for (const SaveFormat& format : targets) {
        const std::string filter(format.filter_extension());
        spec.filters.push_back({std::string(ctx.t("editor.format_" + filter)), {filter}});
    }
    const auto chosen = widgets::file_picker::save_dialog(dialogs, std::move(spec), suggested);
    // Given up: what waited for this save (a close, a quit) waits no more.
    if (!chosen) {
        m_pending.reset();
        return;
    }
    SaveFormat format = preferred;
    // The typed extension decides the format of a rich body: "report.odt" gives "odt" and so Odt,
    // even if Docx was preferred. An unknown or absent one keeps the preferred format. A plain
    // body stays plain whatever is typed.
    if (rich) {
        const std::string typed = chosen->extension().string();
        // The empty case is kept apart because substr(1) throws on an empty string.
        if (auto known = SaveFormat::from_extension(typed.empty() ? typed : typed.substr(1)))
            format = *known;
    }
    // Not forced, so a newly chosen format goes through its own loss check.
    save_to(*chosen, format, false, ctx);
}

// Checks what the save would lose, then spawns the write. Without force a loss stops here with
// m_prompt set and nothing written; answer calls again with force once the user agrees. Success or
// failure of the write itself shows up only in poll_save.
void EditorScreen::save_to(const fs::path& path, SaveFormat format, bool force, context::AppCtx& ctx) {
    if (auto* rich = std::get_if<RichBody>(&m_body)) {
        const auto& document = (*rich)->document();
        const auto doc_format = format.doc_format();
        // Pdf and Doc have no doc_format, so they are never asked about beforehand; what a PDF
        // export loses comes back in the job's report.
        if (!force && doc_format) {
            if (auto losses = core::document::losses_as(document, *doc_format); !losses.empty()) {
                m_prompt = LossyPrompt{format, path, std::move(losses)};
                return;
            }
        }
        const std::optional<fs::path> program =
            format.kind() == SaveFormat::Kind::Doc ? soffice(ctx) : std::optional<fs::path>();
        // The job gets its own copy of the document, so the user can go on editing while it is
        // written.
        auto job = ctx.jobs.spawn(
            gated([document = core::document::Document(document), path, format, program](core::JobContext& job)
                      -> core::Result<Saved> {
                auto report = TRY(save_document(document, path, format, program, job.cancel));
                return Saved{path, format, report};
            }));
        // The stamp tells poll_save whether the same document is still open, and the edit count
        // which state was written. Edits made while the job runs therefore still count as unsaved.
        m_saving = Saving{std::move(job), stamp(), (*rich)->edit_count()};
        return;
    }
    auto* plain = std::get_if<PlainBodyPtr>(&m_body);
    if (!plain)
        return;
    auto& body = **plain;
    core::text::Bytes bytes;
    // The user agreed to UTF-8 in the unmappable prompt. The body's own encoding is switched, not
    // just this write's, so later saves take the UTF-8 branch below; the other fields of the file
    // encoding are kept.
    if (force && !body.file_encoding().encoding.is_utf8()) {
        core::text::FileEncoding encoding = body.file_encoding();
        encoding.encoding = core::text::Encoding::utf8();
        body.set_file_encoding(encoding);
        bytes = core::text::encode(body.plain_text(), encoding);
    } else if (body.file_encoding().encoding.is_utf8()) {
        // UTF-8 holds every character; an untouched line keeps the bytes it was read from,
        // and the unreadable bytes of an edited one are named before they become U+FFFD.
        const auto text = body.plain_text();
        if (!force) {
            const auto document = core::document::text::document_of(text, body.file_encoding(), body.source_bytes());
            if (auto losses = core::document::losses_as(document, core::document::DocFormat::Text); !losses.empty()) {
                m_prompt = LossyPrompt{format, path, std::move(losses)};
                return;
            }
        }
        bytes = core::document::text::encode_keeping(text, body.file_encoding(), body.source_bytes());
    } else {
        // Fails when the file's encoding lacks some of the characters; the prompt then carries
        // their count and offers UTF-8 instead.
        auto encoded = core::text::encode_checked(body.plain_text(), body.file_encoding());
        if (!encoded) {
            m_prompt = UnmappablePrompt{encoded.error().count, path};
            return;
        }
        bytes = std::move(*encoded);
    }
    // The encoding is already done here, so the job owns finished bytes and only replaces the
    // file.
    auto job = ctx.jobs.spawn(gated([bytes = std::move(bytes), path, format](core::JobContext&)
                                        -> core::Result<Saved> {
        TRY(core::disk::replace_file(path, bytes));
        return Saved{path, format, {}};
    }));
    m_saving = Saving{std::move(job), stamp(), body.edit_count()};
}

// Does nothing until the job has a result, then applies it to the screen: the saved mark, the
// target and path, the messages and last the request that waited for the save.
void EditorScreen::poll_save(context::AppCtx& ctx) {
    if (!m_saving)
        return;
    m_saving->job.poll();
    auto result = m_saving->job.take_result();
    if (!result)
        return;
    // Moved out before the reset, since the stamp and edit count are still needed below.
    const Saving done = std::move(*m_saving);
    m_saving.reset();
    if (!*result) {
        // After a failed write the waiting close or quit must not go ahead: the edits exist only
        // in the editor.
        m_pending.reset();
        ctx.report(result->error());
        return;
    }
    const auto& [saved, format, report] = **result;
    // A PDF is a side copy: the path, target and unsaved mark stay, so after exporting
    // "report.docx" the next Save still writes the docx.
    const bool export_only = format.kind() == SaveFormat::Kind::Pdf;
    if (done.stamp != stamp()) {
        // Another document is open now: only the file list learns of the save.
        if (!export_only)
            ctx.remember(saved);
        m_pending.reset();
    } else if (!export_only) {
        discard_autosave();
        // Marks the state counted when the job was spawned, not the present one.
        if (auto* body = editor_body())
            body->mark_saved_at(done.counter);
        // From here on Save writes to this path in this format without asking.
        m_target.emplace(saved, format);
        m_path = saved;
        // Doc has no doc_format, so saving as .doc leaves m_opened_as as it was.
        if (auto doc_format = format.doc_format(); doc_format && std::holds_alternative<RichBody>(m_body))
            m_opened_as = OpenedNative{*doc_format};
        ctx.remember(saved);
    }
    ctx.toasts.push(ToastKind::Success, ctx.i18n.tf("editor.saved", {{"name", files::file_name(saved)}}));
    // What only writing could tell, in the list `doc convert` prints.
    if (const auto lost = report.lost(); !lost.empty())
        ctx.toasts.push(ToastKind::Info, ctx.i18n.tf("editor.lossy_list", {{"kinds", loss_names(lost, ctx)}}));
    // What waited for the save goes ahead only once nothing is left unsaved:
    // an export or a save the user typed past keeps the document open.
    if (auto pending = std::exchange(m_pending, std::nullopt); pending && !has_unsaved_changes())
        carry_out(std::move(*pending), ctx, nullptr);
}

void EditorScreen::answer(Answer answer, context::AppCtx& ctx, platform::FileDialogs& dialogs) {
    // Taken out before acting, because the save started below may set a new m_prompt that must
    // survive.
    auto prompt = std::exchange(m_prompt, std::nullopt);
    if (!prompt)
        return;
    if (answer == Answer::Cancel) {
        m_pending.reset();
        return;
    }
    if (auto* unsaved = std::get_if<UnsavedPrompt>(&*prompt)) {
        if (answer == Answer::Save) {
            // Set before save, which may clear it again if the file dialog is given up. Otherwise
            // it outlives a further lossy or unmappable prompt and is carried out by poll_save.
            m_pending = std::move(unsaved->request);
            save(ctx, dialogs);
        } else if (answer == Answer::Discard) {
            // The edits are dropped only with the document: a file another
            // screen shows leaves them here, still unsaved.
            if (drops_document(unsaved->request)) {
                // Either way nothing is left unsaved when the request is carried out: an editor
                // body is marked saved, another kind of body is replaced.
                if (auto* body = editor_body())
                    body->mark_saved();
                else
                    install(EmptyBody{});
            }
            carry_out(std::move(unsaved->request), ctx, &dialogs);
        }
    } else if (auto* lossy_prompt = std::get_if<LossyPrompt>(&*prompt)) {
        if (answer == Answer::Proceed)
            save_to(lossy_prompt->path, lossy_prompt->format, true, ctx);
        else if (answer == Answer::SaveAs)
            save_as(ctx, dialogs);
    } else if (auto* unmappable = std::get_if<UnmappablePrompt>(&*prompt)) {
        if (answer == Answer::Proceed)
            save_to(unmappable->path, SaveFormat::plain(), true, ctx);
    } else if (auto* reopen = std::get_if<ReopenPrompt>(&*prompt)) {
        // Decodes the bytes first read from the file again in the chosen encoding, so edits made
        // since are lost; hence only Discard leads here.
        if (auto* plain = std::get_if<PlainBodyPtr>(&m_body); plain && answer == Answer::Discard)
            (*plain)->reopen(core::text::decode_with((*plain)->source_bytes(), reopen->encoding));
    }
}

// Picks the texts and the answer behind each button by prompt type, then draws them all in one
// modal. m_prompt must hold a value: it is dereferenced without a test.
void EditorScreen::show_prompt(ui::Ui& ui, context::AppCtx& ctx) {
    const std::string name = m_path ? files::file_name(*m_path) : std::string();
    std::string title, hint, primary, secondary;
    // The defaults suit the unsaved prompt; the other branches override them.
    Answer primary_answer = Answer::Save, secondary_answer = Answer::Discard;
    if (std::holds_alternative<UnsavedPrompt>(*m_prompt)) {
        title = ctx.i18n.tf("editor.unsaved_title", {{"name", name}});
        hint = ctx.t("editor.unsaved_hint");
        primary = ctx.t("editor.save");
        secondary = ctx.t("editor.discard");
    } else if (const auto* lossy_prompt = std::get_if<LossyPrompt>(&*m_prompt);
               lossy_prompt && std::holds_alternative<PlainBodyPtr>(m_body)) {
        // A plain text loses no formatting: only the unreadable bytes of the lines it writes anew.
        title = ctx.t("editor.unreadable_title");
        hint = ctx.i18n.tf("editor.unreadable_hint",
                           {{"count", std::to_string(lossy_prompt->losses.count(core::document::invalid_bytes))}});
        primary = ctx.t("editor.save_anyway");
        primary_answer = Answer::Proceed;
        secondary = ctx.t("editor.save_as");
        secondary_answer = Answer::SaveAs;
    } else if (lossy_prompt) {
        title = ctx.t("editor.lossy_title");
        hint = ctx.i18n.tf("editor.lossy_hint", {{"format", std::string(lossy_prompt->format.filter_extension())}});
        // Empty if the hint already covers the only loss, and then no list line is added.
        const std::string kinds = loss_names(lossy_prompt->losses, ctx);
        if (!kinds.empty())
            hint += "\n" + ctx.i18n.tf("editor.lossy_list", {{"kinds", kinds}});
        primary = ctx.t("editor.save_anyway");
        primary_answer = Answer::Proceed;
        secondary = ctx.t("editor.save_as");
        secondary_answer = Answer::SaveAs;
    } else if (const auto* unmappable = std::get_if<UnmappablePrompt>(&*m_prompt)) {
        // No secondary text is set, which leaves this prompt with two buttons: save as UTF-8 and
        // cancel.
        title = ctx.t("editor.unmappable_title");
        hint = ctx.i18n.tf("editor.unmappable_hint", {{"count", std::to_string(unmappable->count)}});
        primary = ctx.t("editor.save_utf8");
        primary_answer = Answer::Proceed;
    } else {
        // Reopening drops the edits: the unsaved question without its Save.
        title = ctx.i18n.tf("editor.unsaved_title", {{"name", name}});
        hint = ctx.t("editor.unsaved_hint");
        primary = ctx.t("editor.discard");
        primary_answer = Answer::Discard;
    }
    ui.modals().begin(ui, "editor.prompt", 440);
    dialogs::title(ui, "editor.prompt.title", title);
    dialogs::weak_text(ui, "editor.prompt.hint", hint);
    dialogs::space(ui, 12);
    std::optional<Answer> chosen;
    if (widgets::primary_button(ui, "editor.prompt.primary", primary))
        chosen = primary_answer;
    if (!secondary.empty()) {
        ImGui::SameLine();
        if (ui::button(ui, "editor.prompt.secondary", secondary))
            chosen = secondary_answer;
    }
    ImGui::SameLine();
    if (ui::button(ui, "editor.prompt.cancel", ctx.t("common.cancel")))
        chosen = Answer::Cancel;
    // Closing the modal any other way counts as Cancel, unless a button was pressed in the same
    // frame.
    if (ui.modals().end(ui) && !chosen)
        chosen = Answer::Cancel;
    // Acts only after the modal has ended, as answer clears m_prompt and may open a file dialog.
    if (chosen)
        answer(*chosen, ctx, ui.platform().dialogs());
}

} // namespace app::screens::editor
