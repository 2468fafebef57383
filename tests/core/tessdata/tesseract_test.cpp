#include "core/tessdata/model_manager.hpp"

#include <gtest/gtest.h>

#include <random>

#include <tesseract/baseapi.h>

namespace core::tessdata {
namespace {

namespace fs = std::filesystem;

// The folder resolved for languages spread over two variants is one that
// Tesseract itself accepts for all of them at once.
TEST(ResolvedTessdata, InitialisesTesseractAcrossVariants) {
    const fs::path root = fs::temp_directory_path() / ("tessdata-ocr-" + std::to_string(std::random_device{}()));
    const fs::path debian = "/usr/share/tesseract-ocr/5/tessdata";
    fs::create_directories(root / "best");
    fs::create_directories(root / "fast");
    fs::copy_file(debian / "uzb.traineddata", root / "best/uzb.traineddata");
    fs::copy_file(debian / "eng.traineddata", root / "fast/eng.traineddata");

    const ModelManager models(root, {});
    auto folder = models.resolve_tessdata("best", {"uzb", "eng"});
    ASSERT_TRUE(folder) << folder.error().text();
    EXPECT_EQ(*folder, root / "active");
    tesseract::TessBaseAPI api;
    EXPECT_EQ(api.Init(folder->c_str(), "uzb+eng", tesseract::OEM_LSTM_ONLY), 0);
    api.End();
    fs::remove_all(root);
}

} // namespace
} // namespace core::tessdata
