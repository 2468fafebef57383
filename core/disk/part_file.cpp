/*
 * Builds a file under a neighbouring ".part" name and renames it over the target when it is
 * complete. A writer that resumes asks part_left for the offset, opens the part, fills it and
 * calls commit_part itself, while write_through_part runs the whole sequence around a callback and
 * starts from nothing.
 */
#include "core/disk/part_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "core/platform/pending.hpp"

namespace core::disk {

using platform::UniqueFd;

std::filesystem::path part_path(const std::filesystem::path& target) {
    std::filesystem::path part = target;
    part += ".part";
    return part;
}

std::uint64_t part_left(const std::filesystem::path& part) {
    struct stat status {};
    // lstat looks at a link itself, so a link fails the regular-file test below and is removed,
    // not followed.
    if (::lstat(part.c_str(), &status) != 0)
        return 0;
    if (!S_ISREG(status.st_mode)) {
        std::error_code ignored;
        std::filesystem::remove_all(part, ignored);
        return 0;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

Result<UniqueFd> open_part(const std::filesystem::path& part, bool resume) {
    // With O_APPEND each write lands at the end, so a resuming writer need not seek.
    const int mode = resume ? O_APPEND : O_TRUNC;
    UniqueFd fd(::open(part.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | mode, 0666));
    if (!fd)
        return fail(CoreError::io_errno(part));
    return fd;
}

Result<void> commit_part(const std::filesystem::path& part, const std::filesystem::path& target) {
    // Flushed before the rename, or the new name could reach the disk ahead of the data.
    if (UniqueFd fd(::open(part.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)); fd)
        (void)::fsync(fd.get());
    std::error_code error;
    std::filesystem::rename(part, target, error);
    if (error)
        return fail(CoreError::io(target, error));
    // The rename itself lasts only once the folder is on disk too.
    const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    if (UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); fd)
        (void)::fsync(fd.get());
    return {};
}

void discard(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

Result<void> write_through_part(const std::filesystem::path& target, const PartFill& fill) {
    const auto part = part_path(target);
    // Registered before the part exists, so a signal during the fill finds it known.
    const platform::Pending pending(part);
    // Whatever stands at the part's name (a cut earlier part, a link) goes.
    (void)part_left(part);
    // part_left clears links and whole folders but keeps a regular file, which goes here.
    discard(part);
    auto written = fill(part);
    if (written)
        written = commit_part(part, target);
    if (!written)
        discard(part);
    return written;
}

} // namespace core::disk
