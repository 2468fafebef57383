/*
 * Runs the panel as a small state machine that is advanced and drawn once a frame. Each frame
 * first collects finished background tasks, then draws the controls from the fetched status, and
 * last the outcome and the preview. A write runs as a job that appends to a shared, mutex-guarded
 * buffer, while its final outcome arrives through the task and is handled on the UI side. Applying
 * or discarding a result clears both result and preview, which returns the panel to idle. A
 * separate helper lays out the resizable column.
 */
#include "app/widgets/assist_panel/assist_panel.hpp"

#include <array>
#include <chrono>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/context/app_ctx.hpp"
#include "app/ui/draw.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/ui.hpp"
#include "app/ui/widgets.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/widgets/form.hpp"
#include "app/widgets/region.hpp"
#include "core/account/account_client.hpp"
#include "core/text/utf8.hpp"

namespace app::widgets::assist_panel {

using core::account::AccountClient;
using core::account::Session;
using core::assist::WriteRequest;

namespace {

// Indexed by the numeric value of the operation, so the order must follow the enum. The words
// become part of catalog keys.
constexpr std::array<std::string_view, 9> operation_words = {
    "continue", "rewrite", "shorten", "expand", "fix_grammar", "tone_formal", "tone_simple", "summarize", "prompt"};

constexpr ImU32 error_red = IM_COL32(220, 38, 38, 255);
constexpr ImU32 amber = IM_COL32(217, 119, 6, 255);

void coloured_text(ui::Ui& ui, std::string_view id, std::string_view text, ImU32 colour) {
    ui::text_block(ui, id, text, {.colour = colour});
}

void space(ui::Ui& ui, float points) { ImGui::Dummy(ImVec2(0, ui.px(points))); }

// A drop-down across the width: the index chosen this frame.
std::optional<std::size_t> drop_down(ui::Ui& ui, std::string_view id, const std::string& shown,
                                     const std::vector<std::string>& entries) {
    std::optional<std::size_t> chosen;
    ui.fonts().add_text(shown);
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
    // Held in an optional so that it can end right after the control, before any entry is drawn.
    std::optional<theme::ControlOutline> outline(std::in_place, ui);
    const bool open = ImGui::BeginCombo(("##" + std::string(id)).c_str(), shown.c_str());
    outline.reset();
    ui.probes().record({std::string(id), ui::Role::Button, shown, item_rect()});
    if (open) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            ui.fonts().add_text(entries[i]);
            // The index after "##" is not displayed but keeps the ImGui ids apart when two entries
            // have the same text.
            if (ImGui::Selectable((entries[i] + "##" + std::to_string(i)).c_str(), false))
                chosen = i;
            ui.probes().record({fmt::format("{}.{}", id, i), ui::Role::Button, entries[i], item_rect()});
        }
        ImGui::EndCombo();
    }
    return chosen;
}

// A multi-line field over `text` with a placeholder while it is empty.
void text_area(ui::Ui& ui, std::string_view id, std::string& text, std::string_view placeholder, float rows,
               bool read_only) {
    ui.fonts().add_text(text);
    ui.fonts().add_text(placeholder);
    // Taken before the field is submitted, since that moves the cursor; the placeholder is placed
    // from here.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 size(ImGui::GetContentRegionAvail().x, ImGui::GetTextLineHeight() * rows + ui.px(8));
    ImGuiInputTextFlags flags = read_only ? ImGuiInputTextFlags_ReadOnly : ImGuiInputTextFlags_None;
    std::optional<theme::ControlOutline> outline(std::in_place, ui);
    ImGui::InputTextMultiline(("##" + std::string(id)).c_str(), &text, size, flags);
    outline.reset();
    // Tested after the field has run, so the placeholder goes in the same frame as the first typed
    // character. It is only painted and never enters `text`.
    if (text.empty() && !placeholder.empty()) {
        const ImVec2 padding = ImGui::GetStyle().FramePadding;
        const std::string shown(placeholder);
        ImGui::GetWindowDrawList()->AddText(ImVec2(origin.x + padding.x, origin.y + padding.y),
                                            packed(ui.visuals().weak_text), shown.c_str());
    }
    ui::Probe probe{std::string(id), ui::Role::TextField, text.empty() ? std::string(placeholder) : text, item_rect()};
    probe.enabled = !read_only;
    probe.focused = ImGui::IsItemActive();
    ui.probes().record(std::move(probe));
}

} // namespace

std::string operation_key(Operation operation) {
    return "assist.op_" + std::string(operation_words[static_cast<std::size_t>(operation)]);
}

std::string remaining_text(const context::AppCtx& ctx, const Usage& usage) {
    if (usage.unlimited)
        return ctx.t("assist.unlimited");
    return ctx.i18n.tf("assist.remaining", {{"count", std::to_string(usage.remaining)},
                                            {"limit", std::to_string(usage.limit)}});
}

std::optional<std::string> issue_key(WriteIssue issue) {
    switch (issue) {
    case WriteIssue::Operation:
        return "assist.issue_operation";
    case WriteIssue::TextLong:
        return "assist.issue_text_long";
    case WriteIssue::ContextLong:
        return "assist.issue_context_long";
    case WriteIssue::InstructionLong:
        return "assist.issue_instruction_long";
    // These two issues get no text of their own, yet they still disable the write button in
    // `show`. With no default case, the compiler can warn when an issue is added to the enum and
    // not handled here.
    case WriteIssue::Text:
    case WriteIssue::Instruction:
        break;
    }
    return std::nullopt;
}

// The lock is needed because a running write may be appending to the same buffer from its job.
void AssistPanel::clear_preview() {
    std::lock_guard lock(preview->mutex);
    preview->text.clear();
}

// Returns a copy, so the lock is not held while the text is drawn.
std::string AssistPanel::preview_text() const {
    std::lock_guard lock(preview->mutex);
    return preview->text;
}

// Each task result has two layers: the outer optional says that the task has finished, the inner
// value holds either the answer or the error.
void AssistPanel::poll(context::AppCtx& ctx) {
    if (!status_requested) {
        // Set before the task starts, so later frames do not request the status again.
        status_requested = true;
        status_task.start(ctx.account.spawn_authorized<Status>(
            ctx.jobs, ctx.settings.account, [](const AccountClient& client, Session& session) {
                return client.assist_status(session, core::account::unix_now());
            }));
    }
    if (auto done = status_task.poll_current(ctx.account)) {
        if (!*done) {
            ctx.report(done->error());
        } else {
            // Usage and the first operation are read before the status is moved away below. An
            // operation that is already chosen is kept.
            usage = (*done)->usage;
            if (!operation && !(*done)->operations.empty())
                operation = (*done)->operations.front();
            status = std::move(**done);
        }
    }
    if (auto done = write_task.poll_current(ctx.account)) {
        if (!*done) {
            // A failed write drops its partial text, so that only the error message remains.
            clear_preview();
            result = Result{Result::Failed{ctx.error_text(done->error())}};
            return;
        }
        std::visit(
            [&](auto& outcome) {
                using T = std::decay_t<decltype(outcome)>;
                if constexpr (std::is_same_v<T, WriteOutcome::Finished>) {
                    // A limit of 0 without the unlimited flag counts as no usage information,
                    // which hides the remaining line. The preview is left alone here, so the
                    // finished text stays visible beside the apply buttons.
                    usage = outcome.usage.limit != 0 || outcome.usage.unlimited ? std::optional(outcome.usage)
                                                                                : std::nullopt;
                    result = Result{Result::Ready{std::move(outcome.text)}};
                } else if constexpr (std::is_same_v<T, WriteOutcome::Quota>) {
                    // A refusal also carries current usage, so the remaining line is updated along
                    // with the message.
                    usage = outcome.refusal.usage;
                    result = Result{Result::Refused{outcome.refusal.reason, outcome.refusal.usage.resets_at}};
                } else if constexpr (std::is_same_v<T, WriteOutcome::Unavailable>) {
                    clear_preview();
                    result = Result{Result::Failed{ctx.t("assist.unavailable")}};
                } else {
                    // Any other outcome leaves no result, so the panel goes back to idle without a
                    // message.
                    clear_preview();
                }
            },
            (*done)->value);
    }
}

// The job outlives this frame, so it owns the request and shares ownership of the buffer. The
// buffer has to be replaced before the lambda captures it, or the new write would append to the
// previous text.
void AssistPanel::start(context::AppCtx& ctx, WriteRequest request) {
    result.reset();
    preview = std::make_shared<Preview>();
    write_task.start(ctx.account.spawn_authorized<WriteOutcome>(
        ctx.jobs, ctx.settings.account,
        [request = std::move(request), buffer = preview](const AccountClient& client, Session& session,
                                                         const core::CancelToken& cancel) {
            return client.assist_write(session, request, cancel, [buffer](const core::assist::WriteEvent& event) {
                // Only text pieces are used here; other events are ignored, and the final outcome
                // comes from the return value.
                if (const auto* delta = std::get_if<core::assist::WriteEvent::Delta>(&event.value)) {
                    std::lock_guard lock(buffer->mutex);
                    buffer->text += delta->text;
                }
            });
        }));
}

void AssistPanel::stop() {
    write_task.cancel();
    // The stopped job keeps the old buffer; nothing it still sends shows.
    preview = std::make_shared<Preview>();
}

// Needs a fetched status, whose limits it reads. Afterwards `m_measured` is set, and `show` relies
// on that for the character count and the blank flag.
std::optional<WriteIssue> AssistPanel::issue_for(std::string_view selection, std::optional<std::uint64_t> revision) {
    // Without a revision this is false and the selection is measured every frame. With revision 7
    // twice in a row the stored issue is reused, until the operation changes or a letter is typed
    // into the instruction.
    const bool same = revision && m_measured && m_measured->revision == *revision &&
                      m_measured->operation == operation && m_measured->instruction == instruction;
    if (same)
        return m_measured->issue;
    Measured measured;
    measured.revision = revision.value_or(0);
    measured.operation = operation;
    measured.instruction = instruction;
    measured.chars = core::text::utf8::length(selection);
    measured.blank = core::text::utf8::trim_white_space(selection).empty();
    WriteRequest request{operation, editor, std::string(selection), "", instruction, language};
    measured.issue = request.issue(status->limits);
    m_measured = std::move(measured);
    return m_measured->issue;
}

std::optional<AssistApply> AssistPanel::show(ui::Ui& ui, context::AppCtx& ctx, std::string_view selection,
                                             std::optional<std::uint64_t> revision) {
    // Comes first, so an outcome that has just arrived is drawn in this same frame.
    poll(ctx);
    const std::string title = glyph(0xE6A2) + "  " + ctx.t("assist.title");
    ui.fonts().add_text(title);
    ImGui::PushFont(font_at(ui, ui::Family::Strong, 17));
    ImGui::TextUnformatted(title.c_str());
    ImGui::PopFont();
    ui.probes().record({"assist.title", ui::Role::Text, title, item_rect()});
    if (usage)
        hint(ui, "assist.remaining", remaining_text(ctx, *usage));
    space(ui, 6);
    // Everything below reads the status, so the panel stops here until it has arrived.
    if (!status) {
        ui::spinner(ui, ui.px(8), packed(ui.visuals().accent));
        ui.probes().record({"assist.loading", ui::Role::Text, "", item_rect()});
        return std::nullopt;
    }

    const std::optional<WriteIssue> issue = issue_for(selection, revision);
    if (m_measured->blank)
        hint(ui, "assist.selection", ctx.t("assist.no_selection"));
    else
        hint(ui, "assist.selection",
             ctx.i18n.tf("assist.selection", {{"count", std::to_string(m_measured->chars)}}));
    space(ui, 6);

    // Built in the order of the status list, so that the chosen index can be used on that list
    // directly.
    std::vector<std::string> operations;
    for (Operation each : status->operations)
        operations.push_back(ctx.t(operation_key(each)));
    if (auto chosen = drop_down(ui, "assist-operation", operation ? ctx.t(operation_key(*operation)) : "", operations))
        operation = status->operations[*chosen];
    space(ui, 6);
    text_area(ui, "assist.instruction", instruction,
              ctx.t(operation == Operation::Prompt ? "assist.instruction_required" : "assist.instruction_optional"), 4,
              false);
    space(ui, 6);
    // Entry 0 stands for the same language and is stored as an empty code, which shifts the others
    // by one: choosing entry 3 takes `languages[2]`.
    std::string shown_language = ctx.t("assist.same_language");
    std::vector<std::string> languages = {shown_language};
    for (const auto& each : status->languages) {
        languages.push_back(each.name);
        // The last condition holds only until a name has been taken, so the first entry with the
        // code wins.
        if (!language.empty() && each.code == language && shown_language == ctx.t("assist.same_language"))
            shown_language = each.name;
    }
    if (auto chosen = drop_down(ui, "assist-language", shown_language, languages))
        language = *chosen == 0 ? std::string() : status->languages[*chosen - 1].code;
    space(ui, 12);

    // Read once, before the buttons can change it. In the frame of a click on stop the preview
    // field is therefore still drawn, now empty, and one more repaint is requested.
    const bool was_writing = write_task.running();
    if (!was_writing) {
        if (issue)
            if (const auto key = issue_key(*issue))
                coloured_text(ui, "assist.issue", ctx.t(*key), error_red);
        // Any issue disables the button, including those that print no line above it.
        if (form::primary_wide(ui, "assist.write", ctx.t("assist.write"), 15, !issue, false))
            start(ctx, WriteRequest{operation, editor, std::string(selection), "", instruction, language});
    } else if (icon_button(ui, "assist.stop", glyph(0xE46C), ctx.t("assist.stop"))) {
        stop();
    }

    std::optional<AssistApply> chosen;
    if (result) {
        space(ui, 6);
        if (const auto* refused = std::get_if<Result::Refused>(&result->value)) {
            // Every reason other than "rate_limit" is shown as the daily limit.
            coloured_text(ui, "assist.refused",
                          ctx.t(refused->reason == "rate_limit" ? "assist.quota_rate_limit" : "assist.quota_daily_limit"),
                          amber);
            if (!refused->resets_at.empty())
                hint(ui, "assist.resets",
                     ctx.i18n.tf("assist.resets", {{"time", core::assist::reset_time(refused->resets_at)}}));
        } else if (const auto* failed = std::get_if<Result::Failed>(&result->value)) {
            coloured_text(ui, "assist.failed", failed->message, error_red);
        } else if (const auto* ready = std::get_if<Result::Ready>(&result->value)) {
            // The text is copied into the answer, because the result it comes from is reset at the
            // end of the frame.
            if (icon_button(ui, "assist.replace", glyph(0xE0B4), ctx.t("assist.replace")))
                chosen = AssistApply{AssistApply::Replace{ready->text}};
            ImGui::SameLine();
            if (icon_button(ui, "assist.insert_below", glyph(0xE136), ctx.t("assist.insert_below")))
                chosen = AssistApply{AssistApply::InsertBelow{ready->text}};
            ImGui::SameLine();
            // Resetting the result leaves `ready` dangling, so nothing after this may read it.
            if (icon_button(ui, "assist.discard", glyph(0xE4A6), ctx.t("assist.discard"))) {
                result.reset();
                clear_preview();
            }
        }
    }

    // Fetched after the buttons, so a stop or discard in this frame already shows. The field wants
    // a string it could edit, hence a local copy.
    std::string copy = preview_text();
    if (was_writing || !copy.empty()) {
        space(ui, 12);
        text_area(ui, "assist.preview", copy, "", 8, true);
    }
    // Streamed text arrives without any user input, so a frame is asked for every 80 milliseconds
    // while a write runs.
    if (was_writing)
        ui.platform().request_repaint_after(std::chrono::milliseconds(80));
    // Cleared only after the preview has been drawn. The buttons are gone in the next frame, so
    // one result is applied at most once.
    if (chosen) {
        result.reset();
        clear_preview();
    }
    return chosen;
}

void with_side_panel(ui::Ui& ui, std::string_view id, float default_points, const std::function<void()>& main,
                     const std::function<void()>& side) {
    const ImVec2 available = ImGui::GetContentRegionAvail();
    const std::string name(id);
    // The stored width is in pixels, and the default applies only on first use. The reference
    // lasts until another value is added to this window's storage; `main` and `side` draw in child
    // windows, which have their own.
    float& width = *ImGui::GetStateStorage()->GetFloatRef(ImGui::GetID(name.c_str()), ui.px(default_points));
    const float handle = ui.px(6);
    // At scale 1 and 1000 pixels the width may run from 240 to 680; at 400 pixels, from 200 to
    // 240. The lower bound never exceeds 240 and the upper never falls below it, which
    // `std::clamp` needs.
    width = std::clamp(width, std::min(ui.px(240), available.x / 2), std::max(ui.px(240), available.x - ui.px(320)));
    ImGui::BeginChild((name + ".main").c_str(), ImVec2(available.x - width - handle, available.y), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    main();
    ImGui::EndChild();
    ImGui::SameLine(0, 0);
    ImGui::InvisibleButton((name + ".resize").c_str(), ImVec2(handle, available.y));
    if (ImGui::IsItemHovered() || ImGui::IsItemActive())
        ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    // The column lies to the right, so dragging left widens it: a move of -10 turns 300 into 310.
    // The clamp takes hold in the next frame.
    if (ImGui::IsItemActive())
        width -= ImGui::GetIO().MouseDelta.x;
    const ImVec2 line = ImGui::GetItemRectMin();
    const auto& stroke = ui.visuals().noninteractive.border;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(line.x + handle / 2, line.y),
                                        ImVec2(line.x + handle / 2, line.y + available.y), packed(stroke.colour),
                                        stroke.width);
    ImGui::SameLine(0, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(ui.px(12), ui.px(12)));
    // A child without a border ignores the window padding unless this flag is set.
    ImGui::BeginChild(name.c_str(), ImVec2(width, available.y), false, ImGuiWindowFlags_AlwaysUseWindowPadding);
    ImGui::PushTextWrapPos(0);
    side();
    ImGui::PopTextWrapPos();
    ImGui::EndChild();
    ImGui::PopStyleVar();
    ui.probes().record({name, ui::Role::Panel, "", item_rect()});
}

} // namespace app::widgets::assist_panel
