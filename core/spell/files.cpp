/*
 * Reads and writes whole files in binary mode, so bytes pass unchanged, and turns each stream
 * failure into an error that carries the path.
 */
#include "core/spell/files.hpp"

#include <cerrno>
#include <fstream>
#include <system_error>

namespace core::spell {

Result<std::string> read_bytes(const std::filesystem::path& path, std::uint64_t limit) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        return fail(CoreError::io(path, error));
    // Checked before the buffer is allocated; a file of exactly `limit` bytes passes.
    if (size > limit)
        return fail(CoreError::io(path, std::make_error_code(std::errc::file_too_large)));
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail(CoreError::io_errno(path));
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that shrank after its size was taken gives fewer bytes and fails here; an empty file
    // reads 0 of 0 and succeeds.
    if (in.gcount() != static_cast<std::streamsize>(bytes.size()) || in.bad())
        return fail(CoreError::io(path, std::make_error_code(std::errc::io_error)));
    return bytes;
}

Result<void> write_bytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return fail(CoreError::io_errno(path));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing brings a buffered write error out while it can still be returned; the destructor
    // would swallow it.
    out.flush();
    if (!out)
        return fail(CoreError::io(path, std::make_error_code(std::errc::io_error)));
    return {};
}

} // namespace core::spell
