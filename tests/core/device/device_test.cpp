/*
 * Checks the stored device identifier, the device description and the report's JSON form. The
 * identifier tests call load_or_create on a path in a temporary folder and then read the raw bytes
 * back, so the returned value and the stored content are compared separately. Each test sets up
 * what it needs itself, so they depend on no order.
 */
#include "core/device/device.hpp"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.hpp"

using namespace core::device;
using test_support::TempDir;

namespace {

std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool is_identifier(const std::string& id) {
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(DeviceId, KeepsAValidFileAsItIs) {
    TempDir temp;
    const auto file = temp.path() / "device_id";
    // The leading space, the capitals and the line end are tolerated: the caller gets the trimmed
    // lower-case form, while the bytes on disk stay as they were.
    const std::string content = " 0123456789ABCDEF0123456789ABCDEF\n";
    std::ofstream(file, std::ios::binary) << content;
    EXPECT_EQ(load_or_create(file), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(slurp(file), content);
}

TEST(DeviceId, ReplacesADamagedFile) {
    TempDir temp;
    const auto file = temp.path() / "device_id";
    // One digit short (31), one too many (33), a letter past f, bytes that are not UTF-8, and an
    // empty file.
    for (const char* damaged : {"0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0",
                                "0123456789abcdef0123456789abcdeg", "\xff\xfe", ""}) {
        // Opening truncates, so each round starts from the damaged text and not from the
        // identifier stored in the round before.
        std::ofstream(file, std::ios::binary) << damaged;
        auto id = load_or_create(file);
        ASSERT_TRUE(id.has_value());
        EXPECT_TRUE(is_identifier(*id)) << *id;
        EXPECT_EQ(slurp(file), *id);
    }
}

TEST(DeviceId, CreatesTheFolderAndWritesNoLineEnd) {
    TempDir temp;
    const auto file = temp.path() / "missing" / "dir" / "device_id";
    auto id = load_or_create(file);
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(slurp(file), *id);
    EXPECT_EQ(load_or_create(file), *id);
    EXPECT_NE(new_identifier(), new_identifier());
}

TEST(DeviceId, UnwritableFolderIsAnIoError) {
    TempDir temp;
    // A plain file stands where the folder should be, so the failure does not depend on the user's
    // rights. The error names that folder, not the identifier file.
    std::ofstream(temp.path() / "plain") << "x";
    auto id = load_or_create(temp.path() / "plain" / "device_id");
    ASSERT_FALSE(id.has_value());
    ASSERT_NE(id.error().as_io(), nullptr);
    EXPECT_EQ(id.error().as_io()->path, temp.path() / "plain");
}

TEST(DeviceInfo, KeepsTheIdentifierAndNamesTheSystem) {
    DeviceInfo info = DeviceInfo::current("abc");
    EXPECT_EQ(info.device_id, "abc");
    EXPECT_EQ(info.os, "linux");
    EXPECT_FALSE(info.device_name.empty());
    EXPECT_TRUE(os_version().starts_with("Linux ")) << os_version();
}

TEST(DeviceInfo, HostNamesBecomeValidUtf8) {
    EXPECT_EQ(lossy_utf8("pc-\xd0\xb1"), "pc-\xd0\xb1");
    // The literal is split because a hex escape swallows every hex digit after it, and b is one.
    EXPECT_EQ(lossy_utf8("a\xff" "b"), "a\xEF\xBF\xBD" "b");
    // An encoded surrogate (U+D800) is not valid UTF-8, and each of its three bytes becomes a
    // replacement character of its own.
    EXPECT_EQ(lossy_utf8("\xed\xa0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(DeviceReport, SerialisesWithSortedKeys) {
    DeviceReport report{"id1", "free", "0.2.14", "windows", "uz", "x86_64", {{"z", 1}, {"a", 2}}};
    EXPECT_EQ(to_json(report).dump(),
              R"({"arch":"x86_64","deviceId":"id1","locale":"uz","os":"windows","plan":"free",)"
              R"("usage":{"a":2,"z":1},"version":"0.2.14"})");
}

} // namespace
