/*
 * Opens, reveals, prints and notifies by starting a desktop helper found on PATH, without waiting
 * for it to end. The work goes through launch, whose result tells only whether the helper could be
 * started. How a helper ended is seen by the exit callback alone, and revealing and printing use
 * it to fall back to xdg-open, so a fallback may run after the caller has already been told of
 * success.
 */
#ifndef _WIN32
#include "app/system/launch.hpp"

#include <cctype>
#include <functional>
#include <vector>

#include <fmt/format.h>

#include "core/platform/desktop.hpp"

namespace app::system::detail {
namespace {

namespace fs = std::filesystem;

// Starts a program of PATH; `on_exit` learns whether it ended well.
core::Result<void> launch(std::string_view program, std::vector<std::string> args,
                          std::function<void(bool)> on_exit = {}) {
    // Looking the program up first turns a missing helper into an io error that names it.
    auto found = core::platform::find_program(program);
    if (!found)
        return core::fail(core::CoreError::io(std::string(program), std::make_error_code(std::errc::no_such_file_or_directory)));
    std::function<void(core::platform::ExitStatus)> done;
    // An empty callback is left out, because calling an empty std::function at exit would throw.
    if (on_exit)
        done = [on_exit = std::move(on_exit)](core::platform::ExitStatus status) { on_exit(status.success()); };
    return core::platform::spawn_detached({*found, std::move(args)}, std::move(done));
}

// Every byte but the unreserved ones and "/" escaped, so the URI can sit
// inside a quoted D-Bus argument as it is.
std::string file_uri(const fs::path& absolute) {
    std::string out = "file://";
    // Unsigned bytes keep isalnum defined above 0x7F and give two hex digits: a space becomes %20
    // and an apostrophe %27, which cannot end the quoted argument.
    for (unsigned char c : absolute.native()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~')
            out += static_cast<char>(c);
        else
            out += fmt::format("%{:02X}", c);
    }
    return out;
}

} // namespace

core::Result<void> open_with_system(const std::string& target) { return launch("xdg-open", {target}); }

core::Result<void> show_in_folder(const fs::path& absolute) {
    auto folder = absolute.parent_path().string();
    if (!core::platform::find_program("gdbus"))
        return launch("xdg-open", {folder});
    // The file manager's own "show this file"; with none on the bus the folder opens.
    return launch("gdbus",
                  {"call", "--session", "--dest", "org.freedesktop.FileManager1", "--object-path",
                   "/org/freedesktop/FileManager1", "--method", "org.freedesktop.FileManager1.ShowItems",
                   fmt::format("['{}']", file_uri(absolute)), ""},
                  [folder](bool shown) {
                      // The folder was captured by value, since this may run after show_in_folder
                      // has returned.
                      if (!shown)
                          (void)launch("xdg-open", {folder});
                  });
}

std::optional<std::string> locale_name() { return core::platform::locale_name(); }

void show_notification(std::string_view app_name, std::string_view summary, std::string_view body) {
    (void)launch("notify-send",
                 {fmt::format("--app-name={}", app_name), "--", std::string(summary), std::string(body)});
}

bool print_with_system(const fs::path& absolute) {
    auto target = absolute.string();
    // Success here means lp started; if it ends badly later, the file opens in its viewer.
    if (launch("lp", {target}, [target](bool printed) {
            if (!printed)
                (void)open_with_system(target);
        }))
        return true;
    return open_with_system(target).has_value();
}

} // namespace app::system::detail
#endif
