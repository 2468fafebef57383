/*
 * Builds small archives with a generated Python script and runs the PDFium extraction on them. A
 * test makes a Folder, fills its archive and calls extract, which expects the digest of `library`;
 * it then looks at the error or at the file written to `dest`. An entry holding `other` therefore
 * stands for a library with the wrong digest. Python 3 must be on the PATH.
 */
#include "core/downloads/pdfium_archive.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/files.hpp"

#include "core/downloads/sha256.hpp"
#include "core/platform/temp_dir.hpp"

using namespace core;
using namespace core::downloads;
using test_support::read_file;

namespace {

// The literal is split because a hex escape takes in every hex digit after it: written as one
// string, the E would join \x7f.
const std::string library = "\x7f" "ELF fake library bytes";
const std::string other = "another build";

std::string digest_of(std::string_view bytes) {
    Sha256 digest;
    digest.update(std::as_bytes(std::span(bytes.data(), bytes.size())));
    return digest.hex_digest();
}

// `archive` and `dest` are built from `dir`, so `dir` must stay declared first: members are
// initialised in the order of declaration.
struct Folder {
    platform::TempDir dir = platform::TempDir::create("pdfium-archive-test").value();
    std::filesystem::path archive = dir.path() / "pdfium-linux-x64.tgz";
    std::filesystem::path dest = dir.path() / "libpdfium.so.part";

    // A gzip-compressed tar with the given (name, content) entries, in order.
    void make(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& mode = "w:gz") {
        std::string script = "import io, sys, tarfile\nt = tarfile.open(sys.argv[1], '" + mode + "')\n";
        // Contents travel as hex, so any byte can pass through the script. Names are pasted
        // between single quotes as they are, so a test name must not hold a quote or a backslash.
        for (const auto& [name, content] : entries)
            script += "d = bytes.fromhex('" + hex(content) + "'); i = tarfile.TarInfo('" + name +
                      "'); i.size = len(d); t.addfile(i, io.BytesIO(d))\n";
        script += "t.close()\n";
        const auto script_path = dir.path() / "make.py";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the script before Python opens it.
        std::ofstream(script_path) << script;
        ASSERT_EQ(std::system(("python3 '" + script_path.string() + "' '" + archive.string() + "'").c_str()), 0);
    }
    // Looping with unsigned char keeps bytes from 0x80 up positive, so both table indexes stay
    // within 0 to 15. The byte 0x7f gives "7f".
    static std::string hex(std::string_view bytes) {
        std::string out;
        for (unsigned char c : bytes)
            out += "0123456789abcdef"[c >> 4], out += "0123456789abcdef"[c & 15];
        return out;
    }
    Result<void> extract() { return extract_pdfium(archive, dest, digest_of(library)); }
};

TEST(PdfiumArchive, NamesTheLinuxBuild) {
    EXPECT_EQ(pdfium_archive_name(), "pdfium-linux-x64.tgz");
    EXPECT_EQ(pdfium_library_name(), "libpdfium.so");
}

TEST(PdfiumArchive, ExtractsTheFirstLibraryEntry) {
    // The last entry has the right name but other bytes, so an extraction that took the last match
    // instead of the first would fail the digest.
    for (const std::string name : {"bin/libpdfium.so", "./bin/libpdfium.so"}) {
        Folder f;
        f.make({{"include/fpdfview.h", "x"}, {name, library}, {"bin/libpdfium.so", other}});
        const auto extracted = f.extract();
        ASSERT_TRUE(extracted) << extracted.error().text();
        EXPECT_EQ(read_file(f.dest), library) << name;
    }
}

TEST(PdfiumArchive, RefusesAnArchiveWithoutTheLibraryOrWithAnotherBuild) {
    Folder f;
    // Both entries hold the right bytes under a wrong path: the name must match from the root of
    // the archive, not just at its end.
    f.make({{"lib/libpdfium.so", library}, {"x/bin/libpdfium.so", library}});
    EXPECT_EQ(f.extract().error(),
              CoreError::config("bin/libpdfium.so not found in " + f.archive.string()));
    // The script opens the archive for writing, so this replaces the one made above.
    f.make({{"bin/libpdfium.so", other}});
    EXPECT_EQ(f.extract().error().kind(), ErrorKind::Checksum);
}

TEST(PdfiumArchive, RefusesEntriesOutsideTheArchive) {
    // A valid library follows the bad entry, so one name that leaves the archive must fail the
    // whole extraction. The third name starts inside bin and then climbs two levels.
    for (const std::string name : {"../bin/libpdfium.so", "/bin/libpdfium.so", "bin/../../x"}) {
        Folder f;
        f.make({{name, library}, {"bin/libpdfium.so", library}});
        const auto extracted = f.extract();
        ASSERT_FALSE(extracted) << name;
        EXPECT_EQ(extracted.error().kind(), ErrorKind::Config) << name;
        EXPECT_FALSE(std::filesystem::exists(f.dest));
    }
}

TEST(PdfiumArchive, DataThatIsNotGzipIsAnArchiveError) {
    Folder f;
    std::ofstream(f.archive) << "not an archive at all";
    const auto extracted = f.extract();
    ASSERT_FALSE(extracted);
    ASSERT_NE(extracted.error().as_io(), nullptr);
    EXPECT_EQ(extracted.error().as_io()->path, f.archive);
}

// Only the published form counts: the same entries as a plain or otherwise
// compressed tar are refused like any other bad data.
TEST(PdfiumArchive, OnlyAGzippedTarIsAccepted) {
    // The entry is the right one in each archive, so the compression alone causes the refusal.
    for (const std::string mode : {"w", "w:bz2", "w:xz"}) {
        Folder f;
        f.make({{"bin/libpdfium.so", library}}, mode);
        const auto extracted = f.extract();
        ASSERT_FALSE(extracted) << mode;
        ASSERT_NE(extracted.error().as_io(), nullptr) << mode;
        EXPECT_EQ(extracted.error().as_io()->path, f.archive) << mode;
        EXPECT_FALSE(std::filesystem::exists(f.dest)) << mode;
    }
}

} // namespace
