/*
 * Runs the models screen frame by frame: background jobs are polled first, then the page is drawn
 * from the last good snapshot, and last the chosen row action and the batch dialog are handled.
 * Loading, importing and removing run as jobs that own their manager and data, and a finished one
 * leads to a fresh load of the snapshot. Downloads live in the host's queue, which the rows read
 * directly, so their state shows without a reload. Requests put into that queue here are followed
 * by a call of pump with the manager and the runner.
 */
#include "app/screens/models/models_screen.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>
#include <imgui.h>

#include "app/files/files.hpp"
#include "app/screens/languages/pack_panel.hpp"
#include "app/screens/languages/tinted.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/draw.hpp"
#include "app/ui/modal.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/widgets.hpp"
#include "app/widgets/file_picker.hpp"
#include "app/widgets/form.hpp"
#include "app/widgets/page.hpp"
#include "app/widgets/region.hpp"
#include "core/text/utf8.hpp"

namespace app::screens::models {

namespace {

using core::tessdata::CatalogEntry;
using core::tessdata::InstalledModel;
using core::tessdata::UpdateCheck;

constexpr ImU32 error_red = IM_COL32(220, 38, 38, 255);
constexpr ImU32 success_green = IM_COL32(22, 163, 74, 255);

ImU32 accent(const ui::Ui& ui) { return widgets::packed(theme::accent(ui.visuals().dark)); }

std::string with_icon(char32_t glyph, std::string_view text) { return widgets::glyph(glyph) + "  " + std::string(text); }

bool icon_button(ui::Ui& ui, std::string_view id, char32_t glyph, std::string_view text, bool enabled = true,
                 std::string_view hover = {}) {
    const bool clicked = ui::button(ui, id, with_icon(glyph, text), enabled ? ui::Enabled::Yes : ui::Enabled::No);
    // AllowWhenDisabled keeps the tooltip on a disabled button as well. The precision in the
    // format is needed because a string_view need not end in a null character.
    if (!hover.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%.*s", static_cast<int>(hover.size()), hover.data());
    return clicked;
}

// Places the next item so that it ends `width` pixels before the right edge.
void from_right(float& edge, float width) {
    // edge is a running position that moves left with each item. With an edge of 800, a width of
    // 100 and a spacing of 8, the item starts at 700 and edge becomes 692; a bar of 160 after it
    // starts at 532. Callers therefore draw the rightmost item first.
    edge -= width;
    ImGui::SameLine();
    ImGui::SetCursorPosX(edge);
    edge -= ImGui::GetStyle().ItemSpacing.x;
}

// Both ends are passed, so the view needs no terminating null.
float text_width(std::string_view text) { return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x; }

} // namespace

// Code and variant are joined into one key, so an update known for the "fast" copy of a language
// is not reported for its "best" copy. A check with the right key but another status is passed
// over.
std::optional<UpdateCheck> available_update(const std::vector<UpdateCheck>& checks, std::string_view code,
                                            std::string_view variant) {
    const std::string key = core::downloads::update_key(code, variant);
    for (const UpdateCheck& check : checks)
        if (check.key() == key && check.status == core::downloads::UpdateStatus::Available)
            return check;
    return std::nullopt;
}

// Leaves out updates that the queue already holds, so "Update all" counts only what a click would
// newly add.
std::vector<UpdateCheck> pending_updates(const std::vector<UpdateCheck>& checks, const downloads::ModelDownloads& queue) {
    std::vector<UpdateCheck> out;
    for (const UpdateCheck& check : checks)
        if (check.status == core::downloads::UpdateStatus::Available && !queue.is_pending(check.key()))
            out.push_back(check);
    return out;
}

core::Result<std::vector<InstalledModel>> import_models(const core::tessdata::ModelManager& manager,
                                                        const std::vector<std::filesystem::path>& paths,
                                                        const core::JobContext& ctx) {
    std::vector<InstalledModel> imported;
    for (const auto& path : paths) {
        // Cancelling takes effect between two paths. It ends the whole import with an error, as a
        // failed path does, and the list gathered so far is not returned.
        TRY(ctx.cancel.check());
        // A model file is imported as a custom model under its file name without the extension.
        // Whatever else was passed, such as an archive or a folder, is treated as a pack and may
        // yield several models.
        if (files::kind_of(path) == files::FileKind::OcrModel) {
            imported.push_back(TRY(manager.import_custom(path, files::stem(path))));
        } else {
            for (InstalledModel& model : TRY(manager.import_pack(path)))
                imported.push_back(std::move(model));
        }
    }
    return imported;
}

void ModelsScreen::refresh(ModelsHost& host) {
    // A replaced refresh runs on, but its result is no longer read.
    m_loading.emplace(host.runner().spawn(
        [manager = host.model_manager()](core::JobContext&) { return Snapshot::load(manager); }));
}

// The job owns the paths and its own manager, so it does not depend on the screen's data while it
// runs. The text key stored beside it is the one show passes to the host on success.
void ModelsScreen::start_task(ModelsHost& host, std::vector<std::filesystem::path> paths) {
    m_tasks.push_back({host.runner().spawn([manager = host.model_manager(), paths = std::move(paths)](
                                               core::JobContext& ctx) { return import_models(manager, paths, ctx); }),
                       "models.imported"});
}

// Returns an empty list only to have the same result type as an import, so that both kinds of job
// fit into m_tasks and are finished by the same loop.
void ModelsScreen::remove(ModelsHost& host, InstalledModel model) {
    m_tasks.push_back({host.runner().spawn([manager = host.model_manager(), model = std::move(model)](
                                               core::JobContext&) -> core::Result<std::vector<InstalledModel>> {
                           TRY(manager.remove(model));
                           return std::vector<InstalledModel>{};
                       }),
                       "models.removed"});
}

// Files that are not OCR models are dropped here; if none is left, no task starts and nothing is
// reported.
void ModelsScreen::open_files(const std::vector<std::filesystem::path>& paths, ModelsHost& host) {
    const files::FileKind kind = files::FileKind::OcrModel;
    auto kept = widgets::file_picker::accepted(paths, std::span(&kind, 1));
    if (!kept.empty())
        start_task(host, std::move(kept));
}

void ModelsScreen::show(ui::Ui& ui, ModelsHost& host) {
    // Only the first frame finds no load. From here on m_loading holds a value, which the
    // dereferences below rely on.
    if (!m_loading)
        refresh(host);
    // Compares the queue's count of finished downloads with the one seen in the last frame. A
    // difference, however large, leads to one reload further down.
    const std::uint64_t counter = host.downloads().finished();
    bool changed = counter != m_downloads_seen;
    m_downloads_seen = counter;
    m_loading->poll();
    // Three things must hold: the job has ended, it left a result, and that result is a success.
    // After a failed load the previous snapshot stays as it was.
    if (m_loading->finished() && m_loading->result() && *m_loading->result()) {
        m_snapshot = **m_loading->result();
        m_has_snapshot = true;
    }
    // The iterator moves on only for a running task; for an ended one, erase already returns the
    // next position.
    for (auto it = m_tasks.begin(); it != m_tasks.end();) {
        it->handle.poll();
        if (!it->handle.finished()) {
            ++it;
            continue;
        }
        // An ended task without a result is dropped silently. Success and failure are both
        // followed by a reload, since changed is set in either case.
        if (auto outcome = it->handle.take_result(); outcome && *outcome)
            host.notify_success(it->done_key);
        else if (outcome)
            host.report(outcome->error());
        it = m_tasks.erase(it);
        changed = true;
    }
    // Runs after the polling, so several tasks and downloads that end in the same frame share one
    // reload.
    if (changed)
        refresh(host);

    const i18n::I18n& i18n = host.i18n();
    // Rows only note what was clicked. It is applied after the page is drawn, so the queue does
    // not change between two rows of one frame.
    std::optional<RowAction> action;
    widgets::page::page(ui, [&](ui::Ui& ui) {
        widgets::heading(ui, "models.heading", widgets::glyph(0xE20C), i18n.t("nav.models"), i18n.t("nav.models_hint"));
        ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, ui.px(18));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(ui.px(10), ui.px(10)));
        ImGui::PushStyleColor(ImGuiCol_ChildBg, widgets::packed(ui.visuals().panel_fill));
        ImGui::BeginChild("models.offline", ImVec2(0, ui.px(150)), true, ImGuiWindowFlags_NoScrollbar);
        offline_section(ui, host);
        ImGui::EndChild();
        ImGui::PopStyleColor();
        // Takes back both style variables pushed above; the count has to follow the number of
        // pushes.
        ImGui::PopStyleVar(2);
        ImGui::Dummy(ImVec2(0, ui.px(24)));
        host.spell_panel(ui);
        ImGui::Dummy(ImVec2(0, ui.px(24)));

        // The pointers lead into m_snapshot.catalog. They hold because the snapshot is replaced
        // only in the polling part above, before drawing begins.
        std::vector<const CatalogEntry*> recommended;
        for (const std::string& code : host.recommended_ocr()) {
            const auto entry = std::ranges::find(m_snapshot.catalog, code, &CatalogEntry::code);
            // Codes that the catalog lacks are skipped, as are languages with an installed copy,
            // where a "pack" or "custom" copy counts as well.
            if (entry != m_snapshot.catalog.end() && !app::model_state::model_status(m_snapshot.installed, code, variant))
                recommended.push_back(&*entry);
        }
        if (!recommended.empty()) {
            widgets::section_title(ui, "models.recommended", i18n.t("models.recommended"));
            widgets::hint(ui, "models.recommended-hint", i18n.t("models.recommended_hint"));
            // The same language can also appear in the full list below, so the prefix keeps the
            // identifiers of its two rows apart.
            for (const CatalogEntry* entry : recommended)
                row(ui, host, *entry, "models.recommended.", action);
            ImGui::Dummy(ImVec2(0, ui.px(24)));
        }

        widgets::section_title(ui, "models.languages", i18n.t("models.languages"));
        ImGui::BeginChild("models.search-box", ImVec2(ui.px(280), ui.px(44)), false, ImGuiWindowFlags_NoScrollbar);
        widgets::form::text_field(ui, "models.search", {.text = search, .hint = i18n.t("models.search")});
        ImGui::EndChild();
        ImGui::SameLine();
        ui::label(ui, "models.variant", i18n.t("ocr.variant"));
        // A click changes variant at once: the update bar and the list below already use the new
        // value in this frame, while the recommended rows above were drawn with the former one.
        for (const auto& [value, key] : {std::pair{"best", "ocr.variant_best"}, std::pair{"fast", "ocr.variant_fast"}}) {
            ImGui::SameLine();
            const std::string label = fmt::format("{}##models.variant.{}", i18n.t(key), value);
            const theme::ControlOutline outline(ui);
            if (ImGui::RadioButton(label.c_str(), variant == value))
                variant = value;
            ui.probes().record({fmt::format("models.variant.{}", value), ui::Role::Checkbox, std::string(i18n.t(key)),
                                widgets::item_rect(), true, false, false, variant == value});
        }
        ImGui::Dummy(ImVec2(0, ui.px(12)));
        update_bar(ui, host);
        if (host.downloads().batch_progress() || !host.downloads().failures().empty()) {
            ImGui::Dummy(ImVec2(0, ui.px(12)));
            batch_status(ui, host);
        }
        ImGui::Dummy(ImVec2(0, ui.px(12)));
        // A refresh after each finished download keeps the last list on screen; the rows read the queue
        // themselves, so a failed row shows its mark and Retry without waiting for the reload.
        const bool loaded = m_loading->finished() && m_loading->result() && *m_loading->result();
        // A first load and a failed load both end in the status line below. The failed one does so
        // even when an older snapshot exists, because a finished job without a value meets neither
        // condition.
        if (loaded || (!m_loading->finished() && m_has_snapshot)) {
            for (const InstalledModel& model : m_snapshot.uncatalogued()) {
                const std::string id = "models.custom." + model.code;
                ImGui::PushFont(ui.font(ui::Family::Strong, ui::text_size::body));
                ui::label(ui, id + ".code", model.code);
                ImGui::PopFont();
                ImGui::SameLine();
                weak_label(ui, id + ".kind", i18n.t("models.custom"));
                const std::string text = with_icon(0xE4A6, i18n.t("models.remove"));
                float edge = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
                from_right(edge, ui::button_size(ui, text).x);
                // These models have no catalog entry to build a RowAction from, so the removal
                // starts directly. remove takes its own copy, because the list being looped over
                // is a temporary.
                if (ui::button(ui, id + ".remove", text))
                    remove(host, model);
                ImGui::Separator();
            }
            for (const CatalogEntry& entry : m_snapshot.catalog)
                if (app::model_state::catalog_matches(entry, search))
                    row(ui, host, entry, "models.row.", action);
        } else {
            widgets::job_view::inline_status(ui, "models.loading", host, *m_loading);
        }
    });
    if (action)
        apply(host, *action);
    if (batch)
        batch_dialog(ui, host);
}

void ModelsScreen::offline_section(ui::Ui& ui, ModelsHost& host) {
    const i18n::I18n& i18n = host.i18n();
    widgets::section_title(ui, "models.offline-title", i18n.t("models.offline_title"));
    widgets::hint(ui, "models.offline-hint", i18n.t("models.offline_hint"));
    // Imports and removals share this list, so either one replaces the import buttons with the
    // progress of the task added last. The buttons return once the list is empty.
    if (!m_tasks.empty()) {
        widgets::job_view::progress(ui, "models.task", i18n, m_tasks.back().handle);
        return;
    }
    std::vector<std::filesystem::path> paths;
    if (auto pack = widgets::pack_panel::import_buttons(ui, i18n))
        paths.push_back(std::move(*pack));
    if (icon_button(ui, "models.import-custom", 0xE236, i18n.t("models.import_custom"))) {
        const files::FileKind kind = files::FileKind::OcrModel;
        auto picked = widgets::file_picker::pick_files(ui.platform().dialogs(), i18n, std::span(&kind, 1), true);
        if (!picked.empty())
            paths = std::move(picked);
    }
    if (!paths.empty())
        start_task(host, std::move(paths));
}

// Draws one language with exactly one of five states, tested in this order: downloading, queued,
// failed, installed, not installed. A language that is being updated thus shows its progress
// rather than its installed copy.
void ModelsScreen::row(ui::Ui& ui, ModelsHost& host, const CatalogEntry& entry, std::string_view id_prefix,
                       std::optional<RowAction>& action) {
    const i18n::I18n& i18n = host.i18n();
    const std::string id = std::string(id_prefix) + entry.code;
    const auto installed = app::model_state::model_status(m_snapshot.installed, entry.code, variant);
    // The queue is asked under the variant of the copy that is really there. With "best" chosen
    // and only a "pack" copy installed, the update is queued as "pack", and looking for "best"
    // would miss it.
    const std::string key_variant = installed ? installed->variant : variant;
    auto& queue = host.downloads();

    ImGui::BeginGroup();
    ImGui::PushFont(ui.font(ui::Family::Strong, ui::text_size::body));
    ui::label(ui, id + ".name", entry.name);
    ImGui::PopFont();
    weak_label(ui, id + ".code", entry.code + " \u00B7 " + entry.script);
    ImGui::EndGroup();
    const float row_top = ImGui::GetItemRectMin().y;
    (void)row_top;
    float edge = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
    const std::string needs_internet(i18n.t("common.needs_internet"));

    if (const auto* job = queue.job(entry.code, key_variant)) {
        const std::string cancel = widgets::glyph(0xE4F6);
        from_right(edge, ui::button_size(ui, cancel).x);
        // Cancelling goes straight to the job and needs no RowAction, since nothing new is put
        // into the queue.
        if (ui::button(ui, id + ".cancel", cancel))
            job->handle.cancel();
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", std::string(i18n.t("job.cancel")).c_str());
        const auto& progress = job->handle.progress();
        // The bar stays at 0 until a total is known; 30 of 120 then gives 0.25.
        const float fraction = progress && progress->total ? static_cast<float>(progress->done) / progress->total : 0.0f;
        from_right(edge, ui.px(160));
        widgets::usage_bar(ui, id + ".bar", ui.px(160), fraction, theme::accent(ui.visuals().dark));
    } else if (queue.is_queued(entry.code, key_variant)) {
        const std::string_view text = i18n.t("models.queued");
        from_right(edge, text_width(text));
        weak_label(ui, id + ".queued", text);
    } else if (const auto* error = queue.failure(entry.code, key_variant)) {
        // Laid out from the right on the row's own line, as the other states are.
        const std::string retry = with_icon(0xE036, i18n.t("common.retry"));
        from_right(edge, ui::button_size(ui, retry).x);
        // A retry repeats what had failed: an update when a copy is installed, otherwise a first
        // download.
        if (icon_button(ui, id + ".retry", 0xE036, i18n.t("common.retry"), true, needs_internet))
            action = RowAction{installed ? RowAction::Kind::Update : RowAction::Kind::Download, entry, installed};
        if (error->is<jobs::JobError::Offline>()) {
            ui.fonts().add_text(needs_internet);
            from_right(edge, text_width(needs_internet));
            weak_label(ui, id + ".retry.note", needs_internet);
        }
        const std::string mark = widgets::glyph(0xE4E2);
        from_right(edge, text_width(mark));
        coloured_label(ui, id + ".failed", mark, error_red);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", host.error_text(*error).c_str());
    } else if (installed) {
        // The check is looked up for the variant of the installed copy, which can differ from the
        // chosen one.
        const auto update = available_update(host.update_checks(), entry.code, installed->variant);
        if (update) {
            const std::string text = with_icon(0xE036, i18n.t("models.update"));
            from_right(edge, ui::button_size(ui, text).x);
            if (icon_button(ui, id + ".update", 0xE036, i18n.t("models.update"), true, needs_internet))
                action = RowAction{RowAction::Kind::Update, entry, installed};
        }
        const std::string remove_text = with_icon(0xE4A6, i18n.t("models.remove"));
        from_right(edge, ui::button_size(ui, remove_text).x);
        if (ui::button(ui, id + ".remove", remove_text))
            action = RowAction{RowAction::Kind::Remove, entry, installed};
        const std::string size = with_icon(0xE184, files::human_size(i18n, installed->size));
        from_right(edge, text_width(size));
        coloured_label(ui, id + ".size", size, success_green);
        // Items are placed from the right, so this mark, drawn last, stands furthest left: mark,
        // size, Remove, Update.
        if (update) {
            const std::string text = with_icon(0xE6A2, i18n.t("models.update_available"));
            from_right(edge, text_width(text));
            coloured_label(ui, id + ".update-available", text, accent(ui));
        }
    } else {
        const std::string text = with_icon(0xE20C, i18n.t("models.download"));
        from_right(edge, ui::button_size(ui, text).x);
        if (icon_button(ui, id + ".download", 0xE20C, i18n.t("models.download"), true, needs_internet))
            action = RowAction{RowAction::Kind::Download, entry, std::nullopt};
    }
    ImGui::Separator();
}

void ModelsScreen::apply(ModelsHost& host, const RowAction& action) {
    auto& queue = host.downloads();
    switch (action.kind) {
    case RowAction::Kind::Download:
        queue.request(downloads::ModelRequest::create(action.entry, variant, false));
        break;
    case RowAction::Kind::Update: {
        // Looks the copy up again by the same rule as the row did, so the request carries the
        // variant under which the row will then search the queue. Without an installed copy there
        // is nothing to update.
        const auto installed = app::model_state::model_status(m_snapshot.installed, action.entry.code, variant);
        if (!installed)
            return;
        queue.request(downloads::ModelRequest::create(action.entry, installed->variant, true));
        break;
    }
    case RowAction::Kind::Remove:
        // The row sets model whenever it asks for a removal, so the dereference has a value. The
        // return skips the pump, as nothing was queued.
        remove(host, *action.model);
        return;
    }
    queue.pump(host.model_manager(), host.runner());
}

// Draws the buttons that act on many models at once. Their counts are worked out anew in each
// frame, so they follow the search, the variant and the queue.
void ModelsScreen::update_bar(ui::Ui& ui, ModelsHost& host) {
    const i18n::I18n& i18n = host.i18n();
    const std::string needs_internet(i18n.t("common.needs_internet"));
    const bool checking = host.update_check_running();
    if (icon_button(ui, "models.check-updates", 0xE094, i18n.t("models.check_updates"), !checking, needs_internet))
        host.check_updates(true);
    if (checking) {
        ImGui::SameLine();
        ui::spinner(ui, ui.px(7), ImGui::GetColorU32(ImGuiCol_Text));
        ImGui::SameLine();
        weak_label(ui, "models.checking", i18n.t("models.checking"));
    }
    const auto updates = pending_updates(host.update_checks(), host.downloads());
    if (!updates.empty()) {
        ImGui::SameLine();
        const std::string text = i18n.tf("models.update_all", {{"count", fmt::to_string(updates.size())}});
        if (icon_button(ui, "models.update-all", 0xE036, text))
            host.update_models(updates);
    }
    // The planned requests give the count on the button and are also what a click hands to
    // ask_batch, so label and dialog agree.
    auto requests = app::model_state::plan_batch(m_snapshot.catalog, m_snapshot.installed, search, variant, host.downloads());
    // Trimmed as in catalog_matches, so a search of blanks alone filters nothing and keeps the
    // plain "Download all" text.
    const bool filtered = !core::text::utf8::trim_white_space(search).empty();
    const std::string text = i18n.tf(filtered ? "models.download_all_shown" : "models.download_all",
                                     {{"count", fmt::to_string(requests.size())}});
    ImGui::SameLine();
    // Disabled for an empty plan, so this button does not open a dialog about zero models.
    if (icon_button(ui, "models.download-all", 0xE20C, text, !requests.empty(), needs_internet))
        ask_batch(host, std::move(requests));
}

// Opens the confirmation: the size query starts right away, and once batch is set, show draws the
// dialog. No model download is requested yet.
void ModelsScreen::ask_batch(ModelsHost& host, std::vector<downloads::ModelRequest> requests) {
    std::vector<std::string> codes;
    for (const auto& request : requests)
        codes.push_back(request.code);
    // The lambda is mutable because its body moves the captured codes and variant into the call.
    auto sizes = host.runner().spawn_async(
        [manager = host.model_manager(), codes = std::move(codes), variant = variant](core::JobContext) mutable
        -> core::runtime::Task<core::Result<std::vector<core::tessdata::RemoteSize>>> {
            co_return co_await manager.remote_sizes(std::move(codes), std::move(variant));
        });
    batch.emplace(BatchConfirm{std::move(requests), std::move(sizes)});
}

// Needs batch to be set, which show checks. The dialog is drawn completely before a button is
// acted on, because both outcomes reset batch.
void ModelsScreen::batch_dialog(ui::Ui& ui, ModelsHost& host) {
    const i18n::I18n& i18n = host.i18n();
    batch->sizes.poll();
    std::optional<std::vector<core::tessdata::RemoteSize>> answers;
    if (batch->sizes.result() && *batch->sizes.result())
        answers = **batch->sizes.result();
    ui.modals().begin(ui, "models.batch", 440);
    ImGui::PushFont(ui.font(ui::Family::Strong, 20));
    ui::label(ui, "models.batch.title", i18n.t("models.batch_title"));
    ImGui::PopFont();
    ui::label(ui, "models.batch.body", i18n.tf("models.batch_body", {{"count", fmt::to_string(batch->requests.size())}}));
    if (!answers) {
        ui::spinner(ui, ui.px(7), ImGui::GetColorU32(ImGuiCol_Text));
        ImGui::SameLine();
        weak_label(ui, "models.batch.sizing", i18n.t("models.batch_sizing"));
    } else {
        ImGui::PushFont(ui.font(ui::Family::Strong, ui::text_size::body));
        ui::label(ui, "models.batch.size", batch_size_text(i18n, *answers));
        ImGui::PopFont();
    }
    widgets::hint(ui, "models.batch.hint", i18n.t("common.needs_internet"));
    ImGui::Dummy(ImVec2(0, ui.px(24)));
    const bool start = widgets::primary_button(ui, "models.batch.start", i18n.t("models.batch_start"));
    ImGui::SameLine();
    const bool cancel = ui::button(ui, "models.batch.cancel", i18n.t("common.cancel"));
    const bool closing = ui.modals().end(ui);
    // Start does not wait for the sizes. If it is pressed earlier, the loop below sees an empty
    // list and the batch begins with no sizes at all.
    if (start) {
        std::map<std::string, std::uint64_t> sizes;
        for (const auto& answer : answers.value_or(std::vector<core::tessdata::RemoteSize>{}))
            if (answer.size)
                sizes[core::downloads::update_key(answer.code, variant)] = *answer.size;
        // Moved out first, because the reset on the next line destroys the requests that batch
        // holds.
        auto requests = std::move(batch->requests);
        batch.reset();
        host.downloads().start_batch(std::move(requests), std::move(sizes));
        host.downloads().pump(host.model_manager(), host.runner());
    } else if (cancel || closing) {
        // Cancel and closing the dialog both stop the size query before batch is dropped.
        batch->sizes.cancel();
        batch.reset();
    }
}

void ModelsScreen::batch_status(ui::Ui& ui, ModelsHost& host) {
    const i18n::I18n& i18n = host.i18n();
    auto& queue = host.downloads();
    const auto progress = queue.batch_progress();
    const auto failed = queue.failures();
    if (progress) {
        std::string bytes = files::human_size(i18n, progress->bytes);
        // The expected amount is added only when the sizes are known; otherwise the text shows
        // just the bytes received.
        if (progress->sizes_known)
            bytes += " / " + files::human_size(i18n, progress->expected_bytes);
        ui::spinner(ui, ui.px(7), ImGui::GetColorU32(ImGuiCol_Text));
        ImGui::SameLine();
        ui::label(ui, "models.status.progress",
                  i18n.tf("models.batch_progress", {{"done", fmt::to_string(progress->done)},
                                                    {"total", fmt::to_string(progress->total)},
                                                    {"bytes", bytes}}));
        const std::string cancel = with_icon(0xE4F6, i18n.t("models.cancel_all"));
        float edge = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
        from_right(edge, ui::button_size(ui, cancel).x);
        if (ui::button(ui, "models.status.cancel-all", cancel))
            queue.cancel_all();
        // Bytes are the finer measure and are used when an expected sum exists. Otherwise finished
        // models count, so 3 of 12 give 0.25, and the lower bound of 1 prevents a division by
        // zero.
        const float fraction =
            progress->expected_bytes
                ? static_cast<float>(progress->bytes) / static_cast<float>(progress->expected_bytes)
                : static_cast<float>(progress->done) / static_cast<float>(std::max<std::uint64_t>(progress->total, 1));
        // More bytes can arrive than were expected: 60 against 50 would give 1.2, which is cut to
        // a full bar.
        widgets::usage_bar(ui, "models.status.bar", ImGui::GetContentRegionAvail().x, std::min(fraction, 1.0f),
                           theme::accent(ui.visuals().dark));
    }
    if (!failed.empty()) {
        coloured_label(ui, "models.status.failed",
                       with_icon(0xE4E2, i18n.tf("models.failed_count", {{"count", fmt::to_string(failed.size())}})),
                       error_red);
        ImGui::SameLine();
        if (icon_button(ui, "models.status.retry", 0xE036, i18n.t("models.retry_failed"))) {
            // Retrying only changes the queue, so pump follows here as it does after a new
            // request.
            queue.retry_failed();
            queue.pump(host.model_manager(), host.runner());
        }
        ImGui::SameLine();
        weak_label(ui, "models.status.needs-internet", i18n.t("common.needs_internet"));
    }
}

} // namespace app::screens::models
