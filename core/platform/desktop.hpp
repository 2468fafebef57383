// Reaching the desktop from the Linux build: programs found on PATH, started
// with an argument vector (never a shell) without waiting for them, and the
// user's locale as the environment gives it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error/core_error.hpp"
#include "core/platform/process.hpp"

namespace core::platform {

// What a file found on PATH must be.
enum class PathFile : std::uint8_t { Executable, Regular };

// The first of `names` in the first absolute folder of PATH holding one of
// them as a `kind` file; within a folder the names are tried in order.
// Relative entries are skipped so the current folder never decides.
std::optional<std::filesystem::path> find_on_path(std::span<const std::string_view> names, PathFile kind);

// find_on_path for the one plain file name `name` as an executable.
std::optional<std::filesystem::path> find_program(std::string_view name);

// Starts the program and returns at once. The shared runtime reaps the child
// and then runs `on_exit`, if given, on one of its threads with the status.
Result<void> spawn_detached(const ProcessSpec& spec, std::function<void(ExitStatus)> on_exit = {});

// The locale name of LC_ALL, else LC_MESSAGES, else LANG (the first one set
// and not empty), as written there: "ru_RU.UTF-8", "C".
std::optional<std::string> locale_name();

} // namespace core::platform
