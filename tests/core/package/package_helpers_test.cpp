/*
 * Checks the helpers that name, type, size and compare package content, mostly by feeding literal
 * input and comparing the exact result. The marker tests parse small XML snippets, split their
 * children around a separator name and write them back into a new paragraph. The image tests build
 * pictures in memory from a media type word, raw bytes and a size, so each source of information
 * can be present or absent on its own. The last tests cover joining runs and turning an element
 * into stored native markup and back.
 */
#include "core/package/package_helpers.hpp"

#include <gtest/gtest.h>

#include "core/package/native_helpers.hpp"
#include "core/package/xml.hpp"

namespace core::document::package {
namespace {

using namespace std::string_view_literals;

// Matching ignores case, and both an empty extension and an unknown one get the generic binary
// type rather than an error.
TEST(PackageHelpers, MediaTypeOfExtension) {
    EXPECT_EQ(media_type("JPG"), "image/jpeg");
    EXPECT_EQ(media_type("tiff"), "image/tiff");
    EXPECT_EQ(media_type("emf"), "image/x-emf");
    EXPECT_EQ(media_type("webp"), "image/webp");
    EXPECT_EQ(media_type(""), "application/octet-stream");
    EXPECT_EQ(media_type("xyz"), "application/octet-stream");
}

// The search does not stop at a slash, so a dot in a folder name counts: "a.b/c" gives "b/c". The
// result is lower-cased, and a path without a dot gives an empty string.
TEST(PackageHelpers, ExtensionOfTakesTheLastDotAnywhere) {
    EXPECT_EQ(extension_of("word/media/Image1.PNG"), "png");
    EXPECT_EQ(extension_of("word/media/image"), "");
    EXPECT_EQ(extension_of("a.b/c"), "b/c");
}

// The one-byte input pins the length check: it must be refused, not read past its end.
TEST(PackageHelpers, IsZipNeedsBothMagicBytes) {
    EXPECT_FALSE(is_zip("P"));
    EXPECT_TRUE(is_zip("PK\x03\x04"));
    EXPECT_FALSE(is_zip("%PDF"));
}

// The input is seconds since 1970 and the result carries no zone suffix. The samples sit on edges:
// the last second of a day, 29 February in a year divisible by 400, and the step from 9999 to
// 10000, where the year grows to five digits instead of wrapping or being cut.
TEST(PackageHelpers, IsoTimestampIsAProlepticCivilDate) {
    EXPECT_EQ(iso_timestamp(0), "1970-01-01T00:00:00");
    EXPECT_EQ(iso_timestamp(86399), "1970-01-01T23:59:59");
    EXPECT_EQ(iso_timestamp(951782400), "2000-02-29T00:00:00");
    EXPECT_EQ(iso_timestamp(253402300799), "9999-12-31T23:59:59");
    EXPECT_EQ(iso_timestamp(253402300800), "10000-01-01T00:00:00");
}

// The elements are copied out because the parsed root dies when the function returns. The parse
// result is dereferenced unchecked, so the markup passed in must be well formed.
std::vector<xml::Element> children_of(std::string_view markup) {
    auto root = *xml::parse(markup);
    std::vector<xml::Element> out;
    for (const auto& element : root.elements())
        out.push_back(element);
    return out;
}

TEST(Markers, SplitAtTheFirstSeparatorAndWriteBack) {
    // Both w:r children act as separators and are dropped; bs lands in start and be in end.
    // Writing back puts a single w:r between the two lists, which is why two runs go in and one
    // comes out.
    auto markers = Markers::split(children_of("<p><bs id='1'/><w:r/><w:r/><be id='1'/></p>"), "w:r");
    ASSERT_EQ(markers.start.size(), 1u);
    ASSERT_EQ(markers.end.size(), 1u);
    xml::Element paragraph("w:p");
    markers.write_into(paragraph, "w:r");
    EXPECT_EQ(paragraph.to_xml(), "<w:p><bs id=\"1\"/><w:r/><be id=\"1\"/></w:p>");
    // Here the child is r and the separator w:r, so no split point is found and nothing reaches
    // the end list.
    EXPECT_EQ(Markers::split(children_of("<p><bs/><r/></p>"), "w:r").end.size(), 0u) << "qualified names compare exactly";
}

TEST(Markers, StartOnlyWritesNoSeparator) {
    Markers markers;
    // The false flag files the marker in the start list. With nothing in the end list there is no
    // boundary to record, so the separator name passed below must not appear in the output.
    markers.push(xml::Element("w:bookmarkStart"), false);
    xml::Element paragraph("w:p");
    markers.write_into(paragraph, "w:r");
    EXPECT_EQ(paragraph.to_xml(), "<w:p><w:bookmarkStart/></w:p>");
}

std::string png_bytes(std::uint32_t width, std::uint32_t height) {
    // The explicit length of 16 keeps the embedded zero bytes, which would otherwise end the
    // string early. The bytes are the eight-byte PNG signature, the header chunk's length and its
    // name, so width starts at offset 16 and height at offset 20.
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (auto value : {width, height}) {
        // PNG stores numbers with the highest byte first, so the shift runs from 24 down to 0: 200
        // becomes 00 00 00 C8.
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>((value >> shift) & 0xFF);
    }
    bytes += std::string("\x08\x02\0\0\0", 5);
    return bytes;
}

Image image_of(std::string_view data, std::string media_type = {}, float width = 0, float height = 0) {
    Image image;
    image.data = SharedBytes::copy_of(data);
    image.media_type = std::move(media_type);
    image.width = width;
    image.height = height;
    return image;
}

// A usable type word wins and is only lower-cased, so "JPEG" stays "jpeg" while the JPEG magic
// bytes give "jpg". The sv literals keep their zero bytes; a plain literal would be cut at the
// first one. RIFF alone is not enough, as the WAVE case shows.
TEST(NativeHelpers, ImageExtensionFromTypeWordOrMagic) {
    EXPECT_EQ(image_extension(image_of("", "JPEG")), "jpeg");
    EXPECT_EQ(image_extension(image_of(png_bytes(1, 1))), "png");
    EXPECT_EQ(image_extension(image_of("\xFF\xD8\xFF\xE0")), "jpg");
    EXPECT_EQ(image_extension(image_of("RIFF\0\0\0\0WEBPVP8 "sv)), "webp");
    EXPECT_EQ(image_extension(image_of("RIFF\0\0\0\0WAVE"sv)), "");
    EXPECT_EQ(image_extension(image_of("II*\0"sv)), "tiff");
    EXPECT_EQ(image_extension(image_of("not a picture")), "");
}

TEST(NativeHelpers, ImageExtensionTakesOnlyAPlainWordFromTheFile) {
    // Each row is tried over valid PNG bytes, so a refused word shows up as "png" from the magic
    // bytes. Slashes, dots, backslashes, a plus sign and an eleven-letter word are refused, while
    // eight characters still pass.
    const struct {
        std::string_view type;
        std::string_view expected;
    } cases[] = {
        {"x/../../../evil", "png"}, {"png\\..", "png"}, {"toolongword", "png"}, {"svg+xml", "png"},
        {"Jp2", "jp2"},             {"12345678", "12345678"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(image_extension(image_of(png_bytes(1, 1), std::string(c.type))), c.expected) << c.type;
    // With the word refused and no known magic bytes, nothing is left to go by and the result is
    // empty.
    EXPECT_EQ(image_extension(image_of("not a picture", "a/b")), "");
}

TEST(NativeHelpers, ImageExtentFallsBackToPixelsThenASquare) {
    // A size counts only when both sides are given. Here the height of 50 is dropped, the bytes
    // hold no pixel size, and the 144 by 144 square is used.
    EXPECT_EQ(image_extent(image_of("junk", "png", 0, 50)), (std::pair{144.0f, 144.0f}));
    // The lone width of 100 is ignored in favour of the pixels, scaled by 0.75: 200 by 100 becomes
    // 150 by 75.
    EXPECT_EQ(image_extent(image_of(png_bytes(200, 100), "png", 100, 0)), (std::pair{150.0f, 75.0f}));
    EXPECT_EQ(image_extent(image_of("junk", "png", 10, 20)), (std::pair{10.0f, 20.0f}));
}

TEST(NativeHelpers, MergeRunsJoinsOnlyEqualPlainRuns) {
    RunStyle bold;
    bold.bold = true;
    // Five runs become four: "a" and "b" join, the note atom stays alone and keeps "c" from
    // joining "ab", and "d" differs in style.
    auto merged = merge_runs({Run::plain("a"), Run::plain("b"), Run::note_atom(0), Run::plain("c"), Run::plain("d", bold)});
    ASSERT_EQ(merged.size(), 4u);
    EXPECT_EQ(merged[0].text, "ab");
    EXPECT_EQ(merged[2].text, "c");
    RunStyle sized;
    sized.size = 12.0f;
    RunStyle same_size;
    same_size.size = 12.0f;
    // Two separately built styles with the same size must compare by value for these to join.
    EXPECT_EQ(merge_runs({Run::plain("x", sized), Run::plain("y", same_size)}).size(), 1u);
    auto with_revision = Run::plain("r");
    // Even a default revision marks the run as not plain, so it stays separate.
    with_revision.revision = Revision{};
    EXPECT_EQ(merge_runs({Run::plain("p"), with_revision}).size(), 2u);
}

TEST(NativeHelpers, StructuralAndParseNative) {
    auto element = xml::Element("w:drawing").with_child(xml::Element("wp:inline"));
    auto native = structural(DocFormat::Docx, element);
    EXPECT_EQ(native.xml, "<w:drawing><wp:inline/></w:drawing>");
    EXPECT_EQ(native.text, "");
    EXPECT_EQ(parse_native(native, DocFormat::Docx, true), element);
    // Parsing back needs the flag set, the same format and well-formed markup. Each miss, like an
    // absent native, yields no element instead of an error.
    EXPECT_EQ(parse_native(native, DocFormat::Docx, false), std::nullopt);
    EXPECT_EQ(parse_native(native, DocFormat::Odt, true), std::nullopt);
    EXPECT_EQ(parse_native(Native{"<broken", "", DocFormat::Docx}, DocFormat::Docx, true), std::nullopt);
    EXPECT_EQ(parse_native(std::nullopt, DocFormat::Docx, true), std::nullopt);
}

} // namespace
} // namespace core::document::package
