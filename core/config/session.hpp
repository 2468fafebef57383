// Loading the settings for a run of the application. A file that does not
// load is moved aside before anything can be saved over it, and the run goes
// on with the built-in settings; the notice tells the user where it went.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "core/config/settings.hpp"

namespace core::config {

struct SessionSettings {
    Settings settings;
    bool file_existed = false; // false: first start, the interface language may be chosen
    std::optional<CoreError> error;                 // the load failed; settings are the defaults
    std::optional<std::filesystem::path> kept_as;   // where the file that failed to load now is
    std::optional<CoreError> set_aside_error;       // the file could not be moved
    // Neither: what is at the path is no regular file and was left alone.

    // What to show the user once, or empty when the load succeeded.
    std::string notice() const;
};

SessionSettings load_session(const std::filesystem::path& file,
                             std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
inline SessionSettings load_session(const paths::AppPaths& paths) { return load_session(paths.settings_file()); }

} // namespace core::config
