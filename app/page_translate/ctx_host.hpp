// The page translation panel's host over the application context, for the
// viewer. It borrows the context for one frame; the panel's recognition offer
// is the OCR screen's language step.
#pragma once

#include "app/context/app_ctx.hpp"
#include "app/context/view_over_ctx.hpp"
#include "app/page_translate/translate_panel.hpp"

namespace app::page_translate {

// Holds only a reference to the context and a view over the same context, so both are valid just
// as long as the context is. What has to last between frames belongs in the panel or the context.
class CtxPageHost final : public PanelHost {
public:
    explicit CtxPageHost(context::AppCtx& ctx) : m_ctx(ctx), m_view(ctx) {}

    std::optional<std::string> engine_key() const override;
    jobs::JobHandle<std::vector<core::translate::Language>> start_load() override;
    std::vector<std::string> model_languages() const override { return m_ctx.model_languages(); }
    std::string label(std::string_view code) const override;
    widgets::job_view::ViewContext& view_context() override { return m_view; }

    const i18n::I18n& i18n() const override { return m_ctx.i18n; }

    // The panel asks for this only while its own target is empty, so a later change of the setting
    // does not replace a target already in use.
    std::string default_target() const override { return m_ctx.settings.translate.default_target; }
    widgets::language_combo::OfflineMarks offline_marks() const override { return m_ctx.offline_marks(); }
    jobs::JobHandle<std::string> start_page_text(const core::pdf::PdfDocument& document, std::uint64_t page) override;
    jobs::JobHandle<std::string> start_recognition(const core::pdf::PdfDocument& document, std::uint64_t page) override;
    jobs::JobHandle<std::string> start_translation(std::string text, std::string source, std::string target) override;
    // While this is false the panel draws ocr_step first; once true it starts recognition without
    // asking.
    bool ocr_confirmed() const override { return m_ctx.confirmed_ocr.has_value(); }
    bool ocr_step(ui::Ui& ui, widgets::ocr_options::LanguageStep& step, std::string_view action_key) override;
    // Offered when a page the panel has already recognised still has no usable text.
    void open_ocr_screen(const std::filesystem::path& file) override { m_ctx.navigate(route::Route::Ocr, {file}); }
    // Receives failed translations; a failed page read is drawn inside the panel instead.
    void report(const jobs::JobError& error) override { m_ctx.report(error); }
    void notify_success(std::string_view key) override { m_ctx.notify(widgets::toast::ToastKind::Success, key); }

private:
    context::AppCtx& m_ctx;
    context::CtxViewContext m_view;
};

} // namespace app::page_translate
