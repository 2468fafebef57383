// Secrets (the signed-in session, AI provider keys) live here and never in
// the settings file: in the system's credential store, or in process memory
// only when that store is not to be used.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/error/core_error.hpp"

namespace core::secrets {

// Safe to share between threads.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // None when there is no entry for the key.
    virtual Result<std::optional<std::string>> get(std::string_view key) const = 0;
    // Creates or replaces the entry.
    virtual Result<void> set(std::string_view key, std::string_view value) const = 0;
    // Removing a key that has no entry succeeds.
    virtual Result<void> remove(std::string_view key) const = 0;
};

using SharedStore = std::shared_ptr<const SecretStore>;

// Forgets everything when the process ends; never fails.
class MemoryStore final : public SecretStore {
public:
    // A new, empty store; every call makes a separate one.
    static std::shared_ptr<MemoryStore> shared();

    Result<std::optional<std::string>> get(std::string_view key) const override;
    Result<void> set(std::string_view key, std::string_view value) const override;
    Result<void> remove(std::string_view key) const override;

private:
    mutable std::mutex m_mutex;
    mutable std::unordered_map<std::string, std::string> m_values;
};

// The store for this process: memory when RAVILO_SECRET_STORE is exactly
// "memory" or the system store cannot be had, else the system store.
SharedStore system_store();

// RAVILO_SECRET_STORE set to exactly "memory".
bool memory_requested();
// True for an executable in a folder "deps", or whose stem ends in "-" and
// exactly 16 hex digits.
bool is_test_binary_path(const std::filesystem::path& executable);
bool running_as_test_binary();

} // namespace core::secrets
