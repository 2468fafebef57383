// What every command and save needs of the files it is given: an input that
// is a regular file of a bounded size, an output that is not one of its
// inputs, and a save that reaches the file a link names.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/platform/unique_fd.hpp"

namespace core::disk {

// The most a file read whole may hold unless its reader states otherwise.
inline constexpr std::uintmax_t default_input_limit = std::uintmax_t{2} << 30;

// Refuses, with the path in the message, a missing file, a directory, a
// device or pipe, and a file of more than `limit` bytes; gives its size.
// Never opens the file, so a pipe without a writer does not block it.
Result<std::uintmax_t> check_input_file(const std::filesystem::path& path, std::uintmax_t limit = default_input_limit);

// Whether a symbolic link as the last part of an input's path is followed.
// A path resolved before it is opened (a picture a document names) is opened
// with NotFollowed, so that a link swapped in since is refused.
enum class Links : std::uint8_t { Followed, NotFollowed };

// An input open for reading. Checked by path first, then opened without
// blocking (a pipe swapped in after the check has no writer to wait for) and
// checked again on the open descriptor, which is what is read.
class InputFile {
public:
    static Result<InputFile> open(const std::filesystem::path& path, std::uintmax_t limit = default_input_limit,
                                  Links links = Links::Followed);

    const std::filesystem::path& path() const { return m_path; }
    // The size when opened.
    std::uintmax_t size() const { return m_size; }
    // Up to `buffer.size()` bytes, 0 at the end; through EINTR. A file that
    // grows past the limit while read is refused.
    Result<std::size_t> read(std::span<std::byte> buffer);
    // Reads until `buffer` is full or the file ends; how much it read.
    Result<std::size_t> fill(std::span<std::byte> buffer);
    // As fill, from `offset`, leaving the position of read() where it was.
    Result<std::size_t> fill_at(std::uint64_t offset, std::span<std::byte> buffer) const;
    // The rest of the file, into any vector of byte-sized values.
    template <class Byte>
        requires(sizeof(Byte) == 1)
    Result<std::vector<Byte>> read_rest() {
        // Sized once for what the file held when opened; a file that has
        // grown since is read on by blocks.
        std::vector<Byte> bytes(static_cast<std::size_t>(m_size - std::min(m_size, m_read)));
        const std::size_t filled = TRY(fill(std::as_writable_bytes(std::span(bytes))));
        if (filled < bytes.size()) {
            bytes.resize(filled);
            return bytes;
        }
        std::byte block[1 << 16];
        while (const std::size_t n = TRY(read(block))) {
            const auto* first = reinterpret_cast<const Byte*>(block);
            bytes.insert(bytes.end(), first, first + n);
        }
        return bytes;
    }

private:
    InputFile(platform::UniqueFd fd, std::filesystem::path path, std::uintmax_t limit, std::uintmax_t size)
        : m_fd(std::move(fd)), m_path(std::move(path)), m_limit(limit), m_size(size) {}

    platform::UniqueFd m_fd;
    std::filesystem::path m_path;
    std::uintmax_t m_limit = 0;
    std::uintmax_t m_size = 0;
    std::uintmax_t m_read = 0;
};

// The whole file, refused as InputFile refuses it.
Result<std::vector<std::byte>> read_input_file(const std::filesystem::path& path,
                                               std::uintmax_t limit = default_input_limit,
                                               Links links = Links::Followed);

// Whether both paths name one existing file (device and inode: spellings,
// links and relative paths alike).
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// The file a save to `path` writes: through any chain of symbolic links to
// the file the last one names (which may not exist yet); `path` itself when
// it is no link or the chain does not end.
std::filesystem::path save_target(const std::filesystem::path& path);

// After `temporary` holds the whole new content of `target`: renames it over
// the target, or, where the target has other hard links, copies it into the
// target in place (so every link sees the new bytes) and removes it.
Result<void> put_in_place(const std::filesystem::path& temporary, const std::filesystem::path& target);

} // namespace core::disk
