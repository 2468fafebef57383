// RTFD bundles made in a scratch folder: the picture a plain name gives is
// read; names that leave the folder, links and FIFOs are not.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "core/rtf/bundle_file.hpp"
#include "tests/core/rtf/rtf_support.hpp"

namespace core::document::rtf {
namespace {

namespace fs = std::filesystem;

// A 1 x 1 PNG.
const unsigned char png[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
                             0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f,
                             0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x60,
                             0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xc9, 0xfe, 0x92, 0xef, 0x00, 0x00,
                             0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Gives each test its own folder with an empty doc.rtfd in it. Files written to m_root lie beside
// the bundle, which lets a test place a picture that a name must not reach.
class Bundle : public testing::Test {
protected:
    Bundle() {
        std::random_device device;
        // Two random draws make it unlikely that test processes running side by side share a
        // folder.
        m_root = fs::temp_directory_path() / ("ravilo-rtfd-" + std::to_string(device()) + std::to_string(device()));
        fs::create_directories(m_root / "doc.rtfd");
    }
    ~Bundle() override {
        std::error_code ec;
        // The error_code form reports a failed removal instead of throwing, since an exception
        // leaving a destructor would end the program.
        fs::remove_all(m_root, ec);
    }
    fs::path bundle() const { return m_root / "doc.rtfd"; }
    void write(const fs::path& path, std::string_view bytes) const {
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string_view png_bytes() const { return {reinterpret_cast<const char*>(png), sizeof png}; }
    // The document whose text names the attachment `name`.
    Document read_naming(std::string_view name) const {
        // The \'ac after the inner group is the attachment's placeholder character. It must not
        // reach the text, which is "ab" whether or not the picture is taken.
        write(bundle() / "TXT.rtf", "{\\rtf1 a{{\\NeXTGraphic " + std::string(name) +
                                        " \\width600 \\height300}\\'ac}b}");
        auto document = read_rtfd(bundle());
        EXPECT_TRUE(document);
        return document ? std::move(*document) : Document{};
    }

    fs::path m_root;
};

TEST_F(Bundle, ReadsThePictureAPlainNameGives) {
    write(bundle() / "pic.PNG", png_bytes());
    Document d = read_naming("pic.PNG");
    ASSERT_EQ(d.images.size(), 1u);
    EXPECT_EQ(d.images[0].media_type, "png");
    // \width and \height are in twips, 20 to a point: 600 gives 30 and 300 gives 15.
    EXPECT_EQ(d.images[0].width, 30.0f);
    EXPECT_EQ(d.images[0].height, 15.0f);
    EXPECT_EQ(d.plain_text(), "ab");
}

TEST_F(Bundle, RefusesNamesLinksFifosAndNonPictures) {
    // A real picture outside the bundle, so that ../x.png and link.png would yield an image if the
    // path or the link were followed.
    write(m_root / "x.png", png_bytes());
    write(bundle() / "x.png", png_bytes());
    fs::create_symlink(m_root / "x.png", bundle() / "link.png");
    // Nothing writes to this FIFO, so an ordinary blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo((bundle() / "pipe.png").c_str(), 0600), 0);
    // A regular file with a plain name, refused because it holds no picture.
    write(bundle() / "notes.txt", "secret words");
    for (std::string_view name : {"../x.png", "sub/x.png", "..\\x.png", "C:x.png", "link.png", "pipe.png", "notes.txt",
                                  "missing.png", "..", "."}) {
        Document d = read_naming(name);
        EXPECT_TRUE(d.images.empty()) << name;
        EXPECT_EQ(d.plain_text(), "ab") << name;
    }
}

TEST_F(Bundle, MissingTextFileIsAnIoError) {
    auto document = read_rtfd(bundle());
    ASSERT_FALSE(document);
    EXPECT_TRUE(document.error().is(ErrorKind::Io));
    ASSERT_TRUE(document.error().as_io());
    // The error names the text file inside the bundle, not the bundle folder.
    EXPECT_EQ(document.error().as_io()->path, bundle() / "TXT.rtf");
}

TEST_F(Bundle, PlainRtfHasNoBundle) {
    write(bundle() / "pic.png", png_bytes());
    // The reader gets only RTF text here and no folder, so the name leads nowhere, even though
    // such a file exists.
    auto document = testing_support::read_body("{{\\NeXTGraphic pic.png}\\'ac}x");
    EXPECT_TRUE(document.images.empty());
    EXPECT_EQ(document.plain_text(), "x");
}

TEST(BundleNames, OnlyPlainNames) {
    EXPECT_TRUE(is_plain_file_name("a b.png"));
    EXPECT_FALSE(is_plain_file_name(""));
    EXPECT_FALSE(is_plain_file_name("a/b"));
}

} // namespace
} // namespace core::document::rtf
