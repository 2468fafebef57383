// The key of the enciphered offline model files and their file form:
// a 12-byte nonce, the AES-256-GCM ciphertext, then the 16-byte tag.
// No key is built into the program: it is configuration.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "core/error/core_error.hpp"

namespace core::model_crypto {

inline constexpr std::size_t overhead = 28; // nonce + tag
inline constexpr std::string_view key_variable = "RAVILO_MODEL_KEY";

class ModelKey {
public:
    // 64 hex digits, either case, surrounding white space ignored.
    static Result<ModelKey> from_hex(std::string_view text);
    // RAVILO_MODEL_KEY parsed with from_hex.
    static Result<ModelKey> from_env();

    // The whole enciphered file in, the plain bytes out.
    Result<std::vector<std::byte>> decrypt(std::span<const std::byte> sealed) const;
    // A fresh nonce per call; the result is 28 bytes longer than the input.
    Result<std::vector<std::byte>> encrypt(std::span<const std::byte> plain) const;

    friend bool operator==(const ModelKey&, const ModelKey&) = default;

private:
    explicit ModelKey(std::array<std::byte, 32> bytes) : m_bytes(bytes) {}
    std::array<std::byte, 32> m_bytes;
};

// The installation's pack key. It is read from RAVILO_MODEL_KEY, the one
// place the installation configures it; there is no built-in fallback.
Result<ModelKey> embedded_key();

} // namespace core::model_crypto
