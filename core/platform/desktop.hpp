// Reaching the desktop from the Linux build: programs found on PATH, started
// with an argument vector (never a shell) without waiting for them, and the
// user's locale as the environment gives it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/error/core_error.hpp"
#include "core/platform/process.hpp"

namespace core::platform {

// The first executable regular file `name` in an absolute folder of PATH;
// relative entries are skipped so the current folder never decides.
std::optional<std::filesystem::path> find_program(std::string_view name);

// Starts the program and returns at once. The shared runtime reaps the child
// and then runs `on_exit`, if given, on one of its threads with the status.
Result<void> spawn_detached(const ProcessSpec& spec, std::function<void(ExitStatus)> on_exit = {});

// The locale name of LC_ALL, else LC_MESSAGES, else LANG (the first one set
// and not empty), as written there: "ru_RU.UTF-8", "C".
std::optional<std::string> locale_name();

} // namespace core::platform
