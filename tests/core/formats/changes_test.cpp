// A tracked change converted between the word-processor formats keeps its
// author and the date the source gives it: the same file converts to the
// same bytes however late it is converted; deleted text keeps its links,
// comments and bookmarks.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/document/io.hpp"
#include "tests/core/docx/docx_fixture.hpp"
#include "tests/core/formats/install.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/office_package.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace core::document;
using docx::testing_fixture::Fixture;
using docx::testing_fixture::word_part;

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

// Text deleted in a revision, written with what it holds: the body keeps the
// change's point only, its region the deleted text with its link or comment;
// LibreOffice shows them as a tracked change, and reading the result back
// gives them again.
std::string deleted(int id, std::string_view runs) {
    return fmt::format(R"(<w:del w:id="{}" w:author="Ann" w:date="2021-03-04T05:06:00Z">{}</w:del>)", id, runs);
}

std::string deleted_link() {
    Fixture fixture;
    fixture.body = R"(<w:p><w:r><w:t xml:space="preserve">Kept </w:t></w:r><w:hyperlink r:id="rIdLink">)"
                 + deleted(1, "<w:r><w:delText>gone link</w:delText></w:r>")
                 + R"(</w:hyperlink><w:r><w:t xml:space="preserve"> after.</w:t></w:r></w:p>)";
    fixture.rels = {{"rIdLink", "hyperlink", "https://example.com/gone", true}};
    return fixture.bytes();
}

std::string deleted_comment() {
    Fixture fixture;
    fixture.body = R"(<w:p><w:r><w:t xml:space="preserve">Kept </w:t></w:r>)"
                 + deleted(1, R"(<w:r><w:delText xml:space="preserve">gone </w:delText></w:r>)")
                 + R"(<w:commentRangeStart w:id="0"/>)" + deleted(2, "<w:r><w:delText>commented</w:delText></w:r>")
                 + R"(<w:commentRangeEnd w:id="0"/>)" + deleted(3, R"(<w:r><w:commentReference w:id="0"/></w:r>)")
                 + R"(<w:r><w:t xml:space="preserve"> after.</w:t></w:r></w:p>)";
    fixture.rels = {{"rIdComments", "comments", "comments.xml"}};
    fixture.parts = {{"word/comments.xml", word_part("comments", R"(<w:comment w:id="0" w:author="Bob"><w:p><w:r><w:t>Comment body</w:t></w:r></w:p></w:comment>)")}};
    return fixture.bytes();
}

// "struck" covers the deleted words, "inside" stands between them.
std::string deleted_bookmarks() {
    Fixture fixture;
    fixture.body = R"(<w:p><w:r><w:t xml:space="preserve">Kept </w:t></w:r>)"
                 + deleted(1, R"(<w:bookmarkStart w:id="5" w:name="struck"/><w:r><w:delText xml:space="preserve">gone </w:delText></w:r>)"
                              R"(<w:bookmarkStart w:id="6" w:name="inside"/><w:bookmarkEnd w:id="6"/>)"
                              R"(<w:r><w:delText>mark</w:delText></w:r><w:bookmarkEnd w:id="5"/>)")
                 + R"(<w:r><w:t xml:space="preserve"> after.</w:t></w:r></w:p>)";
    return fixture.bytes();
}

struct DeletionCase {
    const char* label;
    std::string (*source)();
    std::vector<std::string> region;  // what the deletion's region holds
    std::string text;                 // a deleted run read back
    std::optional<std::string> link;
    std::optional<std::string> comment;  // the text of a comment on the deleted text
    std::string office;  // what LibreOffice's DOCX of the ODT holds: the deletion as a tracked change
    std::vector<std::string> bookmarks = {};  // the bookmarks in the deleted text
};

std::vector<std::string> bookmarks_in(const Document& document) {
    std::vector<std::string> out;
    for (const auto* paragraph : document.body_paragraphs()) {
        for (const auto& name : bookmarks_of(paragraph->native))
            out.push_back(name);
        for (const auto& run : paragraph->runs)
            for (const auto& name : bookmarks_of(run.native))
                out.push_back(name);
    }
    return out;
}

void PrintTo(const DeletionCase& c, std::ostream* out) { *out << c.label; }

class DeletedContent : public ::testing::TestWithParam<DeletionCase> {
protected:
    static void SetUpTestSuite() { install_formats(); }
    test_support::TempDir m_dir;
};

const Run* run_of(const Document& document, std::string_view text) {
    for (const auto& block : document.blocks) {
        if (const auto* paragraph = std::get_if<Paragraph>(&block))
            for (const auto& run : paragraph->runs)
                if (run.text == text)
                    return &run;
    }
    return nullptr;
}

TEST_P(DeletedContent, StaysInTheRegion) {
    const auto& c = GetParam();
    auto document = read(as_bytes(c.source()), DocFormat::Docx);
    ASSERT_TRUE(document);
    auto odt = write(*document, DocFormat::Odt);
    ASSERT_TRUE(odt);
    auto content = test_support::entry_data(as_string(*odt), "content.xml");
    auto open = content.find("<text:tracked-changes>");
    auto close = content.find("</text:tracked-changes>");
    ASSERT_NE(open, std::string::npos) << content;
    ASSERT_NE(close, std::string::npos) << content;
    auto region = content.substr(open, close - open);
    auto body = content.substr(0, open) + content.substr(close);
    for (const auto& expected : c.region)
        EXPECT_NE(region.find(expected), std::string::npos) << c.label << ": " << expected << " in\n" << region;
    // Nothing of the deletion stands in the body but its point.
    for (std::string_view stray : {"<text:a", "office:annotation", "gone"})
        EXPECT_EQ(body.find(stray), std::string::npos) << c.label << ": " << stray << " in\n" << body;
    EXPECT_NE(body.find("Kept <text:change text:change-id="), std::string::npos) << body;

    // Back through ODT into DOCX, the deleted run keeps its link and comment.
    auto between = read(*odt, DocFormat::Odt);
    ASSERT_TRUE(between);
    auto docx = write(*between, DocFormat::Docx);
    ASSERT_TRUE(docx);
    auto back = read(*docx, DocFormat::Docx);
    ASSERT_TRUE(back);
    for (const auto* read_back : {&*between, &*back}) {
        const auto* run = run_of(*read_back, c.text);
        ASSERT_TRUE(run) << c.label;
        EXPECT_EQ(run->revision, (Revision{Symbol("Ann"), RevisionKind::Deletion, Symbol("2021-03-04T05:06:00Z")})) << c.label;
        EXPECT_EQ(run->style.link ? std::optional<std::string>(*run->style.link->name()) : std::nullopt, c.link) << c.label;
        if (c.comment) {
            ASSERT_EQ(read_back->comments.size(), 1u) << c.label;
            EXPECT_EQ(read_back->comments[0].text, *c.comment);
        }
        EXPECT_EQ(bookmarks_in(*read_back), c.bookmarks) << c.label;
    }

    auto path = m_dir.path() / "deleted.odt";
    std::ofstream(path, std::ios::binary) << as_string(*odt);
    auto office = test_support::soffice_convert(m_dir.path(), path, "docx", "docx", m_dir.path() / "office");
    ASSERT_TRUE(office) << "LibreOffice could not open the ODT";
    auto package = test_support::read_file(*office);
    auto office_body = test_support::entry_data(package, "word/document.xml");
    EXPECT_NE(office_body.find(c.office), std::string::npos) << c.office << " in\n" << office_body;
    if (c.comment) {
        EXPECT_NE(test_support::entry_data(package, "word/comments.xml").find(*c.comment), std::string::npos);
        auto markup = test_support::entry_data(as_string(*docx), "word/document.xml");
        EXPECT_NE(markup.find(R"(<w:commentRangeStart w:id="0"/>)"), std::string::npos) << markup;
        EXPECT_NE(markup.find(R"(<w:r><w:commentReference w:id="0"/></w:r></w:del>)"), std::string::npos) << markup;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DeletedContent,
    ::testing::Values(
        DeletionCase{"link", deleted_link,
                     {R"(<text:p><text:a xlink:type="simple" xlink:href="https://example.com/gone">gone link</text:a></text:p>)"},
                     "gone link", "https://example.com/gone", std::nullopt,
                     "<w:delText>gone link</w:delText></w:r></w:del></w:hyperlink>"},
        DeletionCase{"comment", deleted_comment,
                     {"<text:p>gone <office:annotation ", "<text:p>Comment body</text:p></office:annotation>commented<office:annotation-end "},
                     "commented", std::nullopt, "Comment body",
                     "<w:delText>commented</w:delText>"},
        DeletionCase{"bookmarks", deleted_bookmarks,
                     {R"(<text:p><text:bookmark-start text:name="struck"/>gone <text:bookmark text:name="inside"/>mark)"
                      R"(<text:bookmark-end text:name="struck"/></text:p>)"},
                     "mark", std::nullopt, std::nullopt, "<w:delText>mark</w:delText>", {"struck", "inside"}}),
    [](const auto& info) { return std::string(info.param.label); });

// A change its source leaves undated stays undated: ODT, which must date
// it, writes the epoch that office suites write and read for none, so the
// same file converts to the same bytes at any hour.
std::string undated_changes() {
    Fixture fixture;
    fixture.body = R"(<w:p><w:r><w:t xml:space="preserve">Kept </w:t></w:r>)"
                   R"(<w:del w:id="1" w:author="Ann"><w:r><w:delText>gone</w:delText></w:r></w:del>)"
                   R"(<w:ins w:id="2" w:author="Ann"><w:r><w:t>added</w:t></w:r></w:ins></w:p>)";
    return fixture.bytes();
}

class UndatedChanges : public ::testing::Test {
protected:
    static void SetUpTestSuite() { install_formats(); }
    test_support::TempDir m_dir;
};

TEST_F(UndatedChanges, StayUndatedThroughOdt) {
    auto document = read(as_bytes(undated_changes()), DocFormat::Docx);
    ASSERT_TRUE(document);
    auto odt = write(*document, DocFormat::Odt);
    ASSERT_TRUE(odt);
    auto content = test_support::entry_data(as_string(*odt), "content.xml");
    EXPECT_NE(content.find("<dc:creator>Ann</dc:creator><dc:date>1970-01-01T00:00:00</dc:date>"), std::string::npos) << content;
    EXPECT_EQ(content.find("<dc:date>2"), std::string::npos) << content;

    auto between = read(*odt, DocFormat::Odt);
    ASSERT_TRUE(between);
    const auto* run = run_of(*between, "gone");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->revision, (Revision{Symbol("Ann"), RevisionKind::Deletion, std::nullopt}));
    auto docx = write(*between, DocFormat::Docx);
    ASSERT_TRUE(docx);
    auto markup = test_support::entry_data(as_string(*docx), "word/document.xml");
    EXPECT_EQ(markup.find("w:date"), std::string::npos) << markup;

    // LibreOffice reads the epoch as no date and keeps both changes.
    auto path = m_dir.path() / "undated.odt";
    std::ofstream(path, std::ios::binary) << as_string(*odt);
    auto office = test_support::soffice_convert(m_dir.path(), path, "docx", "docx", m_dir.path() / "office");
    ASSERT_TRUE(office);
    auto office_body = test_support::entry_data(test_support::read_file(*office), "word/document.xml");
    EXPECT_NE(office_body.find(R"(<w:del w:id="0" w:author="Ann">)"), std::string::npos) << office_body;
    EXPECT_NE(office_body.find("<w:delText>gone</w:delText>"), std::string::npos) << office_body;
    EXPECT_NE(office_body.find(R"(w:author="Ann">)"), std::string::npos) << office_body;
    EXPECT_EQ(office_body.find("w:date"), std::string::npos) << office_body;
}

// A link field deleted in a tracked change (its instruction in
// w:delInstrText) is a link inside the deleted text wherever the target holds
// one there, and no field is named lost.
std::string deleted_link_field() {
    Fixture fixture;
    fixture.body = R"(<w:p><w:r><w:t xml:space="preserve">Kept </w:t></w:r>)"
                 + deleted(1, R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r>)"
                              R"(<w:r><w:delInstrText xml:space="preserve"> HYPERLINK "https://example.com/field" </w:delInstrText></w:r>)"
                              R"(<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:delText>gone link</w:delText></w:r>)"
                              R"(<w:r><w:fldChar w:fldCharType="end"/></w:r>)")
                 + R"(<w:r><w:t xml:space="preserve"> after.</w:t></w:r></w:p>)";
    return fixture.bytes();
}

struct FieldCase {
    const char* label;
    DocFormat target;
    std::string expected;
};

void PrintTo(const FieldCase& c, std::ostream* out) { *out << c.label; }

class DeletedLinkField : public ::testing::TestWithParam<FieldCase> {
protected:
    static void SetUpTestSuite() { install_formats(); }
    test_support::TempDir m_dir;
};

TEST_P(DeletedLinkField, StaysALinkInTheDeletedText) {
    const auto& c = GetParam();
    auto document = read(as_bytes(deleted_link_field()), DocFormat::Docx);
    ASSERT_TRUE(document);
    const auto* run = run_of(*document, "gone link");
    ASSERT_TRUE(run);
    ASSERT_TRUE(run->style.link);
    EXPECT_EQ(*run->style.link->name(), "https://example.com/field");
    const Losses losses = losses_as(*document, c.target);
    for (const auto& entry : losses.entries())
        EXPECT_NE(entry.kind->key, "fields") << c.label;
    auto bytes = write(*document, c.target);
    ASSERT_TRUE(bytes);
    auto text = as_string(*bytes);
    if (c.target == DocFormat::Odt)
        text = test_support::entry_data(text, "content.xml");
    EXPECT_NE(text.find(c.expected), std::string::npos) << c.label << ": " << c.expected << " in\n" << text;
    if (c.target != DocFormat::Odt && c.target != DocFormat::Rtf)
        return;
    // LibreOffice shows the deleted text as a link.
    auto path = m_dir.path() / fmt::format("field.{}", format_name(c.target));
    std::ofstream(path, std::ios::binary) << as_string(*bytes);
    auto office = test_support::soffice_convert(m_dir.path(), path, "docx", "docx", m_dir.path() / "office");
    ASSERT_TRUE(office);
    auto package = test_support::read_file(*office);
    auto office_body = test_support::entry_data(package, "word/document.xml");
    EXPECT_NE(office_body.find("gone link</w:delText>"), std::string::npos) << office_body;
    EXPECT_NE(test_support::entry_data(package, "word/_rels/document.xml.rels").find("https://example.com/field"), std::string::npos)
        << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DeletedLinkField,
    ::testing::Values(
        FieldCase{"odt", DocFormat::Odt,
                  R"(<text:deletion><office:change-info><dc:creator>Ann</dc:creator><dc:date>2021-03-04T05:06:00Z</dc:date></office:change-info>)"
                  R"(<text:p><text:a xlink:type="simple" xlink:href="https://example.com/field">gone link</text:a></text:p>)"},
        FieldCase{"rtf", DocFormat::Rtf,
                  R"({\field{\*\fldinst{HYPERLINK "https://example.com/field"}}{\fldrslt{{\deleted\revauthdel1)"},
        FieldCase{"html", DocFormat::Html, R"(<a href="https://example.com/field"><del data-author="Ann">gone link</del></a>)"},
        FieldCase{"markdown", DocFormat::Markdown, "[gone link](https://example.com/field)"}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
