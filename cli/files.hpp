// The files a command is given: inputs it may read and outputs that do not
// destroy them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>

#include "cli/command.hpp"
#include "core/disk/file_lock.hpp"
#include "core/disk/files.hpp"

namespace cli {

// Each input a regular file of at most `limit` bytes, with the path in the
// refusal; 0, or the exit code after the refusal was printed.
int refuse_inputs(std::span<const std::filesystem::path> inputs,
                  std::uintmax_t limit = core::disk::default_input_limit);
int refuse_inputs(std::initializer_list<std::filesystem::path> inputs,
                  std::uintmax_t limit = core::disk::default_input_limit);

// An output that is one of the inputs (by file identity, not spelling) is
// refused: the command writes another kind of file, or writes in pieces.
int refuse_overwrite(const std::filesystem::path& output, std::span<const std::filesystem::path> inputs);
int refuse_overwrite(const std::filesystem::path& output, std::initializer_list<std::filesystem::path> inputs);

// A reader's refusal with the file it is about in front, where it does not name it already.
core::CoreError naming(const std::filesystem::path& path, core::CoreError error);

// The lock of an output a command may also read (an edit in place), to be
// held from before that read until the output is replaced, so that two such
// commands at once both land. None once the reason it could not be had is
// printed.
std::optional<core::disk::FileLock> lock_output(const std::filesystem::path& output);

// An existing file at a path a command would create anew.
int refuse_existing(const std::filesystem::path& output, bool force);

} // namespace cli
