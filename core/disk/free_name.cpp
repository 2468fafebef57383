/*
 * Claims a file name by creating it, so no other writer can slip in between a check and the
 * creation. A callback supplies candidate paths for 1, 2 and so on, and one loop tries them until
 * a creation succeeds. The write functions then fill the claimed empty file through replace_file,
 * and the overloads taking a wanted path feed numbered_name into the same loop.
 */
#include "core/disk/free_name.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "core/disk/replace_file.hpp"
#include "core/platform/unique_fd.hpp"

namespace core::disk {
namespace {

constexpr unsigned numbered_attempts = 10000;

// 0, or the errno of the failed creation.
int create(const std::filesystem::path& path, Claim claim) {
    if (claim == Claim::Folder)
        return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
    // O_EXCL makes the check and the creation one step.
    const platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
    return fd ? 0 : errno;
}

} // namespace

std::filesystem::path numbered_name(const std::filesystem::path& wanted, unsigned n) {
    if (n <= 1)
        return wanted;
    // A leading dot is part of the stem, so ".profile" with n = 2 becomes ".profile (2)".
    const std::string name = wanted.stem().string() + " (" + std::to_string(n) + ")" + wanted.extension().string();
    return wanted.has_parent_path() ? wanted.parent_path() / name : std::filesystem::path(name);
}

Result<std::filesystem::path> claim_free_name(const NameFor& name_for, unsigned attempts, Claim claim) {
    std::filesystem::path candidate;
    for (unsigned n = 1; n <= attempts; ++n) {
        candidate = name_for(n);
        const int error = create(candidate, claim);
        if (error == 0)
            return candidate;
        // Only a taken name is worth another number; other errors, such as a missing folder, end
        // the search.
        if (error != EEXIST)
            return fail(CoreError::io(candidate, std::error_code(error, std::generic_category())));
    }
    // Names the last candidate tried; with 0 attempts that path is empty.
    return fail(CoreError::io(candidate, std::make_error_code(std::errc::file_exists)));
}

Result<std::filesystem::path> claim_free_name(const std::filesystem::path& wanted, Claim claim) {
    return claim_free_name([&](unsigned n) { return numbered_name(wanted, n); }, numbered_attempts, claim);
}

Result<std::filesystem::path> write_free_name(const NameFor& name_for, unsigned attempts,
                                              std::span<const std::byte> bytes) {
    auto path = TRY(claim_free_name(name_for, attempts));
    // The claim left an empty file, which would keep the name taken if a failed write did not
    // unlink it.
    if (auto written = replace_file(path, bytes); !written) {
        ::unlink(path.c_str());
        return fail(std::move(written).error());
    }
    return path;
}

Result<std::filesystem::path> write_free_name(const std::filesystem::path& wanted, std::span<const std::byte> bytes) {
    return write_free_name([&](unsigned n) { return numbered_name(wanted, n); }, numbered_attempts, bytes);
}

} // namespace core::disk
