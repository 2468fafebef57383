/*
 * Builds the jobs behind the text translation screen and passes its settings and counts on to the
 * application context. A start method takes a snapshot of the kit and the inputs, and the spawned
 * coroutine works from those alone, since the host itself lives for one frame. A translation sets
 * up a client, runs it and returns the text together with the source that served it, if one was
 * tracked.
 */
#include "app/screens/translate/ctx_host.hpp"

#include "app/offline_models/labels.hpp"
#include "core/translate/translate_client.hpp"

namespace app::screens::translate {
namespace {

using core::runtime::Task;

// Job bodies take their inputs by value: the coroutine frame owns them.
Task<core::Result<Translated>> translation_job(kit::Kit kit, core::JobContext ctx, std::string input,
                                               history::Direction direction, bool script_only) {
    // Both start empty because the client is made in one of two ways. The probe is filled only for
    // the translator chain, so a script-only run reports no source.
    std::optional<core::translate::TranslateClient> client;
    std::optional<core::hybrid::SourceProbe> probe;
    if (script_only) {
        client.emplace(core::translate::TranslateClient::script_only(kit.settings.translate));
    } else {
        auto chain = kit.translator_with_source(ctx);
        if (!chain)
            co_return core::fail(std::move(chain).error());
        client.emplace(std::move(chain->first));
        probe.emplace(std::move(chain->second));
    }
    // One co_await per statement: GCC 12 miscompiles co_await inside a conditional expression.
    core::Result<std::string> text = std::string();
    if (const auto* pair = std::get_if<history::TranslateDirection>(&direction))
        text = co_await client->translate(std::move(input), pair->source, pair->target);
    else
        text = co_await client->transliterate(std::move(input), std::get<core::translate::Transliteration>(direction));
    if (!text)
        co_return core::fail(std::move(text).error());
    // The probe is read only after the translation has finished.
    co_return Translated{std::move(*text), probe ? probe->get() : std::nullopt};
}

// A coroutine of its own, so that the kit, path and choice live in its frame while the extraction
// is suspended.
Task<core::Result<std::string>> extraction_job(kit::Kit kit, core::JobContext ctx, std::filesystem::path path,
                                               kit::OcrChoice choice) {
    co_return co_await kit.extract_text(std::move(path), std::move(choice), std::move(ctx));
}

} // namespace

std::string CtxTextHost::label(std::string_view code) const { return offline_models::language_label(m_ctx.i18n, code); }

// Changes the setting in memory and then stores it. The result of storing is dropped, so a failed
// write shows no notice here.
void CtxTextHost::set_result_case(std::string value) {
    m_ctx.settings.translate.result_case = std::move(value);
    (void)m_ctx.persist_settings();
}

jobs::JobHandle<Translated> CtxTextHost::start_translation(std::string input, history::Direction direction,
                                                           bool script_only) {
    // The closure holds copies and no reference to this host, which is gone before the job ends.
    return m_ctx.jobs.spawn_async(
        [kit = m_ctx.kit(), input = std::move(input), direction = std::move(direction),
         script_only](core::JobContext job) { return translation_job(kit, std::move(job), input, direction, script_only); });
}

jobs::JobHandle<std::string> CtxTextHost::start_extraction(const std::filesystem::path& path) {
    // The path is remembered when the reading starts, whether or not it succeeds later.
    m_ctx.remember(path);
    return m_ctx.jobs.spawn_async([kit = m_ctx.kit(), path, choice = m_ctx.ocr_choice()](core::JobContext job) {
        return extraction_job(kit, std::move(job), path, choice);
    });
}

void CtxTextHost::count_run(bool transliteration) {
    if (transliteration)
        m_ctx.record_usage(context::UsageKind::Transliteration);
    else
        m_ctx.begin_translation();
}

// A clock set before 1970 gives negative seconds. They become 0, as the cast would turn -1 into a
// huge unsigned number.
std::uint64_t CtxTextHost::unix_now() const {
    const auto seconds = m_ctx.clock().unix_seconds();
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

} // namespace app::screens::translate
