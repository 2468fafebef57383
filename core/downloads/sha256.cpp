/*
 * Computes SHA-256 through OpenSSL's EVP interface, for data fed in pieces or for a whole file.
 * The constructor starts the computation, update may follow any number of times, and hex_digest
 * ends it, so one object serves one digest.
 */
#include "core/downloads/sha256.hpp"

#include <openssl/evp.h>

#include <vector>

#include "core/downloads/archive_handles.hpp"

namespace core::downloads {

void Sha256::Free::operator()(evp_md_ctx_st* context) const noexcept { EVP_MD_CTX_free(context); }

Sha256::Sha256() : m_context(EVP_MD_CTX_new()) { EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr); }

void Sha256::update(std::span<const std::byte> bytes) { EVP_DigestUpdate(m_context.get(), bytes.data(), bytes.size()); }

std::string Sha256::hex_digest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context.get(), digest, &length);
    constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // The shift picks the high nibble and the mask the low one, so byte 0xAF becomes "af".
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 0x0F];
    }
    return out;
}

Result<std::string> sha256_file(const std::filesystem::path& path) {
    CFile file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return fail(CoreError::io_errno(path));
    Sha256 digest;
    std::vector<std::byte> buffer(64 * 1024);
    for (;;) {
        const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), file.get());
        digest.update(std::span(buffer.data(), read));
        // A short read means end of file or an error; ferror below tells them apart, so the digest
        // of a partly read file is dropped.
        if (read < buffer.size())
            break;
    }
    if (std::ferror(file.get()))
        return fail(CoreError::io_errno(path));
    return digest.hex_digest();
}

} // namespace core::downloads
