// Office files the fuzz targets made that once broke extraction
// (fuzz-inputs/): each extracts or fails cleanly, and what extracts takes
// its own texts back.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/doc_translate/apply.hpp"
#include "core/doc_translate/pipeline.hpp"
#include "tests/support/files.hpp"

namespace core::doc_translate {
namespace {

TEST(DocTranslateFuzzInputs, ExtractAndApply) {
    const auto folder = std::filesystem::path(RAVILO_SOURCE_DIR) / "tests/core/doc_translate/fuzz-inputs";
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        const auto format = format::from_path(entry.path());
        ASSERT_TRUE(format) << name;
        const auto bytes = test_support::read_file(entry.path());
        ++seen;
        auto extraction = extract(bytes, *format);
        if (!extraction)
            continue;
        Translations translations;
        for (const auto& segment : extraction->segments)
            translations[segment.id] = segment.tagged;
        auto applied = apply(bytes, *format, translations);
        ASSERT_TRUE(applied) << name << ": " << applied.error().text();
        EXPECT_TRUE(extract(applied->bytes, *format)) << name;
    }
    EXPECT_GT(seen, 0);
}

} // namespace
} // namespace core::doc_translate
