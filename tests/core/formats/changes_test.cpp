// A tracked change converted between the word-processor formats keeps its
// author and the date the source gives it: the same file converts to the
// same bytes however late it is converted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/document/io.hpp"
#include "tests/core/docx/docx_fixture.hpp"
#include "tests/core/formats/install.hpp"
#include "tests/support/office_package.hpp"

namespace {

using namespace core::document;
using docx::testing_fixture::Fixture;

using formats_test::as_bytes;
using formats_test::as_string;
using formats_test::install_formats;

// One deletion and one insertion, each by its author on its own day.
std::string dated_changes() {
    Fixture fixture;
    fixture.body = R"(<w:p><w:r><w:t xml:space="preserve">Kept </w:t></w:r>)"
                   R"(<w:del w:id="1" w:author="Ann" w:date="2021-03-04T05:06:00Z"><w:r><w:delText>gone</w:delText></w:r></w:del>)"
                   R"(<w:ins w:id="2" w:author="Bob" w:date="2022-07-08T09:10:00Z"><w:r><w:t>added</w:t></w:r></w:ins></w:p>)";
    return fixture.bytes();
}

struct ChangeCase {
    const char* label;
    DocFormat via;  // the format in between, or the target itself
    DocFormat target;
    std::vector<std::string> expected;
};

class DatedChanges : public ::testing::TestWithParam<ChangeCase> {
protected:
    static void SetUpTestSuite() { install_formats(); }
};

TEST_P(DatedChanges, KeepTheirDates) {
    const auto& c = GetParam();
    auto document = read(as_bytes(dated_changes()), DocFormat::Docx);
    ASSERT_TRUE(document);
    if (c.via != c.target) {
        auto between = write(*document, c.via);
        ASSERT_TRUE(between);
        document = read(*between, c.via);
        ASSERT_TRUE(document);
    }
    auto written = write(*document, c.target);
    ASSERT_TRUE(written);
    std::string text = as_string(*written);
    if (c.target == DocFormat::Odt)
        text = test_support::entry_data(text, "content.xml");
    else if (c.target == DocFormat::Docx)
        text = test_support::entry_data(text, "word/document.xml");
    for (const auto& expected : c.expected)
        EXPECT_NE(text.find(expected), std::string::npos) << c.label << ": " << expected;
}

// 2021-03-04 05:06 as an RTF date-time: minute, hour << 6, day << 11, month << 16, (year - 1900) << 20.
constexpr int deleted_dttm = 6 + (5 << 6) + (4 << 11) + (3 << 16) + (121 << 20);
constexpr int inserted_dttm = 10 + (9 << 6) + (8 << 11) + (7 << 16) + (122 << 20);

INSTANTIATE_TEST_SUITE_P(
    Formats, DatedChanges,
    ::testing::Values(
        ChangeCase{"docx to odt", DocFormat::Odt, DocFormat::Odt,
                   {"<dc:creator>Ann</dc:creator><dc:date>2021-03-04T05:06:00Z</dc:date>",
                    "<dc:creator>Bob</dc:creator><dc:date>2022-07-08T09:10:00Z</dc:date>"}},
        ChangeCase{"docx to rtf", DocFormat::Rtf, DocFormat::Rtf,
                   {"\\revdttmdel" + std::to_string(deleted_dttm), "\\revdttm" + std::to_string(inserted_dttm)}},
        ChangeCase{"odt to docx", DocFormat::Odt, DocFormat::Docx,
                   {"w:author=\"Ann\" w:date=\"2021-03-04T05:06:00Z\"", "w:author=\"Bob\" w:date=\"2022-07-08T09:10:00Z\""}},
        ChangeCase{"rtf to odt", DocFormat::Rtf, DocFormat::Odt,
                   {"<dc:date>2021-03-04T05:06:00Z</dc:date>", "<dc:date>2022-07-08T09:10:00Z</dc:date>"}}),
    [](const auto& info) {
        std::string name = info.param.label;
        std::erase(name, ' ');
        return name;
    });

} // namespace
