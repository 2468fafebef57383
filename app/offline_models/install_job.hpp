// The offline pack install job: the whole model brought up to the server's
// release, or one language pack added to the installed release. Network
// failures are retried with back-off; pack files are only named, sized,
// downloaded, verified and moved, never deciphered here.
#pragma once

#include <optional>
#include <string>

#include "app/kit/kit.hpp"
#include "core/job/job_context.hpp"
#include "core/offline/model_manifest.hpp"
#include "core/runtime/runtime.hpp"

namespace app::offline_models {

// The job body: none for a code is the whole model, whose manifest comes back.
core::runtime::Task<core::Result<std::optional<core::offline::RemoteManifest>>>
install(kit::Kit kit, std::optional<std::string> code, core::JobContext ctx, std::string app_version);

core::runtime::Task<core::Result<core::offline::RemoteManifest>> sync_offline_model(const kit::Kit& kit,
                                                                                   const core::JobContext& ctx,
                                                                                   std::string app_version);
// A language the installed release has no pack for is a Language gap, as is
// a download that keeps failing for network reasons.
core::runtime::Task<core::Result<void>> add_offline_language(const kit::Kit& kit, std::string code,
                                                             const core::JobContext& ctx);

// The installed manifest's pack for a catalog, model or base code: the exact
// model code first, else the first pack of the same base language.
const core::offline::ModelFile* matching_pack(const core::offline::ModelManifest& manifest, std::string_view code);

} // namespace app::offline_models
