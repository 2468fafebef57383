/*
 * Answers the panel's questions about engine, languages and translator by passing the borrowed
 * context to shared helpers.
 */
#include "app/doc_translate/ctx_host.hpp"

#include "app/offline_models/labels.hpp"
#include "app/translate_host/list_jobs.hpp"

namespace app::doc_translate {

std::optional<std::string> CtxPanelHost::engine_key() const { return translate_host::engine_key_of(m_ctx); }

jobs::JobHandle<std::vector<core::translate::Language>> CtxPanelHost::start_load() {
    return translate_host::start_language_load(m_ctx);
}

std::string CtxPanelHost::label(std::string_view code) const { return offline_models::language_label(m_ctx.i18n, code); }

TranslatorBuilder CtxPanelHost::translator() const {
    // Captures a kit of its own, not `this`, so the builder can run after this one-frame host is
    // gone.
    return [kit = m_ctx.kit()](const core::JobContext& ctx) { return kit.translator_with_source(ctx); };
}

} // namespace app::doc_translate
