#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "core/docx/docx.hpp"
#include "tests/support/cli.hpp"

namespace {

int run_cli(const std::string& arguments, std::string* text = nullptr) {
    auto run = test_support::run_cli(arguments);
    if (text)
        *text = run.out;
    return run.status;
}

TEST(CliDocConvert, WritesDocxAndRefusesUnknownTargets) {
    using namespace core::document;
    std::random_device device;
    auto dir = std::filesystem::temp_directory_path() / ("ravilo-cli-convert-" + std::to_string(device()));
    std::filesystem::create_directories(dir);
    auto heading = Paragraph::plain("Converted heading");
    heading.format.role = Role::heading(2);
    auto bytes = docx::write(Document::from_paragraphs({heading, Paragraph::plain("body words")}));
    ASSERT_TRUE(bytes);
    std::ofstream(dir / "in.docx", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));

    ASSERT_EQ(run_cli("doc convert " + (dir / "in.docx").string() + " " + (dir / "OUT.DOCX").string()), 0);
    std::string dump;
    ASSERT_EQ(run_cli("doc dump " + (dir / "OUT.DOCX").string(), &dump), 0);
    EXPECT_NE(dump.find("[heading 2] Converted heading"), std::string::npos) << dump;
    EXPECT_NE(dump.find("body words"), std::string::npos) << dump;

    std::string error;
    EXPECT_NE(run_cli("doc convert " + (dir / "in.docx").string() + " " + (dir / "out.xyz").string(), &error), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.xyz"));
    EXPECT_NE(run_cli("doc convert " + (dir / "in.docx").string()), 0);
    std::filesystem::remove_all(dir);
}

} // namespace
