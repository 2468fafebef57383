/*
 * Compares version texts and picks the highest announced minimum above the running version. Both
 * functions parse through Version, and text that does not parse never counts as newer or as a
 * minimum.
 */
#include "core/release/required_update.hpp"

#include "core/text/utf8.hpp"
#include "core/version/version.hpp"

namespace core::release {

bool is_newer(std::string_view candidate, std::string_view running) {
    const std::optional<Version> newer = Version::parse(candidate);
    const std::optional<Version> current = Version::parse(running);
    return newer && current && *newer > *current;
}

std::optional<std::string> required_update(std::string_view running, std::optional<std::string_view> heartbeat_min,
                                           std::optional<std::string_view> manifest_min) {
    const std::optional<Version> current = Version::parse(running);
    if (!current)
        return std::nullopt;
    std::optional<Version> best;
    std::optional<std::string> text;
    for (const std::optional<std::string_view>& minimum : {heartbeat_min, manifest_min}) {
        if (!minimum)
            continue;
        const std::optional<Version> parsed = Version::parse(*minimum);
        // With 1.2.0 running, minimums 1.4.0 and 1.3.0 leave 1.4.0. An equal later minimum is not
        // skipped, so its text replaces the earlier one.
        if (!parsed || *parsed <= *current || (best && *parsed < *best))
            continue;
        best = parsed;
        text = std::string(text::utf8::trim_white_space(*minimum));
    }
    return text;
}

} // namespace core::release
