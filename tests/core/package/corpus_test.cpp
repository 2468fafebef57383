// Real office files made here by LibreOffice and pandoc, plus the template
// python-docx ships: every XML part must survive our parser and serializer,
// and a package finished without change must keep its entries as stored.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/package/content_types.hpp"
#include "core/package/relationships.hpp"
#include "core/package/xml.hpp"
#include "core/package/zip_package.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/office_package.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace core::document {
namespace {

using namespace test_support;

// Brings in the constructs that office formats store in their own ways: headings, a link, a
// footnote, a nested list, a table and a picture. The picture file is made by the first command in
// SetUpTestSuite, before pandoc reads this text.
constexpr std::string_view markdown = R"(# Report title

Some *emphasis*, **strong** text, a [link](https://example.org/) and a note.[^1]

1. first
2. second
   - nested bullet

| Name | Value |
|------|-------|
| a    | 1     |
| b    | 2     |

![picture](pic.png)

[^1]: The footnote text.
)";

// Adds what the Markdown lacks: a merged cell, a forced page break and a character outside ASCII,
// given as a character reference.
constexpr std::string_view html = R"(<html><head><meta charset="utf-8"><title>T</title></head><body>
<h1>Heading one</h1><p>Paragraph with <b>bold</b>, <i>italic</i> and O&#x2018;zbekcha matn.</p>
<table border="1"><tr><td colspan="2">merged</td></tr><tr><td>a</td><td>b</td></tr></table>
<ul><li>one</li><li>two</li></ul><p style="page-break-before: always">After a break.</p>
</body></html>)";

// The sample files are made once for the suite, since starting the converters is slow, and shared
// through the static members. The tests only read them and write results under other names.
class Corpus : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new TempDir;
        const auto& dir = *s_dir;
        write_file(dir / "in.md", markdown);
        write_file(dir / "doc.html", html);
        write_file(dir / "sheet.csv", "name,count\nalpha,1\nbeta,2\n");
        const auto soffice = test_support::soffice(dir.path());
        // The commands are joined with &&, so the first failure stops the chain and gives a
        // non-zero result. The picture comes first because in.md refers to it, and {0} is filled
        // with the same soffice command three times.
        auto commands = fmt::format(
            "convert -size 8x6 xc:red pic.png && pandoc in.md -o pandoc.docx && pandoc in.md -o pandoc.odt"
            " && cp /usr/lib/python3/dist-packages/docx/templates/default.docx python-docx.docx"
            " && {0} --convert-to 'docx:MS Word 2007 XML' doc.html >/dev/null 2>&1 && {0} --convert-to odt:writerweb8_writer doc.html >/dev/null 2>&1"
            " && {0} --convert-to xlsx sheet.csv >/dev/null 2>&1",
            soffice);
        ASSERT_EQ(run_in(dir.path(), commands), 0);
        // The exit code alone is not enough, since a converter can end with 0 and write nothing. A
        // name joins s_files only once its file exists.
        for (const char* name : {"pandoc.docx", "pandoc.odt", "python-docx.docx", "doc.docx", "doc.odt", "sheet.xlsx"}) {
            ASSERT_TRUE(std::filesystem::exists(dir / name)) << name;
            s_files.push_back(name);
        }
    }

    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }

    // A file that will not open is recorded as a failure and an empty package is returned, so the
    // calling test can go on.
    static package::Package open_file(const std::string& name) {
        auto package = package::Package::open(read_file(*s_dir / name));
        EXPECT_TRUE(package) << name << ": " << package.error().text();
        return package ? std::move(*package) : package::Package{};
    }

    static bool is_xml_part(std::string_view name) {
        return name.ends_with(".xml") || name.ends_with(".rels");
    }

    static inline TempDir* s_dir = nullptr;
    static inline std::vector<std::string> s_files;
};

TEST_F(Corpus, EveryXmlPartRoundTripsAndPassesXmllint) {
    std::size_t parts = 0;
    std::string written_list;
    for (const auto& file : s_files) {
        auto package = open_file(file);
        for (const auto& name : package.names()) {
            if (!is_xml_part(name))
                continue;
            auto bytes = package.read(name);
            // Two layers are checked: that the read worked and that the part is there.
            ASSERT_TRUE(bytes && *bytes) << file << "/" << name;
            if ((*bytes)->empty())
                continue; // LibreOffice stores some empty placeholder parts
            auto tree = xml::parse(**bytes);
            ASSERT_TRUE(tree) << file << "/" << name << ": " << tree.error().text();
            auto written = xml::serialize(*tree);
            auto again = xml::parse(written);
            ASSERT_TRUE(again) << file << "/" << name << ": " << again.error().text();
            // Trees are compared rather than bytes, because the same XML can be written in more
            // than one way.
            EXPECT_EQ(*again, *tree) << file << "/" << name;
            // Part names hold slashes and repeat between packages, so a running number keeps the
            // output names apart, as in out/0.pandoc.docx.xml.
            auto out = fmt::format("out/{}.{}.xml", parts, file);
            write_file(*s_dir / out, written);
            written_list += " '" + out + "'";
            ++parts;
        }
    }
    // Guards against passing with little checked, as would happen if the name filter skipped
    // nearly everything.
    EXPECT_GT(parts, 40u);
    std::string lint;
    // One xmllint run covers the whole list as a second opinion from another parser. Its error
    // stream is folded into lint, so a failure shows the reason.
    EXPECT_EQ(run_in(s_dir->path(), "xmllint --noout" + written_list + " 2>&1", &lint), 0) << lint;
}

TEST_F(Corpus, FinishingWithoutChangeKeepsEveryEntryAsStored) {
    for (const auto& file : s_files) {
        auto original = read_file(*s_dir / file);
        // finish consumes the package, which is why it is called on the temporary that open_file
        // returns.
        auto finished = open_file(file).finish();
        ASSERT_TRUE(finished) << finished.error().text();
        EXPECT_EQ(stored_entries(*finished), stored_entries(original)) << file;
    }
}

TEST_F(Corpus, AnEditRewritesOnlyTheEditedEntries) {
    for (const auto& file : s_files) {
        auto package = open_file(file);
        // The names are taken before the new part is put in, so the list holds only entries that
        // must stay as they were.
        auto names = package.names();
        package.put("customXml/item9.xml", "<item/>");
        auto finished = std::move(package).finish();
        ASSERT_TRUE(finished) << finished.error().text();
        write_file(*s_dir / "edited.zip", *finished);
        auto before = zipinfo_fields(*s_dir / file);
        auto after = zipinfo_fields(*s_dir / "edited.zip");
        for (const auto& name : names)
            EXPECT_EQ(after[name], before[name]) << file << "/" << name;
        auto stored_before = stored_entries(read_file(*s_dir / file));
        auto stored_after = stored_entries(*finished);
        // This has to stop the test on failure: the three-iterator std::equal below reads as many
        // entries from stored_after as stored_before has.
        ASSERT_EQ(stored_after.size(), stored_before.size() + 1);
        // Comparing from the front also fixes the order: old entries keep their places and the new
        // one comes last.
        EXPECT_TRUE(std::equal(stored_before.begin(), stored_before.end(), stored_after.begin())) << file;
        EXPECT_EQ(stored_after.back().name, "customXml/item9.xml");
        // unzip's test mode reads each entry and checks its checksum, which shows that another
        // program accepts the archive.
        EXPECT_EQ(run_in(s_dir->path(), "unzip -tq edited.zip >/dev/null"), 0) << file;
    }
}

TEST_F(Corpus, UnchangedRelationshipsAndContentTypesKeepTheirBytes) {
    for (const auto& file : s_files) {
        // The .docx and .xlsx names end in x and the .odt names do not.
        if (!file.ends_with("x"))
            continue; // OPC packages only
        auto package = open_file(file);
        auto root_rels_before = **package.read("_rels/.rels");
        auto types_before = **package.read(opc::content_types_part);
        // An empty source name stands for the package itself, whose relationships lead to the main
        // part.
        auto rels = opc::Relationships::load(package, "");
        ASSERT_TRUE(rels) << rels.error().text();
        auto main = rels->by_kind("officeDocument");
        ASSERT_TRUE(main) << file;
        auto main_rels = opc::Relationships::load(package, *main);
        ASSERT_TRUE(main_rels) << main_rels.error().text();
        // The main part may have no relationships, so the result is kept as an optional. Absent
        // before and absent after then compare as equal below.
        auto main_rels_before = package.read(main_rels->path());
        auto types = opc::ContentTypes::load(package);
        ASSERT_TRUE(types && *types);
        EXPECT_TRUE((*types)->type_of(*main)) << file;
        // Nothing was edited, so these saves must leave the stored bytes alone rather than write
        // them out anew.
        rels->save(package);
        main_rels->save(package);
        (*types)->save(package);
        // The package is finished and opened again, so the comparison covers the archive as
        // written and not just the parts in memory.
        auto reopened = *package::Package::open(*std::move(package).finish());
        EXPECT_EQ(**reopened.read("_rels/.rels"), root_rels_before) << file;
        EXPECT_EQ(**reopened.read(opc::content_types_part), types_before) << file;
        EXPECT_EQ(*reopened.read(main_rels->path()), *main_rels_before) << file;
    }
}

} // namespace
} // namespace core::document
