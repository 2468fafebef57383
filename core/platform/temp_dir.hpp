// A fresh private folder under the system's temporary folder, removed with
// everything in it when its owner goes.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "core/error/core_error.hpp"
#include "core/platform/pending.hpp"

namespace core::platform {

class TempDir {
public:
    // `prefix` starts the folder's name; the rest is random. Mode 0700.
    static Result<TempDir> create(std::string_view prefix);
    TempDir(TempDir&& other) noexcept
        : m_path(std::exchange(other.m_path, {})), m_pending(std::move(other.m_pending)) {}
    TempDir& operator=(TempDir&&) = delete;
    ~TempDir();

    const std::filesystem::path& path() const { return m_path; }

private:
    explicit TempDir(std::filesystem::path path)
        : m_path(std::move(path)), m_pending(std::make_unique<Pending>(m_path, true)) {}
    std::filesystem::path m_path;
    // An interrupted process removes the folder once the files in it are gone.
    std::unique_ptr<Pending> m_pending;
};

} // namespace core::platform
