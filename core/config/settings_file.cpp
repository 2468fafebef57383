/*
 * Reads the settings text from disk, puts a new text in its place, and renames a file out of the
 * way under a time-stamped name. A missing file comes back as an empty optional, not as an error,
 * so callers can tell it from a failed read. The byte-level work is left to core::disk, with the
 * UTF-8 check and the naming added here.
 */
#include "core/config/settings_file.hpp"

#include <cerrno>
#include <span>
#include <sys/stat.h>

#include <fmt/format.h>

#include "core/disk/files.hpp"
#include "core/disk/free_name.hpp"
#include "core/disk/replace_file.hpp"
#include "core/text/utf8.hpp"

namespace core::config {
namespace {

class InvalidDataCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "invalid data"; }
    std::string message(int) const override { return "stream did not contain valid UTF-8"; }
};

} // namespace

std::error_code invalid_utf8_error() {
    static const InvalidDataCategory category;
    // The value must not be zero, since an error_code of 0 tests as success. The category is
    // static because the code keeps only a pointer to it.
    return {1, category};
}

bool is_utf8(std::string_view bytes) { return text::utf8::is_valid(bytes); }

Result<std::optional<std::string>> read_settings_file(const std::filesystem::path& file) {
    struct stat status {};
    // A stat failure other than these two falls through to the read, so a file that cannot be
    // examined is not mistaken for a missing one.
    if (::stat(file.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR))
        return std::optional<std::string>();
    auto bytes = TRY(disk::read_input_file(file, settings_file_limit));
    std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!is_utf8(text))
        return fail(CoreError::io(file, invalid_utf8_error()));
    return std::optional<std::string>(std::move(text));
}

Result<void> replace_file(const std::filesystem::path& file, std::string_view text) {
    return disk::replace_file(file, std::as_bytes(std::span(text.data(), text.size())));
}

Result<std::filesystem::path> set_aside(const std::filesystem::path& file, std::chrono::system_clock::time_point now) {
    // Only a file of settings is moved: a folder, device or link loop at the path is the user's.
    if (std::error_code kind; !std::filesystem::is_regular_file(std::filesystem::status(file, kind)))
        return fail(kind ? CoreError::io(file, kind)
                         : CoreError::convert(fmt::format("{} is not a regular file; it was left as it is", file.string())));
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    // Never replace an earlier broken copy, which may hold other settings: the
    // name is claimed (created empty, exclusively) before the file is renamed onto it.
    auto target = TRY(disk::claim_free_name(
        [&](unsigned n) {
            std::filesystem::path name = file;
            // With secs = 1700000000, "a.toml" becomes "a.toml.broken-1700000000" for n = 1 and
            // "a.toml.broken-1700000000-2" for n = 2.
            name += n == 1 ? fmt::format(".broken-{}", secs) : fmt::format(".broken-{}-{}", secs, n);
            return name;
        },
        1000));
    std::error_code ec;
    std::filesystem::rename(file, target, ec);
    if (ec) {
        std::error_code claimed;
        // Removes the empty file that claimed the name. Its own error code keeps ec holding the
        // reason the rename failed.
        std::filesystem::remove(target, claimed);
        return fail(CoreError::io(file, ec));
    }
    return target;
}

} // namespace core::config
