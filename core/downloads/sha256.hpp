// A running SHA-256 (FIPS 180-4) over OpenSSL, fed block by block.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "core/error/core_error.hpp"

struct evp_md_ctx_st;

namespace core::downloads {

class Sha256 {
public:
    Sha256();
    void update(std::span<const std::byte> bytes);
    // Finishes the computation: 64 lowercase hex digits, high nibble first.
    std::string hex_digest();

private:
    struct Free {
        void operator()(evp_md_ctx_st* context) const noexcept;
    };
    std::unique_ptr<evp_md_ctx_st, Free> m_context;
};

// The digest of a whole file, read in blocks; Io with the path.
Result<std::string> sha256_file(const std::filesystem::path& path);

} // namespace core::downloads
