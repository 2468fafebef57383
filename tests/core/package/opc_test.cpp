/*
 * Checks how parts in an Open Packaging file are named, linked and typed. The path functions are
 * tested first, because Relationships uses them to find its own part and to turn targets into part
 * names. Relationships and ContentTypes follow the same course: load from a Package, query or edit
 * the tree in memory, then save back. An edit reaches the package only on save, and a loaded part
 * that was not changed is not rewritten. Small XML constants with deliberate oddities supply the
 * input.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/package/content_types.hpp"
#include "core/package/part_names.hpp"
#include "core/package/relationships.hpp"
#include "core/package/xml.hpp"

namespace core::document::opc {
namespace {

using package::Package;

// Serves both directions. In the relative_target test the target field holds a part name and part
// holds the expected relative path.
struct ResolveCase {
    std::string_view dir, target, part;
};

TEST(PartNames, ResolveTargetFoldsSegments) {
    // A leading slash ignores the folder, and empty and dot segments vanish. In ../../x.xml the
    // first step leaves word and the second has nothing left to leave, so it is ignored. Percent
    // signs, # and ? are kept as they are, neither decoded nor cut off.
    const ResolveCase cases[] = {
        {"word", "../customXml/item1.xml", "customXml/item1.xml"},
        {"word", "/word/media/a.png", "word/media/a.png"},
        {"word", "../../x.xml", "x.xml"},
        {"", "./a/../b.xml", "b.xml"},
        {"word", "media//a.png", "word/media/a.png"},
        {"word", "a%20b#c?d", "word/a%20b#c?d"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolve_target(c.dir, c.target), c.part) << c.dir << " + " << c.target;
}

TEST(PartNames, RelativeTargetClimbsOutOfTheDirectory) {
    // From ppt/slides to ppt/media/image1.png the shared ppt is skipped, one step climbs out of
    // slides, and media/image1.png follows. A target equal to the folder itself gives an empty
    // path.
    const ResolveCase cases[] = {
        {"ppt/slides", "ppt/media/image1.png", "../media/image1.png"},
        {"word", "word/media/image1.png", "media/image1.png"},
        {"", "/a//b.xml", "a/b.xml"},
        {"word", "word", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(relative_target(c.dir, c.target), c.part) << c.dir << " -> " << c.target;
}

TEST(PartNames, RelationshipsPathAndItsInverse) {
    EXPECT_EQ(relationships_path(""), "_rels/.rels");
    EXPECT_EQ(relationships_path("word/document.xml"), "word/_rels/document.xml.rels");
    EXPECT_EQ(relationships_path("document.xml"), "_rels/document.xml.rels");
    // An empty string is a real answer here, the package itself, so a path that is no
    // relationships part must give nullopt instead.
    EXPECT_EQ(source_of_relationships("_rels/.rels"), "");
    EXPECT_EQ(source_of_relationships("word/_rels/document.xml.rels"), "word/document.xml");
    EXPECT_EQ(source_of_relationships("_rels/document.xml.rels"), "document.xml");
    EXPECT_EQ(source_of_relationships("/_rels/x.rels"), "x");
    EXPECT_EQ(source_of_relationships("word/document.xml"), std::nullopt);
    // Both the .rels ending and a folder named exactly _rels are needed; this path and the next
    // each lack the folder.
    EXPECT_EQ(source_of_relationships("word/rels/a.rels"), std::nullopt);
    EXPECT_EQ(source_of_relationships("a.rels"), std::nullopt);
}

TEST(PartNames, DirectoryKindAndRelativeTo) {
    EXPECT_EQ(directory("word/media/a.png"), "word/media");
    EXPECT_EQ(directory("a.xml"), "");
    EXPECT_EQ(kind_of("http://x/relationships/styles"), "styles");
    EXPECT_EQ(kind_of("styles"), "styles");
    EXPECT_EQ(relative_to("word", "word/media/a.png"), "media/a.png");
    // A shared prefix counts only up to a slash, so wordx is not taken to lie under word.
    EXPECT_EQ(relative_to("word", "wordx/a"), "wordx/a");
    EXPECT_EQ(relative_to("word", "word"), "word");
}

// Besides two internal entries and one external link, the part holds an Other element with the id
// rId4 and a Relationship with no id. Both must survive editing without disturbing lookups or the
// choice of ids. The id rId3 is left free on purpose.
constexpr std::string_view document_rels = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="../media/a.png"/><Other Id="rId4"/><Relationship Id="rId5" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" Target="https://example.org/" TargetMode="External"/><Relationship Type="x" Target="no-id.xml"/></Relationships>)";

Package package_with(std::string_view name, std::string_view bytes) {
    Package package;
    package.put(name, std::string(bytes));
    return package;
}

TEST(Relationships, LoadQueriesAndLeavesAnUnchangedPartAlone) {
    auto package = package_with("word/_rels/document.xml.rels", document_rels);
    auto rels = Relationships::load(package, "word/document.xml");
    ASSERT_TRUE(rels) << rels.error().text();
    EXPECT_EQ(rels->path(), "word/_rels/document.xml.rels");
    EXPECT_EQ(rels->dir(), "word");
    EXPECT_EQ(rels->target("rId1"), "word/styles.xml");
    // The target ../media/a.png climbs out of word, so the part sits at the top level.
    EXPECT_EQ(rels->target("rId2"), "media/a.png");
    EXPECT_EQ(rels->target("rId5"), std::nullopt) << "external";
    EXPECT_EQ(rels->external("rId5"), "https://example.org/");
    EXPECT_EQ(rels->external("rId1"), std::nullopt) << "internal";
    EXPECT_EQ(rels->by_kind("styles"), "word/styles.xml");
    EXPECT_EQ(rels->by_type("http://schemas.openxmlformats.org/officeDocument/2006/relationships/image"), "media/a.png");
    // Counts rId1 and rId2; the external link and the entry with no id are left out.
    EXPECT_EQ(rels->internal_targets().size(), 2u);

    Package target = package_with("word/_rels/document.xml.rels", document_rels);
    rels->save(target);
    // The declaration and the odd entries must come through byte for byte.
    EXPECT_EQ(**target.read("word/_rels/document.xml.rels"), document_rels);
}

TEST(Relationships, InsertTakesTheFirstFreeIdAndWritesOnSave) {
    auto package = package_with("word/_rels/document.xml.rels", document_rels);
    auto rels = *Relationships::load(package, "word/document.xml");
    // The numbers 1, 2 and 5 are taken, so the first gap is 3. The next call may use 4, because
    // the element holding rId4 is not a Relationship.
    EXPECT_EQ(rels.add("t", "a.xml"), "rId3");
    EXPECT_EQ(rels.add_part("t", "word/media/b.png"), "rId4") << "only Relationship entries hold ids";
    EXPECT_EQ(rels.target("rId4"), "word/media/b.png");
    EXPECT_EQ(rels.link("https://example.org/"), "rId5");
    // Addresses are compared with regard to case, so this is a new link. Asking again finds it and
    // adds nothing.
    EXPECT_EQ(rels.link("https://EXAMPLE.org/"), "rId6");
    EXPECT_EQ(rels.link("https://EXAMPLE.org/"), "rId6");
    EXPECT_TRUE(rels.remove("rId4"));
    EXPECT_FALSE(rels.remove("rId99"));
    // retarget takes a part name, and the entry must resolve back to that same name whatever
    // relative form it is stored in.
    rels.retarget("rId1", "word/theme/styles2.xml");
    EXPECT_EQ(rels.target("rId1"), "word/theme/styles2.xml");
    rels.save(package);
    auto again = *Relationships::load(package, "word/document.xml");
    // The reloaded tree must match the edited one, so nothing is lost between the tree and the
    // bytes.
    EXPECT_EQ(again.root(), rels.root());
    EXPECT_EQ(again.external("rId6"), "https://EXAMPLE.org/");
}

// Links and ids are looked up in an index of the entries; every way the
// entries change must reach it.
TEST(Relationships, LookupsFollowEveryChangeToTheEntries) {
    auto package = package_with("word/_rels/document.xml.rels", document_rels);
    auto rels = *Relationships::load(package, "word/document.xml");
    std::vector<std::string> ids;
    for (int i = 0; i < 200; ++i)
        ids.push_back(rels.link(fmt::format("https://example.org/{}", i)));
    EXPECT_EQ(ids.front(), "rId3");
    // The 200 links fill 3, 4 and then 6 to 203, stepping over 5.
    EXPECT_EQ(ids.back(), "rId203") << "rId5 is taken";
    EXPECT_EQ(rels.link("https://example.org/7"), ids[7]);
    EXPECT_EQ(rels.link("https://example.org/"), "rId5") << "the link the part held";

    // Index 7 holds rId11. Once removed, its address must leave the index and its number must be
    // free, so the same link gets rId11 back. With that gap filled, the next free number is 204.
    ASSERT_TRUE(rels.remove(ids[7]));
    EXPECT_EQ(rels.link("https://example.org/7"), ids[7]) << "made again in the id it freed";
    EXPECT_EQ(rels.add("t", "a.xml"), "rId204");

    // Assigning through root_mut replaces the entries without going through add or remove, so
    // later lookups must not trust what was indexed before.
    rels.root_mut() = Relationships::parse("word/document.xml", document_rels)->root();
    EXPECT_EQ(rels.link("https://example.org/7"), "rId3") << "the replaced entries are gone";
    EXPECT_EQ(rels.link("https://example.org/"), "rId5");
}

TEST(Relationships, MissingPartIsEmptyAndWrittenOnlyAfterAChange) {
    Package package;
    auto rels = Relationships::load(package, "");
    ASSERT_TRUE(rels);
    EXPECT_EQ(rels->path(), "_rels/.rels");
    // A set loaded from a missing part counts as unchanged, so saving it must not create an empty
    // part.
    rels->save(package);
    EXPECT_FALSE(package.contains("_rels/.rels"));
    EXPECT_EQ(rels->insert("t", "word/document.xml", false), "rId1");
    rels->save(package);
    // The exact bytes are checked: an internal entry carries no TargetMode, and the target is
    // stored relative to the package root.
    EXPECT_EQ(**package.read("_rels/.rels"),
              std::string(xml::declaration) + "\n<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
              "relationships\"><Relationship Id=\"rId1\" Type=\"t\" Target=\"word/document.xml\"/></Relationships>");
    Package fresh;
    // A set made with empty is meant to exist, so it is written even with no entries, unlike one
    // loaded from a missing part.
    Relationships::empty("word/header1.xml").save(fresh);
    EXPECT_TRUE(fresh.contains("word/_rels/header1.xml.rels"));
}

TEST(Relationships, BrokenPartFailsTheLoad) {
    auto package = package_with("_rels/.rels", "<Relationships>");
    auto rels = Relationships::load(package, "");
    // Broken XML must not be taken for a missing part, or the next save could replace it with an
    // empty set.
    ASSERT_FALSE(rels);
    EXPECT_EQ(*rels.error().as_text(), "malformed xml: unclosed element");
}

// The last two overrides name the same part in different case, so lookups and removal have to deal
// with a double entry.
constexpr std::string_view content_types_xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="png" ContentType="image/png"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="doc+xml"/><Override PartName="/word/Extra.xml" ContentType="a"/><Override PartName="/WORD/EXTRA.XML" ContentType="b"/></Types>)";

// The local package is gone when this returns, so the tests work on what ContentTypes itself
// keeps.
ContentTypes loaded_types() {
    auto package = package_with(content_types_part, content_types_xml);
    auto types = ContentTypes::load(package);
    EXPECT_TRUE(types && *types);
    return std::move(**types);
}

TEST(ContentTypes, LookupsIgnoreAsciiCase) {
    auto types = loaded_types();
    EXPECT_EQ(types.default_type("PNG"), "image/png");
    // Part names are given without the leading slash that PartName carries in the XML, and the
    // capital D must not matter.
    EXPECT_EQ(types.override_type("word/Document.xml"), "doc+xml");
    EXPECT_EQ(types.type_of("word/document.xml"), "doc+xml") << "the Override wins over the xml Default";
    EXPECT_EQ(types.type_of("word/styles.xml"), "application/xml");
    EXPECT_EQ(types.type_of("word/noextension"), std::nullopt);
    // The dot belongs to the folder name, so the file has no extension; searching the whole path
    // for a dot would take v2/file as one.
    EXPECT_EQ(types.type_of("dir.v2/file"), std::nullopt);
}

TEST(ContentTypes, EnsureAddsOnlyMissingEntries) {
    auto types = loaded_types();
    // PNG matches the png entry already there, so the other type offered is ignored and the part
    // stays unchanged.
    types.ensure_default("PNG", "image/other");
    types.ensure_override("word/document.xml", "other");
    EXPECT_FALSE(types.dirty());
    types.ensure_default("jpeg", "image/jpeg");
    types.ensure_override("word/styles.xml", "styles+xml");
    EXPECT_TRUE(types.dirty());
    // Five entries were loaded and two were added, so the new override sits last, at index 6.
    EXPECT_EQ(types.root().children.size(), 7u);
    EXPECT_EQ(types.root().children[6].element()->to_xml(),
              "<Override PartName=\"/word/styles.xml\" ContentType=\"styles+xml\"/>");
}

TEST(ContentTypes, RemoveOverrideDropsEveryMatch) {
    auto types = loaded_types();
    // A removal that matches nothing must not mark the part as changed, or the next save would
    // rewrite it for no reason.
    EXPECT_FALSE(types.remove_override("word/none.xml"));
    EXPECT_FALSE(types.dirty());
    EXPECT_TRUE(types.remove_override("word/extra.xml"));
    EXPECT_TRUE(types.dirty());
    // Both spellings of the extra part go, leaving 5 - 2 = 3 entries.
    EXPECT_EQ(types.root().children.size(), 3u);
}

TEST(ContentTypes, UnchangedPartIsNotRewrittenAndMissingPartIsAbsent) {
    auto package = package_with(content_types_part, content_types_xml);
    auto types = ContentTypes::load(package);
    ASSERT_TRUE(types && *types);
    // The target starts empty, so a save that wrote anything would show up as a new part.
    Package target;
    (*types)->save(target);
    EXPECT_FALSE(target.contains(content_types_part));
    Package empty;
    auto none = ContentTypes::load(empty);
    // A missing part is no error: the load succeeds and holds nothing, which callers can tell
    // apart from a part that failed to parse.
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
}

} // namespace
} // namespace core::document::opc
