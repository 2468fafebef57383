/*
 * Climbs from a path towards the root until something exists, then asks the platform about that
 * place.
 */
#include "core/disk/free_space.hpp"

#include "core/platform/platform.hpp"

namespace core::disk {

std::optional<std::uint64_t> free_space(const std::filesystem::path& path) {
    std::filesystem::path probe = path;
    while (true) {
        std::error_code error;
        if (!probe.empty() && std::filesystem::exists(probe, error))
            return platform::available_bytes(probe);
        // The root is its own parent, so without the second test a failing probe there would loop
        // forever.
        if (!probe.has_parent_path() || probe.parent_path() == probe)
            return std::nullopt;
        probe = probe.parent_path();
    }
}

} // namespace core::disk
