/*
 * Inserts shapes, text boxes and pictures into a one-slide deck, deletes items again, and checks
 * ids, frames, XML and package parts. The image helpers build real PNG and JPEG bytes in memory,
 * whole or cut short, so that both the header reading and the decoding are exercised. An insert
 * returns the new item's index, which leads to its view and, through the tree index, to its
 * element. Deleting takes effect in two stages: the slide's relationship goes at once when its
 * last user does, while the parts it led to go at the save, so those tests save and load again.
 */
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <zlib.h>

#include "core/package/xml.hpp"
#include "core/presentation/edit.hpp"
#include "core/presentation/image_header.hpp"
#include "core/presentation/presentation.hpp"
#include "tests/core/presentation/deck_fixture.hpp"
#include "tests/core/presentation/edit_fixture.hpp"

namespace {

using namespace core::document;
using presentation::Frame;
using presentation::Presentation;
using presentation::edit::Geometry;

// Highest byte first, as PNG stores its numbers: 13 becomes 00 00 00 0D.
std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// Signature and header chunk only: the size is all an insert reads before it refuses.
std::string png_header(std::uint32_t width, std::uint32_t height) {
    // 13 is the length of the header data: four bytes each for width and height, plus five more.
    // Those five are given with an explicit length because a plain literal would end at its first
    // zero byte. The closing check sum is left at zero and does not match.
    return "\x89PNG\r\n\x1a\n" + be32(13) + "IHDR" + be32(width) + be32(height) + std::string("\x08\x02\0\0\0", 5) +
           be32(0);
}

// The length counts the data alone, while the check sum covers type and data together. An empty
// IEND thus has length 0 but still a check sum over its four letters.
std::string chunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    return be32(static_cast<std::uint32_t>(data.size())) + body +
           be32(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// A whole grey PNG that decodes.
std::string png(std::uint32_t width, std::uint32_t height) {
    // Each row is a filter byte of 0, meaning unfiltered, followed by three bytes per pixel. A 10
    // by 10 image gives 10 * 31 = 310 bytes before compression.
    std::string rows;
    for (std::uint32_t y = 0; y < height; ++y)
        rows += '\0' + std::string(std::size_t{width} * 3, '\x80');
    // compressBound gives the worst case, and compress then sets `size` to what it really wrote.
    // Without the resize below, the IDAT chunk would carry the unused tail as well.
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
             static_cast<uLong>(rows.size()));
    packed.resize(size);
    return "\x89PNG\r\n\x1a\n" + chunk("IHDR", be32(width) + be32(height) + std::string("\x08\x02\0\0\0", 5)) +
           chunk("IDAT", packed) + chunk("IEND", "");
}

// A whole JPEG whose frame header comes after a long APP1 segment, as cameras write them.
std::string jpeg(std::uint16_t width, std::uint16_t height) {
    // A JPEG segment length includes its own two bytes: 0x1002 is 2 plus the 0x1000 bytes of
    // filler. A reader has to skip by that length to find the frame header behind it.
    const std::string app1 = "\xFF\xE1" + std::string{static_cast<char>(0x10), static_cast<char>(0x02)} +
                             std::string(0x1000, 'x');
    const std::vector<unsigned char> pixels(std::size_t{width} * height * 3, 0x80);
    std::string written;
    // The writer may hand over its output in several pieces, so the callback appends to the string
    // passed as its context.
    stbi_write_jpg_to_func(
        [](void* context, void* data, int size) { static_cast<std::string*>(context)->append(static_cast<char*>(data), size); },
        &written, width, height, 3, pixels.data(), 90);
    // The start marker is written by hand in front of APP1, so the writer's own two-byte marker is
    // cut off. What follows APP1 begins at offset 2 + 2 + 4098 = 4102.
    return "\xFF\xD8" + app1 + written.substr(2);
}

// Refers into the slide's tree. Copy the element before passing it to an insert, which may move
// the children in memory.
const xml::Element& element_of(const Presentation& p, std::size_t item) {
    return *presentation::shape_tree(p.slides[0].root)->children[p.views[0].items[item].tree_index].element();
}

// Gives "id name", for example "3 TextBox 2". The element must contain a cNvPr, as the result of
// find is used unchecked.
std::string cnv_pr(const xml::Element& item) {
    const xml::Element* c = item.find("cNvPr");
    return std::string(c->attr("id").value_or("")) + " " + std::string(c->attr("name").value_or(""));
}

TEST(ShapeIds, TakeOneMoreThanTheLargest) {
    // Builds one shape per comma-separated id. For the last id find returns npos, which min turns
    // into the string's length; `at` then passes the end and the loop stops. An empty list gives a
    // tree without shapes.
    const auto tree = [](const std::string& ids) {
        std::string xml = "<p:spTree xmlns:p=\"p\">";
        for (std::size_t at = 0; at < ids.size();) {
            const auto end = std::min(ids.find(',', at), ids.size());
            xml += "<p:sp><p:nvSpPr><p:cNvPr id=\"" + ids.substr(at, end - at) + "\"/></p:nvSpPr></p:sp>";
            at = end + 1;
        }
        return presentation::next_shape_id(xml::parse(xml + "</p:spTree>").value());
    };
    EXPECT_EQ(tree("1,2,7"), 8u);
    // Ids that are not numbers are passed over, and with none left the count starts at 1.
    EXPECT_EQ(tree("x"), 1u);
    // The plus sign is accepted; the negative id and the one too large for 32 bits do not count,
    // which leaves 4 + 1 = 5.
    EXPECT_EQ(tree("+4,-2,99999999999"), 5u);
    // 4294967295 is the largest 32-bit value, so one more would wrap to 0. With 1 and 2 taken, the
    // first free id is 3.
    EXPECT_EQ(tree("1,2,4294967295"), 3u) << "no id past the largest one: the first gap";
}

struct PlacedCase {
    const char* label;
    Geometry geometry;
    Frame frame;
    const char* name;
};
// Centred on 12192000 by 6858000: x is (12192000 - 3840480) / 2 = 4175760 and y is (6858000 -
// 2400300) / 2 = 2228850. The ellipse uses the height for both sides to come out as a circle, so
// its x is (12192000 - 2400300) / 2 = 4895850.
const PlacedCase placed_cases[] = {
    {"rectangle", Geometry::Rectangle, {4175760, 2228850, 3840480, 2400300}, "Rectangle"},
    {"ellipse", Geometry::Ellipse, {4895850, 2228850, 2400300, 2400300}, "Oval"},
    {"rounded", Geometry::Rounded, {4175760, 2228850, 3840480, 2400300}, "Rounded Rectangle"},
    {"arrow", Geometry::Arrow, {4175760, 2228850, 3840480, 2400300}, "Right Arrow"},
};
class InsertShape : public testing::TestWithParam<PlacedCase> {};
TEST_P(InsertShape, CentresAPresetOnTheFallbackSize) {
    // Passing false removes the slide size from the deck, which forces the fallback.
    Presentation p = deck::with_shapes(deck::sp("A", "", "", deck::para("a")), false);
    const std::size_t index = p.insert_shape(0, GetParam().geometry).value();
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(p.views[0].items[index].frame, GetParam().frame);
    // Shape A has id 2, so the new one gets 3. The number in the name is one less than the id.
    EXPECT_EQ(cnv_pr(element_of(p, index)), std::string("3 ") + GetParam().name + " 2");
    EXPECT_EQ(p.views[0].shapes[1].geometry, GetParam().geometry);
    EXPECT_TRUE(p.slides[0].changed);
}
// The labels become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(InsertShape, InsertShape, testing::ValuesIn(placed_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(InsertShape, WritesFillOutlineAndCentredText) {
    Presentation p = deck::with_shapes("");
    const std::size_t index = p.insert_shape(0, Geometry::Rectangle).value();
    // Compared as a whole because element order matters in this format. The empty paragraph keeps
    // its size and colour in endParaRPr, there being no run yet to carry them.
    EXPECT_EQ(element_of(p, index).to_xml(),
              "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Rectangle 1\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>"
              "<a:xfrm><a:off x=\"4175760\" y=\"2228850\"/><a:ext cx=\"3840480\" cy=\"2400300\"/></a:xfrm>"
              "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:solidFill><a:schemeClr val=\"accent1\"/>"
              "</a:solidFill><a:ln w=\"12700\"><a:solidFill><a:schemeClr val=\"accent1\"><a:shade val=\"50000\"/>"
              "</a:schemeClr></a:solidFill></a:ln></p:spPr><p:txBody><a:bodyPr rtlCol=\"0\" anchor=\"ctr\"/>"
              "<a:lstStyle/><a:p><a:pPr algn=\"ctr\"/><a:endParaRPr sz=\"1800\"><a:solidFill><a:schemeClr "
              "val=\"bg1\"/></a:solidFill></a:endParaRPr></a:p></p:txBody></p:sp>");
    // The XML names accent1 only; the view resolves it through the master's colour map to the
    // fixture theme's 4472C4.
    EXPECT_EQ(p.views[0].shapes[0].fill, (presentation::color::Rgb{0x44, 0x72, 0xC4}));
}

TEST(InsertShape, RefusesWhatItCannotDraw) {
    Presentation p = deck::with_shapes("");
    EXPECT_EQ(deck::message(p.insert_shape(0, Geometry::Other).error()), "presentation: unsupported geometry");
    EXPECT_EQ(deck::message(p.insert_shape(3, Geometry::Rectangle).error()), "presentation: no slide 3");
    EXPECT_EQ(deck::message(p.insert_text_box(3).error()), "presentation: no slide 3");
    EXPECT_FALSE(p.has_changes());
}

TEST(InsertTextBox, CentresAnEmptyBoxBeforeTheExtensionList) {
    // An extension list has to stay the last child of the shape tree, so the new box cannot simply
    // be appended.
    Presentation p = deck::with_shapes(deck::sp("A", "", "", deck::para("a")) +
                                   "<p:extLst><p:ext uri=\"{X}\"/></p:extLst>",
                               false);
    const std::size_t index = p.insert_text_box(0).value();
    // Half the fallback width, 6096000, and 12 percent of its height, 822960, centred: x is
    // 3048000 and y is (6858000 - 822960) / 2 = 3017520.
    EXPECT_EQ(p.views[0].items[index].frame, (Frame{3048000, 3017520, 6096000, 822960}));
    EXPECT_EQ(cnv_pr(element_of(p, index)), "3 TextBox 2");
    const xml::Element& tree = *presentation::shape_tree(p.slides[0].root);
    EXPECT_TRUE(tree.children.back().element()->is("extLst"));
    // The last child is the extension list, so the box sits one before it.
    EXPECT_EQ(p.views[0].items[index].tree_index, tree.children.size() - 2);
    EXPECT_EQ(element_of(p, index).child("nvSpPr")->child("cNvSpPr")->attr("txBox"), "1");
}

struct PictureCase {
    const char* label;
    std::string bytes;
    Frame frame;
};
// A pixel counts as 9525 EMU, so 100 by 50 becomes 952500 by 476250. 800 by 600 would be 7620000
// by 5715000, taller than 80 percent of the slide, 5486400; both sides shrink by 0.96 to 7315200
// by 5486400, which keeps the proportions.
const PictureCase picture_cases[] = {
    {"large_png_fits_in_80_percent", png(800, 600), {2438400, 685800, 7315200, 5486400}},
    {"small_png_keeps_its_size", png(100, 50), {5619750, 3190875, 952500, 476250}},
    {"jpeg_after_a_long_app1", jpeg(100, 50), {5619750, 3190875, 952500, 476250}},
};
class InsertImage : public testing::TestWithParam<PictureCase> {};
TEST_P(InsertImage, SizesFromTheHeader) {
    Presentation p = deck::with_shapes("", false);
    const std::size_t index = p.insert_image(0, GetParam().bytes).value();
    EXPECT_EQ(p.views[0].items[index].frame, GetParam().frame);
    EXPECT_EQ(cnv_pr(element_of(p, index)), "2 Picture 1");
    // 0x89 is the first byte of a PNG. The extension follows from the bytes, as insert_image is
    // given no file name.
    const std::string part = GetParam().bytes.starts_with("\x89") ? "ppt/media/image1.png" : "ppt/media/image1.jpeg";
    EXPECT_EQ(p.views[0].objects[0].part, part);
    // The picture is stored byte for byte, not encoded again.
    EXPECT_EQ(p.package.read(part).value(), GetParam().bytes);
    // rId1 is already the slide's layout, so the picture gets the next free id.
    EXPECT_EQ(element_of(p, index).find("blip")->attr("embed"), "rId2");
}
INSTANTIATE_TEST_SUITE_P(InsertImage, InsertImage, testing::ValuesIn(picture_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(InsertImage, RefusesOtherFormatsAndEmptyOrHugeImagesBeforeWriting) {
    // From cheap checks to costly ones: format, size, then a full decode. 20000 by 20000 is
    // 400000000 pixels, over the limit, and is refused from the header alone. Cutting a PNG to 20
    // bytes ends it after the width; cutting the JPEG to 30 stops inside APP1, before any frame
    // header. The six-byte case has a segment length of 1, less than the two bytes the length
    // itself takes.
    const struct {
        std::string bytes;
        const char* message;
    } cases[] = {
        {"GIF89a\x01\x00\x01\x00", "presentation: only PNG and JPEG images can be inserted"},
        {"", "presentation: only PNG and JPEG images can be inserted"},
        {png_header(0, 10), "presentation: image has no pixels"},
        {png_header(20000, 20000), "presentation: image: 20000 by 20000 pixels is more than the 268435456 allowed"},
        {png_header(10, 10).substr(0, 20), "presentation: image: the PNG data has no header chunk"},
        {png_header(0x80000000u, 1), "presentation: image: the PNG header gives an invalid size"},
        {jpeg(10, 10).substr(0, 30), "presentation: image: the JPEG data has no frame header"},
        {std::string("\xFF\xD8\xFF\xE0\x00\x01", 6), "presentation: image: the JPEG data has a broken marker"},
        // A header whose check sum fails, or pixels cut short: a picture that does not decode is not stored.
        {png_header(10, 10), "presentation: image does not decode: its data is damaged"},
        {png(10, 10).substr(0, 50), "presentation: image does not decode: the file ends early"},
        {jpeg(40, 40).substr(0, 4300), "presentation: image does not decode: the file ends early"},
    };
    for (const auto& c : cases) {
        Presentation p = deck::with_shapes("");
        // Taken before the attempt, so that a media part left behind by a refused insert would
        // show up in the comparison.
        const auto names = p.package.names();
        auto failed = p.insert_image(0, c.bytes);
        ASSERT_FALSE(failed) << c.message;
        EXPECT_EQ(deck::message(failed.error()), c.message);
        EXPECT_EQ(p.package.names(), names);
        EXPECT_FALSE(p.has_changes());
    }
}

TEST(InsertImage, NamesMediaPartsInTurnAndAddsTheTypeOnce) {
    Presentation p = deck::with_shapes("");
    p.insert_image(0, jpeg(10, 10)).value();
    p.insert_image(0, jpeg(20, 10)).value();
    EXPECT_TRUE(p.package.contains("ppt/media/image1.jpeg"));
    EXPECT_TRUE(p.package.contains("ppt/media/image2.jpeg"));
    // The fixture declares no jpeg default, so the first insert has to add one and the second has
    // to find it there.
    std::size_t jpeg_defaults = 0;
    for (const xml::Element& entry : p.content_types.root().elements())
        if (entry.attr("Extension") == "jpeg") ++jpeg_defaults;
    EXPECT_EQ(jpeg_defaults, 1u);
    EXPECT_EQ(p.content_types.default_type("jpeg"), "image/jpeg");
    auto bytes = p.to_bytes();
    ASSERT_TRUE(bytes) << bytes.error().text();
    // Loading the saved bytes without issues shows that both pictures are reachable and typed in
    // the written package too.
    auto again = Presentation::from_bytes(*bytes).value();
    EXPECT_EQ(again.views[0].objects.size(), 2u);
    EXPECT_TRUE(again.issues.empty());
}

TEST(DeleteItem, DropsARelationshipOnlyWithItsLastUser) {
    Presentation p = deck::with_shapes(deck::sp("A", "", "", deck::para("a")));
    p.insert_image(0, png(10, 10)).value();
    // Held by value, since the insert changes the list that element_of refers into. The copy names
    // the same rId2, which gives the relationship two users.
    const xml::Element copy = element_of(p, 1);
    ASSERT_EQ(p.insert_element(0, copy).value(), 2u);
    // After this the copy moves down from item 2 to item 1, so the second delete uses the same
    // index.
    ASSERT_TRUE(p.delete_item(0, 1));
    EXPECT_TRUE(p.slides[0].relationships.target("rId2"));
    ASSERT_TRUE(p.delete_item(0, 1));
    EXPECT_FALSE(p.slides[0].relationships.target("rId2"));
    EXPECT_EQ(p.views[0].items.size(), 1u);
    // The media part stays until the save finds nothing reaching it.
    EXPECT_TRUE(p.package.contains("ppt/media/image1.png"));
    // The save works out which parts are still reachable from the relationships; with rId2 gone
    // nothing leads to the image.
    auto bytes = p.to_bytes();
    ASSERT_TRUE(bytes) << bytes.error().text();
    auto again = Presentation::from_bytes(*bytes).value();
    EXPECT_FALSE(again.package.contains("ppt/media/image1.png"));
    EXPECT_EQ(again.views[0].shapes[0].text(), "a");

    EXPECT_EQ(deck::message(p.delete_item(0, 1).error()), "presentation: no item 1 on slide 0");
    EXPECT_EQ(deck::message(p.delete_item(2, 0).error()), "presentation: no slide 2");
}

TEST(ImageHeader, TellsFormatsApart) {
    // format_of takes a span of bytes, and the length comes from the string, so zero bytes inside
    // an image do not cut it short.
    const auto format = [](const std::string& bytes) {
        return presentation::image::format_of(std::as_bytes(std::span(bytes.data(), bytes.size())));
    };
    EXPECT_EQ(format(png(1, 1)), presentation::image::Format::Png);
    EXPECT_EQ(format(jpeg(1, 1)), presentation::image::Format::Jpeg);
    // The first four bytes of the signature are not enough; all eight are needed.
    EXPECT_EQ(format("\x89PNG"), presentation::image::Format::Unknown);
    EXPECT_EQ(format("BM"), presentation::image::Format::Unknown);
}

} // namespace

namespace {

TEST(DeleteItem, PrunesAChartAndItsRelationshipsAtSave) {
    // A chain of three links: the slide leads to the chart, the chart's own relationships lead to
    // data.bin. Deleting the frame removes the first link, and the save has to drop everything
    // behind it.
    deck::Deck d;
    d.add_slide(1,
                "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"Chart\"/><p:cNvGraphicFramePr/><p:nvPr/>"
                "</p:nvGraphicFramePr><p:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"10\" cy=\"10\"/></p:xfrm><a:graphic>"
                "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart "
                "xmlns:c=\"urn:c\" r:id=\"rId2\"/></a:graphicData></a:graphic></p:graphicFrame>",
                deck::rel("rId2", "chart", "../charts/chart1.xml"));
    d.parts["ppt/charts/chart1.xml"] = "<c:chartSpace xmlns:c=\"urn:c\"/>";
    d.parts["ppt/charts/_rels/chart1.xml.rels"] = deck::rels(deck::rel("rId1", "package", "../embeddings/data.bin"));
    d.parts["ppt/embeddings/data.bin"] = "data";
    // Even the chart's relationship part gets an override, so the test can see that overrides go
    // together with their parts.
    d.overrides += "<Override PartName=\"/ppt/charts/chart1.xml\" ContentType=\"application/"
                   "vnd.openxmlformats-officedocument.drawingml.chart+xml\"/><Override "
                   "PartName=\"/ppt/charts/_rels/chart1.xml.rels\" ContentType=\"application/"
                   "vnd.openxmlformats-package.relationships+xml\"/><Override PartName=\"/ppt/embeddings/data.bin\" "
                   "ContentType=\"application/octet-stream\"/>";
    auto p = Presentation::from_bytes(d.zip()).value();
    // Proves the starting deck is whole; otherwise the parts could be missing later for another
    // reason.
    ASSERT_TRUE(p.issues.empty()) << *p.issues.begin();
    ASSERT_TRUE(p.delete_item(0, 0));
    EXPECT_FALSE(p.slides[0].relationships.target("rId2"));
    const Presentation again = deck::reload(p);
    EXPECT_TRUE(again.views[0].items.empty());
    for (const char* part : {"ppt/charts/chart1.xml", "ppt/charts/_rels/chart1.xml.rels", "ppt/embeddings/data.bin"}) {
        EXPECT_FALSE(again.package.contains(part)) << part;
        // An override for a part that no longer exists would leave the content types out of step
        // with the package.
        EXPECT_FALSE(again.content_types.override_type(part)) << part;
    }
}

} // namespace
