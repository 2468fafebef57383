// The data directory of a subcommand: --data DIR, else this user's.
#pragma once

#include <filesystem>

#include "cli/options.hpp"
#include "core/paths/app_paths.hpp"

namespace cli {

inline core::Result<core::paths::AppPaths> app_paths(const Options& options) {
    if (auto dir = options.value("--data")) {
        const std::filesystem::path data = *dir;
        return core::paths::AppPaths::rooted(data, data / "config", data / "cache");
    }
    auto found = core::paths::AppPaths::discover();
    if (found)
        return found;
    return core::paths::AppPaths::fallback();
}

} // namespace cli
