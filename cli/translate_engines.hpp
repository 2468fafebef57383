// Translation clients the driver's commands share: online against a service
// base URL, offline over the installed pack store or a given folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/translate/translate_client.hpp"

namespace cli {

core::Result<core::translate::TranslateClient> online_client(const std::string& base_url);
// The settings' model folder, else the data directory's store, unless `store` is given.
core::Result<core::translate::TranslateClient> offline_client(const std::optional<std::filesystem::path>& store);

} // namespace cli
