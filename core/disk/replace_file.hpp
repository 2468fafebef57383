// The one way an output reaches the disk, so that readers see either the old
// bytes or the new ones: the bytes go to an exclusively created, randomly
// named sibling that is flushed and then renamed over the target.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/platform/unique_fd.hpp"

namespace core::platform {
class Pending;
}

namespace core::disk {

// An output being written: open, write as the bytes come, commit. Until the
// commit nothing at the target changes; an OutputFile dropped uncommitted (or
// a process ended by SIGINT/SIGTERM) leaves no temporary behind.
//
// - The target is the file a chain of symbolic links ends at (save_target).
// - A regular target, or none, gets a sibling ".tmp" and six random letters
//   or digits, created O_EXCL and never through a link, so two writers never
//   share it and a file planted beside the target cannot redirect the write.
//   The commit flushes it to disk, keeps the old file's permission bits (and
//   owner, where allowed), renames it over the target under the target's
//   FileLock (waiting while another writer holds it) and flushes the folder.
//   A target with other hard links is refilled in place instead, once the
//   whole new content is on disk, so every link sees it.
// - A target that exists and is no regular file (a device, a pipe) is
//   written into directly and never replaced; a folder is refused.
// Every error names the output as it was given.
class OutputFile {
public:
    static Result<OutputFile> open(const std::filesystem::path& path);
    OutputFile(OutputFile&&) noexcept;
    OutputFile& operator=(OutputFile&&) noexcept;
    ~OutputFile();

    // A failed write is remembered: later writes do nothing and the commit
    // gives the first error.
    Result<void> write(std::span<const std::byte> bytes);
    Result<void> write(std::string_view text) { return write(std::as_bytes(std::span(text.data(), text.size()))); }
    // Flushes, puts the file in place; the OutputFile is done either way.
    Result<void> commit();

    bool failed() const { return m_error.has_value(); }
    // How many bytes were written so far.
    std::uint64_t size() const { return m_size; }
    // The output as the caller named it.
    const std::filesystem::path& path() const { return m_named; }

private:
    OutputFile() = default;
    Result<void> flush_buffer();
    Result<void> failure(int error);
    void abandon() noexcept;

    std::filesystem::path m_named;
    std::filesystem::path m_target;
    std::filesystem::path m_temporary; // empty when written into the target directly
    platform::UniqueFd m_fd;
    std::unique_ptr<platform::Pending> m_pending;
    std::vector<std::byte> m_buffer;
    std::uint64_t m_size = 0;
    std::optional<CoreError> m_error;
};

// The whole output at once, through an OutputFile.
Result<void> replace_file(const std::filesystem::path& target, std::span<const std::byte> bytes);
// The same for an output given in pieces, written one after the other.
Result<void> replace_file(const std::filesystem::path& target, std::span<const std::span<const std::byte>> pieces);

// Copies a file another program wrote whole (a tool's output in a private
// folder) to `target` as replace_file does; `source` is left as it was.
Result<void> replace_file_from(const std::filesystem::path& target, const std::filesystem::path& source);

// Removes, directly in `folder`, the siblings a killed writer left: ".tmp"
// and six letters or digits, and the "<name>.tmp-<digits>" of earlier
// versions, when they are regular files last written before `before`.
// Returns how many went; errors are passed over.
std::size_t remove_stale_temporaries(const std::filesystem::path& folder,
                                     std::filesystem::file_time_type before);

} // namespace core::disk
