/*
 * Checks that a base64 image URI is taken apart into bytes and a format name, that an image is
 * written as such a URI, and that runs of text are joined as they are pushed. A table of URIs
 * drives the parser, with no value expected for malformed input. The writer is then tested on its
 * own text and by parsing that text again. The push tests keep one run list throughout, so their
 * expected sizes build on the earlier pushes.
 */
#include "core/document/data_uri.hpp"

#include <gtest/gtest.h>

#include "core/document/push_revised.hpp"

namespace core::document {
namespace {

// The length comes from the view, so a caller who gives it can pass zero bytes: the png case needs
// both bytes of "\0\x01".
Bytes bytes_of(std::string_view text) {
    auto data = reinterpret_cast<const std::byte*>(text.data());
    return Bytes(data, data + text.size());
}

// The label becomes part of the test's name, so it must be unique and hold only letters, digits
// and underscores.
struct UriCase {
    const char* label;
    const char* uri;
    std::optional<DataUri> result;
};

// In the non-canonical case, Y is 24 and R is 17. One byte takes all six bits of Y and the top two
// of R, which leaves R's low bits 0001 where zeros are required. Q is 16, so "YQ==" passes.
const UriCase uri_cases[] = {
    {"jpg_over_lines", " data:image/jpg;base64,aGVs\n bG8= ", DataUri{bytes_of("hello"), "jpeg"}},
    {"png", "data:image/png;base64,AAE=", DataUri{bytes_of(std::string_view("\0\x01", 2)), "png"}},
    {"parameters_join_format", "data:image/svg+xml;charset=utf-8;base64,", DataUri{{}, "svg+xml;charset=utf-8"}},
    {"empty_subtype", "data:image/;base64,YQ==", DataUri{bytes_of("a"), ""}},
    {"unicode_space_removed", "data:image/png;base64,Y\xE2\x80\x83Q==", DataUri{bytes_of("a"), "png"}},
    {"text_plain", "data:text/plain;base64,YQ==", std::nullopt},
    {"no_base64", "data:image/png,abc", std::nullopt},
    {"invalid_character", "data:image/png;base64,Y*==", std::nullopt},
    {"missing_padding", "data:image/png;base64,YQ", std::nullopt},
    {"padding_in_middle", "data:image/png;base64,YQ==YQ==", std::nullopt},
    {"non_canonical_bits", "data:image/png;base64,YR==", std::nullopt},
    // Lowered on writing, "basE64," would become the marker and move the payload.
    {"comma_in_media_type", "data:image/x,;basE64,AA;base64,YQ==", std::nullopt},
    {"space_in_media_type", "data:image/png x;base64,YQ==", std::nullopt},
    {"non_ascii_media_type", "data:image/p\xC3\xA9;base64,YQ==", std::nullopt},
    {"upper_case_jpg_kept", "data:image/JPG;base64,YQ==", DataUri{bytes_of("a"), "JPG"}},
};

class DataUris : public testing::TestWithParam<UriCase> {};

TEST_P(DataUris, DecodeImagePayloads) { EXPECT_EQ(parse_data_uri(GetParam().uri), GetParam().result); }

INSTANTIATE_TEST_SUITE_P(ParseDataUri, DataUris, testing::ValuesIn(uri_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(DataUri, NamesTheFormatAndRoundTrips) {
    Image image;
    image.data = SharedBytes(bytes_of("any bytes!"));
    EXPECT_EQ(data_uri(image), "data:image/png;base64,YW55IGJ5dGVzIQ==");
    // The parser keeps an upper-case JPG as it stands, so "jpeg" can come back only if the writer
    // lowers the name first.
    image.media_type = "JPG";
    auto back = parse_data_uri(data_uri(image));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->format, "jpeg");
    EXPECT_EQ(back->bytes, bytes_of("any bytes!"));
}

TEST(PushRevised, MergesEqualNeighboursOnly) {
    std::vector<document::Run> runs;
    RunStyle bold;
    bold.bold = true;
    push_revised(runs, "a", {}, std::nullopt);
    push_revised(runs, "b", {}, std::nullopt);
    // An empty text adds no run, even in a new style, so the next push starts the bold run itself.
    push_revised(runs, "", bold, std::nullopt);
    push_revised(runs, "c", bold, std::nullopt);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "ab");
    EXPECT_EQ(runs[1].text, "c");
    Revision by_ann{Symbol("Ann"), RevisionKind::Insertion};
    push_revised(runs, "d", bold, by_ann);
    push_revised(runs, "e", bold, by_ann);
    push_revised(runs, "f", bold, Revision{Symbol("Bob"), RevisionKind::Insertion});
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[2].text, "de");
    // The new run matches the last one in style and revision; the wrapper alone keeps them apart.
    runs.back().wrapper = Native{"<b>", "", DocFormat::Html};
    push_revised(runs, "g", bold, Revision{Symbol("Bob"), RevisionKind::Insertion});
    EXPECT_EQ(runs.size(), 5u);
}

} // namespace
} // namespace core::document
