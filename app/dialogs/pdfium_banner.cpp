/*
 * Draws the banner and runs its download as a job kept in m_job. start puts the download on the
 * runner; show then polls it in each frame, draws only progress while it runs, and on its end
 * hands the outcome to the caller once. The offer is drawn again in that same frame, so a failed
 * download can be retried at once. "Later" sets m_hidden, which makes wanted refuse the panel from
 * then on.
 */
#include "app/dialogs/pdfium_banner.hpp"

#include <string>

#include <imgui.h>

#include "app/ui/basic_widgets.hpp"
#include "app/ui/job_view.hpp"
#include "app/ui/layout.hpp"
#include "app/ui/widgets.hpp"
#include "app/widgets/region.hpp"

namespace app::dialogs {
namespace {

constexpr std::string_view warning_glyph = "\uE2CE";
constexpr std::string_view download_glyph = "\uE20C";

} // namespace

void PdfiumBanner::start(const jobs::JobRunner& runner, core::tessdata::ModelManager models,
                         std::filesystem::path folder) {
    // The closure owns the manager, the folder and a copy of m_plain, so the job does not depend
    // on the banner or the caller's objects staying alive. emplace would replace a job already
    // held; show avoids this by offering the button only while m_job is empty.
    m_job.emplace(runner.spawn_async([models = std::move(models), folder = std::move(folder),
                                      plain = m_plain](core::JobContext context) {
        return models.ensure_pdfium(folder, std::move(context), plain);
    }));
}

std::optional<PdfiumBanner::Outcome> PdfiumBanner::show(ui::Ui& ui, const i18n::I18n& i18n,
                                                        const jobs::JobRunner& runner,
                                                        const core::tessdata::ModelManager& models,
                                                        const std::filesystem::path& folder) {
    std::optional<Outcome> finished;
    const auto& v = ui.visuals();
    ImGui::Dummy(ImVec2(0, ui.px(8)));
    if (m_job) {
        m_job->poll();
        if (!m_job->finished()) {
            ui::label(ui, "pdfium.downloading", i18n.t("pdf_component.downloading"));
            widgets::job_view::progress(ui, "pdfium.progress", i18n, *m_job);
            ImGui::Dummy(ImVec2(0, ui.px(8)));
            return std::nullopt;
        }
        // The result is taken before the handle is reset, since the handle gives it. Until then
        // m_job keeps wanted true, even if the library is already present, so that this frame is
        // reached.
        finished = m_job->take_result();
        m_job.reset();
    }
    const std::string missing(i18n.t("pdf_component.missing"));
    const std::string hint(i18n.t("pdf_component.missing_hint"));
    const std::string download = std::string(download_glyph) + "  " + std::string(i18n.t("pdf_component.download"));
    const std::string later(i18n.t("common.later"));
    ImFont* glyph_font = ui.font(ui::Family::Proportional, 20);
    // The sizes are in the order of the row.next calls below, which name them by index, so both
    // must change together. The glyph is measured with its own font because CalcTextSize uses the
    // current one.
    const ImVec2 sizes[] = {
        widgets::text_size(glyph_font, warning_glyph),
        ImGui::CalcTextSize(missing.c_str()),
        ImGui::CalcTextSize(hint.c_str()),
        ui::button_size(ui, download),
        ui::button_size(ui, later),
    };
    ui::WrappingRow row(ImGui::GetStyle().ItemSpacing);
    row.next(sizes[0]);
    ImGui::PushFont(glyph_font);
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(widgets::packed(v.accent)));
    ui::label(ui, "pdfium.icon", warning_glyph);
    ImGui::PopStyleColor();
    ImGui::PopFont();
    row.next(sizes[1]);
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(widgets::packed(v.strong_text)));
    ui::label(ui, "pdfium.missing", missing);
    ImGui::PopStyleColor();
    row.next(sizes[2]);
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(widgets::packed(v.weak_text)));
    ui::label(ui, "pdfium.hint", hint);
    ImGui::PopStyleColor();
    row.next(sizes[3]);
    if (widgets::icon_button(ui, "pdfium.download", download_glyph, i18n.t("pdf_component.download")))
        start(runner, models, folder);
    // IsItemHovered asks about the last item drawn, so this has to follow the download button
    // directly. The "%s" keeps a percent sign in a translation from being read as a format.
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", std::string(i18n.t("common.needs_internet")).c_str());
    row.next(sizes[4]);
    if (ui::button(ui, "pdfium.later", later))
        m_hidden = true;
    row.end();
    ImGui::Dummy(ImVec2(0, ui.px(8)));
    return finished;
}

} // namespace app::dialogs
