/*
 * Creates a uniquely named folder and deletes it with its owner. The constructor registers it as
 * pending while signals are held; the destructor deletes the contents before the registration, a
 * member, goes.
 */
#include "core/platform/temp_dir.hpp"

#include <cstdlib>
#include <string>

namespace core::platform {

Result<TempDir> TempDir::create(std::string_view prefix) {
    std::error_code ec;
    auto base = std::filesystem::temp_directory_path(ec);
    if (ec)
        base = "/tmp";
    std::string pattern = (base / std::string(prefix)).string() + "-XXXXXX";
    // No signal between the folder's creation and its registration.
    const SignalsHeld held;
    // mkdtemp writes the chosen name over the X's in `pattern`.
    if (!::mkdtemp(pattern.data()))
        return fail(CoreError::io_errno(base));
    return TempDir(std::filesystem::path(pattern));
}

TempDir::~TempDir() {
    if (m_path.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

} // namespace core::platform
