// What the settings screen's language list and offline model card ask of the
// application context. Lives for one frame: it borrows the context.
#pragma once

#include "app/context/app_ctx.hpp"
#include "app/context/view_over_ctx.hpp"
#include "app/offline_models/labels.hpp"
#include "app/screens/languages/offline_model_card.hpp"
#include "app/translate_host/list_jobs.hpp"
#include "app/widgets/language_combo.hpp"

namespace app::screens::settings {

// Serves both interfaces from one context, so the language list and the model card see the same
// settings, texts and jobs. Each getter asks the context anew; nothing is cached here.
class SettingsHost final : public widgets::language_combo::ListHost, public widgets::offline_model::CardHost {
public:
    explicit SettingsHost(context::AppCtx& ctx) : m_ctx(ctx), m_view(ctx) {}

    std::optional<std::string> engine_key() const override { return translate_host::engine_key_of(m_ctx); }
    // The handle goes to the caller, so a load can go on after this host is gone.
    jobs::JobHandle<std::vector<core::translate::Language>> start_load() override {
        return translate_host::start_language_load(m_ctx);
    }
    std::vector<std::string> model_languages() const override { return m_ctx.model_languages(); }
    std::string label(std::string_view code) const override { return offline_models::language_label(m_ctx.i18n, code); }
    // Refers to a member of this host, so the result must not be kept beyond the frame.
    widgets::job_view::ViewContext& view_context() override { return m_view; }

    const i18n::I18n& i18n() const override { return m_ctx.i18n; }
    std::string error_text(const jobs::JobError& error) const override { return m_ctx.error_text(error); }
    const offline_models::OfflineModels& offline_models() const override { return m_ctx.offline_models; }
    // The size is asked for the kit the context reports at the time of the call.
    std::optional<std::uint64_t> download_size() const override { return m_ctx.offline_models.download_size(m_ctx.kit()); }

private:
    // Borrowed: the context must outlive the host.
    context::AppCtx& m_ctx;
    context::CtxViewContext m_view;
};

} // namespace app::screens::settings
