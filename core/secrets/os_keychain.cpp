/*
 * Maps get, set and remove on keys to entries of a CredentialApi. Each method first turns the key
 * into a target name, which also checks its length, then calls the store and turns a StoreError
 * into a Config error prefixed "keychain: ". Values cross as UTF-16LE: set encodes and measures
 * before writing, get decodes after reading.
 */
#include "core/secrets/os_keychain.hpp"

#include <fmt/format.h>

namespace core::secrets {
namespace {

CoreError keychain_error(const StoreError& error) { return CoreError::config("keychain: " + error.text()); }

StoreError too_long(std::string name, std::size_t limit) { return {StoreError::Kind::TooLong, std::move(name), limit}; }

// Sizes are bytes, not characters: 513 ASCII characters pass, while 257 two-byte ones make 514 and
// are refused.
Result<std::string> target_of(std::string_view key) {
    if (key.size() > max_user_bytes)
        return fail(keychain_error(too_long("user", max_user_bytes)));
    std::string target = fmt::format("{}.{}", key, service_name);
    if (target.size() > max_target_bytes)
        return fail(keychain_error(too_long("target", max_target_bytes)));
    return target;
}

} // namespace

std::string win32_code_text(std::uint32_t code) {
    switch (code) {
    case 1312: return "Windows ERROR_NO_SUCH_LOGON_SESSION";
    case 1168: return "Windows ERROR_NOT_FOUND";
    case 2202: return "Windows ERROR_BAD_USERNAME";
    case 1004: return "Windows ERROR_INVALID_FLAGS";
    case 87: return "Windows ERROR_INVALID_PARAMETER";
    default: return fmt::format("Windows error code {}", code);
    }
}

StoreError from_win32(std::uint32_t code) {
    // Code 1312 alone becomes NoSession; 87, for example, becomes Failure with "Windows
    // ERROR_INVALID_PARAMETER" as its detail.
    return {code == 1312 ? StoreError::Kind::NoSession : StoreError::Kind::Failure, win32_code_text(code), 0};
}

std::string StoreError::text() const {
    switch (kind) {
    case Kind::Failure: return "Platform secure storage failure: " + detail;
    case Kind::NoSession: return "Couldn't access platform secure storage: " + detail;
    case Kind::BadEncoding: return "Data is not UTF-8 encoded";
    case Kind::TooLong: return fmt::format("Attribute '{}' is longer than platform limit of {} chars", detail, limit);
    }
    // Reached only for a value outside the four enumerators. The switch has no default, so
    // compilers can warn when a new kind is left out.
    return detail;
}

Result<std::optional<std::string>> OsKeychain::get(std::string_view key) const {
    const std::string target = TRY(target_of(key));
    auto read = m_api->read(target);
    if (!read)
        return fail(keychain_error(read.error()));
    // Two layers: the outer one carries a store error, the inner one a missing entry, which is no
    // failure.
    if (!*read)
        return std::optional<std::string>();
    auto value = utf16le_to_utf8((*read)->blob);
    if (!value)
        return fail(keychain_error({StoreError::Kind::BadEncoding, {}, 0}));
    return std::optional<std::string>(std::move(*value));
}

Result<void> OsKeychain::set(std::string_view key, std::string_view value) const {
    Credential credential;
    credential.target = TRY(target_of(key));
    credential.user_name = std::string(key);
    auto blob = utf8_to_utf16le(value);
    if (!blob)
        return fail(keychain_error({StoreError::Kind::BadEncoding, {}, 0}));
    // The limit counts encoded bytes: 1280 ASCII characters make 2560 and fit, 1281 make 2562 and
    // are refused.
    if (blob->size() > max_blob_bytes)
        return fail(keychain_error(too_long("password encoded as UTF-16", max_blob_bytes)));
    credential.blob = std::move(*blob);
    auto written = m_api->write(credential);
    if (!written)
        return fail(keychain_error(written.error()));
    return {};
}

Result<void> OsKeychain::remove(std::string_view key) const {
    const std::string target = TRY(target_of(key));
    auto removed = m_api->remove(target);
    if (!removed)
        return fail(keychain_error(removed.error()));
    return {};
}

} // namespace core::secrets
