/*
 * Works out the base folders of a run and creates them on request. discover takes the user's
 * folders from the platform and lets choose_resources pick the resources; fallback builds the same
 * layout under a private temporary folder instead. Creating the folders inside is left to ensure,
 * which works on the paths already chosen.
 */
#include "core/paths/app_paths.hpp"

#include <cstdlib>

#include "core/platform/platform.hpp"

namespace core::paths {
namespace {

constexpr const char* app_folder = "ravilo-rovidiz";

} // namespace

path resources_beside(const path& executable) {
    const path folder = executable.parent_path();
    // Both names must match: /X/Contents/MacOS/exe gives /X/Contents/Resources, but /opt/MacOS/exe
    // gives /opt/MacOS/resources.
    if (folder.filename() == "MacOS" && folder.has_parent_path() && folder.parent_path().filename() == "Contents")
        return folder.parent_path() / "Resources";
    return folder / "resources";
}

// Joining keeps an absolute variable as it is and puts a relative one under `cwd`: /home/u with
// ../res gives /home/res, worked out without touching the disk.
path choose_resources(const char* variable, const Result<path>& executable, const path& cwd) {
    // An empty or relative value would resolve against whatever folder the
    // program was started in; it is pinned (or ignored) here, once.
    if (variable != nullptr && variable[0] != '\0')
        return (cwd / variable).lexically_normal();
    if (executable && executable->is_absolute())
        return resources_beside(*executable);
    return cwd / "resources";
}

Result<AppPaths> AppPaths::discover() {
    auto data = platform::known_folder(platform::KnownFolder::Data);
    auto config = platform::known_folder(platform::KnownFolder::Config);
    auto cache = platform::known_folder(platform::KnownFolder::Cache);
    if (!data || !config || !cache)
        return fail(CoreError::config("cannot resolve user directories"));
    std::error_code error;
    // The error_code form does not throw when the current directory is gone; "/" then keeps the
    // joined paths absolute.
    path cwd = std::filesystem::current_path(error);
    if (error)
        cwd = "/";
    AppPaths paths{*data / app_folder, *config / app_folder, *cache / app_folder, {}};
    paths.resources = choose_resources(std::getenv("RAVILO_RESOURCES"), platform::executable_path(), cwd);
    return paths;
}

AppPaths AppPaths::rooted(path data, path config, path cache) {
    // Joined before `data` is moved from, since its content cannot be relied on afterwards.
    path resources = data / "resources";
    return {std::move(data), std::move(config), std::move(cache), std::move(resources)};
}

Result<AppPaths> AppPaths::fallback() {
    std::error_code error;
    path temp = std::filesystem::temp_directory_path(error);
    if (error)
        temp = "/tmp";
    const path root = TRY(platform::private_folder(temp / "ravilo-desktop"));
    return rooted(root / "data", root / "config", root / "cache");
}

AppPaths AppPaths::with_resources(path replacement) const {
    AppPaths copy = *this;
    copy.resources = std::move(replacement);
    return copy;
}

Result<void> AppPaths::ensure() const {
    // Stops at the first folder that fails; those made before it stay.
    for (const path& dir : {data, config, cache, tessdata(), pdfium(), prompts()}) {
        auto made = platform::create_private_dirs(dir);
        if (!made)
            return fail(CoreError::io(dir, made.error().source().value_or(std::error_code())));
    }
    return {};
}

} // namespace core::paths
