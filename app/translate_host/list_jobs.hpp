// What every translation screen and panel asks of the application context
// for its language list: the engine it was loaded for and the load job.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/context/app_ctx.hpp"
#include "core/translate/translation_engine.hpp"

namespace app::translate_host {

// The installed release's core id with offline translation on, else none.
std::optional<std::string> engine_key_of(const context::AppCtx& ctx);
// The languages the engine of a kit snapshot offers.
jobs::JobHandle<std::vector<core::translate::Language>> start_language_load(context::AppCtx& ctx);

} // namespace app::translate_host
