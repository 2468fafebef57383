#include "core/config/session.hpp"

#include <fmt/format.h>

#include "core/config/settings_file.hpp"

namespace core::config {

SessionSettings load_session(const std::filesystem::path& file, std::chrono::system_clock::time_point now) {
    SessionSettings session;
    std::error_code ec;
    auto status = std::filesystem::status(file, ec);
    // When the file cannot even be examined it is not a first start.
    session.file_existed = ec ? ec != std::errc::no_such_file_or_directory : std::filesystem::exists(status);
    auto loaded = Settings::load_from(file);
    if (loaded) {
        session.settings = std::move(*loaded);
        return session;
    }
    session.error = std::move(loaded).error();
    session.settings = Settings::defaults();
    // Only a file that was read and did not load is moved aside: a folder, a
    // device, a link loop or a file far too large to be settings is left as it is.
    if (!std::filesystem::is_regular_file(status) || std::filesystem::file_size(file, ec) > settings_file_limit || ec)
        return session;
    auto moved = set_aside(file, now);
    if (moved)
        session.kept_as = std::move(*moved);
    else
        session.set_aside_error = std::move(moved).error();
    return session;
}

std::string SessionSettings::notice() const {
    if (!error)
        return {};
    std::string text = error->text();
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    if (kept_as)
        return fmt::format("{}The settings file was kept as {}; the built-in settings are in use.",
                           text, kept_as->string());
    if (set_aside_error)
        return fmt::format("{}The settings file could not be moved aside ({}); the built-in settings are in use.",
                           text, set_aside_error->text());
    return fmt::format("{}The settings file was left as it is; the built-in settings are in use.", text);
}

} // namespace core::config
