/*
 * Shows fixed job states without running a job. The constructor queues events in the FedJob
 * channels, and a handle takes them in when it is polled. The first frame builds the SceneContext,
 * which needs the platform that only frame receives, and pushes the toasts; later frames redraw
 * the same three panels from the members. The jobs are members so that their senders stay alive: a
 * reset sender would mean that the job thread is gone.
 */
#include "app/testing/gallery.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/testing/fed_job.hpp"
#include "app/testing/scene_context.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/job_view.hpp"
#include "app/ui/layout.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/toast.hpp"
#include "app/ui/ui.hpp"

namespace app::testing {
namespace {

using jobs::JobError;
using Paths = std::vector<std::filesystem::path>;
namespace jv = widgets::job_view;

class Gallery final : public platform::WindowHooks {
public:
    // The default member initialisers have already made the jobs when this body runs, so their
    // channels can take events. The numbers fix the picture: 3 of 8 steps is 37.5 %, and 400000 of
    // 1572864 is about 25 %. m_loading is sent nothing, which keeps it a job that has not reported
    // yet.
    Gallery(std::string_view locale_code, bool dark) : m_locale(locale_code), m_dark(dark) {
        m_steps.report(3, 8);
        m_cancelling.report(5, 8);
        // With 5 of 8 reported and no outcome sent, this job has been asked to stop but has not
        // ended. Its handle was made with its own token, so the other jobs go on.
        m_cancelling.handle.cancel();
        m_download.report(400000, 1572864, core::ProgressKind::Download, "uz-en");
        m_failed_status.finish(std::unexpected(JobError(JobError::Offline{"connection refused"})));
        m_written.finish(Paths{"/home/user/Hujjatlar/hisobot.docx", "/home/user/Hujjatlar/hisobot.pdf"});
        m_failed.finish(std::unexpected(JobError(JobError::DiskFull{})));
    }

    void frame(ui::Ui& ui) override {
        // Holds in the first frame only, so the three toasts are pushed once and not again with
        // every redraw. The theme is applied here too, so a later change of m_dark would not show.
        if (!m_context) {
            theme::apply(ui, m_dark);
            m_context.emplace(m_locale, ui.platform(), m_clock);
            const auto& t = m_context->texts;
            m_context->toasts.push(widgets::toast::ToastKind::Info, std::string(t.t("job.cancelled")));
            m_context->toasts.push(widgets::toast::ToastKind::Success, std::string(t.t("settings.saved")));
            m_context->toasts.push(widgets::toast::ToastKind::Error, m_context->error_text(JobError::Offline{}));
        }
        // Polling before drawing lets the first frame already show what the constructor queued.
        // The loop takes pointers of one type, FedJob<int>; the two Paths jobs go to outputs_panel
        // without a poll here.
        for (auto* job : {&m_steps, &m_cancelling, &m_download}) job->handle.poll();
        m_loading.handle.poll();
        m_failed_status.handle.poll();

        const ImGuiViewport* viewport = ImGui::GetMainViewport();
        ui::PanelCarver carver(ImRect(viewport->Pos, ImVec2(viewport->Pos.x + viewport->Size.x,
                                                            viewport->Pos.y + viewport->Size.y)));
        const auto& v = ui.visuals();
        ui::PanelFrame page{widgets::packed(v.panel_fill), widgets::packed(v.noninteractive.border.colour), 0, 24};
        // The carver gives out space in call order: 400 units from the left, 420 from what
        // remains, and the rest to central, which therefore has to come last.
        ui::begin_panel(ui, "basic", carver.left(ui.px(400)), page);
        basic_widgets(ui);
        ui::end_panel();
        ui::begin_panel(ui, "progress", carver.left(ui.px(420)), page);
        job_views(ui);
        ui::end_panel();
        ui::begin_panel(ui, "outputs", carver.central(), page);
        jv::outputs_panel(ui, "written", *m_context, m_written.handle);
        ImGui::Dummy(ImVec2(0, ui.px(12)));
        jv::outputs_panel(ui, "failed", *m_context, m_failed.handle);
        ui::end_panel();
        m_context->toasts.show(ui);
    }
    bool close_requested() override { return true; }

private:
    void basic_widgets(ui::Ui& ui) {
        const auto& t = m_context->texts;
        widgets::heading(ui, "heading", "\uE2C2", t.t("home.welcome"), t.t("home.subtitle"));
        widgets::tab_bar(ui, "tabs",
                         {{"\uE0E6", std::string(t.t("nav.viewer"))},
                          {"\uEBB6", std::string(t.t("nav.ocr"))},
                          {"\uE0A0", std::string(t.t("nav.convert"))}},
                         1);
        widgets::section_title(ui, "section", t.t("home.quick_actions"));
        widgets::icon_button(ui, "icon_button", "\uE256", t.t("job.show_in_folder"));
        widgets::primary_button(ui, "primary", t.t("home.open_file"));
        widgets::primary_button(ui, "primary_off", t.t("settings.save"), ui::Enabled::No);
        widgets::tool_button(ui, "tool.selected", "\uE330", t.t("app.dark_mode"), true);
        ImGui::SameLine();
        widgets::tool_button(ui, "tool", "\uE472", t.t("app.light_mode"), false);
        ImGui::SameLine();
        widgets::toolbar_separator(ui, "separator");
        ImGui::SameLine();
        widgets::tool_button(ui, "tool.more", "\uE270", t.t("nav.settings"), false);
        widgets::hint(ui, "hint", t.t("home.drop_formats"));
        ImGui::Dummy(ImVec2(0, ui.px(6)));
        widgets::usage_bar(ui, "usage", 300, 0.6f, ui.visuals().accent);
    }

    void job_views(ui::Ui& ui) {
        const auto& t = m_context->texts;
        jv::progress(ui, "steps", t, m_steps.handle);
        ImGui::Dummy(ImVec2(0, ui.px(16)));
        jv::progress_labeled(ui, "cancelling", t, m_cancelling.handle, t.t("nav.ocr"));
        ImGui::Dummy(ImVec2(0, ui.px(16)));
        jv::progress(ui, "download", t, m_download.handle);
        ImGui::Dummy(ImVec2(0, ui.px(16)));
        jv::inline_status(ui, "loading", *m_context, m_loading.handle);
        jv::inline_status(ui, "status_error", *m_context, m_failed_status.handle);
        jv::retry_button(ui, "retry", *m_context, JobError::Offline{});
    }

    std::string m_locale;
    bool m_dark;
    ui::SteadyClock m_clock;
    // Empty until the first frame fills it; basic_widgets and job_views dereference it without a
    // check, so they may run only after that. It is declared after m_clock and so destroyed before
    // the clock it was given.
    std::optional<SceneContext> m_context;
    FedJob<int> m_steps = FedJob<int>::make(), m_cancelling = FedJob<int>::make(), m_download = FedJob<int>::make();
    FedJob<int> m_loading = FedJob<int>::make(), m_failed_status = FedJob<int>::make();
    FedJob<Paths> m_written = FedJob<Paths>::make(), m_failed = FedJob<Paths>::make();
};

} // namespace

std::unique_ptr<platform::WindowHooks> make_gallery(std::string_view locale_code, bool dark) {
    return std::make_unique<Gallery>(locale_code, dark);
}

} // namespace app::testing
