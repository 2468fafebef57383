// Range markers (bookmarks, comment ranges, permissions, move ranges) before,
// inside and after every inline wrapper: each shape reads, saves as one
// wrapper per source wrapper with unique revision ids, reads back to the same
// model, and LibreOffice sees the same text in the copy as in the source.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "core/docx/docx.hpp"
#include "core/package/xml.hpp"
#include "core/package/zip_package.hpp"
#include "docx_fixture.hpp"
#include "office_fixture.hpp"

namespace core::document::docx {
namespace {

using namespace testing_fixture;

struct MarkerKind {
    const char* label;
    const char* start; // {0} is a unique id
    const char* end;
};
constexpr MarkerKind marker_kinds[] = {
    {"bookmark", R"(<w:bookmarkStart w:id="{0}" w:name="_GoBack{0}"/>)", R"(<w:bookmarkEnd w:id="{0}"/>)"},
    {"comment", R"(<w:commentRangeStart w:id="{0}"/>)", R"(<w:commentRangeEnd w:id="{0}"/>)"},
    {"permission", R"(<w:permStart w:id="{0}" w:edGrp="everyone"/>)", R"(<w:permEnd w:id="{0}"/>)"},
    {"move", R"(<w:moveToRangeStart w:id="{0}" w:author="m" w:name="move{0}"/>)", R"(<w:moveToRangeEnd w:id="{0}"/>)"},
};

struct WrapperKind {
    const char* name;
    const char* attributes; // {0} is a unique id
    const char* text_element;
};
constexpr WrapperKind wrapper_kinds[] = {
    {"hyperlink", R"(r:id="rIdLink")", "t"},
    {"ins", R"(w:id="{0}" w:author="x")", "t"},
    {"del", R"(w:id="{0}" w:author="x")", "delText"},
    {"moveTo", R"(w:id="{0}" w:author="x")", "t"},
    {"smartTag", R"(w:uri="urn:u" w:element="place")", "t"},
    {"customXml", R"(w:element="item")", "t"},
    {"fldSimple", R"(w:instr=" DATE ")", "t"},
    {"dir", R"(w:val="rtl")", "t"},
    {"bdo", R"(w:val="rtl")", "t"},
};

// Where the start marker stands; the end marker follows the next text.
constexpr const char* positions[] = {"before", "inside", "inside_end", "after"};

std::string text_run(std::string_view text, std::string_view element = "t") {
    return fmt::format(R"(<w:r><w:{1} xml:space="preserve">{0}</w:{1}></w:r>)", text, element);
}

// One paragraph: "a", the wrapper around "b" and "c", then "d", with the
// marker pair placed by `position`.
std::string shape(const MarkerKind& marker, const WrapperKind& wrapper, std::string_view position, int id) {
    auto start = fmt::format(fmt::runtime(marker.start), id);
    auto end = fmt::format(fmt::runtime(marker.end), id);
    auto open = fmt::format("<w:{} {}>", wrapper.name, fmt::format(fmt::runtime(wrapper.attributes), id + 1));
    auto close = fmt::format("</w:{}>", wrapper.name);
    auto b = text_run("b ", wrapper.text_element);
    auto c = text_run("c ", wrapper.text_element);
    auto a = text_run("a ");
    auto d = text_run("d");
    std::string inner;
    if (position == std::string_view("before"))
        inner = a + start + open + b + c + close + end + d;
    else if (position == std::string_view("inside"))
        inner = a + open + b + start + c + end + close + d;
    else if (position == std::string_view("inside_end"))
        inner = a + open + b + start + close + d + end;
    else
        inner = a + open + b + c + close + start + d + end;
    return "<w:p>" + inner + "</w:p>";
}

// A package LibreOffice opens: the main part's content type and the real
// relationships namespace.
std::string package_of(std::string_view body) {
    package::Package package;
    package.put("[Content_Types].xml",
                R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)");
    package.put("_rels/.rels", fmt::format(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="{}officeDocument" Target="word/document.xml"/></Relationships>)", rel_type));
    package.put("word/_rels/document.xml.rels",
                fmt::format(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rIdLink" Type="{}hyperlink" Target="https://example.org/" TargetMode="External"/></Relationships>)", rel_type));
    package.put("word/document.xml",
                fmt::format(R"(<w:document xmlns:w="{}" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><w:body>{}</w:body></w:document>)",
                            word_ns, body));
    return *std::move(package).finish();
}

// Counts of wrapper elements, and the revision ids that repeat, in a body.
struct Census {
    std::map<std::string, int> wrappers;
    std::vector<std::string> repeated_ids;
};

void count(const xml::Element& element, Census& census, std::set<std::string>& ids) {
    for (const auto& wrapper : wrapper_kinds) {
        if (element.is(wrapper.name))
            ++census.wrappers[wrapper.name];
    }
    if (element.is("ins") || element.is("del") || element.is("moveTo") || element.is("moveFrom")) {
        if (auto id = element.attr("id"); id && !ids.insert(std::string(*id)).second)
            census.repeated_ids.emplace_back(*id);
    }
    for (const auto& child : element.elements())
        count(child, census, ids);
}

Census census_of(const std::string& docx) {
    Census census;
    std::set<std::string> ids;
    auto root = xml::parse(entry(docx, "word/document.xml"));
    EXPECT_TRUE(root);
    if (root)
        count(*root, census, ids);
    return census;
}

using MarkerShapes = OfficeFixture;

TEST_F(MarkerShapes, EveryShapeSavesAsItStoodAndReadsBackEqual) {
    std::string all;
    int id = 10;
    for (const auto& marker : marker_kinds) {
        for (const auto& wrapper : wrapper_kinds) {
            for (const auto* position : positions) {
                auto label = fmt::format("{} {} {}", marker.label, position, wrapper.name);
                auto body = shape(marker, wrapper, position, id);
                id += 2;
                all += body;
                auto source = package_of(body);
                auto copy = saved_unchanged(source, label);
                auto before = census_of(source);
                auto after = census_of(copy);
                EXPECT_EQ(after.wrappers, before.wrappers) << label;
                EXPECT_TRUE(after.repeated_ids.empty()) << label;
            }
        }
    }
    auto source = package_of(all);
    auto copy = saved_unchanged(source, "all shapes");
    EXPECT_TRUE(census_of(copy).repeated_ids.empty());
    auto source_path = m_dir / "shapes.docx";
    auto copy_path = m_dir / "shapes-copy.docx";
    std::ofstream(source_path, std::ios::binary) << source;
    std::ofstream(copy_path, std::ios::binary) << copy;
    auto expected = office_text(source_path);
    EXPECT_NE(expected.find("a b c d"), std::string::npos) << expected;
    EXPECT_EQ(office_text(copy_path), expected);
}

// Word leaves its "_GoBack" bookmark at the last edit; an insertion after it
// in the same paragraph once read past the end of the waiting markers.
TEST(MarkerShapesRead, BookmarkBeforeAnInsertionKeepsBothInPlace) {
    auto bytes = package_of(
        R"(<w:p><w:r><w:t>a</w:t></w:r><w:bookmarkStart w:id="0" w:name="_GoBack"/><w:ins w:id="1" w:author="x"><w:r><w:t>b</w:t></w:r></w:ins></w:p>)");
    auto document = read(as_bytes(bytes));
    ASSERT_TRUE(document) << document.error().text();
    ASSERT_EQ(document->blocks.size(), 1u);
    const auto& runs = std::get<Paragraph>(document->blocks[0]).runs;
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].text, "a");
    EXPECT_NE(runs[1].native->xml.find("_GoBack"), std::string::npos);
    EXPECT_FALSE(runs[1].revision);
    EXPECT_EQ(runs[2].text, "b");
    EXPECT_TRUE(runs[2].revision);
}

// A bare paragraph splits at a page break; both halves stay in the insertion,
// each under an id of its own.
TEST(RevisionIds, StayUniqueWhenAWrapperIsSplit) {
    auto bytes = package_of(
        R"(<w:p><w:ins w:id="1" w:author="x"><w:r><w:t>a</w:t><w:br w:type="page"/><w:t>b</w:t></w:r></w:ins></w:p>)");
    auto document = read(as_bytes(bytes));
    ASSERT_TRUE(document);
    ASSERT_EQ(document->blocks.size(), 3u);
    auto written = write(*document);
    ASSERT_TRUE(written);
    auto census = census_of(as_text(*written));
    EXPECT_EQ(census.wrappers["ins"], 2);
    EXPECT_TRUE(census.repeated_ids.empty());
    auto again = read(*written);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->plain_text(), document->plain_text());
}

} // namespace
} // namespace core::document::docx
