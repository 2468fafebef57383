// Page images and scans made by the tests with ImageMagick and DejaVu fonts.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/ocr/ocr_engine.hpp"
#include "core/pdf/pdf.hpp"
#include "core/platform/temp_dir.hpp"
#include "tests/support/shell.hpp"

namespace support {

inline const std::filesystem::path tessdata = "/usr/share/tesseract-ocr/5/tessdata";

using test_support::shell;

// A grey page image at 300 dpi with one line of text per entry.
inline void make_page(const std::filesystem::path& path, const std::vector<std::string>& lines) {
    std::string command = "convert -size 1240x600 xc:white -font DejaVu-Sans -pointsize 16 -density 300 -units "
                          "PixelsPerInch -fill black";
    int y = 120;
    for (const auto& line : lines) {
        command += " -annotate +80+" + std::to_string(y) + " '" + line + "'";
        y += 140;
    }
    command += " -colorspace Gray -alpha off -depth 8 '" + path.string() + "'";
    int status = 0;
    shell(command, &status);
    ASSERT_EQ(status, 0) << command;
}

inline core::ocr::OcrEngine engine(std::vector<std::string> languages) {
    auto made = core::ocr::OcrEngine::create({tessdata, std::move(languages), 300, 3});
    EXPECT_TRUE(made) << made.error().text();
    return std::move(*made);
}

inline void bind() {
    auto bound = core::pdf::bind_pdfium(std::filesystem::path(RAVILO_PDFIUM_LIBRARY).parent_path());
    ASSERT_TRUE(bound) << bound.error().text();
}

} // namespace support
