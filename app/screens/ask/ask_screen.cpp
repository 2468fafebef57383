/*
 * Runs a two-step page: choose a file, then question its extracted text. Whether `m_document`
 * holds a job decides the step; `load` fills it, and the button for another file empties it.
 * `chat_step` polls that job and the exchanges on each frame, and offers the input row only once
 * the text is there. `ask` starts one job per question, sharing the text by pointer, and appends
 * an `Exchange` that `bubble` draws. Jobs hand results back through their handles, so screen state
 * changes only in the drawing code.
 */
#include "app/screens/ask/ask_screen.hpp"

#include <array>
#include <utility>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/context/app_ctx.hpp"
#include "app/context/view_over_ctx.hpp"
#include "app/files/files.hpp"
#include "app/prompts/prompts.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/draw.hpp"
#include "app/ui/job_view.hpp"
#include "app/ui/layout.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/widgets.hpp"
#include "app/widgets/ai_status.hpp"
#include "app/widgets/file_picker.hpp"
#include "app/widgets/page.hpp"
#include "app/widgets/region.hpp"
#include "app/widgets/stepper.hpp"
#include "core/ai/templates.hpp"
#include "core/text/utf8.hpp"

namespace app::screens::ask {
namespace {

using context::ToastKind;
using files::FileKind;

constexpr ImU32 error_red = IM_COL32(0xDC, 0x26, 0x26, 255);
constexpr std::array accepted_kinds{FileKind::Pdf, FileKind::Office, FileKind::Text};
constexpr char32_t file_glyph = 0xE23A;
constexpr char32_t question_glyph = 0xE3E8;
constexpr char32_t send_glyph = 0xE398;
constexpr char32_t copy_glyph = 0xE1CA;

// The gap is given in points and scaled by `ui.px`, so it follows the interface scale.
void space(ui::Ui& ui, float points) { ImGui::Dummy(ImVec2(0, ui.px(points))); }

std::string labelled(char32_t icon, std::string_view text) { return widgets::glyph(icon) + "  " + std::string(text); }

} // namespace

void AskScreen::show(ui::Ui& ui, context::AppCtx& ctx) {
    const route::Route route = route::Route::Ask;
    widgets::page::page(ui, [&](ui::Ui& ui) {
        widgets::heading(ui, "ask.heading", route.glyph(), ctx.i18n.t(route.title_key()),
                         ctx.i18n.t(route.description_key()));
        if (widgets::ai_status::banner(ui, "ask.banner", ctx.i18n, ctx.settings.ai, route::Route(route::Route::Ai).glyph()))
            ctx.navigate(route::Route::Settings, {});
        const std::array<std::string_view, 2> steps = {"wizard.step_files", "ask.step_chat"};
        // The step index is derived from `m_document` rather than stored, so the stepper and the
        // branch below cannot disagree.
        widgets::stepper::stepper(ui, ctx.i18n, steps, m_document ? 1 : 0);
        if (m_document)
            chat_step(ui, ctx);
        else
            files_step(ui, ctx);
    });
    // Jobs finish without any user input, so while the text or an answer is awaited a new frame is
    // requested every 100 ms to poll them.
    if ((m_document && !m_document->finished()) || answer_pending())
        ui.platform().request_repaint_after(std::chrono::milliseconds(100));
}

// Paths of other kinds are dropped first. If none is left, the current document and its
// conversation stay untouched; otherwise the first one left is loaded without waiting for the Next
// button.
void AskScreen::open_files(std::vector<std::filesystem::path> paths, context::AppCtx& ctx) {
    auto kept = widgets::file_picker::accepted(std::move(paths), accepted_kinds);
    if (kept.empty())
        return;
    m_files = {std::move(kept.front())};
    load(ctx);
}

void AskScreen::files_step(ui::Ui& ui, context::AppCtx& ctx) {
    widgets::file_picker::file_list(ui, "ask.files", ctx.i18n, m_files, accepted_kinds, false);
    using widgets::stepper::FooterAction;
    if (widgets::stepper::footer(ui, ctx.i18n, false, "wizard.next", !m_files.empty()) == FooterAction::Primary)
        load(ctx);
}

void AskScreen::load(context::AppCtx& ctx) {
    if (m_files.empty())
        return;
    const std::filesystem::path path = m_files.front();
    ctx.remember(path);
    // Dropped handles let their jobs finish unseen.
    m_exchanges.clear();
    // The job captures its inputs by value and never touches the screen, so it can outlive this
    // handle. Assigning here also replaces the handle of an earlier load.
    m_document = ctx.jobs.spawn_async([kit = ctx.kit(), path, choice = ctx.ocr_choice()](core::JobContext job)
                                          -> core::runtime::Task<core::Result<SharedText>> {
        // The converted copy goes once read: the cache keeps no copies of documents.
        auto text = co_await kit.extract_text(path, choice, job, false);
        if (!text)
            co_return core::fail(std::move(text).error());
        co_return std::make_shared<const std::string>(std::move(*text));
    });
}

// Looking at the last exchange is enough: `chat_step` sends nothing while an answer is pending, so
// the earlier ones have finished.
bool AskScreen::answer_pending() const { return !m_exchanges.empty() && !m_exchanges.back().answer.finished(); }

void AskScreen::chat_step(ui::Ui& ui, context::AppCtx& ctx) {
    const std::string name = m_files.empty() ? std::string() : files::file_name(m_files.front());
    ui::text_block(ui, "ask.file.icon", widgets::glyph(file_glyph), {.width = ui.px(24), .points = 20});
    ImGui::SameLine(0, ui.px(8));
    ui::text_block(ui, "ask.file.name", name,
                   {.width = widgets::ai_status::line_width(ui, name, ui::Family::Strong, ui::text_size::body),
                    .family = ui::Family::Strong});
    ImGui::SameLine(0, ui.px(16));
    // The return is needed, since the code below dereferences `m_document`. The old exchanges are
    // not cleared here but in `load`, before another document's chat can appear.
    if (ui::button(ui, "ask.other_file", ctx.i18n.t("ask.other_file"))) {
        m_document.reset();
        m_files.clear();
        return;
    }
    m_document->poll();
    const auto& outcome = m_document->result();
    // The outer test means no result yet, the inner one a failed extraction. Both end in the panel
    // below and return, so no question can be asked without a text.
    if (!outcome || !*outcome) {
        space(ui, 12);
        widgets::ai_status::open_panel(ui, "ask.reading");
        ui::text_block(ui, "ask.reading.label", ctx.i18n.t("ask.reading"));
        if (!m_document->finished()) {
            widgets::job_view::progress(ui, "ask.progress", ctx.i18n, *m_document);
        } else {
            context::CtxViewContext view(ctx);
            widgets::job_view::inline_status(ui, "ask.status", view, *m_document);
        }
        ui::end_card(ui);
        return;
    }
    // This copies the pointer, not the text, and each question job takes a further share of it.
    const SharedText document = **outcome;
    space(ui, 12);
    for (std::size_t i = 0; i < m_exchanges.size(); ++i) {
        Exchange& exchange = m_exchanges[i];
        exchange.answer.poll();
        ui::text_block(ui, fmt::format("ask.exchange.{}.question", i), labelled(question_glyph, exchange.question),
                       {.family = ui::Family::Strong});
        bubble(ui, ctx, i, exchange);
        space(ui, 12);
    }
    space(ui, 12);
    bool send = false;
    ImGui::SetNextItemWidth(std::max(ui.px(120), ImGui::GetContentRegionAvail().x - ui.px(150)));
    {
        const theme::ControlOutline outline(ui);
        const std::string hint(ctx.i18n.t("ask.placeholder"));
        send = ImGui::InputTextWithHint("##ask-input", hint.c_str(), &m_input, ImGuiInputTextFlags_EnterReturnsTrue);
    }
    ui.probes().record({"ask.input", ui::Role::TextField, m_input, widgets::item_rect(), true, ImGui::IsItemHovered(),
                        false, false, ImGui::IsItemActive()});
    ImGui::SameLine();
    // Read after the loop has polled the exchanges, so an answer that arrived in this frame
    // already frees the button.
    const bool free = !answer_pending();
    if (widgets::primary_button(ui, "ask.send", labelled(send_glyph, ctx.i18n.t("ask.send")),
                                free ? widgets::Enabled::Yes : widgets::Enabled::No))
        send = true;
    // Enter sets `send` even while an answer is pending, so `free` is tested again; the typed text
    // then stays in the field. Trimming only serves the empty test: "  " is not sent, while " why?
    // " goes out as typed.
    if (send && free && !core::text::utf8::trim_white_space(m_input).empty())
        ask(ctx, document);
}

void AskScreen::ask(context::AppCtx& ctx, const SharedText& document) {
    // Taking the text out also empties the input field for the next question.
    std::string question = std::exchange(m_input, std::string());
    auto answer = ctx.jobs.spawn_async([kit = ctx.kit(), folder = ctx.paths.prompts(), question, document,
                                        store = ctx.store](core::JobContext job)
                                           -> core::runtime::Task<core::Result<std::string>> {
        auto provider = kit.ai_provider(*store);
        if (!provider)
            co_return core::fail(std::move(provider).error());
        co_return co_await core::ai::ask_about_document(*provider, folder, prompts::builtin_templates(), *document,
                                                        question, &job.cancel);
    });
    // The job captured its own copy of the question, so the original can be moved into the
    // exchange for display.
    m_exchanges.push_back(Exchange{std::move(answer), std::move(question)});
}

// The index makes the widget ids unique, such as "ask.exchange.0.copy" for the first exchange. The
// result is dereferenced only after `finished()` was true.
void bubble(ui::Ui& ui, context::AppCtx& ctx, std::size_t index, const Exchange& exchange) {
    const std::string id = fmt::format("ask.exchange.{}", index);
    widgets::ai_status::open_panel(ui, id + ".bubble");
    if (!exchange.answer.finished()) {
        ui::spinner(ui, 8, widgets::packed(ui.visuals().weak_text));
        ImGui::SameLine(0, ui.px(8));
        ui::text_block(ui, id + ".thinking", ctx.i18n.t("ask.thinking"), {.colour = widgets::packed(ui.visuals().weak_text)});
    } else if (const auto& outcome = *exchange.answer.result(); outcome) {
        ui::text_block(ui, id + ".answer", *outcome);
        space(ui, 6);
        if (ui::button(ui, id + ".copy", labelled(copy_glyph, ctx.i18n.t("common.copy")))) {
            ui.platform().set_clipboard(*outcome);
            ctx.notify(ToastKind::Success, "common.copied");
        }
    } else {
        ui::text_block(ui, id + ".error", ctx.error_text(outcome.error()), {.colour = error_red});
    }
    ui::end_card(ui);
}

} // namespace app::screens::ask
