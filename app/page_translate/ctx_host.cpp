/*
 * Turns the panel's requests for page text, recognition and translation into background jobs, with
 * inputs copied out of the context at the moment of the call. Each job stops at its first failing
 * step and hands that error back through its handle. ocr_step works the other way: it fills the
 * language step from the context's choice and passes the confirmed one back.
 */
#include "app/page_translate/ctx_host.hpp"

#include <limits>

#include "app/offline_models/labels.hpp"
#include "app/translate_host/list_jobs.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/widgets/region.hpp"

namespace app::page_translate {
namespace {

using core::runtime::Task;

// Narrows the 64-bit page index with a range check. A bare cast would wrap, so that 4294967296
// became page 0 and the wrong page was read.
core::Result<std::uint32_t> page_number(std::uint64_t page) {
    if (page > std::numeric_limits<std::uint32_t>::max())
        return core::fail(core::CoreError::pdf("page index out of range"));
    return static_cast<std::uint32_t>(page);
}

// Job bodies take their inputs by value: the coroutine frame owns them.
Task<core::Result<std::string>> recognition_job(kit::Kit kit, core::JobContext ctx, core::pdf::PdfDocument document,
                                                std::uint64_t page, kit::OcrChoice choice) {
    // Checked before the engine is prepared, so a bad index costs no engine setup.
    const auto number = page_number(page);
    if (!number)
        co_return core::fail(number.error());
    auto engine = co_await kit.ocr(std::move(choice), ctx);
    if (!engine)
        co_return core::fail(std::move(engine).error());
    auto pdf = kit.pdf();
    if (!pdf)
        co_return core::fail(std::move(pdf).error());
    auto input = core::ocr::OcrInput::open(**pdf, document.path);
    if (!input)
        co_return core::fail(std::move(input).error());
    auto recognised = engine->recognize_page(**pdf, *input, *number);
    if (!recognised)
        co_return core::fail(std::move(recognised).error());
    co_return std::move(recognised->text);
}

Task<core::Result<std::string>> translation_job(kit::Kit kit, core::JobContext ctx, std::string text,
                                                std::string source, std::string target) {
    auto chain = kit.translator_with_source(ctx);
    if (!chain)
        co_return core::fail(std::move(chain).error());
    // chain is a local of the coroutine, which keeps the translator alive until the awaited call
    // is done.
    co_return co_await chain->first.translate(std::move(text), std::move(source), std::move(target));
}

} // namespace

std::optional<std::string> CtxPageHost::engine_key() const { return translate_host::engine_key_of(m_ctx); }

jobs::JobHandle<std::vector<core::translate::Language>> CtxPageHost::start_load() {
    return translate_host::start_language_load(m_ctx);
}

std::string CtxPageHost::label(std::string_view code) const { return offline_models::language_label(m_ctx.i18n, code); }

jobs::JobHandle<std::string> CtxPageHost::start_page_text(const core::pdf::PdfDocument& document, std::uint64_t page) {
    // Everything is captured by value, since document is only borrowed from the caller and the job
    // can outlast this call.
    return m_ctx.jobs.spawn([kit = m_ctx.kit(), document, page](core::JobContext&) -> core::Result<std::string> {
        const auto number = TRY(page_number(page));
        auto* pdf = TRY(kit.pdf());
        return pdf->page_text(document, number);
    });
}

jobs::JobHandle<std::string> CtxPageHost::start_recognition(const core::pdf::PdfDocument& document,
                                                            std::uint64_t page) {
    // The choice is read here, not inside the job, so changing it later does not affect a
    // recognition that has started.
    return m_ctx.jobs.spawn_async([kit = m_ctx.kit(), document, page, choice = m_ctx.ocr_choice()](core::JobContext job) {
        return recognition_job(kit, std::move(job), document, page, choice);
    });
}

jobs::JobHandle<std::string> CtxPageHost::start_translation(std::string text, std::string source, std::string target) {
    return m_ctx.jobs.spawn_async([kit = m_ctx.kit(), text = std::move(text), source = std::move(source),
                                   target = std::move(target)](core::JobContext job) {
        return translation_job(kit, std::move(job), text, source, target);
    });
}

bool CtxPageHost::ocr_step(ui::Ui& ui, widgets::ocr_options::LanguageStep& step, std::string_view action_key) {
    // Filled only while empty, so what the user picks survives from frame to frame.
    if (!step.selection) {
        step.selection = m_ctx.ocr_choice();
        step.chooser_open = false;
        step.search.clear();
    }
    // The selection is tested again after the step is drawn, because the step may change it and it
    // is dereferenced below.
    if (!step.ui(ui, m_ctx, m_ctx.t(action_key)) || !step.selection)
        return false;
    (void)m_ctx.confirm_ocr(*step.selection);
    return true;
}

} // namespace app::page_translate
