// The text translation screen's host over the application context: its
// settings, notices and usage counts, and the jobs built from kit snapshots.
#pragma once

#include "app/context/app_ctx.hpp"
#include "app/context/view_over_ctx.hpp"
#include "app/screens/translate/text_host.hpp"
#include "app/translate_host/list_jobs.hpp"

namespace app::screens::translate {

// Lives for one frame: it borrows the context.
class CtxTextHost final : public TextHost {
public:
    // The view is built over the same context, so both must not outlive it.
    explicit CtxTextHost(context::AppCtx& ctx) : m_ctx(ctx), m_view(ctx) {}

    // Key and load come from the shared translate_host functions, so this screen adds no rules of
    // its own for engines or language lists.
    std::optional<std::string> engine_key() const override { return translate_host::engine_key_of(m_ctx); }
    jobs::JobHandle<std::vector<core::translate::Language>> start_load() override { return translate_host::start_language_load(m_ctx); }
    std::vector<std::string> model_languages() const override { return m_ctx.model_languages(); }
    std::string label(std::string_view code) const override;
    // Hands out a reference to a member, valid only as long as this host. Do not keep it past the
    // frame.
    widgets::job_view::ViewContext& view_context() override { return m_view; }

    const i18n::I18n& i18n() const override { return m_ctx.i18n; }

    // The getters read the settings anew on each call, so a change made elsewhere is seen in the
    // next frame.
    std::string default_source() const override { return m_ctx.settings.translate.default_source; }
    std::string default_target() const override { return m_ctx.settings.translate.default_target; }
    std::string result_case() const override { return m_ctx.settings.translate.result_case; }
    void set_result_case(std::string value) override;
    widgets::language_combo::OfflineMarks offline_marks() const override { return m_ctx.offline_marks(); }

    jobs::JobHandle<Translated> start_translation(std::string input, history::Direction direction,
                                                  bool script_only) override;
    jobs::JobHandle<std::string> start_extraction(const std::filesystem::path& path) override;
    void count_run(bool transliteration) override;

    std::filesystem::path data_dir() const override { return m_ctx.paths.data; }
    // Returns the context's own optional by reference. The history therefore outlives the host,
    // and whatever the screen loads into it is still there in the next frame.
    std::optional<history::History>& history() override { return m_ctx.translate_history; }
    std::uint64_t unix_now() const override;
    void report(const jobs::JobError& error) override { m_ctx.report(error); }
    // The gap is wrapped as a job error because the context offers models in that form. Its result
    // is not needed here.
    void offer_model(const core::ModelGap& gap) override { (void)m_ctx.offer_model(jobs::JobError::Model{gap}); }
    void fail(std::string_view message) override { m_ctx.fail(message); }
    void notify(NoticeKind kind, std::string_view key) override {
        // The cast goes by number, so the enumerators of NoticeKind and ToastKind must keep
        // matching values. A kind added to one needs the same place in the other.
        m_ctx.notify(static_cast<widgets::toast::ToastKind>(kind), key);
    }

private:
    // Borrowed, not owned. Work that runs beyond the frame has to take copies, as the start
    // methods do.
    context::AppCtx& m_ctx;
    context::CtxViewContext m_view;
};

} // namespace app::screens::translate
