// A comment anchored in a page header or footer has no place in DOCX that
// office suites read (LibreOffice refuses the whole file with one there): the
// DOCX writer leaves it out, the losses name it, and the rest of the file,
// the body's own comments among it, opens.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

#include "core/document/conversion_losses.hpp"
#include "core/document/io.hpp"
#include "tests/core/formats/install.hpp"
#include "tests/core/odt/odt_fixture.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/office_package.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace core::document;
using formats_test::install_formats;
using formats_test::read_as;
using formats_test::written;

std::string annotation(std::string_view name, std::string_view text) {
    return fmt::format(R"(<office:annotation{}><dc:creator>Ann Lee</dc:creator><text:p>{}</text:p></office:annotation>)",
                       name.empty() ? "" : fmt::format(R"( office:name="{}")", name), text);
}

// The header holds `header`, the footer `footer`; the body has a comment of its own.
std::string odt_with(std::string_view header, std::string_view footer) {
    odt_fixture::Parts parts;
    parts.body = "<text:p>Body " + annotation("", "Body remark") + "words</text:p>";
    parts.automatic = R"(<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm"/></style:page-layout>)";
    parts.masters = fmt::format(R"(<style:master-page style:name="Standard" style:page-layout-name="pm1"><style:header><text:p>{}</text:p></style:header>)"
                                R"(<style:footer><text:p>{}</text:p></style:footer></style:master-page>)",
                                header, footer);
    return odt_fixture::zipped(parts);
}

struct BandCommentCase {
    const char* name;
    std::string header;
    std::string footer;
    std::size_t dropped;
};

void PrintTo(const BandCommentCase& c, std::ostream* out) { *out << c.name; }

const BandCommentCase band_comment_cases[] = {
    {"PointInHeader", "Head " + annotation("", "Header remark") + "line", "Foot line", 1},
    {"RangeInHeader", "Head " + annotation("h1", "Header remark") + "line<office:annotation-end office:name=\"h1\"/>", "Foot line", 1},
    {"HeaderAndFooter", "Head " + annotation("", "Header remark") + "line", "Foot " + annotation("", "Footer remark") + "line", 2},
};

class BandComments : public testing::TestWithParam<BandCommentCase> {
protected:
    static void SetUpTestSuite() { install_formats(); }
};

TEST_P(BandComments, AreLeftOutOfDocxAndNamed) {
    const auto& c = GetParam();
    const Document source = read_as(odt_with(c.header, c.footer), DocFormat::Odt);
    ASSERT_EQ(source.comments.size(), c.dropped + 1);
    EXPECT_EQ(losses_as(source, DocFormat::Docx).count(dropped_comments), c.dropped);
    // The formats that hold a band's comment keep it.
    EXPECT_EQ(losses_as(source, DocFormat::Odt).count(dropped_comments), 0u);

    const std::string docx = written(source, DocFormat::Docx);
    for (const char* part : {"word/header1.xml", "word/footer1.xml"}) {
        const std::string band = test_support::entry_data(docx, part);
        EXPECT_NE(band.find("line"), std::string::npos) << part;
        EXPECT_EQ(band.find("comment"), std::string::npos) << part << ":\n" << band;
    }
    const std::string comments = test_support::entry_data(docx, "word/comments.xml");
    EXPECT_NE(comments.find("Body remark"), std::string::npos) << comments;
    EXPECT_EQ(comments.find("Header remark"), std::string::npos) << comments;
    EXPECT_EQ(read_as(docx, DocFormat::Docx).comments.size(), 1u);

    // LibreOffice opens the whole file: body, bands and the body's comment.
    test_support::TempDir dir;
    const auto file = dir / "bands.docx";
    test_support::write_file(file, docx);
    auto office = test_support::soffice_convert(dir.path(), file, "fodt", "fodt", dir / "office");
    ASSERT_TRUE(office) << "LibreOffice read nothing of the DOCX";
    const std::string seen = test_support::read_file(*office);
    for (const char* words : {"Body ", "Head ", "Foot ", "Body remark"})
        EXPECT_NE(seen.find(words), std::string::npos) << words;
}

INSTANTIATE_TEST_SUITE_P(Formats, BandComments, testing::ValuesIn(band_comment_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
