/*
 * Connects the models screen to the application context. ContextHost answers the screen's
 * questions from the context and forwards its requests there, while route_screen wraps screen and
 * host together as the shell's Screen.
 */
#include "app/screens/models/models_route.hpp"

#include "app/context/view_over_ctx.hpp"
#include "app/screens/languages/hosted.hpp"
#include "app/screens/models/models_screen.hpp"
#include "app/widgets/spell_panel/spell_panel.hpp"

namespace app::screens::models {

namespace {

class ContextHost final : public context::ViewOverCtx<ModelsHost> {
public:
    using ViewOverCtx::ViewOverCtx;
    const jobs::JobRunner& runner() const override { return m_ctx.jobs; }
    // Built anew from the current kit on each call and returned by value, so a background job can
    // own its manager.
    core::tessdata::ModelManager model_manager() const override { return m_ctx.kit().models(); }
    downloads::ModelDownloads& downloads() override { return m_ctx.downloads; }
    std::vector<std::string> recommended_ocr() const override { return m_ctx.recommended_ocr; }
    bool update_check_running() const override { return m_ctx.updates.checking(); }
    std::vector<core::tessdata::UpdateCheck> update_checks() const override { return m_ctx.updates.report.models; }
    // The flag becomes the origin of the check: true, as the screen's button passes it, means
    // Manual, false means Automatic.
    void check_updates(bool user_asked) override {
        m_ctx.check_updates(user_asked ? updates::CheckOrigin::Manual : updates::CheckOrigin::Automatic);
    }
    void update_models(std::vector<core::tessdata::UpdateCheck> checks) override { m_ctx.update_models(checks); }
    void notify_success(std::string_view key) override { m_ctx.notify(context::ToastKind::Success, key); }
    void report(const jobs::JobError& error) override { m_ctx.report(error); }
    void spell_panel(ui::Ui& ui) override { widgets::spell_panel::show(ui, m_ctx); }
};

} // namespace

std::unique_ptr<Screen> route_screen() { return std::make_unique<HostedScreen<ModelsScreen, ContextHost>>(); }

} // namespace app::screens::models
