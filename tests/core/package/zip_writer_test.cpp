// Large entries are deflated in pieces laid end to end as one stream: every
// reader must take them as an ordinary entry, and they must not grow much.
#include "core/package/zip_writer.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include <fmt/format.h>

#include "core/package/zip_package.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_package.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace core::document::package {
namespace {

using test_support::run_in;
using test_support::TempDir;
using test_support::write_file;

// Entry sizes below are multiples of this 131072-byte length plus small offsets, so the data ends
// exactly on a boundary, one byte past it, or several boundaries later.
constexpr std::size_t piece = std::size_t{128} << 10;

// Markup-like text whose repeats reach across every piece boundary.
std::string text_of(std::size_t size) {
    static const char* const words[] = {"<w:p>", "<w:r>", "<w:t>", "kitob ", "maktab ", "shahar ", "</w:t></w:r>",
                                        "</w:p>\n", "o'quvchi ", "daryo "};
    // The seed is fixed and draws are reduced with a plain modulo, so a given size yields the same
    // text in each run.
    std::mt19937 random(11);
    std::string text;
    while (text.size() < size)
        text += words[random() % std::size(words)];
    // The loop can overshoot by part of a word, so the text is cut to the exact size; for size 0
    // the loop never runs.
    text.resize(size);
    return text;
}

// Random bytes that deflate cannot shrink, the hard case for the size limit; each byte is the low
// end of one draw.
std::string noise_of(std::size_t size) {
    std::mt19937 random(5);
    std::string bytes(size, '\0');
    for (auto& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// What one deflate stream over the whole content would take.
std::size_t single_stream_size(std::string_view bytes) {
    z_stream stream{};
    // Negative window bits select raw deflate without the zlib header and trailer, which is the
    // form a zip entry holds, so the sizes compare fairly.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The bound covers the worst case, which lets the single Z_FINISH call below end the stream
    // without a loop for more output space.
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // The buffer is as long as the bound, so the real length comes from total_out.
    const auto size = stream.total_out;
    deflateEnd(&stream);
    return size;
}

TEST(ZipWriter, PiecedEntriesReadBackInEveryReader) {
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"empty.xml", ""},
        {"one_piece.xml", text_of(piece)},
        {"piece_and_a_byte.xml", text_of(piece + 1)},
        {"word/document.xml", text_of(9 * piece + 4321)},
        {"media/noise.bin", noise_of(3 * piece + 5)},
    };
    Package package;
    for (const auto& [name, bytes] : entries)
        package.put(name, bytes);
    const auto zip = std::move(package).finish();
    ASSERT_TRUE(zip) << zip.error().text();

    // Entries are matched by index below, so this also requires the archive to keep the order in
    // which they were put.
    const auto stored = test_support::stored_entries(*zip);
    ASSERT_EQ(stored.size(), entries.size());
    auto reopened = Package::open(*zip);
    ASSERT_TRUE(reopened) << reopened.error().text();
    TempDir dir;
    write_file(dir / "out.zip", *zip);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& [name, bytes] = entries[i];
        SCOPED_TRACE(name);
        EXPECT_EQ(stored[i].data, bytes); // libzip
        EXPECT_EQ(stored[i].crc, crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
        const auto read = reopened->read(name);
        ASSERT_TRUE(read && *read);
        EXPECT_EQ(**read, bytes);
        write_file(dir / "expected" / name, bytes);
        // Pieces cost a flush marker and fresh code tables each, nothing more.
        EXPECT_LE(stored[i].compressed.size(), single_stream_size(bytes) * 101 / 100 + 64);
    }
    // diff -r fails on missing and extra files as well as on changed bytes, and the && chain
    // passes on the first failure.
    EXPECT_EQ(run_in(dir.path(), "unzip -tq out.zip >/dev/null && unzip -q out.zip -d got && diff -r expected got"), 0);
    // testzip returns the name of the first bad entry or None, so the exit code is 0 only when no
    // entry is bad.
    EXPECT_EQ(run_in(dir.path(), "python3 -c \"import zipfile, sys; sys.exit(zipfile.ZipFile('out.zip').testzip() is not None)\""), 0);
}

// The cuts depend on the size alone, so the same content gives the same bytes.
TEST(ZipWriter, PiecedEntriesAreTheSameBytesEveryTime) {
    const auto text = text_of(5 * piece + 99);
    // Each call starts from a new writer, so equal results cannot come from state kept between
    // runs.
    const auto write = [&] {
        ZipWriter writer;
        EXPECT_TRUE(writer.add({.name = "a.xml", .bytes = text}));
        return *std::move(writer).finish();
    };
    const auto first = write();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(write(), first);
}

// A part deflated as it is written, in parts of any length, gives the archive
// the whole part put at once gives, and reads back as the same content.
TEST(DeflateStream, GivesTheBytesOfTheWholeEntryWhateverTheParts) {
    struct Case {
        std::size_t size;
        std::size_t part;
    };
    // The parts fall below, on and across the piece length. The last row, 5243003 bytes in parts
    // of 300001, takes 18 appends, the final one holding 142986 bytes.
    const Case cases[] = {{0, 1},           {1, 1},          {piece, 7},           {piece, piece},
                          {piece + 1, 4096}, {16 * piece, 1000}, {16 * piece + 1, 65536}, {40 * piece + 123, 300'001}};
    for (const auto& [size, part] : cases) {
        SCOPED_TRACE(fmt::format("size {} in parts of {}", size, part));
        // Even sizes get compressible text and odd ones noise, so one piece is text while one
        // piece and a byte is noise.
        const auto text = size % 2 == 0 ? text_of(size) : noise_of(size);
        DeflateStream stream;
        // substr shortens the last part to what remains, and size 0 finishes a stream that was
        // never appended to.
        for (std::size_t at = 0; at < text.size(); at += part)
            ASSERT_TRUE(stream.append(std::string_view(text).substr(at, part)));
        auto deflated = std::move(stream).finish();
        ASSERT_TRUE(deflated);
        EXPECT_EQ(deflated->size, text.size());
        EXPECT_EQ(*inflated(*deflated), text);

        Package whole;
        whole.put("word/document.xml", text);
        Package streamed;
        streamed.put_deflated("word/document.xml", *deflated);
        EXPECT_EQ(*streamed.read("word/document.xml"), std::optional<std::string>(text));
        // Whole archives are compared, so the streamed entry must match in its compressed bytes
        // too. The read comes first because finish consumes the package.
        EXPECT_EQ(*std::move(streamed).finish(), *std::move(whole).finish());
    }
}

TEST(DeflateStream, AReplacedOrRemovedEntryIsGoneAndDamagedBytesFailTheRead) {
    DeflateStream stream;
    ASSERT_TRUE(stream.append("<a/>"));
    auto deflated = *std::move(stream).finish();
    Package package;
    package.put_deflated("a.xml", deflated);
    package.put("a.xml", "<b/>");
    EXPECT_EQ(*package.read("a.xml"), std::optional<std::string>("<b/>"));
    package.put_deflated("a.xml", deflated);
    // Putting a name again replaces the entry, so the name is listed once.
    EXPECT_EQ(package.names(), std::vector<std::string>{"a.xml"});
    package.remove("a.xml");
    EXPECT_FALSE(package.contains("a.xml"));
    // One flipped checksum bit leaves the deflated data intact, so the failed read shows that the
    // checksum is compared with the content.
    deflated.crc ^= 1;
    package.put_deflated("a.xml", deflated);
    EXPECT_FALSE(package.read("a.xml"));
    // The low three bits of 0xFF mark a final block of type 3, which deflate reserves, so
    // inflating fails at the first block header.
    EXPECT_FALSE(inflated(Deflated{.bytes = "\xFF\xFF", .crc = 0, .size = 3}));
}

} // namespace
} // namespace core::document::package
