/*
 * Parses the model key from hex text and uses it to seal and open whole files in memory with
 * AES-256-GCM through OpenSSL's EVP interface. encrypt() and decrypt() share one layout and must
 * change together: the nonce, the ciphertext, then the tag. Failures inside the cipher come back
 * as one general error for each direction.
 */
#include "core/offline/model_key.hpp"

#include <cstdlib>
#include <memory>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "core/platform/platform.hpp"
#include "core/text/ascii.hpp"

namespace core::model_crypto {
namespace {

// The function is a template argument, so the deleter holds no data, and a context is released on
// every return path.
template <auto Free>
struct CallFree {
    void operator()(auto* handle) const noexcept { Free(handle); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CallFree<EVP_CIPHER_CTX_free>>;

constexpr std::size_t nonce_size = 12;
constexpr std::size_t tag_size = 16;

auto u8(const std::byte* p) { return reinterpret_cast<const unsigned char*>(p); }
auto u8(std::byte* p) { return reinterpret_cast<unsigned char*>(p); }

} // namespace

Result<ModelKey> ModelKey::from_hex(std::string_view text) {
    auto first = text.find_first_not_of(" \t\r\n\f\v");
    auto last = text.find_last_not_of(" \t\r\n\f\v");
    // Text of nothing but white space has no first character to keep; it becomes an empty view and
    // fails the length check below.
    std::string_view trimmed = first == std::string_view::npos ? std::string_view() : text.substr(first, last - first + 1);
    auto refuse = [] { return fail(CoreError::config(fmt::format("the model key must be {} hex characters", 64))); };
    if (trimmed.size() != 64)
        return refuse();
    std::array<std::byte, 32> bytes{};
    for (std::size_t i = 0; i < 32; ++i) {
        int high = core::text::hex_digit(trimmed[2 * i]), low = core::text::hex_digit(trimmed[2 * i + 1]);
        if (high < 0 || low < 0)
            return refuse();
        // The first digit of a pair is the high half: "a3" gives 10 << 4 | 3 = 163.
        bytes[i] = static_cast<std::byte>(high << 4 | low);
    }
    return ModelKey(bytes);
}

Result<ModelKey> ModelKey::from_env() {
    const char* value = std::getenv(std::string(key_variable).c_str());
    // A null pointer must not reach from_hex(), whose string_view parameter would read through it.
    if (!value)
        return fail(CoreError::config(fmt::format("{} is not set", key_variable)));
    return from_hex(value);
}

Result<ModelKey> embedded_key() { return ModelKey::from_env(); }

Result<std::vector<std::byte>> ModelKey::decrypt(std::span<const std::byte> sealed) const {
    // Without this test the subtraction below would wrap. Exactly 28 bytes is a sealed empty file:
    // the loop is skipped, but the tag is still verified.
    if (sealed.size() < overhead)
        return fail(CoreError::config("encrypted model file is truncated"));
    auto refuse = [] { return fail(CoreError::config("model decryption failed")); };
    std::size_t length = sealed.size() - overhead;
    std::vector<std::byte> plain(length);
    CipherContext context(EVP_CIPHER_CTX_new());
    int written = 0, final_written = 0;
    std::array<std::byte, 16> tail{};
    std::array<std::byte, tag_size> tag{};
    std::copy(sealed.end() - tag_size, sealed.end(), tag.begin());
    // The cipher is chosen first without key or nonce, since the nonce length has to be set on a
    // chosen cipher before the nonce itself is given.
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonce_size, nullptr) != 1 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, u8(m_bytes.data()), u8(sealed.data())) != 1)
        return refuse();
    // EVP lengths are ints: feed large files in pieces.
    for (std::size_t at = 0; at < length;) {
        int piece = static_cast<int>(std::min<std::size_t>(length - at, 1 << 30));
        if (EVP_DecryptUpdate(context.get(), u8(plain.data() + at), &written, u8(sealed.data() + nonce_size + at), piece) != 1)
            return refuse();
        at += static_cast<std::size_t>(written);
    }
    // The tag must be set before the final call, which fails when it does not match. Until then
    // the bytes in `plain` are unverified, so they are returned only after this step.
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tag_size, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(context.get(), u8(tail.data()), &final_written) != 1)
        return refuse();
    return plain;
}

Result<std::vector<std::byte>> ModelKey::encrypt(std::span<const std::byte> plain) const {
    auto refuse = [] { return fail(CoreError::config("model encryption failed")); };
    std::vector<std::byte> sealed(plain.size() + overhead);
    // The nonce is written straight into the head of the output, where decrypt() reads it. Reusing
    // a nonce under the same key would break GCM's secrecy and its authentication.
    platform::os_random(std::span(sealed).first(nonce_size));
    CipherContext context(EVP_CIPHER_CTX_new());
    int written = 0;
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonce_size, nullptr) != 1 ||
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, u8(m_bytes.data()), u8(sealed.data())) != 1)
        return refuse();
    for (std::size_t at = 0; at < plain.size();) {
        // The length parameter is an int, so a piece is at most 2^30 bytes: an input of 2.5 GiB
        // goes in as 1, 1 and 0.5 GiB.
        int piece = static_cast<int>(std::min<std::size_t>(plain.size() - at, 1 << 30));
        if (EVP_EncryptUpdate(context.get(), u8(sealed.data() + nonce_size + at), &written, u8(plain.data() + at), piece) != 1)
            return refuse();
        at += static_cast<std::size_t>(written);
    }
    std::array<std::byte, 16> tail{};
    // The tag exists only after the final call. For 100 plain bytes the ciphertext fills offsets
    // 12 to 111 and the tag 112 to 127, 128 bytes in all.
    if (EVP_EncryptFinal_ex(context.get(), u8(tail.data()), &written) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tag_size, u8(sealed.data() + nonce_size + plain.size())) != 1)
        return refuse();
    return sealed;
}

} // namespace core::model_crypto
