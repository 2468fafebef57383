// Writing tests that check a saved DOCX with outside tools: a private temporary
// folder with its own LibreOffice profile, xmllint on every XML part, and the
// text LibreOffice gets from a file, as plain text or as laid-out pages; and
// the check that a file saved unchanged keeps its model and its other entries.
#pragma once

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/docx/docx.hpp"
#include "core/document/model.hpp"
#include "core/package/zip_package.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace core::document::docx::testing_fixture {

inline std::string slurp(const std::filesystem::path& path) { return test_support::read_file(path); }

inline std::string as_text(const Bytes& bytes) { return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()); }

// The command's exit code; its output into `output` when given.
inline int shell(const std::string& command, std::string* output = nullptr) {
    int status = -1;
    auto text = test_support::shell(command, &status);
    if (output)
        *output = std::move(text);
    return status;
}

// An entry of a package held as text; "<missing>" when absent.
inline std::string entry(const std::string& docx, std::string_view name) {
    auto package = package::Package::open(docx);
    if (!package)
        return "<missing>";
    auto bytes = package->read(name);
    return bytes && *bytes ? **bytes : std::string("<missing>");
}

class OfficeFixture : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_dir.empty()); }
    std::string soffice() const { return test_support::soffice(m_dir); }
    std::filesystem::path save(const std::string& name, const Bytes& bytes) const {
        auto path = m_dir / name;
        std::ofstream(path, std::ios::binary) << as_text(bytes);
        return path;
    }
    // Every XML entry of the package passes xmllint.
    void expect_wellformed(const std::string& docx, const std::string& label) const {
        auto package = package::Package::open(docx);
        ASSERT_TRUE(package);
        auto path = m_dir / "part.xml";
        for (const auto& name : package->names()) {
            if (!name.ends_with(".xml") && !name.ends_with(".rels"))
                continue;
            std::ofstream(path, std::ios::binary) << **package->read(name);
            EXPECT_EQ(shell(fmt::format("xmllint --noout '{}' 2>&1", path.string())), 0) << label << ": " << name;
        }
    }
    // Read, written and read again the model is the same, every entry but the
    // main part keeps its bytes and every XML part is well-formed. The copy.
    std::string saved_unchanged(const std::string& source, const std::string& label) const {
        auto first = read({reinterpret_cast<const std::byte*>(source.data()), source.size()});
        EXPECT_TRUE(first) << label << ": " << first.error().text();
        if (!first)
            return {};
        auto written = write(*first);
        EXPECT_TRUE(written) << label << ": " << written.error().text();
        if (!written)
            return {};
        auto copy = as_text(*written);
        auto again = read(*written);
        EXPECT_TRUE(again) << label << ": " << again.error().text();
        if (!again)
            return copy;
        again->source = first->source;
        EXPECT_EQ(*again, *first) << label;

        auto before = *package::Package::open(source);
        for (const auto& name : before.names()) {
            if (name != "word/document.xml") {
                EXPECT_EQ(entry(copy, name), entry(source, name)) << label << ": " << name;
            }
        }
        expect_wellformed(copy, label);
        return copy;
    }
    std::string office_text(const std::filesystem::path& file) const {
        auto text = test_support::soffice_convert(m_dir, file, "txt:Text (encoded):UTF8", "txt", m_dir / "txt");
        EXPECT_TRUE(text) << file;
        return text ? slurp(*text) : std::string();
    }
    // The text of each page as LibreOffice lays the file out.
    std::vector<std::string> pages(const std::filesystem::path& file) const {
        auto pdf = test_support::soffice_convert(m_dir, file, "pdf", "pdf", m_dir / "pdf");
        EXPECT_TRUE(pdf) << file;
        std::string text;
        if (pdf) {
            EXPECT_EQ(shell(fmt::format("pdftotext -layout '{}' -", pdf->string()), &text), 0);
        }
        std::vector<std::string> split;
        std::size_t start = 0;
        for (auto end = text.find('\f'); end != std::string::npos; end = text.find('\f', start)) {
            split.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return split;
    }
    test_support::TempDir m_temp;
    std::filesystem::path m_dir = m_temp.path();
};

} // namespace core::document::docx::testing_fixture
