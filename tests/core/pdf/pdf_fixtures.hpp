// PDFs made by the tests: with the engine's own writer (fast) or LibreOffice.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/pdf/pdf.hpp"
#include "core/platform/temp_dir.hpp"
#include "tests/support/shell.hpp"

namespace fixtures {

// Must be installed where the tests run: make_pdf reads it for each PDF. It covers the Latin,
// Cyrillic and block characters the tests write.
inline constexpr const char* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Shell {
    int status = 0;
    std::string out;
};

inline Shell shell(const std::string& command) {
    Shell result;
    result.out = test_support::shell(command, &result.status);
    return result;
}

// Called by many tests in one process, so binding again from the same folder has to succeed. A
// failed ASSERT leaves only this function, not the calling test.
inline void bind() {
    auto bound = core::pdf::bind_pdfium(std::filesystem::path(RAVILO_PDFIUM_LIBRARY).parent_path());
    ASSERT_TRUE(bound) << bound.error().text();
}

// The caller owns the returned folder, and it must outlive the files used in it. EXPECT is used
// because ASSERT cannot return from a function that has a result.
inline core::platform::TempDir temp() {
    auto folder = core::platform::TempDir::create("ravilo-pdf-test");
    EXPECT_TRUE(folder);
    return std::move(*folder);
}

// One page per text, A4, the text at (72, 700) in 24-point DejaVu Sans.
inline void make_pdf(const std::filesystem::path& path, const std::vector<std::string>& pages) {
    auto writer = core::pdf::PdfWriter::create();
    ASSERT_TRUE(writer) << writer.error().text();
    auto font_file = core::pdf::read_file_bytes(dejavu);
    ASSERT_TRUE(font_file);
    auto font = writer->load_font(*font_file);
    ASSERT_TRUE(font);
    for (const auto& text : pages) {
        auto page = writer->add_page(595, 842);
        ASSERT_TRUE(page);
        ASSERT_TRUE(writer->add_text(*page, *font, 24, text, core::pdf::Matrix{1, 0, 0, 1, 72, 700}, {}));
    }
    auto saved = writer->save(path);
    ASSERT_TRUE(saved) << saved.error().text();
}

inline std::string pdftotext(const std::filesystem::path& path) {
    // The final "-" sends the text to standard output, where shell() collects it.
    return shell("pdftotext -layout '" + path.string() + "' -").out;
}

inline bool qpdf_check(const std::filesystem::path& path) {
    auto result = shell("qpdf --check '" + path.string() + "'");
    // Both the exit status and qpdf's closing sentence are required.
    return result.status == 0 && result.out.find("No syntax or stream encoding errors") != std::string::npos;
}

} // namespace fixtures
