/*
 * Runs the zip reader over archives made by other tools, archives patched byte by byte and
 * archives that expand too far. Opening refuses an unreadable or inconsistent directory; a fault
 * within one entry shows up when that entry is read, and the others stay readable. To patch an
 * entry's fields, a test first opens the good bytes to learn the offsets, changes the bytes there
 * and opens the result anew. An archive object also keeps a running total of what was read, so for
 * the ratio rules the order of reads matters.
 */
#include "core/package/zip_archive.hpp"

#include <fstream>
#include <optional>
#include <tuple>

#include <gtest/gtest.h>

#include "core/package/zip_package.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_package.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace core::document::package {
namespace {

using test_support::read_file;
using test_support::run_in;
using test_support::TempDir;
using test_support::write_file;

// Archives other programs write, each in a form our own writer never makes.
struct ForeignCase {
    const char* label;
    const char* commands; // run in a folder holding src/; they make in.zip
};

// Each case packs the same three names in the same order, which the tests rely on. In gap,
// start_dir is moved behind the padding so that zipfile writes the next entry after it and not
// over it. In zip64_long_comment, the cut at e + 20 keeps the end record up to its two-byte
// comment length; that field is then set to 65535 and followed by as many bytes.
const ForeignCase foreign_cases[] = {
    // Info-ZIP adds timestamp and Unix id extra fields, different in the
    // local header and the central record.
    {"info_zip", "cd src && zip -q -X- ../in.zip word/document.xml media/image1.png docProps/app.xml"},
    // Written to a pipe: sizes follow the data in descriptors, and one entry
    // is in large-file form.
    {"streamed", "python3 -c \"import sys, zipfile\n"
                 "z = zipfile.ZipFile(sys.stdout.buffer, 'w', zipfile.ZIP_DEFLATED)\n"
                 "z.writestr('word/document.xml', open('src/word/document.xml').read())\n"
                 "with z.open('media/image1.png', 'w', force_zip64=True) as w: w.write(open('src/media/image1.png', 'rb').read())\n"
                 "z.writestr('docProps/app.xml', '<Properties/>')\n"
                 "z.close()\" | cat > in.zip"},
    // 520 bytes of padding stand between two entries, and the archive has a comment.
    {"gap", "python3 -c \"import zipfile\n"
            "z = zipfile.ZipFile('in.zip', 'w', zipfile.ZIP_DEFLATED)\n"
            "z.comment = b'kept comment'\n"
            "z.write('src/word/document.xml', 'word/document.xml')\n"
            "z.fp.write(bytes(520))\n"
            "z.start_dir = z.fp.tell()\n"
            "z.write('src/media/image1.png', 'media/image1.png', zipfile.ZIP_STORED)\n"
            "z.writestr('docProps/app.xml', '<Properties/>')\n"
            "z.close()\""},
    // Large-file end records, followed by the longest comment there is, so
    // the large-file record lies before the last 64 KiB of the file.
    {"zip64_long_comment", "cd src && zip -q -fz ../in.zip word/document.xml media/image1.png docProps/app.xml && "
                           "cd .. && python3 -c \"import struct\n"
                           "b = open('in.zip', 'rb').read()\n"
                           "e = b.rfind(b'PK\\x05\\x06')\n"
                           "open('in.zip', 'wb').write(b[:e + 20] + struct.pack('<H', 65535) + b'c' * 65535)\""},
};

class ForeignArchives : public testing::TestWithParam<ForeignCase> {
protected:
    void SetUp() override {
        write_file(dir / "src/word/document.xml", std::string(3000, 'w') + "<w:document/>");
        write_file(dir / "src/media/image1.png", std::string(4000, '\x89'));
        write_file(dir / "src/docProps/app.xml", "<Properties/>");
        ASSERT_EQ(run_in(dir.path(), GetParam().commands), 0) << GetParam().label;
        bytes = read_file(dir / "in.zip");
        ASSERT_FALSE(bytes.empty());
    }
    TempDir dir;
    std::string bytes;
};

TEST_P(ForeignArchives, ReadEveryEntryAsLibzipDoes) {
    auto archive = ZipArchive::open(bytes);
    ASSERT_TRUE(archive) << archive.error().text();
    const auto expected = test_support::stored_entries(bytes);
    ASSERT_EQ(archive->entries().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(archive->entries()[i].name, expected[i].name);
        auto read = archive->read(i);
        ASSERT_TRUE(read) << expected[i].name << ": " << read.error().text;
        EXPECT_EQ(*read, expected[i].data) << expected[i].name;
    }
}

// One replaced and one added entry take the archive from three local records to four. The two
// unedited ones are compared as records, so repacking them would be noticed even if they still
// unpacked to the same data.
TEST_P(ForeignArchives, KeepUntouchedEntriesByteForByteAfterAnEdit) {
    auto package = Package::open(bytes);
    ASSERT_TRUE(package) << package.error().text();
    package->put("docProps/app.xml", "<Properties>edited</Properties>");
    package->put("added.xml", "<new/>");
    auto finished = std::move(*package).finish();
    ASSERT_TRUE(finished) << finished.error().text();
    write_file(dir / "out.zip", *finished);
    EXPECT_EQ(run_in(dir.path(), "unzip -tq out.zip >/dev/null"), 0);

    auto before = test_support::local_records(dir / "in.zip");
    auto after = test_support::local_records(dir / "out.zip");
    ASSERT_EQ(before.size(), 3u);
    ASSERT_EQ(after.size(), 4u);
    for (const char* name : {"word/document.xml", "media/image1.png"})
        EXPECT_EQ(after[name], before[name]) << name;
    EXPECT_NE(after["docProps/app.xml"], before["docProps/app.xml"]);
    EXPECT_EQ(test_support::entry_data(*finished, "docProps/app.xml"), "<Properties>edited</Properties>");
}

TEST_P(ForeignArchives, ListTheSameEntriesFromTheFileAlone) {
    auto archive = ZipArchive::open(bytes);
    ASSERT_TRUE(archive) << archive.error().text();
    auto listed = zip_file_directory(dir / "in.zip");
    ASSERT_TRUE(listed) << listed.error().text();
    ASSERT_EQ(listed->size(), archive->entries().size());
    for (std::size_t i = 0; i < listed->size(); ++i) {
        const auto& from_file = (*listed)[i];
        const auto& in_memory = archive->entries()[i];
        EXPECT_EQ(from_file.name, in_memory.name);
        EXPECT_EQ(from_file.crc, in_memory.crc) << from_file.name;
        EXPECT_EQ(from_file.size, in_memory.size) << from_file.name;
        EXPECT_EQ(from_file.compressed_size, in_memory.compressed_size) << from_file.name;
        EXPECT_EQ(from_file.local_offset, in_memory.local_offset) << from_file.name;
        EXPECT_EQ(from_file.central_offset, in_memory.central_offset) << from_file.name;
        // A listing made from the file leaves data_offset unset, while entries of an opened
        // archive carry it; the bad_stream case below dereferences it.
        EXPECT_FALSE(from_file.data_offset) << from_file.name;
    }
}

INSTANTIATE_TEST_SUITE_P(ZipArchive, ForeignArchives, testing::ValuesIn(foreign_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ZipArchive, ReadFailuresNameTheirCause) {
    const auto bytes = test_support::zip_of({{"a.xml", std::string(5000, 'a')}, {"b.xml", "bee"}});
    auto damaged = bytes;
    // The stored CRC of b.xml sits 16 bytes into its central record.
    auto archive = ZipArchive::open(bytes).value();
    // Only the recorded sum changes, by one bit, and the data stays intact. Opening still
    // succeeds, because the sum is compared when the entry is read.
    damaged[archive.entries()[1].central_offset + 16] ^= 1;
    auto crc = ZipArchive::open(damaged).value().read(1);
    ASSERT_FALSE(crc);
    EXPECT_EQ(crc.error().text, "Invalid checksum");
    EXPECT_EQ(crc.error().kind, ZipReadError::Kind::Data);

    // The cap lies one byte below the 5000 of a.xml. Exceeding it is reported as Limit, which
    // tells a refusal by size from damaged data.
    auto capped = ZipArchive::open(bytes, {.max_entry_size = 4999}).value().read(0);
    ASSERT_FALSE(capped);
    EXPECT_EQ(capped.error().kind, ZipReadError::Kind::Limit);
    EXPECT_EQ(capped.error().text, "entry a.xml is larger than 4999 bytes");
    EXPECT_TRUE(archive.read(1)) << "a failed read leaves the archive usable";
}

// Writes the lowest byte first, as zip fields are stored: 0x7FFFFFFF becomes FF FF FF 7F. It
// overwrites in place, so at + 3 has to lie within the string.
void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A central record or the data that disagrees with what is stored.
struct DamageCase {
    const char* label;
    std::size_t entry; // 0 deflated, 1 stored
    void (*damage)(std::string& bytes, const ZipEntry& entry);
    const char* text;
};

// Offsets into the central record are 8 for flags, 10 for the method, 20 for the compressed size,
// 24 for the unpacked size and 42 for the place of the local header. The near-miss sizes are 4999
// and 5001 for a.xml, 599 and 601 for b.bin. The stream byte 07 is binary 111: the last-block bit
// and block type 3. In data_past_end, 0xFFFFFFF0 stays clear of 0xFFFFFFFF, which would refer to a
// Zip64 field instead.
const DamageCase damage_cases[] = {
    {"size_one_short", 0, [](auto& b, const auto& e) { put32(b, e.central_offset + 24, e.size - 1); },
     "entry a.xml is longer than its recorded size"},
    {"size_zero", 0, [](auto& b, const auto& e) { put32(b, e.central_offset + 24, 0); },
     "entry a.xml is longer than its recorded size"},
    {"size_one_over", 0, [](auto& b, const auto& e) { put32(b, e.central_offset + 24, e.size + 1); },
     "entry a.xml is shorter than its recorded size"},
    {"stored_size_over", 1, [](auto& b, const auto& e) { put32(b, e.central_offset + 24, e.size + 1); },
     "entry b.bin is shorter than its recorded size"},
    {"stored_size_short", 1, [](auto& b, const auto& e) { put32(b, e.central_offset + 24, e.size - 1); },
     "entry b.bin is longer than its recorded size"},
    // A reserved block type in the first byte of the stream.
    {"bad_stream", 0, [](auto& b, const auto& e) { b[*e.data_offset] = '\x07'; }, "Compressed data invalid"},
    {"method", 0, [](auto& b, const auto& e) { b[e.central_offset + 10] = 12; }, "Compression method not supported"},
    {"encrypted", 0, [](auto& b, const auto& e) { b[e.central_offset + 8] |= 1; }, "Encryption method not supported"},
    {"local_header_past_end", 0, [](auto& b, const auto& e) { put32(b, e.central_offset + 42, 0x7FFFFFFF); },
     "Local header unreadable"},
    {"data_past_end", 0, [](auto& b, const auto& e) { put32(b, e.central_offset + 20, 0xFFFFFFF0); },
     "Local header unreadable"},
};

class DamagedEntries : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedEntries, FailWithTheirCauseAndLeaveTheOthersReadable) {
    const auto& c = GetParam();
    // A fixed seed gives the same bytes in each run. The arithmetic wraps at 32 bits, and the top
    // byte is taken because the low bits of such a generator repeat quickly: from 7 the first
    // state is 3429651764 and the first byte CC. Bytes this irregular do not deflate smaller, so
    // b.bin ends up stored, as the method check below confirms.
    std::string noise(600, '\0');
    std::uint32_t state = 7;
    for (char& ch : noise) {
        state = state * 1103515245u + 12345u;
        ch = static_cast<char>(state >> 24);
    }
    auto bytes = test_support::zip_of({{"a.xml", std::string(5000, 'a')}, {"b.bin", noise}, {"c.xml", "cee"}});
    const auto whole = ZipArchive::open(bytes).value();
    ASSERT_EQ(whole.entries()[0].method, 8);
    ASSERT_EQ(whole.entries()[1].method, 0);
    // whole has to be opened before this call, because the patch takes its offsets from it and
    // leaves the directory itself wrong.
    c.damage(bytes, whole.entries()[c.entry]);

    auto archive = ZipArchive::open(bytes);
    ASSERT_TRUE(archive) << archive.error().text();
    auto read = archive->read(c.entry);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, ZipReadError::Kind::Data);
    EXPECT_EQ(read.error().text, c.text);
    EXPECT_EQ(archive->read(2).value_or(""), "cee");
}

INSTANTIATE_TEST_SUITE_P(ZipArchive, DamagedEntries, testing::ValuesIn(damage_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// The process's peak resident size so far, in KiB; none where it cannot be read.
std::optional<std::size_t> peak_resident_kib() {
    // If the file cannot be opened, the loop ends at once and the result is none. The number
    // follows the six characters of the label; stoul skips the blanks before it and stops at the
    // unit.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:"))
            return std::stoul(line.substr(6));
    return std::nullopt;
}

// A directory may claim up to the ratio limit times the stored size; memory
// for the claim is only used as far as the data really reaches.
TEST(ZipArchive, ALyingSizeCostsNoMemoryBeyondTheData) {
    // Sixteen symbols carry four bits each, so 600,000 of them deflate to no less than about
    // 300,000 bytes. The claim then comes to some 120 million bytes or more, far above the real
    // size.
    std::string hex(600'000, '\0');
    std::uint32_t state = 99;
    for (char& ch : hex) {
        state = state * 1103515245u + 12345u;
        ch = "0123456789abcdef"[state >> 28];
    }
    auto bytes = test_support::zip_of({{"a.xml", hex}});
    const auto entry = ZipArchive::open(bytes).value().entries()[0];
    ASSERT_EQ(entry.method, 8);
    // A factor of 399 keeps the claim just below the default ratio of 400, so the read is not
    // refused for its ratio and gets as far as unpacking.
    const auto claimed = entry.compressed_size * 399;
    put32(bytes, entry.central_offset + 24, static_cast<std::uint32_t>(claimed));
    // Taken after the archive is built, since the peak only ever rises and the set-up would
    // otherwise be counted too.
    const auto before = peak_resident_kib();
    if (!before)
        GTEST_SKIP() << "no /proc/self/status";

    auto read = ZipArchive::open(bytes).value().read(0);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().text, "entry a.xml is shorter than its recorded size");
    EXPECT_LT((*peak_resident_kib() - *before) * 1024, claimed / 4) << "claimed " << claimed << " bytes";
}

// Small limits show the two ratio rules: each entry above its size alone, and
// the entries read together once they pass theirs.
TEST(ZipArchive, RatioRulesCountEachEntryAndTheEntriesRead) {
    // big.xml passes 100,000 bytes, so its own ratio is checked. The packed entries stay below
    // that at 90,000 each: three come to 270,000, under the joint threshold, and the fourth makes
    // 360,000. The refused big.xml adds nothing to the total, or the second packed entry would
    // already fail at 380,000.
    const ZipLimits limits{.ratio_threshold = 100'000, .max_ratio = 400, .total_ratio_threshold = 300'000};
    const auto packed = std::string(90'000, 'z');
    std::string noise(200'000, '\0');
    std::uint32_t state = 12345;
    for (char& c : noise) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    const auto bytes = test_support::zip_of({{"big.xml", std::string(200'000, 'z')},
                                             {"a.xml", packed},
                                             {"b.xml", packed},
                                             {"c.xml", packed},
                                             {"d.xml", packed},
                                             {"noise.bin", noise}});
    auto archive = ZipArchive::open(bytes, limits).value();
    auto big = archive.read(0);
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().kind, ZipReadError::Kind::Limit);
    EXPECT_EQ(big.error().text, "entry big.xml expands more than 400 times");

    for (std::size_t i = 1; i <= 3; ++i)
        EXPECT_TRUE(archive.read(i)) << i;
    auto fourth = archive.read(4);
    ASSERT_FALSE(fourth);
    EXPECT_EQ(fourth.error().kind, ZipReadError::Kind::Limit);
    EXPECT_EQ(fourth.error().text, "entries read expand more than 400 times together");

    // A fresh view counts from nothing: an entry that barely compresses keeps
    // the packed ones below the rule together.
    auto fresh = ZipArchive::open(bytes, limits).value();
    // Reading noise.bin first matters. All five entries come to 560,000 unpacked bytes, past the
    // joint threshold, but from roughly 200,000 packed ones, a ratio below 3.
    EXPECT_TRUE(fresh.read(5));
    for (std::size_t i = 1; i <= 4; ++i)
        EXPECT_TRUE(fresh.read(i)) << i;
}

// The classic small bomb: many central records naming one local record, each
// within the ratio rules alone, so the same data unpacks under every name.
TEST(ZipArchive, RefusesEntriesThatShareTheirData) {
    const auto bytes = test_support::zip_of({{"a.xml", std::string(5000, 'a')}, {"b.xml", "bee"}});
    const auto entries = ZipArchive::open(bytes).value().entries();
    const auto end = bytes.size() - 22; // no comment
    auto alias = std::string(ZipArchive::open(bytes).value().central_record(0));
    // The name starts 46 bytes into a central record. The new name has the same length, so the
    // length field and the record size stay right.
    alias.replace(46, 5, "z.xml");
    // The copy goes in after the last central record, still pointing at the local record of a.xml,
    // and the end record moves behind it.
    auto aliased = bytes.substr(0, end) + alias + bytes.substr(end);
    // Raises a little-endian 16-bit count by one, here from 2 to 3. The casts to unsigned char
    // keep bytes above 7F from turning negative.
    const auto grow16 = [&](std::size_t at) {
        const auto n = static_cast<std::uint16_t>(static_cast<unsigned char>(aliased[at]) |
                                                  static_cast<unsigned char>(aliased[at + 1]) << 8) + 1;
        aliased[at] = static_cast<char>(n & 0xFF);
        aliased[at + 1] = static_cast<char>(n >> 8);
    };
    const auto new_end = end + alias.size();
    // The end record holds the entry count twice, at 8 and 10, and the directory size at 12. All
    // three are brought in line with the added record, so that the shared data is the
    // inconsistency left to find. The directory still starts at the same place, so its offset
    // needs no change.
    grow16(new_end + 8);
    grow16(new_end + 10);
    const auto directory_size = new_end - entries[0].central_offset;
    put32(aliased, new_end + 12, static_cast<std::uint32_t>(directory_size));

    const auto listed = read_zip_directory(aliased.size(), [&](std::uint64_t at, std::size_t length) {
        return std::optional<std::string>(aliased.substr(static_cast<std::size_t>(at), length));
    });
    ASSERT_FALSE(listed) << "listing a file refuses what opening it refuses";
    EXPECT_EQ(zip_reason(listed.error()), "Zip archive inconsistent");
    auto archive = ZipArchive::open(aliased);
    ASSERT_FALSE(archive);
    EXPECT_EQ(zip_reason(archive.error()), "Zip archive inconsistent");
}

TEST(ZipArchive, RefusesWhatHasNoReadableDirectory) {
    auto bytes = test_support::zip_of({{"a.xml", "x"}});
    // Losing the last byte is enough: the end record then has 21 of its 22 bytes and is not
    // recognised.
    for (std::string_view broken : {std::string_view("not a zip"), std::string_view(bytes).substr(0, bytes.size() - 1)}) {
        auto archive = ZipArchive::open(broken);
        ASSERT_FALSE(archive);
        EXPECT_EQ(zip_reason(archive.error()), "Not a zip archive");
    }
    // A forged entry count larger than the directory can hold.
    auto forged = bytes;
    // Both counts go from 1 to 255, so they agree with each other and it is the one-record
    // directory that contradicts them.
    forged[forged.size() - 22 + 10] = '\xFF';
    forged[forged.size() - 22 + 8] = '\xFF';
    EXPECT_EQ(zip_reason(ZipArchive::open(forged).error()), "Zip archive inconsistent");

    TempDir dir;
    for (const auto& [name, content, reason] : {std::tuple{"text.zip", std::string("not a zip"), "Not a zip archive"},
                                                std::tuple{"empty.zip", std::string(), "Not a zip archive"},
                                                std::tuple{"forged.zip", forged, "Zip archive inconsistent"}}) {
        write_file(dir / name, content);
        auto listed = zip_file_directory(dir / name);
        ASSERT_FALSE(listed) << name;
        EXPECT_EQ(zip_reason(listed.error()), reason) << name;
    }
    // A file that is not there gives an Io error, distinct from a file whose bytes are no archive.
    EXPECT_EQ(zip_file_directory(dir / "missing.zip").error().kind(), ErrorKind::Io);
}

} // namespace
} // namespace core::document::package
