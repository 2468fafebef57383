// A password-protected office file is told from a legacy compound document
// and from a damaged one by its directory, not by bytes anywhere in it.
#include <gtest/gtest.h>

#include <fstream>

#include "core/document/encrypted_package.hpp"
#include "tests/support/compound_file.hpp"
#include "tests/support/temp_dir.hpp"

namespace core::document {
namespace {

using test_support::compound_file;
using test_support::CompoundStream;

// The length of 8 is given because the text holds zero bytes; without it the string would end
// after the first byte.
std::string info() { return std::string("\x04\x00\x04\x00\x40\x00\x00\x00", 8) + std::string(200, 'i'); }
std::string package_bytes() { return std::string(8, '\x10') + std::string(5000, 'x'); }

// The label also names the file written to disk, so it must be usable as a file name.
struct Case {
    const char* label;
    std::string bytes;
    bool encrypted;
};

std::vector<Case> cases() {
    // This file has no EncryptionInfo stream and is still expected to count as encrypted, so the
    // EncryptedPackage entry alone must decide. The nine streams before it push that entry further
    // down the directory.
    std::vector<CompoundStream> many;
    for (int i = 0; i < 9; ++i)
        many.push_back({"Stream" + std::to_string(i), "s"});
    many.push_back({"EncryptedPackage", package_bytes()});
    std::string cut = compound_file({{"EncryptionInfo", info()}, {"EncryptedPackage", package_bytes()}});
    // The cut leaves the 512-byte header whole, so the signature is still good and the answer has
    // to come from failing to reach the directory.
    cut.resize(700);
    // The name hidden in a stream is 16 letters in UTF-16LE, 32 bytes, the form a directory entry
    // uses. A plain search for those bytes would wrongly find it.
    return {
        {"encrypted", compound_file({{"EncryptionInfo", info()}, {"EncryptedPackage", package_bytes()}}), true},
        // Past the directory's first sector: its chain is followed.
        {"encrypted_late_entry", compound_file(many), true},
        {"legacy_document", compound_file({{"WordDocument", std::string(600, 'w')}, {"1Table", std::string(100, 't')}}), false},
        // The name as data, in no directory entry.
        {"name_in_a_stream",
         compound_file({{"WordDocument", std::string("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32)}}), false},
        {"zip", std::string("PK\x03\x04", 4) + std::string(600, '\0'), false},
        {"empty", std::string(), false},
        {"header_only", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(100, '\0'), false},
        {"cut_before_directory", cut, false},
        {"looping_directory", compound_file({{"WordDocument", "w"}}, {.looping_directory = true}), false},
    };
}

// Each case is asked twice, once from memory and once from a file, and both forms must agree.
TEST(EncryptedPackage, ToldByTheDirectory) {
    test_support::TempDir dir;
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(is_encrypted_package(std::as_bytes(std::span(c.bytes.data(), c.bytes.size()))), c.encrypted);
        const auto path = dir.path() / (std::string(c.label) + ".docx");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the next line opens the file.
        std::ofstream(path, std::ios::binary).write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
        EXPECT_EQ(is_encrypted_package(path), c.encrypted);
    }
    // A file that cannot be opened gives false, not an exception.
    EXPECT_FALSE(is_encrypted_package(dir.path() / "missing.docx"));
}

TEST(EncryptedPackage, TheErrorSaysPasswordProtected) {
    const CoreError error = password_protected("report.docx");
    EXPECT_EQ(error.text(),
              "conversion error: report.docx is password-protected (encrypted); remove the password in the program that set it, then open it again");
}

} // namespace
} // namespace core::document
