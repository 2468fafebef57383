// The desktop program's life: the per-user folders, the files named on the
// command line, the single-instance hand-over, the settings of the run, crash
// reporting, the window, the application context and the shell, and the
// log line and session marker at the end.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "app/platform/glfw_window.hpp"
#include "app/platform/platform.hpp"

namespace app::shell {

// The arguments, each made absolute and canonical; one that names nothing
// reachable is kept absolute, so that opening it can say why it failed.
// Order is kept.
std::vector<std::filesystem::path> launch_files(std::span<const char* const> arguments);

// "kaa" or "ru" for exactly those, else "uz", English included.
std::string_view first_start_language(std::string_view os_language);

// Runs the window's frames over the shell; the test outputs wrap the hooks here.
using FrameLoop = std::function<void(platform::GlfwWindow& window, platform::WindowHooks& hooks)>;

// The process exit status.
int run(std::span<const char* const> arguments, platform::FileDialogs& dialogs, platform::Opener& opener,
        const FrameLoop& loop);

} // namespace app::shell
