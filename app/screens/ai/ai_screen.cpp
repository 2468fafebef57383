/*
 * Draws a three-step wizard that picks a prompt template, fills in its fields and shows the
 * generated text. It is redrawn each frame from member state: m_step selects the step, and two
 * background jobs, one loading templates and one generating, are polled until they finish.
 * Choosing a template sets m_values, the details step passes copies of these to the generation
 * job, and the result step moves its outcome into an editable buffer. Each step checks that what
 * it needs is there and otherwise returns to the one before.
 */
#include "app/screens/ai/ai_screen.hpp"

#include <array>
#include <span>
#include <utility>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/context/app_ctx.hpp"
#include "app/context/view_over_ctx.hpp"
#include "app/prompts/prompts.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/job_view.hpp"
#include "app/ui/layout.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/widgets.hpp"
#include "app/widgets/ai_status.hpp"
#include "app/widgets/file_picker.hpp"
#include "app/widgets/page.hpp"
#include "app/widgets/region.hpp"
#include "app/widgets/stepper.hpp"
#include "app/widgets/task_card.hpp"
#include "core/disk/replace_file.hpp"

namespace app::screens::ai {
namespace {

using core::ai::Listing;
using core::ai::PromptTemplate;
using context::ToastKind;

constexpr ImU32 error_red = IM_COL32(0xDC, 0x26, 0x26, 255);
constexpr char32_t copy_glyph = 0xE1CA;
constexpr char32_t save_glyph = 0xE248;
constexpr char32_t edit_glyph = 0xE3B4;
constexpr char32_t back_glyph = 0xE058;

void space(ui::Ui& ui, float points) { ImGui::Dummy(ImVec2(0, ui.px(points))); }

// A text field that a test can find and read, as every probe of the kit.
void probe_item(ui::Ui& ui, std::string id, const std::string& text) {
    // ImGui's IsItem calls refer to the last item submitted, so this has to follow the text field
    // directly, with no other widget between.
    ui.probes().record({std::move(id), ui::Role::TextField, text, widgets::item_rect(), true, ImGui::IsItemHovered(),
                        false, false, ImGui::IsItemActive()});
}

// Options take precedence over `multiline`: a field that has both is drawn as a list. The edit
// goes straight into `value`, which the caller keeps between frames.
void field_input(ui::Ui& ui, const core::ai::TemplateField& field, std::string& value) {
    const std::string id = "ai.field." + field.key;
    // Each field uses the same hidden labels, such as "##text", and ImGui identifies a widget by
    // label and ID stack. Without the key pushed here, the fields of one form would share an
    // identity.
    ImGui::PushID(field.key.c_str());
    const theme::ControlOutline outline(ui);
    if (!field.options.empty()) {
        ImGui::SetNextItemWidth(-1);
        if (ImGui::BeginCombo("##options", value.c_str())) {
            for (std::size_t i = 0; i < field.options.size(); ++i) {
                const std::string& option = field.options[i];
                // The index after "##" is not displayed but goes into the ID, so two options with
                // the same text stay separate entries.
                if (ImGui::Selectable((option + "##" + std::to_string(i)).c_str(), option == value))
                    value = option;
                ui.probes().record({fmt::format("{}.option.{}", id, i), ui::Role::Button, option,
                                    widgets::item_rect()});
            }
            ImGui::EndCombo();
        }
        ui.probes().record({id, ui::Role::Button, value, widgets::item_rect()});
    } else if (field.multiline) {
        ImGui::InputTextMultiline("##text", &value, ImVec2(-1, 5 * ImGui::GetTextLineHeight() + ui.px(12)));
        probe_item(ui, id, value);
    } else {
        ImGui::SetNextItemWidth(-1);
        ImGui::InputText("##text", &value);
        probe_item(ui, id, value);
    }
    ImGui::PopID();
}

} // namespace

// The first that exists wins: the default value, then the first option, then an empty string. A
// field with options "short" and "long" and no default starts as "short". The result has one pair
// per field, in field order, which details_step relies on when it pairs the two by index.
core::ai::Values initial_values(const std::vector<core::ai::TemplateField>& fields) {
    core::ai::Values values;
    for (const auto& field : fields) {
        std::string value = field.default_value ? *field.default_value
                            : field.options.empty() ? std::string()
                                                    : field.options.front();
        values.emplace_back(field.key, std::move(value));
    }
    return values;
}

// Null while no job was started, while it still runs and when it failed. The pointer leads into
// the job's own result, so it must not be kept past a reset of m_templates.
const std::vector<PromptTemplate>* AiScreen::listed() const {
    if (!m_templates || !m_templates->result() || !m_templates->result()->has_value())
        return nullptr;
    return &(*m_templates->result())->templates;
}

void AiScreen::show(ui::Ui& ui, context::AppCtx& ctx) {
    const route::Route route = route::Route::Ai;
    widgets::page::page(ui, [&](ui::Ui& ui) {
        widgets::heading(ui, "ai.heading", route.glyph(), ctx.i18n.t(route.title_key()),
                         ctx.i18n.t(route.description_key()));
        if (widgets::ai_status::banner(ui, "ai.banner", ctx.i18n, ctx.settings.ai, route.glyph()))
            ctx.navigate(route::Route::Settings, {});
        const std::array<std::string_view, 3> steps = {"ai.step_template", "ai.step_details", "ai.step_result"};
        widgets::stepper::stepper(ui, ctx.i18n, steps, m_step);
        switch (m_step) {
        case 0: choose_step(ui, ctx); break;
        case 1: details_step(ui, ctx); break;
        default: result_step(ui, ctx); break;
        }
    });
    // Asks for another frame in 100 ms while a job is pending, so that its progress and end are
    // noticed without any input from the user. Once both are finished the requests stop.
    if ((m_templates && !m_templates->finished()) || (m_generation && !m_generation->finished()))
        ui.platform().request_repaint_after(std::chrono::milliseconds(100));
}

void AiScreen::choose_step(ui::Ui& ui, context::AppCtx& ctx) {
    // Starts loading on the first frame that shows this step. The folder is worked out here and
    // captured by value, so the job does not touch `ctx` from its own thread.
    if (!m_templates)
        m_templates = ctx.jobs.spawn([folder = ctx.paths.prompts()](core::JobContext&) {
            return core::ai::load_templates(folder, prompts::builtin_templates());
        });
    m_templates->poll();
    const auto* templates = listed();
    if (!templates) {
        context::CtxViewContext view(ctx);
        widgets::job_view::inline_status(ui, "ai.templates.status", view, *m_templates);
        // Retry only drops the failed job; the next frame finds none and starts a new one.
        if (m_templates->finished() && ui::button(ui, "ai.templates.retry", ctx.i18n.t("common.retry")))
            m_templates.reset();
        return;
    }
    // Files that could not be read are named once; the others are listed all the same.
    const auto& skipped = (*m_templates->result())->skipped;
    if (!skipped.empty() && !m_skipped_told) {
        std::string names;
        for (const auto& [path, error] : skipped)
            names += (names.empty() ? "" : ", ") + path.filename().string();
        ctx.toasts.push(ToastKind::Error, ctx.i18n.tf("ai.templates_skipped", {{"files", names}}));
        m_skipped_told = true;
    }
    std::vector<widgets::task_card::CardSpec> cards;
    for (const auto& prompt : *templates)
        cards.push_back({widgets::glyph(0xE23A), prompt.title,
                         ctx.i18n.tf("ai.template_fields", {{"count", std::to_string(prompt.fields.size())}})});
    // Each reported click rebuilds the values from the template's defaults, replacing anything
    // typed before. Going back and on again without a click keeps what was typed.
    if (auto clicked = widgets::task_card::card_grid(ui, "ai.templates", cards, m_selected, 300, 3)) {
        m_selected = *clicked;
        m_values = initial_values((*templates)[*clicked].fields);
    }
    using widgets::stepper::FooterAction;
    // Primary is offered only with a selection, which details_step needs to find its template.
    if (widgets::stepper::footer(ui, ctx.i18n, false, "wizard.next", m_selected.has_value()) == FooterAction::Primary)
        m_step = 1;
}

void AiScreen::details_step(ui::Ui& ui, context::AppCtx& ctx) {
    const auto* templates = listed();
    // The selection is a plain index into the loaded list, so it is checked against the list's
    // present size before use.
    if (!m_selected || !templates || *m_selected >= templates->size()) {
        m_step = 0;
        return;
    }
    const PromptTemplate& prompt = (*templates)[*m_selected];
    // The shorter length bounds the loop, so neither list is read past its end should the two
    // differ.
    for (std::size_t i = 0; i < std::min(prompt.fields.size(), m_values.size()); ++i) {
        widgets::section_title(ui, "ai.label." + prompt.fields[i].key, prompt.fields[i].label);
        field_input(ui, prompt.fields[i], m_values[i].second);
    }
    using widgets::stepper::FooterAction;
    const FooterAction action = widgets::stepper::footer(ui, ctx.i18n, true, "ai.generate", true);
    if (action == FooterAction::Back) {
        m_step = 0;
    } else if (action == FooterAction::Primary) {
        // An empty buffer tells result_step to take over the next outcome; without this the
        // previous text would be shown again.
        m_result.clear();
        // Dropping an earlier handle lets its job finish unseen.
        m_generation = ctx.jobs.spawn_async([kit = ctx.kit(), store = ctx.store, prompt,
                                             values = m_values](core::JobContext job)
                                                -> core::runtime::Task<core::Result<std::string>> {
            // Template and values were copied into the job, so changing the form later does not
            // affect a generation already running. The provider is made inside the job, and a
            // failure to make one ends up as the job's error.
            auto provider = kit.ai_provider(*store);
            if (!provider)
                co_return core::fail(std::move(provider).error());
            // `job` is a parameter of the coroutine and so lives until it ends, which keeps the
            // pointer to its cancel member valid across the wait.
            co_return co_await core::ai::generate_with(*provider, prompt, values, &job.cancel);
        });
        m_step = 2;
    }
}

void AiScreen::result_step(ui::Ui& ui, context::AppCtx& ctx) {
    if (!m_generation) {
        m_step = 1;
        return;
    }
    m_generation->poll();
    // Until the job ends only the progress panel is drawn; the result below may be dereferenced
    // once it has finished.
    if (!m_generation->finished()) {
        widgets::ai_status::open_panel(ui, "ai.running");
        widgets::job_view::progress(ui, "ai.progress", ctx.i18n, *m_generation);
        ui::end_card(ui);
        return;
    }
    const auto& outcome = *m_generation->result();
    if (!outcome) {
        // A cancel means the user wants the details again, not an error to read.
        if (outcome.error().is<jobs::JobError::Cancelled>()) {
            ctx.report(outcome.error());
            m_generation.reset();
            m_step = 1;
            return;
        }
        ui::text_block(ui, "ai.error", ctx.error_text(outcome.error()), {.colour = error_red});
        space(ui, 8);
        if (widgets::icon_button(ui, "ai.back", widgets::glyph(back_glyph), ctx.i18n.t("wizard.back")))
            m_step = 1;
        return;
    }
    // Copied once, not on each frame, so the user's edits to the text survive. Empty stands for
    // "not taken over yet".
    if (m_result.empty())
        m_result = *outcome;
    {
        const theme::ControlOutline outline(ui);
        ImGui::InputTextMultiline("##ai-result", &m_result, ImVec2(-1, 18 * ImGui::GetTextLineHeight() + ui.px(12)));
    }
    probe_item(ui, "ai.result", m_result);
    space(ui, 8);
    if (widgets::icon_button(ui, "ai.copy", widgets::glyph(copy_glyph), ctx.i18n.t("common.copy"))) {
        ui.platform().set_clipboard(m_result);
        ctx.notify(ToastKind::Success, "common.copied");
    }
    ImGui::SameLine();
    if (widgets::icon_button(ui, "ai.save", widgets::glyph(save_glyph), ctx.i18n.t("common.save_as")))
        save_as(ui, ctx);
    ImGui::SameLine();
    // Starts nothing by itself: it leads back to the details with the values still filled in, and
    // a new run begins with the button there.
    if (widgets::icon_button(ui, "ai.regenerate", widgets::glyph(edit_glyph), ctx.i18n.t("ai.regenerate")))
        m_step = 1;
}

// Writes m_result, so the file holds the text as the user edited it, not the raw outcome. The
// template's id only serves as the suggested file name.
void AiScreen::save_as(ui::Ui& ui, context::AppCtx& ctx) {
    const auto* templates = listed();
    const std::string id = m_selected && templates && *m_selected < templates->size() ? (*templates)[*m_selected].id : "";
    platform::DialogSpec spec;
    spec.filters.push_back(platform::FileFilter{std::string(ctx.i18n.t("files.text")), {"txt", "md"}});
    auto chosen = widgets::file_picker::save_dialog(ui.platform().dialogs(), std::move(spec), id + ".md");
    // No path chosen ends the save without any message.
    if (!chosen)
        return;
    // Through a sibling renamed over the target, so a failed save never leaves half a file.
    auto written = core::disk::replace_file(*chosen, std::as_bytes(std::span(m_result.data(), m_result.size())));
    if (!written) {
        ctx.fail(written.error().text());
        return;
    }
    // Reached only after a successful write, so a failed save is neither remembered nor announced
    // as saved.
    ctx.remember(*chosen);
    ctx.notify(ToastKind::Success, "common.saved");
}

} // namespace app::screens::ai
