/*
 * Answers questions about the system and the user's folders by asking the environment, /proc and
 * the C library. The functions share no state. Failures come back as an empty optional, an empty
 * string or an error.
 */
#include "core/platform/platform.hpp"

#include <climits>
#include <cstdlib>

#include <malloc.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace core::platform {
namespace {

std::optional<std::filesystem::path> absolute_env(const char* name) {
    const char* value = std::getenv(name);
    // The XDG rules ignore relative values.
    if (value == nullptr || value[0] != '/')
        return std::nullopt;
    return std::filesystem::path(value);
}

} // namespace

// With XDG_CACHE_HOME=/var/c the cache folder is /var/c; with the relative value "c" it is
// $HOME/.cache. HOME must be absolute as well. The folder is not created or checked here.
std::optional<std::filesystem::path> known_folder(KnownFolder folder) {
    const char* variable = folder == KnownFolder::Data     ? "XDG_DATA_HOME"
                           : folder == KnownFolder::Config ? "XDG_CONFIG_HOME"
                                                           : "XDG_CACHE_HOME";
    if (auto set = absolute_env(variable))
        return set;
    auto home = absolute_env("HOME");
    if (!home)
        return std::nullopt;
    switch (folder) {
    case KnownFolder::Data:
        return *home / ".local" / "share";
    case KnownFolder::Config:
        return *home / ".config";
    case KnownFolder::Cache:
        return *home / ".cache";
    }
    return std::nullopt;
}

Result<std::filesystem::path> executable_path() {
    std::error_code error;
    // The kernel keeps this link pointing at the running program, however it was started.
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return fail(CoreError::io("/proc/self/exe", error));
    return path;
}

std::string host_name() {
    // The zeroed array and the length one short of it keep a terminator in place even if the name
    // is cut.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::string os_version() {
    struct utsname names {};
    if (::uname(&names) != 0)
        return {};
    return std::string(names.sysname) + " " + names.release + " " + names.version;
}

// The block count is in units of f_frsize: 1000 blocks of 4096 give 4096000 bytes. Both are
// widened first so that the product is computed in 64 bits.
std::optional<std::uint64_t> available_bytes(const std::filesystem::path& existing) {
    struct statvfs info {};
    if (::statvfs(existing.c_str(), &info) != 0)
        return std::nullopt;
    // f_bavail is what an unprivileged user may still use.
    return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

void release_free_memory() { malloc_trim(0); }

} // namespace core::platform
