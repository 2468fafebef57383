/*
 * Makes a real archive with the command-line `zip` tool and checks what `Package` reads from it,
 * what `rewrite` leaves alone and which errors come out. `ZipFixture` fills `dir` and `bytes` anew
 * for each test, so a test may damage `bytes` freely. `facts()` inspects archives through libzip
 * directly, so the rewrite check does not depend on `Package` reading its own output. The
 * remaining tests cover attribute extraction and part names on plain strings.
 */
#include "core/doc_translate/package.hpp"

#include "core/package/part_names.hpp"

#include "core/doc_translate/format.hpp"
#include "core/doc_translate/xml.hpp"

#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace core::doc_translate::package {
namespace {

namespace fs = std::filesystem;

// A package made by the zip tool: one stored and two deflated entries, a
// signature entry and an archive comment.
class ZipFixture : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::path(testing::TempDir()) / "ravilo-package-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        write("word/document.xml", "<w:document>" + std::string(4000, 'x') + "</w:document>");
        // Stored although it would compress, as office suites store images.
        write("media/image1.png", std::string("\x89PNG raw bytes", 14) + std::string(3000, 'r'));
        // An entry under this directory is what makes the package count as signed.
        write("_xmlsignatures/sig1.xml", "<sig/>");
        // One relationship of each sort: an internal one, an external link, one with the other
        // family of type URIs and a `../` target, and one with no target.
        write("word/_rels/document.xml.rels",
              R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
              R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header1.xml"/>)"
              R"(<Relationship Id="rId2" Type="http://purl.oclc.org/ooxml/officeDocument/relationships/hyperlink" Target="https://x.uz" TargetMode="External"/>)"
              R"(<Relationship Id="rId3" Type="http://purl.oclc.org/ooxml/officeDocument/relationships/image" Target="../media/image1.png"/>)"
              R"(<Relationship Id="rId4" Type="comments"/></Relationships>)");
        const auto archive = (dir / "in.docx").string();
        // The order of entries matters to the tests: the first call adds three files in the order
        // given, and the second appends the image with `-0`, uncompressed, as entry 3. The last
        // call reads the comment from standard input. This needs a shell and `zip` on the machine.
        const auto command = "cd '" + dir.string() + "' && zip -q -X '" + archive +
                             "' word/document.xml _xmlsignatures/sig1.xml word/_rels/document.xml.rels && zip -q -X -0 '" + archive +
                             "' media/image1.png && echo 'kept comment' | zip -q -z '" + archive + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(archive, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    void TearDown() override { fs::remove_all(dir); }

    void write(const std::string& name, const std::string& content) {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary) << content;
    }

    fs::path dir;
    std::string bytes;
};

// CRC, compressed size and method together show whether an entry's packed data was carried over
// unchanged.
struct EntryFacts {
    std::string name;
    zip_uint32_t crc;
    zip_uint64_t compressed;
    zip_uint16_t method;
    friend bool operator==(const EntryFacts&, const EntryFacts&) = default;
};

std::vector<EntryFacts> facts(const std::string& archive, std::string* comment) {
    zip_error_t error;
    // The 0 leaves the buffer with the caller and libzip does not copy it, so `archive` must
    // outlive `zip`.
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    std::vector<EntryFacts> out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat);
        // `stat.name` points into the archive's own memory, so it is copied to a string before the
        // archive is discarded.
        out.push_back({stat.name, stat.crc, stat.comp_size, stat.comp_method});
    }
    int length = 0;
    // Returns null when there is no comment, which then becomes an empty string.
    const char* text = zip_get_archive_comment(zip, &length, ZIP_FL_ENC_RAW);
    *comment = std::string(text ? text : "", static_cast<std::size_t>(length));
    zip_discard(zip);
    return out;
}

TEST_F(ZipFixture, ReadsEntriesAndSeesTheSignature) {
    const auto package = Package::open(bytes).value();
    EXPECT_EQ(package.names(),
              (std::vector<std::string>{"word/document.xml", "_xmlsignatures/sig1.xml", "word/_rels/document.xml.rels",
                                        "media/image1.png"}));
    EXPECT_TRUE(package.contains("media/image1.png"));
    // Names are matched with their case.
    EXPECT_FALSE(package.contains("Media/image1.png"));
    EXPECT_TRUE(package.signed_package());
    // 4000 letters, plus 12 bytes for the start tag and 13 for the end tag.
    EXPECT_EQ(package.read("word/document.xml").value()->size(), 4000u + 25u);
    // An absent entry is a success that holds nothing; errors are left for reads that fail.
    EXPECT_EQ(package.read("missing.xml").value(), std::nullopt);
}

TEST_F(ZipFixture, RewriteCopiesUntouchedEntriesRawAndKeepsTheComment) {
    const auto package = Package::open(bytes).value();
    // The name is not in the archive, so the replacement is ignored rather than added, and all the
    // entries must come out identical.
    const auto copy = package.rewrite({{"nothing/here.xml", "ignored"}}).value();
    std::string before_comment, after_comment;
    EXPECT_EQ(facts(copy, &after_comment), facts(bytes, &before_comment));
    EXPECT_EQ(after_comment, before_comment);
    EXPECT_EQ(after_comment, "kept comment");

    const auto changed = package.rewrite({{"word/document.xml", "<w:document>ўзгарди</w:document>"}}).value();
    const auto reopened = Package::open(changed).value();
    EXPECT_EQ(*reopened.read("word/document.xml").value(), "<w:document>ўзгарди</w:document>");
    EXPECT_EQ(*reopened.read("media/image1.png").value(), *package.read("media/image1.png").value());
    auto changed_facts = facts(changed, &after_comment);
    auto original_facts = facts(bytes, &before_comment);
    // Entry 0 is the changed document, which keeps its compression method. Entry 3 is the stored
    // image, which must match in full, not be compressed on the way.
    EXPECT_EQ(changed_facts[0].method, original_facts[0].method);
    EXPECT_EQ(changed_facts[3], original_facts[3]);
}

TEST_F(ZipFixture, DamagedDataFailsWithTheChecksum) {
    // The stored image's bytes sit in the archive as they are: flip one.
    const auto at = bytes.find("PNG raw bytes");
    ASSERT_NE(at, std::string::npos);
    // Turns the P of "PNG" into Q. This works only because the image is stored uncompressed, so
    // its text can be found in the archive.
    bytes[at] = 'Q';
    // Opening still succeeds: the damage shows only when the entry is read and its checksum
    // compared.
    const auto package = Package::open(bytes).value();
    const auto damaged = package.read("media/image1.png");
    ASSERT_FALSE(damaged.has_value());
    EXPECT_EQ(damaged.error().text(), "conversion error: document package: Invalid checksum");
}

TEST_F(ZipFixture, ListsInternalRelationshipsResolved) {
    const auto package = Package::open(bytes).value();
    // The external link and the entry without a target are left out. Types shrink to the last
    // segment of their URI, and `../media/image1.png` is resolved from `word/`.
    EXPECT_EQ(package.relationships("word/document.xml").value(),
              (std::vector<Relationship>{{"rId1", "header", "word/header1.xml"}, {"rId3", "image", "media/image1.png"}}));
    // The empty name stands for the package itself. This archive has no `_rels/.rels`, which gives
    // an empty list rather than an error, and so no main part can be found below.
    EXPECT_TRUE(package.relationships("").value().empty());
    EXPECT_EQ(format::main_part(package).error().text(), "conversion error: document package has no main part");
}

TEST(Xml, RowsOfOneElementAtAnyDepth) {
    using xml::Ns;
    // The two namespace URIs come from different families of the standard, and both are
    // recognised. Columns follow the order of the requested attributes, not that in the markup.
    const auto rows = xml::attribute_rows(
        R"(<p:presentation xmlns:p="http://purl.oclc.org/ooxml/presentationml/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
        R"(<p:sldIdLst><p:sldId id="256" r:id="rId7"/><p:sldId id="257" r:id="a&amp;b&#x9;c	d"/><p:sldId/></p:sldIdLst></p:presentation>)",
        {Ns::Presentation, "sldId"}, {{Ns::Relationships, "id"}, {Ns::None, "id"}});
    ASSERT_TRUE(rows.has_value());
    // The tab written as `&#x9;` stays a tab, while the literal one becomes a space, as XML
    // normalises attribute values. An element with neither attribute still gives a row.
    EXPECT_EQ(*rows, (std::vector<xml::Row>{{"rId7", "256"}, {"a&b\tc d", "257"}, {std::nullopt, std::nullopt}}));
    const auto broken = xml::attribute_rows("<a><b></a>", {Ns::None, "b"}, {});
    ASSERT_FALSE(broken.has_value());
    EXPECT_TRUE(broken.error().text().starts_with("conversion error: document xml: "));
    EXPECT_EQ(xml::ns_name(Ns::PackageRelationships), "PackageRelationships");
    EXPECT_EQ(xml::ns_of("http://www.w3.org/XML/1998/namespace"), Ns::Other);
}

// The undeclared `q` prefix does not stop the scan: the element matches under no namespace.
// `&nbsp;` is not built into XML, so that one value is lost while `n` in the same element is still
// read.
TEST(Xml, UndeclaredPrefixesHaveNoNamespaceAndUndefinedEntitiesNoValue) {
    using xml::Ns;
    const auto rows = xml::attribute_rows(R"(<root xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
                                          R"(<q:item r:id="x&nbsp;y" n="1"/><q:item r:id="&lt;ok&gt;" n="2"/></root>)",
                                          {Ns::None, "item"}, {{Ns::Relationships, "id"}, {Ns::None, "n"}});
    ASSERT_TRUE(rows.has_value()) << rows.error().text();
    EXPECT_EQ(*rows, (std::vector<xml::Row>{{std::nullopt, "1"}, {"<ok>", "2"}}));
}

TEST(Package, RefusesWhatIsNotZip) {
    const auto opened = Package::open("not a zip archive at all");
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().kind(), ErrorKind::Convert);
    EXPECT_TRUE(opened.error().text().starts_with("conversion error: document package: "));
}

// Relationship targets resolve through core/package's part names.
std::string relationships_part(std::string_view part) { return document::opc::relationships_path(part); }
// Targets are relative to the directory of the part that owns the relationship, not to the part's
// own name.
std::string resolve_target(std::string_view part, std::string_view target) {
    return document::opc::resolve_target(document::opc::directory(part), target);
}

TEST(Package, ResolvesRelationshipPartsAndTargets) {
    EXPECT_EQ(relationships_part(""), "_rels/.rels");
    EXPECT_EQ(relationships_part("word/document.xml"), "word/_rels/document.xml.rels");
    EXPECT_EQ(resolve_target("ppt/slides/slide3.xml", "../notesSlides/notesSlide3.xml"),
              "ppt/notesSlides/notesSlide3.xml");
    EXPECT_EQ(resolve_target("ppt/slides/slide1.xml", "../media/image1.png"), "ppt/media/image1.png");
    // A leading slash starts from the package root, whatever the part.
    EXPECT_EQ(resolve_target("ppt/slides/slide1.xml", "/word/document.xml"), "word/document.xml");
    // Steps above the root are dropped, so a target cannot lead out of the package.
    EXPECT_EQ(resolve_target("root.xml", "../../x.xml"), "x.xml");
    EXPECT_EQ(resolve_target("", "word/./document.xml"), "word/document.xml");
}

} // namespace
} // namespace core::doc_translate::package
