// The path functions every screen shares: the coarse kind of a file, display
// names and sizes, and how the program names the files it writes so that it
// never replaces one that exists. Nothing here fails; only the output-name
// functions touch the file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/disk/free_name.hpp"

namespace app::i18n {
struct I18n;
}

namespace app::files {

enum class FileKind : std::uint8_t { Pdf, Image, Office, Text, OcrModel, Dictionary };

// By extension, without regard to ASCII case; none for any other, a missing
// or an empty extension.
std::optional<FileKind> kind_of(const std::filesystem::path& path);
bool is_any(const std::filesystem::path& path, std::span<const FileKind> kinds);
// Lower case, without the dot, in the order the dialogs list them.
std::span<const std::string_view> extensions(FileKind kind);
std::string_view label_key(FileKind kind);
std::string_view label(const i18n::I18n& i18n, FileKind kind);
std::vector<std::string> labels(const i18n::I18n& i18n, std::span<const FileKind> kinds);

// "1.5 KB": bytes below 1024, else one decimal of KB, MB or GB.
std::string human_size(const i18n::I18n& i18n, std::uint64_t bytes);

std::filesystem::path parent_dir(const std::filesystem::path& path);
std::string stem(const std::filesystem::path& path);
// The last component, or the whole path when there is none (a root, "..").
std::string file_name(const std::filesystem::path& path);
bool has_extension(const std::filesystem::path& path, std::string_view extension);

// A name that Windows also accepts: its forbidden characters and control
// characters become "_", trailing dots and blanks go, and a reserved device
// name (CON, NUL, COM1, …, also before an extension) gets "_" after its stem.
std::string portable_name(std::string_view name);

// The wanted path when nothing is there, else the first free "stem (n).ext"
// for n = 2, 3, …. It only looks: a writer must claim the name instead.
std::filesystem::path unique_path(const std::filesystem::path& wanted);

using core::disk::Claim;
// As unique_path, but the name is taken (core::disk::claim_free_name): an
// empty file (or a folder) is created exclusively, and a name someone else
// created first moves on to the next number, so two writers never share one
// path. When creating fails for any other reason `wanted` is returned
// unclaimed and the writer meets the cause itself.
std::filesystem::path claim_path(const std::filesystem::path& wanted, Claim claim = Claim::File);

// Claims `folder` / (stem of source + suffix + "." + extension), the name
// made portable. The caller writes over the empty file it gets, and removes
// it when the job fails.
std::filesystem::path output_in(const std::filesystem::path& folder, const std::filesystem::path& source,
                                std::string_view suffix, std::string_view extension);
// output_in the source's own folder.
std::filesystem::path sibling_output(const std::filesystem::path& source, std::string_view suffix,
                                     std::string_view extension);

// The first `limit` recent paths whose kind is among `kinds`, newest first.
std::vector<std::filesystem::path> recent_of(std::span<const std::filesystem::path> recent,
                                             std::span<const FileKind> kinds, std::size_t limit);

// Why a file named by the user did not open.
enum class OpenProblem : std::uint8_t { NotFound, NoPermission, Damaged, PasswordProtected };
// NotFound or NoPermission when the file cannot be read at all, else none.
std::optional<OpenProblem> access_problem(const std::filesystem::path& path);
// "open.not_found", "open.no_permission", "open.damaged",
// "open.password_protected": texts with {name}.
std::string_view problem_key(OpenProblem problem);
// The problem in a word for the log, which never records the file's name.
std::string_view problem_word(OpenProblem problem);

} // namespace app::files
