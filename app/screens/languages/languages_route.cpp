/*
 * Connects the languages screen to the application context through a thin host that forwards each
 * request.
 */
#include "app/screens/languages/languages_route.hpp"

#include "app/context/app_ctx.hpp"
#include "app/screens/languages/hosted.hpp"
#include "app/screens/languages/languages_screen.hpp"

namespace app::screens::languages {

namespace {

class ContextHost final : public LanguagesHost {
public:
    explicit ContextHost(context::AppCtx& ctx) : m_ctx(ctx) {}
    const i18n::I18n& i18n() const override { return m_ctx.i18n; }
    const offline_models::OfflineModels& offline_models() const override { return m_ctx.offline_models; }
    std::vector<std::string> recent_languages() const override { return m_ctx.ui.recent_languages; }
    // The namespace is spelled out because the bare name would find this member function, which
    // takes no argument.
    std::optional<std::uint64_t> store_free_space() const override { return languages::store_free_space(m_ctx.kit()); }
    void apply_model_action(ModelAction action) override { m_ctx.apply_model_action(action); }

private:
    // `HostedScreen` builds a host for each call, so the reference is not kept beyond it.
    context::AppCtx& m_ctx;
};

} // namespace

std::unique_ptr<Screen> route_screen() { return std::make_unique<HostedScreen<LanguagesScreen, ContextHost>>(); }

} // namespace app::screens::languages
