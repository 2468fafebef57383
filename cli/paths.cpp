// paths: the four directories of this user and installation.
#include "cli/command.hpp"

#include <fmt/format.h>

#include "core/paths/app_paths.hpp"

namespace cli {
namespace {

int run_paths(Args args) {
    if (!args.empty())
        return usage("paths");
    auto paths = core::paths::AppPaths::discover();
    if (!paths) {
        // The note goes to standard error, so a script reading standard output still gets just the
        // four labelled lines.
        print_stderr("note: {}; using the fallback folders\n", paths.error().text());
        // The result replaces the failed one in the same variable, so the second check sees only
        // the fallback's error, and the print below can rely on a value.
        paths = core::paths::AppPaths::fallback();
        if (!paths)
            return report(paths.error());
    }
    fmt::print("data: {}\nconfig: {}\ncache: {}\nresources: {}\n", paths->data.string(), paths->config.string(),
               paths->cache.string(), paths->resources.string());
    return 0;
}

const CommandRegistrar registrar{{"paths", "print the data, config, cache and resources folders", &run_paths}};

} // namespace
} // namespace cli
