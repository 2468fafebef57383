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

#include "core/document/conversion_losses.hpp"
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
    // The two changes differ in author, day, month, year, hour and minute, so a converter that
    // swaps the deletion and the insertion, or gives both one date, cannot satisfy the strings
    // expected further down.
    Fixture fixture;
    fixture.body = R"(<w:p><w:r><w:t xml:space="preserve">Kept </w:t></w:r>)"
                   R"(<w:del w:id="1" w:author="Ann" w:date="2021-03-04T05:06:00Z"><w:r><w:delText>gone</w:delText></w:r></w:del>)"
                   R"(<w:ins w:id="2" w:author="Bob" w:date="2022-07-08T09:10:00Z"><w:r><w:t>added</w:t></w:r></w:ins></w:p>)";
    return fixture.bytes();
}

// One conversion route. The source is the DOCX of dated_changes in each case, and the label names
// the last hop: "odt to docx" runs DOCX to ODT and then ODT to DOCX.
struct ChangeCase {
    const char* label;
    DocFormat via;  // the format in between, or the target itself
    DocFormat target;
    // Substrings that must all occur in the written markup. They are matched exactly, so a change
    // in attribute order or spacing in a writer breaks them.
    std::vector<std::string> expected;
};

class DatedChanges : public ::testing::TestWithParam<ChangeCase> {
protected:
    // GoogleTest runs this once, before the first test of the suite, so the formats are installed
    // ahead of the read and write calls in the test bodies.
    static void SetUpTestSuite() { install_formats(); }
};

// The document goes through read, an optional write and read in the format between, and a last
// write. A date lost at any of these steps is missing from the final markup, which is where the
// test looks.
TEST_P(DatedChanges, KeepTheirDates) {
    const auto& c = GetParam();
    auto document = read(as_bytes(dated_changes()), DocFormat::Docx);
    ASSERT_TRUE(document);
    // Equal via and target mean a direct conversion. Otherwise the document is replaced by what
    // the format between gives back, so the last write sees no more than that format could hold.
    if (c.via != c.target) {
        auto between = write(*document, c.via);
        ASSERT_TRUE(between);
        document = read(*between, c.via);
        ASSERT_TRUE(document);
    }
    auto written = write(*document, c.target);
    ASSERT_TRUE(written);
    std::string text = as_string(*written);
    // ODT and DOCX are ZIP packages whose entries may be compressed, so the markup has to be taken
    // out of its entry before it can be searched. RTF is text already and is searched as written.
    if (c.target == DocFormat::Odt)
        text = test_support::entry_data(text, "content.xml");
    else if (c.target == DocFormat::Docx)
        text = test_support::entry_data(text, "word/document.xml");
    // EXPECT rather than ASSERT lets the loop go on, so one run reports each missing string and
    // not just the first.
    for (const auto& expected : c.expected)
        EXPECT_NE(text.find(expected), std::string::npos) << c.label << ": " << expected;
}

// 2021-03-04 05:06 as an RTF date-time: minute, hour << 6, day << 11, month << 16, (year - 1900) << 20.
constexpr int deleted_dttm = 6 + (5 << 6) + (4 << 11) + (3 << 16) + (121 << 20);
// 2022-07-08 09:10 packed in the same way: 10 + 576 + 16384 + 458752 + 127926272 = 128401994. The
// fields do not overlap, so adding them is the same as setting their bits. Seconds have no field,
// and the source dates have zero seconds, so nothing is cut off.
constexpr int inserted_dttm = 10 + (9 << 6) + (8 << 11) + (7 << 16) + (122 << 20);

// The control words tell the two RTF dates apart: \revdttmdel carries the deletion's and \revdttm
// the insertion's, and a digit must follow \revdttm to match. The route through RTF also shows
// that a packed date, which has no zone of its own, is read back with the Z it had in the source.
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
        // GoogleTest allows letters, digits and underscores in a parameter's name, so the spaces
        // go: "docx to odt" becomes "docxtoodt". The names must stay unique within the suite once
        // shortened.
        std::string name = info.param.label;
        std::erase(name, ' ');
        return name;
    });

// Text deleted in a revision, written with what it holds: the body keeps the
// change's point only, its region the deleted text with its link or comment;
// LibreOffice shows them as a tracked change, and reading the result back
// gives them again.
std::string deleted(int id, std::string_view runs) {
    // The runs are put in unescaped, so they must be well-formed WordprocessingML. Text inside
    // them belongs in w:delText, not w:t. Callers that use this more than once in a body pass a
    // different id each time.
    return fmt::format(R"(<w:del w:id="{}" w:author="Ann" w:date="2021-03-04T05:06:00Z">{}</w:del>)", id, runs);
}

// The link encloses the deletion here, not the other way round: w:del stands inside w:hyperlink.
// The words before and after it are not deleted, which gives the tests a fixed place to look for
// the change's point.
std::string deleted_link() {
    Fixture fixture;
    fixture.body = R"(<w:p><w:r><w:t xml:space="preserve">Kept </w:t></w:r><w:hyperlink r:id="rIdLink">)"
                 + deleted(1, "<w:r><w:delText>gone link</w:delText></w:r>")
                 + R"(</w:hyperlink><w:r><w:t xml:space="preserve"> after.</w:t></w:r></w:p>)";
    // The first value is the id that r:id names in the body. The two must be the same, or the link
    // has no target to resolve to.
    fixture.rels = {{"rIdLink", "hyperlink", "https://example.com/gone", true}};
    return fixture.bytes();
}

// The deletion is split into three w:del elements because the comment's range markers stand
// between them. The ODT is still expected to hold the deleted words in one paragraph, with the
// comment starting after "gone ".
std::string deleted_comment() {
    Fixture fixture;
    fixture.body = R"(<w:p><w:r><w:t xml:space="preserve">Kept </w:t></w:r>)"
                 + deleted(1, R"(<w:r><w:delText xml:space="preserve">gone </w:delText></w:r>)")
                 + R"(<w:commentRangeStart w:id="0"/>)" + deleted(2, "<w:r><w:delText>commented</w:delText></w:r>")
                 + R"(<w:commentRangeEnd w:id="0"/>)" + deleted(3, R"(<w:r><w:commentReference w:id="0"/></w:r>)")
                 + R"(<w:r><w:t xml:space="preserve"> after.</w:t></w:r></w:p>)";
    fixture.rels = {{"rIdComments", "comments", "comments.xml"}};
    // Comment id 0 ties four places together: the range start, the range end, the reference run
    // and this entry. The part's path must also agree with the relationship target above, which is
    // relative to the word folder.
    fixture.parts = {{"word/comments.xml", word_part("comments", R"(<w:comment w:id="0" w:author="Bob"><w:p><w:r><w:t>Comment body</w:t></w:r></w:p></w:comment>)")}};
    return fixture.bytes();
}

// "struck" covers the deleted words, "inside" stands between them.
std::string deleted_bookmarks() {
    Fixture fixture;
    // Start and end markers are paired by id, 5 for "struck" and 6 for "inside". The pair with id
    // 6 encloses nothing, so ODT writes it as a single text:bookmark, while "struck" needs a
    // bookmark-start and a bookmark-end.
    fixture.body = R"(<w:p><w:r><w:t xml:space="preserve">Kept </w:t></w:r>)"
                 + deleted(1, R"(<w:bookmarkStart w:id="5" w:name="struck"/><w:r><w:delText xml:space="preserve">gone </w:delText></w:r>)"
                              R"(<w:bookmarkStart w:id="6" w:name="inside"/><w:bookmarkEnd w:id="6"/>)"
                              R"(<w:r><w:delText>mark</w:delText></w:r><w:bookmarkEnd w:id="5"/>)")
                 + R"(<w:r><w:t xml:space="preserve"> after.</w:t></w:r></w:p>)";
    return fixture.bytes();
}

// One kind of content inside a deletion, with what is expected at each stage: the ODT region, the
// document read back, and the DOCX that LibreOffice makes of the ODT.
struct DeletionCase {
    const char* label;
    // A function pointer, not the bytes, so the package is built when the test runs and not while
    // the parameter list is being set up.
    std::string (*source)();
    std::vector<std::string> region;  // what the deletion's region holds
    // This must equal the whole text of a run, not part of it. For the bookmarks case it is
    // "mark", since the bookmark in the middle keeps "gone " and "mark" in separate runs.
    std::string text;                 // a deleted run read back
    // An empty value is checked too: it means the run read back must have no link.
    std::optional<std::string> link;
    // An empty value skips the comment checks, unlike link, where it demands that there is none.
    std::optional<std::string> comment;  // the text of a comment on the deleted text
    std::string office;  // what LibreOffice's DOCX of the ODT holds: the deletion as a tracked change
    // The default lets cases without bookmarks leave the field out. The comparison still runs
    // then, and requires that no bookmark turns up.
    std::vector<std::string> bookmarks = {};  // the bookmarks in the deleted text
};

// Bookmarks may hang on a paragraph or on one of its runs, so both are gathered. The order is part
// of the result: a paragraph's own come first, then those of its runs from left to right, and the
// test compares the whole list, duplicates included.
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

// GoogleTest finds this by argument-dependent lookup and prints the label for a failing parameter.
// It has to stay in the namespace of DeletionCase to be found.
void PrintTo(const DeletionCase& c, std::ostream* out) { *out << c.label; }

class DeletedContent : public ::testing::TestWithParam<DeletionCase> {
protected:
    static void SetUpTestSuite() { install_formats(); }
    // GoogleTest makes a new fixture object for each test, so each gets a directory of its own and
    // the fixed file names do not clash between cases.
    test_support::TempDir m_dir;
};

// Finds the first run whose whole text equals the one given, looking at top-level paragraphs and
// skipping other blocks such as tables. It gives null when there is none, so callers assert before
// they dereference. The pointer leads into the document and is valid no longer than that document.
const Run* run_of(const Document& document, std::string_view text) {
    for (const auto& block : document.blocks) {
        if (const auto* paragraph = std::get_if<Paragraph>(&block))
            for (const auto& run : paragraph->runs)
                if (run.text == text)
                    return &run;
    }
    return nullptr;
}

// One DOCX is followed along two paths. This library takes it to ODT, reads that, writes DOCX and
// reads it again, with the same checks on both documents read back. LibreOffice converts the same
// ODT on its own, which shows that the markup is understood outside this library.
TEST_P(DeletedContent, StaysInTheRegion) {
    const auto& c = GetParam();
    auto document = read(as_bytes(c.source()), DocFormat::Docx);
    ASSERT_TRUE(document);
    auto odt = write(*document, DocFormat::Odt);
    ASSERT_TRUE(odt);
    auto content = test_support::entry_data(as_string(*odt), "content.xml");
    auto open = content.find("<text:tracked-changes>");
    auto close = content.find("</text:tracked-changes>");
    // Both positions must be found before the text is cut: substr throws when its start lies past
    // the end of the string, as npos does.
    ASSERT_NE(open, std::string::npos) << content;
    ASSERT_NE(close, std::string::npos) << content;
    // The content is cut in two so that each half can be searched alone. The deleted words must be
    // in the region and absent from the rest, which a search of the whole file could not tell
    // apart.
    auto region = content.substr(open, close - open);
    auto body = content.substr(0, open) + content.substr(close);
    for (const auto& expected : c.region)
        EXPECT_NE(region.find(expected), std::string::npos) << c.label << ": " << expected << " in\n" << region;
    // Nothing of the deletion stands in the body but its point.
    for (std::string_view stray : {"<text:a", "office:annotation", "gone"})
        EXPECT_EQ(body.find(stray), std::string::npos) << c.label << ": " << stray << " in\n" << body;
    // The point must follow "Kept " directly, with no span or link opened between, since that is
    // where the deleted text stood in the source.
    EXPECT_NE(body.find("Kept <text:change text:change-id="), std::string::npos) << body;

    // Back through ODT into DOCX, the deleted run keeps its link and comment.
    auto between = read(*odt, DocFormat::Odt);
    ASSERT_TRUE(between);
    auto docx = write(*between, DocFormat::Docx);
    ASSERT_TRUE(docx);
    auto back = read(*docx, DocFormat::Docx);
    ASSERT_TRUE(back);
    // The first pass checks what the ODT reader gives, the second what is left after DOCX has been
    // written and read as well. A failure in the second pass alone points to the DOCX side.
    for (const auto* read_back : {&*between, &*back}) {
        const auto* run = run_of(*read_back, c.text);
        ASSERT_TRUE(run) << c.label;
        // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so
        // the commas inside Revision{...} would split the macro's arguments.
        EXPECT_EQ(run->revision, (Revision{Symbol("Ann"), RevisionKind::Deletion, Symbol("2021-03-04T05:06:00Z")})) << c.label;
        // Both sides are optional strings, so the comparison catches a lost link, a changed
        // address and a link where none was expected.
        EXPECT_EQ(run->style.link ? std::optional<std::string>(*run->style.link->name()) : std::nullopt, c.link) << c.label;
        if (c.comment) {
            // The size is asserted first because the next line indexes the list. It also catches a
            // comment that was doubled on the way.
            ASSERT_EQ(read_back->comments.size(), 1u) << c.label;
            EXPECT_EQ(read_back->comments[0].text, *c.comment);
        }
        EXPECT_EQ(bookmarks_in(*read_back), c.bookmarks) << c.label;
    }

    auto path = m_dir.path() / "deleted.odt";
    // The stream is a temporary, flushed and closed at the end of this statement, so the file is
    // complete before LibreOffice opens it. Binary mode keeps the ZIP bytes from newline
    // translation.
    std::ofstream(path, std::ios::binary) << as_string(*odt);
    auto office = test_support::soffice_convert(m_dir.path(), path, "docx", "docx", m_dir.path() / "office");
    ASSERT_TRUE(office) << "LibreOffice could not open the ODT";
    auto package = test_support::read_file(*office);
    auto office_body = test_support::entry_data(package, "word/document.xml");
    EXPECT_NE(office_body.find(c.office), std::string::npos) << c.office << " in\n" << office_body;
    if (c.comment) {
        EXPECT_NE(test_support::entry_data(package, "word/comments.xml").find(*c.comment), std::string::npos);
        // These last checks look at the DOCX written by this library, not at LibreOffice's. The
        // range must start again under id 0, and the reference run must end right before </w:del>,
        // which shows that the reference itself is still deleted.
        auto markup = test_support::entry_data(as_string(*docx), "word/document.xml");
        EXPECT_NE(markup.find(R"(<w:commentRangeStart w:id="0"/>)"), std::string::npos) << markup;
        EXPECT_NE(markup.find(R"(<w:r><w:commentReference w:id="0"/></w:r></w:del>)"), std::string::npos) << markup;
    }
}

// The expected strings fix the nesting as well as the content: the link case ends in
// </w:del></w:hyperlink>, so the deletion must close inside the link. The region strings begin
// with <text:p>, which shows that the deleted text opens a paragraph of the region.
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
    // Neither change has a w:date, while both name their author, so the date is the one thing a
    // converter has to do without.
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

// The missing date is followed from DOCX to ODT, back into the document, out to DOCX again, and
// through LibreOffice. At each end the check is for absence, since a made-up date would otherwise
// pass unseen.
TEST_F(UndatedChanges, StayUndatedThroughOdt) {
    auto document = read(as_bytes(undated_changes()), DocFormat::Docx);
    ASSERT_TRUE(document);
    auto odt = write(*document, DocFormat::Odt);
    ASSERT_TRUE(odt);
    auto content = test_support::entry_data(as_string(*odt), "content.xml");
    EXPECT_NE(content.find("<dc:creator>Ann</dc:creator><dc:date>1970-01-01T00:00:00</dc:date>"), std::string::npos) << content;
    // A writer that filled the gap from the clock would give a year starting with 2, which this
    // catches for both changes.
    EXPECT_EQ(content.find("<dc:date>2"), std::string::npos) << content;

    auto between = read(*odt, DocFormat::Odt);
    ASSERT_TRUE(between);
    const auto* run = run_of(*between, "gone");
    ASSERT_TRUE(run);
    // The epoch must come back as an empty date and not as 1970. If it were kept as a date, the
    // DOCX written next would carry a w:date that the source never had.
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
    // The tag closes straight after the author, so this string also shows that LibreOffice put no
    // date on the deletion.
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
    // A complex field is a sequence of runs: begin, the instruction, separate, the visible result,
    // end. All of them lie in one w:del here, and the address stands in the instruction alone,
    // with no w:hyperlink and no relationship to find it by.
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

// The link is checked first in the document as read, then in each target's markup, so a failure
// tells whether the reader or a writer lost it.
TEST_P(DeletedLinkField, StaysALinkInTheDeletedText) {
    const auto& c = GetParam();
    auto document = read(as_bytes(deleted_link_field()), DocFormat::Docx);
    ASSERT_TRUE(document);
    // Finding a run of exactly "gone link" also shows that the instruction text has not been
    // joined to the visible text.
    const auto* run = run_of(*document, "gone link");
    ASSERT_TRUE(run);
    ASSERT_TRUE(run->style.link);
    EXPECT_EQ(*run->style.link->name(), "https://example.com/field");
    // The report of losses is asked separately from writing, so it could name a field as lost
    // although its link was kept. Losses of other kinds are allowed here.
    const Losses losses = losses_as(*document, c.target);
    for (const auto& entry : losses.entries())
        EXPECT_NE(entry.kind->key, "fields") << c.label;
    auto bytes = write(*document, c.target);
    ASSERT_TRUE(bytes);
    auto text = as_string(*bytes);
    if (c.target == DocFormat::Odt)
        text = test_support::entry_data(text, "content.xml");
    EXPECT_NE(text.find(c.expected), std::string::npos) << c.label << ": " << c.expected << " in\n" << text;
    // HTML and Markdown are done once their text has matched. ODT and RTF go on to LibreOffice,
    // which can convert them to a DOCX with tracked changes.
    if (c.target != DocFormat::Odt && c.target != DocFormat::Rtf)
        return;
    // LibreOffice shows the deleted text as a link.
    auto path = m_dir.path() / fmt::format("field.{}", format_name(c.target));
    std::ofstream(path, std::ios::binary) << as_string(*bytes);
    auto office = test_support::soffice_convert(m_dir.path(), path, "docx", "docx", m_dir.path() / "office");
    ASSERT_TRUE(office);
    auto package = test_support::read_file(*office);
    auto office_body = test_support::entry_data(package, "word/document.xml");
    // The opening tag is left out of the string, so attributes on it do not matter. The closing
    // w:delText is what shows that the words are still deleted.
    EXPECT_NE(office_body.find("gone link</w:delText>"), std::string::npos) << office_body;
    // DOCX keeps the address of an external link in the relationships part, and the body holds
    // just an id, so the address is looked for there.
    EXPECT_NE(test_support::entry_data(package, "word/_rels/document.xml.rels").find("https://example.com/field"), std::string::npos)
        << c.label;
}

// The targets nest the two differently: HTML puts the del inside the link, and RTF marks the run
// inside the field's result as deleted. Markdown is expected to give the plain link, with no sign
// of the deletion.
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

// A flat ODT whose office:text holds `body`.
std::string flat_odt(const std::string& body) {
    // The body goes in unescaped, so it must be well-formed and may use just the five prefixes
    // declared here: office, text, style, dc and xlink. The result is one XML document and not a
    // ZIP package, and the tests read it as DocFormat::Odt all the same.
    return R"(<?xml version="1.0" encoding="UTF-8"?><office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
           R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" )"
           R"(xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:xlink="http://www.w3.org/1999/xlink" )"
           R"(office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text"><office:body><office:text>)"
           + body + "</office:text></office:body></office:document>";
}

std::string office_link(std::string_view target, std::string_view text) {
    return fmt::format(R"(<text:a xlink:type="simple" xlink:href="https://example.com/{}">{}</text:a>)", target, text);
}

// Two list items with three links deleted, as LibreOffice writes it: the
// region holds the list and the paragraph the deletion ends in, the body the
// change's point at the start of that paragraph, inside the last link.
std::string deleted_list_items() {
    // The id ct7 ties the region to its point in the body. The empty text:p at the end of the
    // region is the deleted, and here empty, beginning of the paragraph that goes on as "After.",
    // so it must not become a paragraph of its own. The date has no Z, and the expectations keep
    // it that way.
    return flat_odt(R"(<text:tracked-changes><text:changed-region xml:id="ct7" text:id="ct7"><text:deletion>)"
                    R"(<office:change-info><dc:creator>Ann</dc:creator><dc:date>2021-03-04T05:06:00</dc:date></office:change-info>)"
                    R"(<text:list><text:list-item><text:p>See )" + office_link("a", "alpha") + " and " + office_link("b", "beta")
                    + R"(</text:p></text:list-item><text:list-item><text:p>Also )" + office_link("c", "gamma")
                    + R"(</text:p></text:list-item></text:list><text:p/></text:deletion></text:changed-region></text:tracked-changes>)"
                    R"(<text:p>Before.</text:p><text:p><text:a xlink:type="simple" xlink:href="https://example.com/b">)"
                    R"(<text:change text:change-id="ct7"/></text:a>After.</text:p>)");
}

struct ListCase {
    const char* label;
    DocFormat target;
    std::vector<std::string> expected;
};

void PrintTo(const ListCase& c, std::ostream* out) { *out << c.label; }

class DeletedListItems : public ::testing::TestWithParam<ListCase> {
protected:
    static void SetUpTestSuite() { install_formats(); }
    test_support::TempDir m_dir;
};

// The region's paragraphs are deleted list items of their own, links and all.
TEST_P(DeletedListItems, StayDeletedItemsWithTheirLinks) {
    // Reading is checked first, on the blocks themselves, and after that the markup of each
    // target. Each case reads the source anew, so the reading checks run for all four targets.
    const auto& c = GetParam();
    auto document = read(as_bytes(deleted_list_items()), DocFormat::Odt);
    ASSERT_TRUE(document);
    const Revision deleted{Symbol("Ann"), RevisionKind::Deletion, Symbol("2021-03-04T05:06:00")};
    // Four blocks: "Before.", the two deleted items and "After.". A fifth would mean that the
    // region's closing empty paragraph had been kept as one.
    ASSERT_EQ(document->blocks.size(), 4u);
    for (std::size_t i : {1, 2}) {
        // Blocks 1 and 2 are the items "See alpha and beta" and "Also gamma". std::get throws if a
        // block is no paragraph, which GoogleTest reports as a failure.
        const auto& item = std::get<Paragraph>(document->blocks[i]);
        EXPECT_TRUE(item.format.list) << i;
        EXPECT_EQ(item.mark_revision, deleted) << i;
    }
    // The deletion ends at the start of "After.", so that paragraph's own end is untouched and its
    // mark must carry no change.
    EXPECT_FALSE(std::get<Paragraph>(document->blocks[3]).mark_revision);
    auto bytes = write(*document, c.target);
    ASSERT_TRUE(bytes);
    auto text = as_string(*bytes);
    if (c.target == DocFormat::Docx)
        text = test_support::entry_data(text, "word/document.xml");
    for (const auto& expected : c.expected)
        EXPECT_NE(text.find(expected), std::string::npos) << c.label << ": " << expected << " in\n" << text;
    if (c.target != DocFormat::Docx)
        return;
    // LibreOffice reads them back as the deletion it wrote.
    auto path = m_dir.path() / "items.docx";
    // The written DOCX goes to LibreOffice and comes back as ODT, the reverse of the other tests,
    // because the source imitates what LibreOffice writes in ODT.
    std::ofstream(path, std::ios::binary) << as_string(*bytes);
    auto office = test_support::soffice_convert(m_dir.path(), path, "odt", "odt", m_dir.path() / "office");
    ASSERT_TRUE(office);
    auto content = test_support::entry_data(test_support::read_file(*office), "content.xml");
    auto open = content.find("<text:deletion>");
    auto close = content.find("</text:deletion>");
    ASSERT_NE(open, std::string::npos) << content;
    // This takes the first deletion alone. Both items and all three links are then looked for in
    // it, so the test fails if the items come back as separate deletions.
    auto region = content.substr(open, close - open);
    std::size_t items = 0;
    // Searching again from at + 1 moves past the match just found. Without the step the same
    // position would be returned forever.
    for (auto at = region.find("<text:list-item>"); at != std::string::npos; at = region.find("<text:list-item>", at + 1))
        ++items;
    EXPECT_EQ(items, 2u) << region;
    for (std::string_view target : {"a", "b", "c"})
        EXPECT_NE(region.find(fmt::format(R"(xlink:href="https://example.com/{}")", target)), std::string::npos) << region;
}

// The DOCX ids follow the order of writing: the first item's mark is 1, "See " 2, alpha 3, " and "
// 4, beta 5, the second mark 6, "Also " 7 and gamma 8. The RTF string that ends in \pard
// After.\par is a raw string with a real line break in it, so indenting its second line would
// change what is expected. In HTML one del encloses all of an item's text, links included.
INSTANTIATE_TEST_SUITE_P(
    Formats, DeletedListItems,
    ::testing::Values(
        ListCase{"docx", DocFormat::Docx,
                 {R"(<w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr><w:rPr><w:del w:id="1" w:author="Ann" w:date="2021-03-04T05:06:00"/></w:rPr></w:pPr>)"
                  R"(<w:del w:id="2" w:author="Ann" w:date="2021-03-04T05:06:00"><w:r><w:delText xml:space="preserve">See </w:delText></w:r></w:del>)",
                  R"(<w:hyperlink r:id="rId3"><w:del w:id="8" w:author="Ann" w:date="2021-03-04T05:06:00"><w:r><w:rPr><w:rStyle w:val="Hyperlink"/></w:rPr><w:delText>gamma</w:delText>)"}},
        ListCase{"rtf", DocFormat::Rtf,
                 {R"({\deleted\revauthdel1\revdttmdel)", R"(HYPERLINK "https://example.com/a"}}{\fldrslt{{\deleted\revauthdel1)",
                  R"(HYPERLINK "https://example.com/c"}}{\fldrslt{{\deleted\revauthdel1)", R"( \par}
\pard After.\par)"}},
        ListCase{"html", DocFormat::Html,
                 {R"(<li><del data-author="Ann">See <a href="https://example.com/a">alpha</a> and <a href="https://example.com/b">beta</a></del></li>)",
                  R"(<li><del data-author="Ann">Also <a href="https://example.com/c">gamma</a></del></li></ul>)"}},
        ListCase{"markdown", DocFormat::Markdown,
                 {"- See [alpha](https://example.com/a) and [beta](https://example.com/b)\n- Also [gamma](https://example.com/c)\n"}}),
    [](const auto& info) { return std::string(info.param.label); });

// A paragraph end inserted or deleted in a tracked change, as Word writes it
// in the mark's own properties: ODT marks it across the paragraph after it,
// as LibreOffice does, RTF marks the \par; where no paragraph follows to carry
// it, and in HTML, it is named.
std::string tracked_ends() {
    Fixture fixture;
    // The change sits in w:pPr/w:rPr, which describes the paragraph mark and not the text. The
    // first paragraph's end is inserted and the third's deleted, while all the words stay ordinary
    // text.
    fixture.body = R"(<w:p><w:pPr><w:rPr><w:ins w:id="1" w:author="Ann" w:date="2021-03-04T05:06:00Z"/></w:rPr></w:pPr><w:r><w:t>First half</w:t></w:r></w:p>)"
                   R"(<w:p><w:r><w:t>second half.</w:t></w:r></w:p>)"
                   R"(<w:p><w:pPr><w:rPr><w:del w:id="2" w:author="Ann" w:date="2021-03-04T05:06:00Z"/></w:rPr></w:pPr><w:r><w:t>Joined</w:t></w:r></w:p>)"
                   R"(<w:p><w:r><w:t>together.</w:t></w:r></w:p>)";
    return fixture.bytes();
}

class TrackedEnds : public ::testing::Test {
protected:
    static void SetUpTestSuite() { install_formats(); }
    test_support::TempDir m_dir;
};

// Gives one entry for each top-level paragraph, empty where the end carries no change, so
// positions in the list follow the paragraphs. Other blocks are skipped, and mark_deletion is not
// looked at.
std::vector<std::optional<Revision>> marks_of(const Document& document) {
    std::vector<std::optional<Revision>> out;
    for (const auto& block : document.blocks)
        if (const auto* paragraph = std::get_if<Paragraph>(&block))
            out.push_back(paragraph->mark_revision.optional());
    return out;
}

// One document is sent to ODT and to RTF, and each is read back and compared with the same four
// marks. HTML is asked just for its losses, and LibreOffice converts the ODT at the end.
TEST_F(TrackedEnds, CrossIntoTheNextParagraphInOdt) {
    auto document = read(as_bytes(tracked_ends()), DocFormat::Docx);
    ASSERT_TRUE(document);
    const Revision inserted{Symbol("Ann"), RevisionKind::Insertion, Symbol("2021-03-04T05:06:00Z")};
    const Revision deleted{Symbol("Ann"), RevisionKind::Deletion, Symbol("2021-03-04T05:06:00Z")};
    const std::vector<std::optional<Revision>> marks{inserted, std::nullopt, deleted, std::nullopt};
    // Asserted before anything is written: if the DOCX reader got the marks wrong, the checks on
    // the writers below would say nothing.
    ASSERT_EQ(marks_of(*document), marks);
    EXPECT_TRUE(losses_as(*document, DocFormat::Odt).empty());
    auto odt = write(*document, DocFormat::Odt);
    ASSERT_TRUE(odt);
    auto content = test_support::entry_data(as_string(*odt), "content.xml");
    // The insertion opens at the end of one text:p and closes at the start of the next, so it
    // spans the paragraph end alone. The deletion joins "Joined" and "together." into one text:p
    // with the point between them, and its region holds two empty paragraphs, which stand for the
    // one end between them.
    for (std::string_view expected :
         {R"(<text:p>First half<text:change-start text:change-id="ct1"/></text:p><text:p><text:change-end text:change-id="ct1"/>second half.</text:p>)",
          R"(<text:p>Joined<text:change text:change-id="ct2"/>together.</text:p>)",
          R"(<dc:date>2021-03-04T05:06:00Z</dc:date></office:change-info><text:p/><text:p/></text:deletion>)"})
        EXPECT_NE(content.find(expected), std::string::npos) << expected << " in\n" << content;
    auto back = read(*odt, DocFormat::Odt);
    ASSERT_TRUE(back);
    // Equality of the whole list shows that the reader splits the joined text:p again: four
    // entries are needed, where the ODT body has three paragraphs for them.
    EXPECT_EQ(marks_of(*back), marks);

    auto rtf = write(*document, DocFormat::Rtf);
    ASSERT_TRUE(rtf);
    EXPECT_NE(as_string(*rtf).find(R"(First half{\revised\revauth1\revdttm)"), std::string::npos) << as_string(*rtf);
    auto from_rtf = read(*rtf, DocFormat::Rtf);
    ASSERT_TRUE(from_rtf);
    EXPECT_EQ(marks_of(*from_rtf), (std::vector<std::optional<Revision>>{Revision{Symbol("Ann"), RevisionKind::Insertion, Symbol("2021-03-04T05:06:00Z")}, std::nullopt,
                                                                        Revision{Symbol("Ann"), RevisionKind::Deletion, Symbol("2021-03-04T05:06:00Z")}, std::nullopt}));
    const Losses html = losses_as(*document, DocFormat::Html);
    // One count for each tracked end, the inserted and the deleted.
    EXPECT_EQ(html.count(tracked_paragraph_ends), 2u);

    // LibreOffice shows both as the changes of the paragraph ends they are.
    auto path = m_dir.path() / "ends.odt";
    std::ofstream(path, std::ios::binary) << as_string(*odt);
    auto office = test_support::soffice_convert(m_dir.path(), path, "docx", "docx", m_dir.path() / "office");
    ASSERT_TRUE(office);
    auto office_body = test_support::entry_data(test_support::read_file(*office), "word/document.xml");
    // The whole element is matched, up to the closing w:pPr, so the change must sit on the
    // paragraph's mark and not on a run of text.
    EXPECT_NE(office_body.find(R"(<w:rPr><w:ins w:id="0" w:author="Ann" w:date="2021-03-04T05:06:00Z"></w:ins></w:rPr></w:pPr>)"), std::string::npos) << office_body;
    EXPECT_NE(office_body.find(R"(<w:rPr><w:del w:id="1" w:author="Ann" w:date="2021-03-04T05:06:00Z"></w:del></w:rPr></w:pPr>)"), std::string::npos) << office_body;
    EXPECT_NE(office_body.find("<w:t>Joined</w:t>"), std::string::npos) << office_body;
}

TEST_F(TrackedEnds, WithoutAParagraphAfterThemAreNamedInOdt) {
    Fixture fixture;
    // The two ends differ in what comes after them: the first paragraph is followed by a table,
    // and the second is the last in its cell. "Below" does follow the table, but it is not the
    // next block after either of them.
    fixture.body = R"(<w:p><w:pPr><w:rPr><w:del w:id="1" w:author="Ann"/></w:rPr></w:pPr><w:r><w:t>Above</w:t></w:r></w:p>)"
                   R"(<w:tbl><w:tr><w:tc><w:p><w:pPr><w:rPr><w:ins w:id="2" w:author="Ann"/></w:rPr></w:pPr><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)"
                   R"(<w:p><w:r><w:t>Below</w:t></w:r></w:p>)";
    auto document = read(as_bytes(fixture.bytes()), DocFormat::Docx);
    ASSERT_TRUE(document);
    EXPECT_EQ(losses_as(*document, DocFormat::Odt).count(tracked_paragraph_ends), 2u);
    auto content = test_support::entry_data(formats_test::written(*document, DocFormat::Odt), "content.xml");
    // The short string matches text:change, text:change-start, text:change-end and
    // text:changed-region alike, so neither a point nor a region may be left behind for an end
    // that is reported as lost.
    EXPECT_EQ(content.find("text:change"), std::string::npos) << content;
    EXPECT_NE(content.find("<text:p>Above</text:p>"), std::string::npos) << content;
}

// A paragraph end one change inserted and a later one deleted: RTF marks
// the \par both ways, as DOCX does the mark; ODT, which marks one change on
// an end, names it.
TEST_F(TrackedEnds, InsertedThenDeletedKeepBothChanges) {
    Fixture fixture;
    fixture.body = R"(<w:p><w:pPr><w:rPr><w:ins w:id="1" w:author="Ann" w:date="2021-03-04T05:06:00Z"/>)"
                   R"(<w:del w:id="2" w:author="Bob" w:date="2022-07-08T09:10:00Z"/></w:rPr></w:pPr><w:r><w:t>Came and went</w:t></w:r></w:p>)"
                   R"(<w:p><w:r><w:t>then the rest.</w:t></w:r></w:p>)";
    auto document = read(as_bytes(fixture.bytes()), DocFormat::Docx);
    ASSERT_TRUE(document);
    const Revision inserted{Symbol("Ann"), RevisionKind::Insertion, Symbol("2021-03-04T05:06:00Z")};
    const Revision deleted{Symbol("Bob"), RevisionKind::Deletion, Symbol("2022-07-08T09:10:00Z")};
    // The checks used after each hop. ASSERT_NE needs a function that returns nothing, and on
    // failure it leaves this lambda but not the test around it, so via is printed to tell which
    // hop failed.
    auto both = [&](const Document& read_back, std::string_view via) {
        const auto* first = std::get_if<Paragraph>(&read_back.blocks.at(0));
        ASSERT_NE(first, nullptr) << via;
        // When both changes sit on one end, mark_revision holds the insertion and mark_deletion
        // the deletion that came after it.
        EXPECT_EQ(first->mark_revision.optional(), std::optional<Revision>(inserted)) << via;
        EXPECT_EQ(first->mark_deletion.optional(), std::optional<Revision>(deleted)) << via;
    };
    both(*document, "docx");

    auto rtf = write(*document, DocFormat::Rtf);
    ASSERT_TRUE(rtf);
    // Ann's date is that of deleted_dttm, Bob's that of inserted_dttm.
    const std::string mark = fmt::format("Came and went{{\\revised\\revauth1\\revdttm{}\\deleted\\revauthdel2\\revdttmdel{} \\par}}",
                                         deleted_dttm, inserted_dttm);
    EXPECT_NE(as_string(*rtf).find(mark), std::string::npos) << mark << " in\n" << as_string(*rtf);
    auto from_rtf = read(*rtf, DocFormat::Rtf);
    ASSERT_TRUE(from_rtf);
    both(*from_rtf, "rtf");

    // Written from the document that came out of RTF, not from the first one, so the last check
    // covers both hops together.
    auto docx = write(*from_rtf, DocFormat::Docx);
    ASSERT_TRUE(docx);
    auto body = test_support::entry_data(as_string(*docx), "word/document.xml");
    EXPECT_NE(body.find(R"(<w:rPr><w:ins w:id=)"), std::string::npos) << body;
    // The order is fixed by the WordprocessingML schema, which puts w:ins before w:del in the
    // properties of a paragraph mark.
    EXPECT_LT(body.find("<w:ins "), body.find("<w:del ")) << body;
    auto from_docx = read(*docx, DocFormat::Docx);
    ASSERT_TRUE(from_docx);
    both(*from_docx, "rtf, then docx");

    // The counts are of different things: ODT loses one change of the single end, RTF loses none,
    // and Markdown counts the insertion and the deletion each as a tracked change.
    EXPECT_EQ(losses_as(*document, DocFormat::Odt).count(tracked_paragraph_ends), 1u);
    EXPECT_EQ(losses_as(*document, DocFormat::Rtf).count(tracked_paragraph_ends), 0u);
    EXPECT_EQ(losses_as(*document, DocFormat::Markdown).count(tracked_changes), 2u);
}

// Deleted list items read from DOCX (each end deleted in the mark's own
// properties) are one deletion in ODT, whose region keeps their list and links.
TEST_F(TrackedEnds, DeletedListItemsJoinTheParagraphAfterThemInOdt) {
    // The DOCX for this test is made from the flat ODT by this library's own writer. After the
    // second read, the list items carry their deletion in the paragraph marks and no longer in a
    // region.
    auto odt_source = read(as_bytes(deleted_list_items()), DocFormat::Odt);
    ASSERT_TRUE(odt_source);
    auto docx = write(*odt_source, DocFormat::Docx);
    ASSERT_TRUE(docx);
    auto document = read(*docx, DocFormat::Docx);
    ASSERT_TRUE(document);
    auto content = test_support::entry_data(formats_test::written(*document, DocFormat::Odt), "content.xml");
    // The change is numbered anew, ct1 in place of the source's ct7, and there is one point for
    // both items. It stands directly in the paragraph, not inside a link as in the source.
    EXPECT_NE(content.find(R"(<text:p>Before.</text:p><text:p><text:change text:change-id="ct1"/>After.</text:p>)"), std::string::npos) << content;
    // The second string runs on to the end of the region: the list closes and an empty text:p
    // follows, the deleted beginning of "After.". Without that paragraph the region would not show
    // that the last item's end is deleted too.
    for (std::string_view expected : {R"(<text:list-item><text:p>See <text:a xlink:type="simple" xlink:href="https://example.com/a">alpha</text:a>)",
                                      R"(<text:list-item><text:p>Also <text:a xlink:type="simple" xlink:href="https://example.com/c">gamma</text:a></text:p></text:list-item></text:list><text:p/></text:deletion>)"})
        EXPECT_NE(content.find(expected), std::string::npos) << expected << " in\n" << content;
}

// A joined part's bookmarks stay around its own text, in ODT and read back.
TEST_F(TrackedEnds, JoinedPartsKeepTheirBookmarksWhereTheyStand) {
    Fixture fixture;
    // Each paragraph has a bookmark around all of its text, and the first paragraph's end is
    // deleted. ODT joins the two in one text:p, where a bookmark could easily spread over the
    // other part's words.
    fixture.body = R"(<w:p><w:pPr><w:rPr><w:del w:id="1" w:author="Ann"/></w:rPr></w:pPr><w:bookmarkStart w:id="7" w:name="keep"/>)"
                   R"(<w:r><w:t>Joined</w:t></w:r><w:bookmarkEnd w:id="7"/></w:p>)"
                   R"(<w:p><w:bookmarkStart w:id="8" w:name="next"/><w:r><w:t>together.</w:t></w:r><w:bookmarkEnd w:id="8"/></w:p>)";
    auto document = read(as_bytes(fixture.bytes()), DocFormat::Docx);
    ASSERT_TRUE(document);
    auto odt = write(*document, DocFormat::Odt);
    ASSERT_TRUE(odt);
    auto content = test_support::entry_data(as_string(*odt), "content.xml");
    // The order around the point is what matters: "keep" must end before it and "next" must start
    // after it.
    EXPECT_NE(content.find(R"(<text:p><text:bookmark-start text:name="keep"/>Joined<text:bookmark-end text:name="keep"/><text:change text:change-id="ct1"/>)"
                           R"(<text:bookmark-start text:name="next"/>together.<text:bookmark-end text:name="next"/></text:p>)"),
              std::string::npos)
        << content;
    auto back = read(*odt, DocFormat::Odt);
    ASSERT_TRUE(back);
    // Reading splits the paragraph again at the point, and "keep" must close before </w:p>, still
    // around "Joined" alone. The bookmark ids are given out anew by the writer, so 7 has become 2,
    // and the name is what identifies it.
    auto markup = test_support::entry_data(formats_test::written(*back, DocFormat::Docx), "word/document.xml");
    EXPECT_NE(markup.find(R"(<w:bookmarkStart w:id="2" w:name="keep"/><w:r><w:t>Joined</w:t></w:r><w:bookmarkEnd w:id="2"/></w:p>)"), std::string::npos) << markup;
}

} // namespace
