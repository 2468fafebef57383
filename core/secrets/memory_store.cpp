/*
 * Keeps secrets in a mutex-guarded map and decides which store the process uses. system_store
 * looks at the environment first, then tries the keychain, whose create refuses test binaries by
 * way of running_as_test_binary, and falls back to memory on failure.
 */
#include "core/secrets/secret_store.hpp"

#include <algorithm>
#include <cstdlib>

#include "core/platform/platform.hpp"
#include "core/secrets/os_keychain.hpp"

namespace core::secrets {

std::shared_ptr<MemoryStore> MemoryStore::shared() { return std::make_shared<MemoryStore>(); }

Result<std::optional<std::string>> MemoryStore::get(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    auto found = m_values.find(std::string(key));
    if (found == m_values.end())
        return std::optional<std::string>();
    // Copied while the lock is held, so a later set or remove cannot change what the caller got.
    return std::optional<std::string>(found->second);
}

Result<void> MemoryStore::set(std::string_view key, std::string_view value) const {
    std::lock_guard lock(m_mutex);
    m_values.insert_or_assign(std::string(key), std::string(value));
    return {};
}

Result<void> MemoryStore::remove(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    m_values.erase(std::string(key));
    return {};
}

bool memory_requested() {
    const char* value = std::getenv("RAVILO_SECRET_STORE");
    return value != nullptr && std::string_view(value) == "memory";
}

bool is_test_binary_path(const std::filesystem::path& executable) {
    if (executable.parent_path().filename() == "deps")
        return true;
    const std::string stem = executable.stem().string();
    const std::size_t dash = stem.rfind('-');
    if (dash == std::string::npos)
        return false;
    // "core-0123456789abcdef" leaves the 16 digits after the last dash and matches; "my-app"
    // leaves "app" and does not.
    const std::string_view suffix = std::string_view(stem).substr(dash + 1);
    const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    return suffix.size() == 16 && std::ranges::all_of(suffix, hex);
}

// An executable path that cannot be had counts as no test binary.
bool running_as_test_binary() {
    auto executable = platform::executable_path();
    return executable && is_test_binary_path(*executable);
}

SharedStore system_store() {
    if (memory_requested())
        return MemoryStore::shared();
    auto keychain = OsKeychain::create();
    // The reason is dropped here. Another call would build another empty store, so callers share
    // secrets by sharing the pointer.
    if (!keychain)
        return MemoryStore::shared();
    return *keychain;
}

} // namespace core::secrets
