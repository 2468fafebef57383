/*
 * Runs a task flow through its steps, redrawn from the top on each frame: mode, files, prepare,
 * options, result. The steps share m_files, m_prepared and m_job. A changed file list clears the
 * last two, so the flow prepares again and an old result does not stand beside new inputs. While a
 * job runs, the options are disabled and open_files refuses new paths.
 */
#include "app/screens/task/task_screen.hpp"

#include <string>

#include <imgui.h>

#include "app/context/app_ctx.hpp"
#include "app/context/view_over_ctx.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/job_view.hpp"
#include "app/ui/theme.hpp"
#include "app/widgets/file_picker.hpp"
#include "app/widgets/page.hpp"
#include "app/widgets/region.hpp"

namespace app::screens::task {

namespace {

Paths of_kinds(Paths paths, const std::vector<files::FileKind>& kinds) {
    return widgets::file_picker::accepted(std::move(paths), kinds);
}

} // namespace

void step_title(ui::Ui& ui, int number, std::string_view title) {
    const auto& v = ui.visuals();
    // The Dummy reserves the 24 pt square in the layout; the circle and digit go straight to the
    // draw list, which takes up no space of its own.
    ImGui::Dummy(ImVec2(ui.px(24), ui.px(24)));
    ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    ImVec2 centre((min.x + max.x) / 2, (min.y + max.y) / 2);
    ImGui::GetWindowDrawList()->AddCircleFilled(centre, ui.px(12), widgets::packed(v.accent));
    std::string digits = std::to_string(number);
    ImFont* small = theme::strong_font(ui, 12.5f);
    if (!small)
        small = ImGui::GetFont();
    ImVec2 size = widgets::text_size(small, digits);
    // Centred by half the text size: with the centre at x 100 and a digit 8 wide, the text starts
    // at 96.
    widgets::draw_text(small, ImVec2(centre.x - size.x / 2, centre.y - size.y / 2), IM_COL32(255, 255, 255, 255), digits);
    ui.probes().record({"task.step." + digits, ui::Role::Panel, digits, widgets::rect_of(min, max)});
    ImGui::SameLine();
    ui.fonts().add_text(title);
    ImFont* strong = theme::strong_font(ui, 16);
    ImGui::PushFont(strong ? strong : ImGui::GetFont());
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(title.data(), title.data() + title.size());
    ImGui::PopFont();
    ui.probes().record({"task.step." + digits + ".title", ui::Role::Text, std::string(title), widgets::item_rect()});
    ImGui::Dummy(ImVec2(0, ui.px(6)));
}

void TaskScreen::show(ui::Ui& ui, context::AppCtx& ctx) {
    widgets::page::page(ui, [&](ui::Ui& ui) {
        ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
        ImGui::Dummy(ImVec2(0, ui.px(24)));
        ImGui::PushStyleColor(ImGuiCol_Text, widgets::packed(ui.visuals().weak_text));
        ui::label(ui, "task.hint", ctx.i18n.t(m_flow->route().description_key()));
        ImGui::PopStyleColor();
        ImGui::Dummy(ImVec2(0, ui.px(12)));
        // The mode comes first because it can change which kinds and how many files the flow
        // takes, and files_section applies both in the same frame.
        m_flow->choose_mode(ui, ctx);
        files_section(ui, ctx);
        prepare(ctx);
        if (!m_files.empty())
            options_section(ui, ctx);
        result_section(ui, ctx);
        ImGui::Dummy(ImVec2(0, ui.px(24)));
    });
}

void TaskScreen::files_section(ui::Ui& ui, context::AppCtx& ctx) {
    step_title(ui, 1, ctx.i18n.t("wizard.step_files"));
    // Copied before the filter runs, so files dropped by a mode change count as a change of the
    // list too.
    Paths before = m_files;
    auto kinds = m_flow->accepts();
    m_files = of_kinds(std::move(m_files), kinds);
    bool several = m_flow->multiple();
    if (m_files.empty())
        widgets::file_picker::file_list(ui, "task.files", ctx.i18n, m_files, kinds, several);
    else
        widgets::file_picker::compact_list(ui, "task.files", ctx.i18n, m_files, kinds, several);
    // Going from a mode for several files to one for a single file keeps the first: three files
    // become one, and the comparison below then drops the old job.
    if (!several && m_files.size() > 1)
        m_files.resize(1);
    if (m_files != before) {
        m_prepared = false;
        m_job.reset();
    }
}

// Called on each draw; the flag limits the flow to one call per list. Without it, the convert flow
// would start a new target search on each frame.
void TaskScreen::prepare(context::AppCtx& ctx) {
    if (m_prepared || m_files.empty())
        return;
    m_flow->prepare(m_files, ctx);
    m_prepared = true;
}

void TaskScreen::options_section(ui::Ui& ui, context::AppCtx& ctx) {
    ImGui::Dummy(ImVec2(0, ui.px(24)));
    step_title(ui, 2, ctx.i18n.t("wizard.step_options"));
    // Read once, so that the disabled block and the button below agree within the frame.
    bool idle = !running();
    ImGui::BeginDisabled(!idle);
    bool ready = m_flow->options(ui, ctx, m_files);
    ImGui::EndDisabled();
    ImGui::Dummy(ImVec2(0, ui.px(12)));
    if (widgets::primary_button(ui, "task.start", ctx.i18n.t(m_flow->start_label(m_files)),
                                idle && ready ? ui::Enabled::Yes : ui::Enabled::No))
        run(ctx);
}

void TaskScreen::run(context::AppCtx& ctx) {
    // A hand-off starts no job and leaves m_job alone, so it adds no result step.
    if (auto to = m_flow->hand_off(m_files)) {
        ctx.navigate(*to, m_files);
        return;
    }
    m_job.emplace(m_flow->start(ctx, m_files));
    m_follow = true;
}

void TaskScreen::result_section(ui::Ui& ui, context::AppCtx& ctx) {
    if (!m_job)
        return;
    ImGui::Dummy(ImVec2(0, ui.px(24)));
    step_title(ui, 3, ctx.i18n.t("wizard.step_run"));
    // Read before the panel and compared after it, so the outputs are remembered once, in the
    // frame where the job is seen to finish, and not on each later draw.
    bool was_finished = m_job->finished();
    context::CtxViewContext view(ctx);
    auto action = widgets::job_view::outputs_panel(ui, "task.outputs", view, *m_job);
    // What a run made is what the user comes back to, not its inputs.
    if (!was_finished && m_job->finished() && m_job->result() && m_job->result()->has_value()) {
        const Paths& outputs = **m_job->result();
        // Goes from last to first, so the first output is the one remembered most recently.
        for (auto output = outputs.rbegin(); output != outputs.rend(); ++output)
            ctx.ui.remember(*output);
        ctx.persist_ui();
    }
    if (action == widgets::job_view::OutputsAction::StartOver) {
        m_job.reset();
        m_files.clear();
        m_prepared = false;
        m_follow = false;
        // Leaves at once, since the job that the rest of the method deals with is gone.
        return;
    }
    if (action == widgets::job_view::OutputsAction::Retry)
        run(ctx);
    if (m_follow) {
        ImGui::SetScrollHereY(1.0f);
        // Uses the state from before the panel, so the page scrolls once more after the finishing
        // frame, when the result is drawn. After that the user can scroll freely.
        m_follow = !was_finished;
    }
}

void TaskScreen::open_files(std::vector<std::filesystem::path> paths, context::AppCtx& ctx) {
    if (running()) {
        ctx.notify(context::ToastKind::Info, "job.busy");
        return;
    }
    Paths taken = of_kinds(std::move(paths), m_flow->accepts());
    // When no path fits the flow, the present list and its result stay. This also means that
    // resize(1) below can only shorten the list.
    if (taken.empty())
        return;
    if (!m_flow->multiple())
        taken.resize(1);
    m_files = std::move(taken);
    m_prepared = false;
    m_job.reset();
    // Prepares at once instead of on the next draw; the flag then keeps show from doing it again.
    prepare(ctx);
}

} // namespace app::screens::task
