/*
 * Checks the layer below the workbook model: the rules that turn part names into paths, the
 * container that builds, opens and rewrites a zip archive in memory, and the fixed entries of a
 * blank workbook. An archive comes from build, is opened as a Package and goes through rewrite
 * into new bytes, which are then read with ZipArchive to see the stored entries as well as their
 * text. The path functions work on strings alone and need no archive.
 */
#include <gtest/gtest.h>

#include "core/package/zip_archive.hpp"
#include "core/xlsx/xlsx.hpp"

namespace core::workbook {
namespace {

namespace zip = core::document::package;

// Returns a view without a copy, so the vector has to outlive it.
std::string_view text_of(const std::vector<std::byte>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TEST(PackageNames, ResolveRelativeAndRels) {
    // A leading slash starts from the root and ignores the directory, empty and . segments vanish,
    // and a .. with nothing left above it is dropped: from xl, ../../a removes xl, then nothing,
    // and gives a.
    const std::tuple<std::string_view, std::string_view, std::string_view> resolves[] = {
        {"xl", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"xl/worksheets", "../styles.xml", "xl/styles.xml"},
        {"xl", "/xl/styles.xml", "xl/styles.xml"},
        {"", "./a//b", "a/b"},
        {"xl", "../../a", "a"},
        {"xl", "", "xl"},
    };
    for (const auto& [dir, target, expected] : resolves)
        EXPECT_EQ(package::resolve(dir, target), expected) << dir << " " << target;
    EXPECT_EQ(package::relative("xl", "xl/worksheets/sheet2.xml"), "worksheets/sheet2.xml");
    // A part outside the directory gets an absolute name with a leading slash, and so does a.xml
    // under an empty directory.
    EXPECT_EQ(package::relative("xl", "docProps/app.xml"), "/docProps/app.xml");
    EXPECT_EQ(package::relative("", "a.xml"), "/a.xml");
    EXPECT_EQ(package::rels_path("xl/workbook.xml"), "xl/_rels/workbook.xml.rels");
    EXPECT_EQ(package::rels_path("workbook.xml"), "_rels/workbook.xml.rels");
    // The empty name stands for the package itself.
    EXPECT_EQ(package::rels_path(""), "_rels/.rels");
    EXPECT_EQ(package::directory("xl/worksheets/a.xml"), "xl/worksheets");
    EXPECT_EQ(package::directory("a.xml"), "");
}

TEST(PackageContainer, ReadsByExactNameAndRefusesOtherBytes) {
    auto bytes = package::build({{"a.xml", "<a/>"}, {"B.xml", "<b/>"}});
    ASSERT_TRUE(bytes);
    auto pkg = package::Package::open(*bytes);
    ASSERT_TRUE(pkg);
    EXPECT_EQ(*pkg->read_text("a.xml"), "<a/>");
    // An absent entry is a successful read of nullopt and not an error. The name differs from
    // B.xml in case alone.
    EXPECT_EQ(*pkg->read_text("b.xml"), std::nullopt);
    EXPECT_TRUE(pkg->contains("B.xml"));
    EXPECT_EQ(*pkg->names(), (std::vector<std::string>{"a.xml", "B.xml"}));
    std::string junk = "not a zip at all";
    auto bad = package::Package::open({reinterpret_cast<const std::byte*>(junk.data()),
                                       reinterpret_cast<const std::byte*>(junk.data()) + junk.size()});
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().text().find("workbook package: ") != std::string::npos) << bad.error().text();
    EXPECT_FALSE(package::build({{"a", "1"}, {"a", "2"}}));
}

TEST(PackageContainer, RewriteCopiesRawAndKeepsReplacedEntryForm) {
    auto built = package::build({{"one.xml", std::string(5000, 'x')}, {"two.xml", "<two/>"}, {"gone.xml", "<g/>"}});
    ASSERT_TRUE(built);
    auto pkg = *package::Package::open(*built);
    // The arguments are the replaced, the removed and the added entries, in that order.
    auto same = pkg.rewrite({}, {}, {});
    ASSERT_TRUE(same);
    EXPECT_EQ(text_of(*same), text_of(*built));

    auto absent = pkg.rewrite({{"two.xml", "<new/>"}, {"absent.xml", "<x/>"}}, {}, {});
    ASSERT_FALSE(absent);
    EXPECT_EQ(*absent.error().as_text(), "workbook package: entry absent.xml is not in the archive");
    // gone.xml is both replaced and removed, and the removal wins. The replaced entry keeps its
    // place, and the added one goes last.
    auto changed = pkg.rewrite({{"two.xml", "<new/>"}, {"gone.xml", "<g2/>"}}, {"gone.xml"}, {{"added.xml", "<add/>"}});
    ASSERT_TRUE(changed);
    auto archive = zip::ZipArchive::open(text_of(*changed));
    ASSERT_TRUE(archive);
    ASSERT_EQ(archive->entries().size(), 3u);
    EXPECT_EQ(archive->entries()[0].name, "one.xml");
    EXPECT_EQ(archive->entries()[1].name, "two.xml");
    EXPECT_EQ(archive->entries()[2].name, "added.xml");
    EXPECT_EQ(*archive->read(1), "<new/>");
    auto original = zip::ZipArchive::open(text_of(*built));
    // The untouched entry has to match in its whole stored record and not just in its text.
    EXPECT_EQ(*archive->local_record(0), *original->local_record(0));
    EXPECT_EQ(archive->entries()[1].method, original->entries()[1].method);
    EXPECT_FALSE(pkg.rewrite({}, {}, {{"one.xml", "dup"}}));
}

TEST(BlankTemplate, SixEntriesOfFixedLength) {
    auto entries = template_parts::blank_entries();
    // A change to the template that alters the length of an entry needs its number changed here.
    const std::pair<std::string_view, std::size_t> expected[] = {
        {"[Content_Types].xml", 680}, {"_rels/.rels", 296},     {"xl/workbook.xml", 322},
        {"xl/_rels/workbook.xml.rels", 424}, {"xl/styles.xml", 711}, {"xl/worksheets/sheet1.xml", 438},
    };
    ASSERT_EQ(entries.size(), 6u);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].first, expected[i].first);
        EXPECT_EQ(entries[i].second.size(), expected[i].second) << entries[i].first;
        EXPECT_TRUE(scan::walk(entries[i].second, [](const scan::Event&) {})) << entries[i].first;
    }
    EXPECT_EQ(template_parts::empty_worksheet(), entries[5].second);
}

} // namespace
} // namespace core::workbook
