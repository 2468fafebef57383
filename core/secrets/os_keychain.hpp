// The system credential store behind one seam, CredentialApi: one entry per
// key, laid out so that entries of earlier runs are found again. Limits are
// checked before the store is called; store failures become Config errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/secrets/secret_store.hpp"

namespace core::secrets {

inline constexpr std::string_view service_name = "ravilo-desktop";
inline constexpr std::uint32_t cred_type_generic = 1;
inline constexpr std::uint32_t cred_persist_enterprise = 3;
inline constexpr std::size_t max_user_bytes = 513;
inline constexpr std::size_t max_blob_bytes = 2560;
inline constexpr std::size_t max_target_bytes = 32767;

// One entry as the store holds it.
struct Credential {
    std::uint32_t type = cred_type_generic;
    std::string target;          // "<key>.ravilo-desktop"
    std::string user_name;       // the key
    std::string target_alias;    // empty
    std::vector<std::byte> blob; // the value as UTF-16LE, no terminating zero
    std::uint32_t persist = cred_persist_enterprise;
    friend bool operator==(const Credential&, const Credential&) = default;
};

struct StoreError {
    enum class Kind : std::uint8_t { Failure, NoSession, BadEncoding, TooLong };
    Kind kind = Kind::Failure;
    std::string detail; // the code text, or the attribute name for TooLong
    std::size_t limit = 0;

    // "Platform secure storage failure: …", "Couldn't access platform secure storage: …", …
    std::string text() const;
};

// A store failure given as a Windows error code; ERROR_NOT_FOUND is handled by the caller.
StoreError from_win32(std::uint32_t code);
std::string win32_code_text(std::uint32_t code);

class CredentialApi {
public:
    virtual ~CredentialApi() = default;
    // None when there is no entry.
    virtual std::expected<std::optional<Credential>, StoreError> read(const std::string& target) = 0;
    // Replaces any entry of the same target.
    virtual std::expected<void, StoreError> write(const Credential& credential) = 0;
    // A missing entry is no failure.
    virtual std::expected<void, StoreError> remove(const std::string& target) = 0;
};

// The credential store of this system (the Secret Service here), or Config
// when it cannot be reached from this session.
Result<std::shared_ptr<CredentialApi>> system_credentials();

class OsKeychain final : public SecretStore {
public:
    // Over this system's store; refused from test binaries.
    static Result<std::shared_ptr<OsKeychain>> create();
    explicit OsKeychain(std::shared_ptr<CredentialApi> api) : m_api(std::move(api)) {}

    Result<std::optional<std::string>> get(std::string_view key) const override;
    Result<void> set(std::string_view key, std::string_view value) const override;
    Result<void> remove(std::string_view key) const override;

private:
    std::shared_ptr<CredentialApi> m_api;
};

// Strict conversions between UTF-8 and UTF-16LE; none on invalid input.
std::optional<std::vector<std::byte>> utf8_to_utf16le(std::string_view text);
std::optional<std::string> utf16le_to_utf8(const std::vector<std::byte>& bytes);

} // namespace core::secrets
