/*
 * Makes the path absolute, offers it to the platform's printing and turns a refusal into an error
 * quoting the path as given.
 */
#include "app/system/print.hpp"

#include "app/system/launch.hpp"
#include "app/system/system.hpp"

namespace app::print {

core::Result<void> print_pdf(const std::filesystem::path& path) {
    auto absolute = TRY(system::absolute_path(path));
    if (system::detail::print_with_system(absolute))
        return {};
    return core::fail(core::CoreError::service("no application is registered to print " + path.string()));
}

} // namespace app::print
