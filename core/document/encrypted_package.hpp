// A password-protected office document is no zip package but an OLE compound
// file whose directory holds a stream named "EncryptedPackage". Only the
// compound file's header, allocation table and directory are read.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string_view>

#include "core/error/core_error.hpp"

namespace core::document {

bool is_encrypted_package(std::span<const std::byte> bytes);
// Reads only what the check needs; false when the file cannot be read.
bool is_encrypted_package(const std::filesystem::path& path);
// "<what> is password-protected (encrypted); …", a Convert error.
CoreError password_protected(std::string_view what);

} // namespace core::document
