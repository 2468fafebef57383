/*
 * Checks the keychain wrapper over an in-memory credential map, the memory store, the rules that
 * pick between stores, and one round trip through a real keyring. The fake API lets a test look at
 * the exact entry written, plant a damaged one or force an error. The real round trip needs a
 * D-Bus session of its own, so the last test writes a shell script that starts this same program
 * again inside one. An environment variable tells that second run to do the round trip instead of
 * starting another session. The store choice tests change the environment of the whole process and
 * unset their variable when done.
 */
#include "core/secrets/os_keychain.hpp"

#include "core/account/session.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

using namespace core;
using namespace core::secrets;

namespace {

// Records what the keychain hands to the store.
class FakeCredentials : public CredentialApi {
public:
    // Keyed by the full target such as "k.ravilo-desktop", not by the short key passed to the
    // keychain. A test that plants an entry by hand has to use the full form.
    std::map<std::string, Credential> entries;
    // Nothing in the fake clears this. Once set, it fails each later read, write and remove until
    // a test assigns something else.
    std::optional<StoreError> next_error;
    int writes = 0;

    std::expected<std::optional<Credential>, StoreError> read(const std::string& target) override {
        if (next_error)
            return std::unexpected(*next_error);
        auto found = entries.find(target);
        // A missing entry is a success holding an empty optional, so the keychain can tell
        // "nothing stored" from a failed read.
        if (found == entries.end())
            return std::optional<Credential>();
        return std::optional<Credential>(found->second);
    }
    std::expected<void, StoreError> write(const Credential& credential) override {
        // Counted before the error check, so this is the number of attempts. An unchanged count
        // proves that a value was turned away before it reached the API.
        ++writes;
        if (next_error)
            return std::unexpected(*next_error);
        entries[credential.target] = credential;
        return {};
    }
    std::expected<void, StoreError> remove(const std::string& target) override {
        if (next_error)
            return std::unexpected(*next_error);
        // Erasing an absent target does nothing and still reports success, unlike a system API
        // that may answer with a "not found" code.
        entries.erase(target);
        return {};
    }
};

struct Keychain : testing::Test {
    std::shared_ptr<FakeCredentials> fake = std::make_shared<FakeCredentials>();
    // Members are initialised in order of declaration, so fake has to stay above keychain, which
    // is built from it.
    OsKeychain keychain{fake};
};

std::optional<std::string> got(const Result<std::optional<std::string>>& read) {
    EXPECT_TRUE(read.has_value()) << read.error().text();
    // The marker text keeps a failed read from comparing equal to an empty optional, so a test
    // that expects "none" fails here too.
    return read ? *read : std::optional<std::string>("<error>");
}

std::vector<std::byte> bytes(std::initializer_list<int> values) {
    std::vector<std::byte> out;
    for (int v : values)
        out.push_back(static_cast<std::byte>(v));
    return out;
}

TEST_F(Keychain, WritesTheFixedEntryLayout) {
    ASSERT_TRUE(keychain.set("account", "h\xc3\xa9\xf0\x9f\x98\x80").has_value());
    ASSERT_EQ(fake->entries.size(), 1u);
    const Credential& entry = fake->entries.begin()->second;
    EXPECT_EQ(entry.type, 1u);
    EXPECT_EQ(entry.target, "account.ravilo-desktop");
    EXPECT_EQ(entry.user_name, "account");
    EXPECT_EQ(entry.target_alias, "");
    EXPECT_EQ(entry.persist, 3u);
    // UTF-16, low byte first, with no byte order mark and no terminator. The é is one unit,
    // 0x00e9, stored as e9 00. The emoji U+1F600 becomes the pair d83d de00, stored as 3d d8 00
    // de. With "h" that makes 4 units, or 8 bytes.
    EXPECT_EQ(entry.blob, bytes({'h', 0, 0xe9, 0, 0x3d, 0xd8, 0x00, 0xde}));
    EXPECT_EQ(got(keychain.get("account")), std::optional<std::string>("h\xc3\xa9\xf0\x9f\x98\x80"));
}

TEST_F(Keychain, MissingEntriesAreNoneAndDeleteSucceeds) {
    EXPECT_EQ(got(keychain.get("anthropic")), std::optional<std::string>());
    EXPECT_TRUE(keychain.remove("anthropic").has_value());
    ASSERT_TRUE(keychain.set("anthropic", "k").has_value());
    // The entry exists this time, while the removal above had nothing to delete. Both count as
    // success, so callers need not look before they delete.
    ASSERT_TRUE(keychain.remove("anthropic").has_value());
    EXPECT_EQ(got(keychain.get("anthropic")), std::optional<std::string>());
}

TEST_F(Keychain, ValueLimitCountsUtf16Units) {
    ASSERT_TRUE(keychain.set("k", "old").has_value());
    // 1280 units of 2 bytes are exactly 2560 bytes, the last size that passes. 1281 units would be
    // 2562.
    EXPECT_TRUE(keychain.set("k", std::string(1280, 'a')).has_value());
    // Puts a short known value back, so the last check can show that the refused writes left the
    // stored entry alone.
    ASSERT_TRUE(keychain.set("k", "old").has_value());
    const std::string limit_text =
        "configuration error: keychain: Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars";
    const int writes = fake->writes;
    EXPECT_EQ(keychain.set("k", std::string(1281, 'a')).error().text(), limit_text);
    // A character outside the BMP takes two units: 1279 + 2 is over.
    EXPECT_EQ(keychain.set("k", std::string(1279, 'a') + "\xf0\x9f\x98\x80").error().text(), limit_text);
    EXPECT_EQ(fake->writes, writes);
    EXPECT_EQ(got(keychain.get("k")), std::optional<std::string>("old"));
}

TEST_F(Keychain, KeyLimit) {
    // The key limit is inclusive: 513 characters pass and 514 fail. It applies to get and remove
    // as well as set, with the same message.
    EXPECT_TRUE(keychain.set(std::string(513, 'k'), "v").has_value());
    const std::string text = "configuration error: keychain: Attribute 'user' is longer than platform limit of 513 chars";
    EXPECT_EQ(keychain.set(std::string(514, 'k'), "v").error().text(), text);
    EXPECT_EQ(keychain.get(std::string(514, 'k')).error().text(), text);
    EXPECT_EQ(keychain.remove(std::string(514, 'k')).error().text(), text);
}

TEST_F(Keychain, StoreFailuresBecomeConfigErrors) {
    struct Case {
        std::uint32_t code;
        const char* text;
    };
    // Code 5 has no name in the text and is shown as a number, while the others appear by name.
    // Code 1312 is also worded differently: the storage could not be reached, rather than that it
    // failed.
    const Case cases[] = {
        {5, "configuration error: keychain: Platform secure storage failure: Windows error code 5"},
        {1312, "configuration error: keychain: Couldn't access platform secure storage: Windows ERROR_NO_SUCH_LOGON_SESSION"},
        {2202, "configuration error: keychain: Platform secure storage failure: Windows ERROR_BAD_USERNAME"},
        {1004, "configuration error: keychain: Platform secure storage failure: Windows ERROR_INVALID_FLAGS"},
        {87, "configuration error: keychain: Platform secure storage failure: Windows ERROR_INVALID_PARAMETER"},
    };
    for (const auto& c : cases) {
        // One assignment serves all four calls below, because the fake keeps returning the error.
        fake->next_error = from_win32(c.code);
        EXPECT_EQ(keychain.get("k").error().text(), c.text);
        EXPECT_EQ(keychain.set("k", "v").error().text(), c.text);
        EXPECT_EQ(keychain.remove("k").error().text(), c.text);
        EXPECT_EQ(keychain.get("k").error().kind(), ErrorKind::Config);
    }
    EXPECT_EQ(win32_code_text(1168), "Windows ERROR_NOT_FOUND");
}

TEST_F(Keychain, UndecodableBlobsAreBadEncoding) {
    const std::string text = "configuration error: keychain: Data is not UTF-8 encoded";
    // Three ways to be invalid UTF-16: three bytes, which is one and a half units; a low surrogate
    // (dc00) on its own; and a high surrogate (d83d) followed by a plain "a" instead of its other
    // half.
    for (auto blob : {bytes({'a', 0, 'b'}), bytes({0x00, 0xdc}), bytes({0x3d, 0xd8, 'a', 0})}) {
        // Planted straight into the fake, since set encodes its text and would not produce such
        // bytes.
        fake->entries["k.ravilo-desktop"] = Credential{.target = "k.ravilo-desktop", .blob = blob};
        EXPECT_EQ(keychain.get("k").error().text(), text);
    }
}

TEST(MemoryStore, KeepsValuesPerStore) {
    auto first = MemoryStore::shared();
    // Each call to shared gives a separate store, so a value set through the first must not show
    // up in the second.
    auto second = MemoryStore::shared();
    EXPECT_EQ(got(first->get("account")), std::optional<std::string>());
    EXPECT_TRUE(first->remove("account").has_value());
    ASSERT_TRUE(first->set("account", "{}").has_value());
    ASSERT_TRUE(first->set("account", "{\"a\":1}").has_value());
    EXPECT_EQ(got(first->get("account")), std::optional<std::string>("{\"a\":1}"));
    EXPECT_EQ(got(second->get("account")), std::optional<std::string>());
    ASSERT_TRUE(first->remove("account").has_value());
    EXPECT_EQ(got(first->get("account")), std::optional<std::string>());
}

struct BinaryCase {
    const char* path;
    bool test_binary;
};
// Two ways to match: a folder named exactly "deps", or a file name that ends in a dash and exactly
// 16 hex digits of either case, with or without ".exe". So 15 digits, 17 digits, a "g" among them
// or a folder called "Deps" do not count. Nothing has to stand before the dash.
const BinaryCase binary_cases[] = {
    {"/build/deps/core", true},
    {"/build/debug/core-0123456789abcdef.exe", true},
    {"/build/debug/core-0123456789ABCDEF", true},
    {"/build/debug/core-0123456789abcdeg.exe", false},
    {"/build/debug/core-0123456789abcde.exe", false},
    {"/build/debug/core-00123456789abcdef", false},
    {"/build/debug/core", false},
    {"/build/Deps/core", false},
    {"/build/debug/-0123456789abcdef", true},
    {"", false},
};

TEST(SecretStore, RecognisesTestBinaries) {
    for (const auto& c : binary_cases)
        EXPECT_EQ(is_test_binary_path(c.path), c.test_binary) << c.path;
    // This program lives in a folder "deps".
    EXPECT_TRUE(running_as_test_binary());
    EXPECT_EQ(OsKeychain::create().error().text(),
              "configuration error: the OS keychain must not be used from test binaries");
}

TEST(SecretStore, MemoryOnlyForTheExactValue) {
    // The comparison is exact: a capital letter or a space at either end already means memory was
    // not requested.
    for (const char* other : {"Memory", " memory", "memory ", "", "os"}) {
        ::setenv("RAVILO_SECRET_STORE", other, 1);
        EXPECT_FALSE(memory_requested()) << other;
    }
    ::unsetenv("RAVILO_SECRET_STORE");
    EXPECT_FALSE(memory_requested());
    ::setenv("RAVILO_SECRET_STORE", "memory", 1);
    EXPECT_TRUE(memory_requested());
    // Looks at the concrete type behind the returned pointer, as both kinds of store offer the
    // same interface.
    auto store = system_store();
    EXPECT_NE(dynamic_cast<const MemoryStore*>(store.get()), nullptr);
    ::unsetenv("RAVILO_SECRET_STORE");
    // A test binary never gets the system store, so this falls back to memory too.
    EXPECT_NE(dynamic_cast<const MemoryStore*>(system_store().get()), nullptr);
}

} // namespace

namespace {

// Runs inside a private D-Bus session with its own unlocked keyring.
void round_trip_in_session() {
    auto api = system_credentials();
    ASSERT_TRUE(api.has_value()) << api.error().text();
    // Built from the credentials API directly, because OsKeychain::create refuses to work in a
    // test binary and this program is one.
    OsKeychain keychain(*api);
    ASSERT_TRUE(keychain.set("account", "first").has_value());
    ASSERT_TRUE(keychain.set("account", "second \xd0\xb6").has_value());
    EXPECT_EQ(got(keychain.get("account")), std::optional<std::string>("second \xd0\xb6"));
    EXPECT_EQ(got(keychain.get("openai_compatible")), std::optional<std::string>());
    ASSERT_TRUE(keychain.remove("account").has_value());
    // The entry is already gone, so this shows that the real service also treats a second removal
    // as success.
    EXPECT_TRUE(keychain.remove("account").has_value());
    EXPECT_EQ(got(keychain.get("account")), std::optional<std::string>());

    // The signed-in session as the account centre keeps it.
    core::account::Session session;
    session.token = "eyJ.access.sig";
    session.refresh_token = "refresh-\xd1\x9e";
    session.user_id = 42;
    session.name = "Oʻg\xca\xbbil";
    // Larger than 2147483647, so a signed 32-bit value anywhere on the way to the keyring and back
    // would spoil it.
    session.expires_at = 4000000000;
    ASSERT_TRUE(session.save(keychain).has_value());
    const auto loaded = core::account::Session::load(keychain);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().text();
    EXPECT_EQ(*loaded, std::optional<core::account::Session>(session));
    ASSERT_TRUE(core::account::Session::forget(keychain).has_value());
    // After forget, load succeeds with no session. value() would throw if it reported an error
    // instead.
    EXPECT_EQ(core::account::Session::load(keychain).value(), std::nullopt);
}

TEST(SecretService, RoundTripUnderAPrivateSession) {
    // Set by the script below. Without this early return the inner run would start a session of
    // its own, and so on without end.
    if (std::getenv("RAVILO_TEST_IN_SECRET_SESSION") != nullptr)
        return round_trip_in_session();
    if (!std::filesystem::exists("/usr/bin/dbus-run-session") || !std::filesystem::exists("/usr/bin/gnome-keyring-daemon"))
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon missing";
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char home[] = "/tmp/ravilo-keyring-XXXXXX";
    ASSERT_NE(::mkdtemp(home), nullptr);
    const std::filesystem::path script = std::filesystem::path(home) / "session.sh";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before the shell reads it. The script saves the exit status of the inner test run
    // before it stops the keyring daemon; otherwise the status of kill or wait would be reported
    // in its place.
    std::ofstream(script) << "printf 'test' | gnome-keyring-daemon --foreground --unlock --components=secrets "
                             ">/dev/null 2>&1 &\n"
                             "keyring=$!\n"
                             "sleep 0.3\n"
                             "RAVILO_TEST_IN_SECRET_SESSION=1 \"$1\" --gtest_filter=SecretService.*\n"
                             "status=$?\n"
                             "kill $keyring\n"
                             "wait $keyring\n"
                             "exit $status\n";
    // Resolved here, because inside the shell /proc/self/exe would name the shell and not this
    // program.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // Dropping the bus address and using a temporary HOME keep the run apart from the user's own
    // session and keyring. If something hangs, timeout ends it after 60 seconds with a status
    // other than zero, and the test fails.
    const std::string command = "env -u DBUS_SESSION_BUS_ADDRESS HOME='" + std::string(home) +
                                "' XDG_RUNTIME_DIR= timeout 60 dbus-run-session -- sh '" + script.string() + "' '" +
                                self + "'";
    const int status = std::system(command.c_str());
    std::filesystem::remove_all(home);
    EXPECT_EQ(status, 0);
}

} // namespace
