// The document translation panel's host over the application context, for
// the viewer and the editors that show the panel. It borrows the context for
// one frame.
#pragma once

#include "app/context/app_ctx.hpp"
#include "app/context/view_over_ctx.hpp"
#include "app/doc_translate/doc_translate_panel.hpp"

namespace app::doc_translate {

// Forwards the panel's calls to the context and keeps nothing between frames, so a host can be
// built anew each time; lasting state belongs in the panel or the context.
class CtxPanelHost final : public PanelHost {
public:
    explicit CtxPanelHost(context::AppCtx& ctx) : m_ctx(ctx), m_view(ctx, context::OpenAction::Document) {}

    std::optional<std::string> engine_key() const override;
    jobs::JobHandle<std::vector<core::translate::Language>> start_load() override;
    std::vector<std::string> model_languages() const override { return m_ctx.model_languages(); }
    std::string label(std::string_view code) const override;
    // This reference points into the host itself and ends with it, unlike those from i18n() and
    // runner(), which refer to the context's own objects.
    widgets::job_view::ViewContext& view_context() override { return m_view; }

    const i18n::I18n& i18n() const override { return m_ctx.i18n; }

    const jobs::JobRunner& runner() const override { return m_ctx.jobs; }
    kit::Kit kit() const override { return m_ctx.kit(); }
    TranslatorBuilder translator() const override;
    void report(const jobs::JobError& error) override { m_ctx.report(error); }
    // The token goes to the caller, who decides how long the run counts as going on.
    std::shared_ptr<const void> begin_document_translation() override { return m_ctx.begin_document_translation(); }
    void count_transliteration() override { m_ctx.record_usage(context::UsageKind::Transliteration); }
    widgets::language_combo::OfflineMarks offline_marks() const override { return m_ctx.offline_marks(); }

private:
    // Borrowed, not owned: the context must outlive this host.
    context::AppCtx& m_ctx;
    context::CtxViewContext m_view;
};

} // namespace app::doc_translate
