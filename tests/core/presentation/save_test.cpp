/*
 * Tests how a Presentation reports package problems and writes itself back, both as bytes and to a
 * file. Decks are built in memory, loaded, edited directly through the public members, and then
 * passed to to_bytes() or save(). Direct edits need their own bookkeeping: touch() after changing
 * a slide tree, or the changed flag after altering the slide list or the package. Entries are
 * compared at zip level to see which parts were rewritten and which were copied.
 */
#include <sys/stat.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "core/package/xml.hpp"
#include "core/presentation/presentation.hpp"
#include "tests/core/presentation/deck_fixture.hpp"
#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace core::document;
using presentation::Presentation;

// A title shape whose text "Hello" gives the tests something to change and find again.
const std::string body = deck::sp("T", "<p:ph type=\"title\"/>", "", deck::para("Hello"));

// A load failure is recorded with its message, and an empty Presentation is returned so that the
// helper itself never dereferences an error.
Presentation load(const std::string& zip) {
    auto p = Presentation::from_bytes(zip);
    EXPECT_TRUE(p) << (p ? "" : p.error().text());
    return p ? std::move(*p) : Presentation{};
}

TEST(PresentationIssues, BrokenPackages) {
    deck::Deck d;
    // The picture target is internal and missing, so it must be reported. The hyperlink target
    // does not exist either, but it is external and therefore not looked up.
    d.add_slide(1, body, deck::rel("rId5", "image", "../media/gone.png") +
                             "<Relationship Id=\"rId6\" Type=\"x/hyperlink\" Target=\"../nowhere\" "
                             "TargetMode=\"External\"/>");
    // The dot belongs to the folder, so this file has no extension that could give it a default
    // content type.
    d.parts["ppt/media.d/file"] = "x";
    // The upper-case extension must still match the default for png; this part is absent from the
    // expected issues.
    d.parts["ppt/media/pic.PNG"] = "x";
    d.parts["ppt/orphan.bin"] = "x";
    d.parts["ppt/foo/_rels/broken.xml.rels"] = "<Relationships";
    // The first override differs from the real part name in case alone and is accepted as a match.
    // The second names a part that does not exist.
    d.overrides += "<Override PartName=\"/PPT/Slides/Slide1.xml\" ContentType=\"x\"/>"
                   "<Override PartName=\"/ppt/slides/slide9.xml\" ContentType=\"x\"/>";
    // One build of the zip: its entries carry the time they were made.
    const std::string zip = d.zip();
    const Presentation p = load(zip);
    const std::set<std::string, std::less<>> expected = {
        "content type for missing ppt/slides/slide9.xml",
        "no content type for ppt/media.d/file",
        "no content type for ppt/orphan.bin",
        "ppt/slides/_rels/slide1.xml.rels points to missing ppt/media/gone.png",
        "unreadable ppt/foo/_rels/broken.xml.rels",
    };
    EXPECT_EQ(p.issues, expected);
    // A part is reachable when relationships lead to it from the package root: the orphan has
    // none, and a missing target does not count even though something points to it.
    EXPECT_FALSE(p.reachable.contains("ppt/orphan.bin"));
    EXPECT_FALSE(p.reachable.contains("ppt/media/gone.png"));
    EXPECT_TRUE(p.reachable.contains("ppt/slides/slide1.xml"));
    EXPECT_TRUE(p.reachable.contains("ppt/theme/theme1.xml"));
    // Issues the file had from the start do not stop a save.
    auto bytes = p.to_bytes();
    ASSERT_TRUE(bytes) << bytes.error().text();
    EXPECT_EQ(*bytes, zip);
}

TEST(PresentationSave, UneditedFileIsCopiedRaw) {
    deck::Deck d;
    d.add_slide(1, body);
    d.add_slide(2, body);
    // The section list already matches the slide order, ids 256 and 257, so saving has no reason
    // to rewrite the presentation part.
    d.presentation_extra += "<p:extLst><p:ext uri=\"{521415D9-36F7-43E2-AB2F-B90AF26B5E84}\"><p14:sectionLst "
                            "xmlns:p14=\"urn:p14\"><p14:section name=\"A\"><p14:sldIdLst><p14:sldId id=\"256\"/>"
                            "<p14:sldId id=\"257\"/></p14:sldIdLst></p14:section></p14:sectionLst></p:ext></p:extLst>";
    const std::string zip = d.zip();
    Presentation p = load(zip);
    auto bytes = p.to_bytes();
    ASSERT_TRUE(bytes) << bytes.error().text();
    EXPECT_EQ(test_support::stored_entries(*bytes), test_support::stored_entries(zip));
    EXPECT_FALSE(p.has_changes());
}

TEST(PresentationSave, ChangedSlideIsTheOnlyRewrittenPart) {
    deck::Deck d;
    d.add_slide(1, body);
    d.add_slide(2, body);
    const std::string zip = d.zip();
    Presentation p = load(zip);
    xml::Element* t = p.slides[1].root.find("t");
    ASSERT_NE(t, nullptr);
    // Replacing the children directly bypasses the change tracking; touch(1) below marks the slide
    // as changed and brings its view up to date.
    t->children = {xml::Text{"Changed"}};
    p.touch(1);
    EXPECT_TRUE(p.has_changes());
    auto bytes = p.to_bytes();
    ASSERT_TRUE(bytes) << bytes.error().text();
    // Producing bytes does not count as saving: the flag stays set here and is cleared by the
    // successful save() further down.
    EXPECT_TRUE(p.has_changes());
    const auto before = test_support::stored_entries(zip);
    const auto after = test_support::stored_entries(*bytes);
    ASSERT_EQ(before.size(), after.size());
    // Entries are paired by index, so this also requires the rewritten package to keep the
    // original order of its entries.
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i].name == "ppt/slides/slide2.xml")
            EXPECT_NE(before[i].data, after[i].data);
        else
            EXPECT_EQ(before[i], after[i]) << before[i].name;
    }
    test_support::TempDir dir;
    ASSERT_TRUE(p.save(dir / "out.pptx"));
    EXPECT_FALSE(p.has_changes());
    EXPECT_EQ(p.views[1].shapes.at(0).text(), "Changed");
    // Writing to a file must give the same bytes as the earlier to_bytes() call, since nothing
    // changed in between.
    EXPECT_EQ(test_support::read_file(dir / "out.pptx"), *bytes);
}

TEST(PresentationSave, ReplacesTheFileThroughAFreshSibling) {
    deck::Deck d;
    d.add_slide(1, body);
    Presentation p = load(d.zip());
    p.slides[0].root.find("t")->children = {xml::Text{"Saved"}};
    p.touch(0);
    test_support::TempDir dir;
    const auto target = dir / "deck.pptx";
    test_support::write_file(target, "old");
    // A mode that is unlikely to be the default, so that the check below can tell that the new
    // file took over the old one's permissions.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    // A name planted where a fixed temporary name would go redirects nothing.
    test_support::write_file(dir / "victim", "keep");
    std::filesystem::create_symlink(dir / "victim", dir / "deck.pptx.part");
    ASSERT_TRUE(p.save(target));
    EXPECT_EQ(test_support::read_file(dir / "victim"), "keep");
    EXPECT_EQ(std::filesystem::status(target).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
    // The full listing shows that no temporary file is left behind. It is sorted because directory
    // iteration has no fixed order.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{"deck.pptx", "deck.pptx.part", "victim"}));
    EXPECT_EQ(load(test_support::read_file(target)).views[0].shapes[0].text(), "Saved");
}

TEST(PresentationSave, RefusesNewInconsistencies) {
    deck::Deck d;
    d.add_slide(1, body);
    const std::string zip = d.zip();
    test_support::TempDir dir;
    test_support::write_file(dir / "deck.pptx", zip);

    Presentation p = load(zip);
    // A part removed under its relationship.
    p.package.remove("ppt/theme/theme1.xml");
    p.package.put("ppt/extra.bin", "x");
    // The target is resolved against the slide's folder, so "../extra.bin" means ppt/extra.bin.
    // The part is linked but has no content type.
    p.slides[0].relationships.add("http://x/image", "../extra.bin");
    // The package was edited directly, so the flag has to be set by hand.
    p.changed = true;
    auto saved = p.save(dir / "deck.pptx");
    ASSERT_FALSE(saved);
    // The issues are joined in sorted order, which is why the missing content type comes before
    // the dangling relationship although it was introduced second.
    EXPECT_EQ(deck::message(saved.error()),
              "presentation: refusing to save an inconsistent package: no content type for ppt/extra.bin; "
              "ppt/slideMasters/_rels/slideMaster1.xml.rels points to missing ppt/theme/theme1.xml");
    // A refused save leaves the target file untouched and the changes pending.
    EXPECT_EQ(test_support::read_file(dir / "deck.pptx"), zip);
    EXPECT_TRUE(p.has_changes());
}

TEST(PresentationSave, SlideListAndPruning) {
    deck::Deck d;
    d.add_slide(1, body, deck::rel("rId3", "image", "../media/one.png"));
    d.add_slide(2, body);
    d.parts["ppt/media/one.png"] = "png";
    d.parts["ppt/orphan.png"] = "png";
    Presentation p = load(d.zip());
    // Dropping the only slide that shows the picture prunes it; the orphan stays.
    p.relationships.remove(p.slides[0].relationship_id);
    p.slides.erase(p.slides.begin());
    p.views.erase(p.views.begin());
    p.changed = true;
    auto bytes = p.to_bytes();
    ASSERT_TRUE(bytes) << bytes.error().text();
    auto reloaded = load(*bytes);
    EXPECT_EQ(reloaded.slides.size(), 1u);
    EXPECT_FALSE(reloaded.package.contains("ppt/media/one.png"));
    EXPECT_FALSE(reloaded.package.contains("ppt/slides/slide1.xml"));
    // The orphan was unreachable when the file was loaded; pruning takes only what became
    // unreachable since then.
    EXPECT_TRUE(reloaded.package.contains("ppt/orphan.png"));
    EXPECT_TRUE(reloaded.issues.empty()) << *reloaded.issues.begin();

    // No slides at all: no slide list element.
    reloaded.relationships.remove(reloaded.slides[0].relationship_id);
    reloaded.slides.clear();
    reloaded.views.clear();
    reloaded.changed = true;
    auto empty = reloaded.to_bytes();
    ASSERT_TRUE(empty) << empty.error().text();
    // The element is left out altogether, not written empty.
    EXPECT_EQ(test_support::entry_data(*empty, "ppt/presentation.xml").find("sldIdLst"), std::string::npos);
}

TEST(PresentationSave, SectionsFollowTheSlideOrder) {
    deck::Deck d;
    for (int i = 1; i <= 3; ++i) d.add_slide(i, body);
    d.presentation_extra += "<p:extLst><p:ext uri=\"x\"><p14:sectionLst xmlns:p14=\"urn:p14\">"
                            "<p14:section name=\"A\"><p14:sldIdLst><p14:sldId id=\"256\"/><p14:sldId id=\"257\"/>"
                            "</p14:sldIdLst></p14:section><p14:section name=\"B\"><p14:sldIdLst>"
                            "<p14:sldId id=\"258\"/></p14:sldIdLst></p14:section></p14:sectionLst></p:ext></p:extLst>";
    Presentation p = load(d.zip());
    // Rotating by two turns the ids 256, 257, 258 into 258, 256, 257. The views are rotated in
    // step so that each index still names the same slide.
    std::rotate(p.slides.begin(), p.slides.begin() + 2, p.slides.end());
    std::rotate(p.views.begin(), p.views.begin() + 2, p.views.end());
    p.changed = true;
    auto bytes = p.to_bytes();
    ASSERT_TRUE(bytes) << bytes.error().text();
    const auto root = xml::parse(test_support::entry_data(*bytes, "ppt/presentation.xml")).value();
    const auto lists = root.descendants("section");
    ASSERT_EQ(lists.size(), 2u);
    // Slide 258 now comes first and belongs to section B. The two slides behind it join B as well,
    // since sections must cover the slides in order; A stays in the list with no slides.
    EXPECT_EQ(lists[0]->child("sldIdLst")->to_xml(), "<p14:sldIdLst/>");
    EXPECT_EQ(lists[1]->child("sldIdLst")->to_xml(),
              "<p14:sldIdLst><p14:sldId id=\"258\"/><p14:sldId id=\"256\"/><p14:sldId id=\"257\"/></p14:sldIdLst>");
    const auto order = root.child("sldIdLst")->to_xml();
    // Comparing the positions of the two ids in the text is enough to show that the slide list
    // itself was written in the new order.
    EXPECT_LT(order.find("258"), order.find("256"));
}

TEST(PresentationSave, CopiesAreIndependent) {
    deck::Deck d;
    d.add_slide(1, body);
    const Presentation p = load(d.zip());
    // The copy must own its element trees and views. If it shared them, the edit below would show
    // through in p.
    Presentation copy = p;
    copy.slides[0].root.find("t")->children = {xml::Text{"Other"}};
    copy.touch(0);
    EXPECT_EQ(p.views[0].shapes[0].text(), "Hello");
    EXPECT_FALSE(p.has_changes());
    auto bytes = copy.to_bytes();
    ASSERT_TRUE(bytes) << bytes.error().text();
    EXPECT_EQ(load(*bytes).views[0].shapes[0].text(), "Other");
}

} // namespace
