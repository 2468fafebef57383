#include "core/convert/format.hpp"

#include <gtest/gtest.h>

using core::convert::Format;

struct FormatCase {
    const char* path;
    std::optional<Format> format;
};

const FormatCase format_cases[] = {
    {"a.pdf", Format::Pdf},     {"a.TXT", Format::Txt},   {"dir.x/a.Docx", Format::Docx}, {"a.doc", Format::Doc},
    {"a.odt", Format::Odt},     {"a.rtf", Format::Rtf},   {"a.png", Format::Png},         {"a.jpg", Format::Jpeg},
    {"a.JPEG", Format::Jpeg},   {"a.tif", Format::Tiff},  {"a.tiff", Format::Tiff},       {"a.html", std::nullopt},
    {"noextension", std::nullopt}, {"a.", std::nullopt},  {".pdf", std::nullopt},
};

TEST(Format, FromPathMapsTheKnownExtensions) {
    for (const auto& [path, format] : format_cases)
        EXPECT_EQ(Format::from_path(path), format) << path;
}

TEST(Format, KeepsItsNumbers) {
    EXPECT_EQ(static_cast<int>(Format::Value(Format::Pdf)), 0);
    EXPECT_EQ(static_cast<int>(Format::Value(Format::Tiff)), 8);
}
