/*
 * Checks the key that seals model files: how it is read from hex text or the environment, and how
 * content passes through encrypt and decrypt. Sealing adds 28 bytes, and a changed byte, another
 * key or a file that is too short must give an error instead of content.
 */
#include "core/offline/model_key.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

namespace core::model_crypto {
namespace {

const std::string key_text(64, 'a');

// Copies the characters without a terminating null, so sizes match the text exactly.
std::vector<std::byte> bytes(std::string_view text) {
    auto p = reinterpret_cast<const std::byte*>(text.data());
    return {p, p + text.size()};
}

TEST(ModelKey, ParsesSixtyFourHexDigitsInEitherCase) {
    // A line break after the digits is accepted, as when the key is read from a text file.
    EXPECT_TRUE(ModelKey::from_hex(key_text + "\n"));
    EXPECT_TRUE(ModelKey::from_hex(std::string(64, 'F')));
    EXPECT_EQ(*ModelKey::from_hex(std::string(64, 'f')), *ModelKey::from_hex(std::string(64, 'F')));
    // One digit short, one too many, the right length with a non-hex letter, and empty.
    for (std::string bad : {std::string(63, 'a'), std::string(65, 'a'), std::string(63, 'a') + "g", std::string()}) {
        auto key = ModelKey::from_hex(bad);
        ASSERT_FALSE(key);
        EXPECT_EQ(key.error().text(), "configuration error: the model key must be 64 hex characters");
    }
}

// The environment belongs to the whole process, so the variable is unset again at the end.
TEST(ModelKey, FromEnvNamesTheVariableWhenUnset) {
    ::unsetenv("RAVILO_MODEL_KEY");
    EXPECT_EQ(ModelKey::from_env().error().text(), "configuration error: RAVILO_MODEL_KEY is not set");
    ::setenv("RAVILO_MODEL_KEY", (" " + key_text + "\n").c_str(), 1);
    EXPECT_EQ(*ModelKey::from_env(), *ModelKey::from_hex(key_text));
    ::unsetenv("RAVILO_MODEL_KEY");
}

TEST(ModelKey, SealsWithFreshNoncesAndOpensOnlyUnchangedFiles) {
    auto key = *ModelKey::from_hex(key_text);
    auto plain = bytes("tiny model weights");
    auto a = *key.encrypt(plain), b = *key.encrypt(plain);
    EXPECT_EQ(a.size(), plain.size() + 28);
    // Sealing the same content twice must give different bytes, yet both open to the same plain
    // text.
    EXPECT_NE(a, b);
    EXPECT_EQ(*key.decrypt(a), plain);
    EXPECT_EQ(*key.decrypt(b), plain);
    for (std::size_t i : {std::size_t{0}, std::size_t{11}, std::size_t{12}, a.size() - 1}) {
        // Starts from the intact file each time, so a single flipped bit is the only difference.
        auto changed = a;
        changed[i] ^= std::byte{1};
        EXPECT_EQ(key.decrypt(changed).error().text(), "configuration error: model decryption failed") << i;
    }
    auto other = *ModelKey::from_hex(std::string(64, 'b'));
    EXPECT_FALSE(other.decrypt(a));
}

TEST(ModelKey, EmptyAndTruncatedFiles) {
    auto key = *ModelKey::from_hex(key_text);
    auto empty = *key.encrypt({});
    // Empty content still takes the full 28 bytes, the least a sealed file can have.
    ASSERT_EQ(empty.size(), 28u);
    EXPECT_TRUE(key.decrypt(empty)->empty());
    // 27 bytes are below that minimum and get the truncation error, not the one for failed
    // decryption.
    empty.pop_back();
    EXPECT_EQ(key.decrypt(empty).error().text(), "configuration error: encrypted model file is truncated");
}

} // namespace
} // namespace core::model_crypto
