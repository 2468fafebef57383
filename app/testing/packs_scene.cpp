/*
 * Holds an offline model state with one unfinished install and draws two views of it side by side:
 * the model card on the left and the languages screen in the rest. The constructor builds the
 * state and the job; frame() passes the scene itself to both views as their host, and the
 * overrides answer their questions. Model actions reach an empty override, so asking for one
 * through the host changes nothing.
 */
#include "app/testing/packs_scene.hpp"

#include <optional>
#include <string>

#include <imgui.h>

#include "app/i18n/i18n.hpp"
#include "app/jobs/job_channel.hpp"
#include "app/screens/languages/languages_screen.hpp"
#include "app/screens/languages/offline_model_card.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/layout.hpp"
#include "app/ui/theme.hpp"

namespace app::testing {
namespace {

using Install = jobs::JobEvent<std::optional<core::offline::RemoteManifest>>;

// A release of four packs; Karakalpak is being added and is 40 % there.
class PacksScene final : public platform::WindowHooks, screens::languages::LanguagesHost, widgets::offline_model::CardHost {
public:
    // Status, channel and job are set up here once; frame() itself never sends or polls.
    explicit PacksScene(std::string_view locale) : m_i18n(locale) {
        m_models.status = core::offline::ModelStatus{
            "r1", {{"uzn_Latn", 48u << 20}, {"rus_Cyrl", 51u << 20}}, {{"kaa_Cyrl", 47u << 20}, {"eng_Latn", 50u << 20}},
            std::nullopt, 310u << 20};
        auto [tx, rx] = jobs::make_channel<Install>();
        m_sender.emplace(std::move(tx));
        m_models.install_job.emplace(
            offline_models::InstallJob{{std::move(rx), core::CancelToken()}, {offline_models::ModelTask::Language{"kaa_Cyrl"}}});
        (void)m_sender->send({core::Progress{"kaa.bin", 19u << 20, 47u << 20, core::ProgressKind::Download}});
        // Must follow the send, so that the event is already in the channel: 19 of 47 MiB, about
        // 40 %.
        m_models.install_job->handle.poll();
    }

    void frame(ui::Ui& ui) override {
        theme::apply(ui, false);
        const ImVec2 size = ImGui::GetIO().DisplaySize;
        // The fill is read after theme::apply, so it comes from the theme just applied.
        ui::PanelFrame frame{widgets::packed(ui.visuals().panel_fill), 0, 0, 24};
        ui::PanelCarver carver(ImRect(ImVec2(0, 0), size));
        ui::begin_panel(ui, "packs.card", carver.left(420), frame);
        widgets::section_title(ui, "packs.card.title", m_i18n.t("offline_model.title"));
        (void)widgets::offline_model::panel(ui, *this);
        ui::end_panel();
        ui::begin_panel(ui, "packs.screen", carver.central(), frame);
        m_screen.show(ui, *this);
        ui::end_panel();
    }
    bool close_requested() override { return true; }

    const i18n::I18n& i18n() const override { return m_i18n; }
    const offline_models::OfflineModels& offline_models() const override { return m_models; }
    std::vector<std::string> recent_languages() const override { return {"ru"}; }
    // The ull suffix matters: 42 << 30 is 45,097,156,608, which does not fit in 32 bits.
    std::optional<std::uint64_t> store_free_space() const override { return 42ull << 30; }
    void apply_model_action(offline_models::ModelAction) override {}
    std::optional<std::uint64_t> download_size() const override { return std::nullopt; }
    std::string error_text(const jobs::JobError& error) const override { return error.debug(); }

private:
    i18n::I18n m_i18n;
    offline_models::OfflineModels m_models;
    // A member, so that the sending end outlives the constructor and stays for the life of the
    // scene.
    std::optional<jobs::ChannelSender<Install>> m_sender;
    screens::languages::LanguagesScreen m_screen;
};

} // namespace

std::unique_ptr<platform::WindowHooks> make_packs_scene(std::string_view locale) {
    return std::make_unique<PacksScene>(locale);
}

} // namespace app::testing
