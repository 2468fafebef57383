// The Secret Service (GNOME Keyring, KWallet, …) over libsecret as this
// system's credential store. Entries carry the target and user name as
// attributes and the UTF-16LE blob as a binary secret, so the layout is the
// same as in the Windows Credential Manager.
#include <cstdlib>
#include <filesystem>

#include <libsecret/secret.h>
#include <unistd.h>

#include "core/secrets/os_keychain.hpp"

namespace core::secrets {
namespace {

// Turns a C release function into a stateless deleter type, so no function pointer is stored
// beside the handle. unique_ptr skips the deleter for null, so the release functions are not
// called without a handle.
template <auto Free>
struct CallFree {
    void operator()(auto* handle) const noexcept { Free(handle); }
};
using GErrorPtr = std::unique_ptr<GError, CallFree<g_error_free>>;
using SecretValuePtr = std::unique_ptr<SecretValue, CallFree<secret_value_unref>>;

// Static because libsecret is given a pointer to it. The null name ends the attribute list. With
// SECRET_SCHEMA_NONE lookups also match the schema's name, so renaming it would hide entries
// already stored.
const SecretSchema* schema() {
    static const SecretSchema value = {
        "ravilo-desktop.Credential",
        SECRET_SCHEMA_NONE,
        {{"target", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"user", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &value;
}

StoreError failure(const GErrorPtr& error) {
    return {StoreError::Kind::Failure, error ? error->message : "unknown error", 0};
}

class SecretServiceCredentials final : public CredentialApi {
public:
    std::expected<std::optional<Credential>, StoreError> read(const std::string& target) override {
        GError* raw = nullptr;
        // A null value means either a failure or no entry; the error, checked first, tells them
        // apart. The variadic attribute list must end with nullptr.
        SecretValuePtr value(
            secret_password_lookup_binary_sync(schema(), nullptr, &raw, "target", target.c_str(), nullptr));
        GErrorPtr error(raw);
        if (error)
            return std::unexpected(failure(error));
        if (!value)
            return std::optional<Credential>();
        gsize length = 0;
        // The bytes belong to the SecretValue, so they are copied out before it goes.
        const gchar* bytes = secret_value_get(value.get(), &length);
        // user_name stays empty here; OsKeychain::get uses only the blob.
        Credential credential;
        credential.target = target;
        const auto* first = reinterpret_cast<const std::byte*>(bytes);
        credential.blob.assign(first, first + length);
        return std::optional<Credential>(std::move(credential));
    }

    std::expected<void, StoreError> write(const Credential& credential) override {
        // The size is passed explicitly: "a" is stored as the bytes 61 00, and a length of -1
        // would stop at the zero.
        SecretValuePtr value(secret_value_new(reinterpret_cast<const gchar*>(credential.blob.data()),
                                              static_cast<gssize>(credential.blob.size()), "application/octet-stream"));
        GError* raw = nullptr;
        // The target doubles as the entry's label. OsKeychain derives both attributes from the
        // key, so storing a key again matches its earlier entry and replaces it.
        secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, credential.target.c_str(), value.get(),
                                          nullptr, &raw, "target", credential.target.c_str(), "user",
                                          credential.user_name.c_str(), nullptr);
        GErrorPtr error(raw);
        if (error)
            return std::unexpected(failure(error));
        return {};
    }

    std::expected<void, StoreError> remove(const std::string& target) override {
        GError* raw = nullptr;
        // The returned flag is also false when nothing matched, so the error alone decides and
        // removing a missing entry succeeds.
        secret_password_clear_sync(schema(), nullptr, &raw, "target", target.c_str(), nullptr);
        GErrorPtr error(raw);
        if (error)
            return std::unexpected(failure(error));
        return {};
    }
};

// Without a session bus GLib would try to launch one; look before asking.
bool session_bus_present() {
    // An empty address counts as unset and falls through to the socket check, such as
    // /run/user/1000/bus when XDG_RUNTIME_DIR is /run/user/1000.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && address[0] != '\0')
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    // Given an error code, exists does not throw; a failed look counts as no bus.
    return runtime != nullptr && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ignored);
}

} // namespace

Result<std::shared_ptr<CredentialApi>> system_credentials() {
    if (!session_bus_present())
        return fail(CoreError::config(
            "keychain: " + StoreError{StoreError::Kind::NoSession, "no D-Bus session", 0}.text()));
    GError* raw = nullptr;
    // Opening a session now makes an unreachable service fail here, where system_store can still
    // fall back to memory, and not at the first read.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw);
    GErrorPtr error(raw);
    if (service == nullptr || error)
        return fail(CoreError::config(
            "keychain: " + StoreError{StoreError::Kind::NoSession, error ? error->message : "no secret service", 0}.text()));
    // Only a probe: the password calls above take no service handle, so this reference is given
    // back.
    g_object_unref(service);
    return std::shared_ptr<CredentialApi>(std::make_shared<SecretServiceCredentials>());
}

Result<std::shared_ptr<OsKeychain>> OsKeychain::create() {
    // Checked before the bus is touched, so a test run leaves the user's real entries alone.
    if (running_as_test_binary())
        return fail(CoreError::config("the OS keychain must not be used from test binaries"));
    auto api = TRY(system_credentials());
    return std::make_shared<OsKeychain>(std::move(api));
}

} // namespace core::secrets
