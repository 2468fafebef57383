// Test-only: a small PPTX written part by part, so each case changes just
// the part it is about (prefixes, relationships, content types).
#pragma once

#include <map>
#include <string>

#include "core/error/core_error.hpp"
#include "tests/support/office_package.hpp"

namespace deck {

// The text a Convert error carries, without the kind's heading.
inline std::string message(const core::CoreError& error) {
    // A null from as_text() means the error has no bare text to give. The full text() stands in
    // then, so a comparison that fails still prints something readable.
    const std::string* text = error.as_text();
    return text != nullptr ? *text : error.text();
}

// Bound to the prefixes p, a and r by tree() and by the hand-written roots below. The shape
// helpers use those prefixes without declaring them, so their output parses only inside such a
// root.
inline const std::string ns_p = "http://schemas.openxmlformats.org/presentationml/2006/main";
inline const std::string ns_a = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline const std::string ns_r = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Ends in a slash because rel() appends the kind directly: "slide" becomes
// ".../relationships/slide".
inline const std::string rel_base = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The target goes in as written and is resolved from the folder of the part that owns the
// relationship, hence "../theme/theme1.xml" in the master's list. Nothing is escaped, so callers
// pass text that is already valid in an attribute.
inline std::string rel(const std::string& id, const std::string& kind, const std::string& target,
                       const std::string& base = rel_base) {
    return "<Relationship Id=\"" + id + "\" Type=\"" + base + kind + "\" Target=\"" + target + "\"/>";
}
// Takes any number of rel() results joined together; ids have to be unique within one such list.
inline std::string rels(const std::string& inner) {
    return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + inner +
           "</Relationships>";
}

// Each shape gets id 2, whatever its name, so tests that check new ids can count on that. An empty
// `ph` makes an ordinary shape, an empty `xfrm` leaves <p:spPr> without a transform, and an empty
// `body` leaves the text without a paragraph.
inline std::string sp(const std::string& name, const std::string& ph, const std::string& xfrm,
                      const std::string& body) {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"" + name + "\"/><p:cNvSpPr/><p:nvPr>" + ph +
           "</p:nvPr></p:nvSpPr><p:spPr>" + xfrm + "</p:spPr><p:txBody><a:bodyPr/><a:lstStyle/>" + body +
           "</p:txBody></p:sp>";
}
inline std::string xfrm(long x, long y, long cx, long cy) {
    return "<a:xfrm><a:off x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/><a:ext cx=\"" +
           std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"/></a:xfrm>";
}
// The text is not escaped; an ampersand or angle bracket has to arrive as an entity.
inline std::string para(const std::string& text) { return "<a:p><a:r><a:t>" + text + "</a:t></a:r></a:p>"; }

// `root` is the element name without its prefix, such as "sld". Two group property elements come
// before the shapes, so the first shape is child 2 of the tree, not child 0. `extra` lands after
// cSld, where a master needs its colour map, layout list and text styles.
inline std::string tree(const std::string& root, const std::string& shapes, const std::string& extra = "") {
    return "<p:" + root + " xmlns:a=\"" + ns_a + "\" xmlns:r=\"" + ns_r + "\" xmlns:p=\"" + ns_p +
           "\"><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
           "<p:grpSpPr/>" +
           shapes + "</p:spTree></p:cSld>" + extra + "</p:" + root + ">";
}

// One master with a theme, one title layout, and the given slides.
struct Deck {
    // Part path to content. A case may add, replace or blank an entry before zip(); a blank one is
    // left out of the package.
    std::map<std::string, std::string> parts;
    // Written after the slide list. The default is 12192000 by 6858000 EMU, 13.33 by 7.5 inches;
    // clearing it gives a deck that states no slide size.
    std::string presentation_extra = "<p:sldSz cx=\"12192000\" cy=\"6858000\"/>";
    // This list, the relationships and the overrides grow together in add_slide(). Text added to
    // just one of them describes a slide that the others do not know.
    std::string slide_list;
    std::string presentation_rels;
    std::string overrides;

    Deck() {
        parts["_rels/.rels"] = rels(rel("rId1", "officeDocument", "ppt/presentation.xml"));
        // Colours that shapes refer to by name end here: the master maps accent1 to accent1, so a
        // shape filled with it reads as 4472C4.
        parts["ppt/theme/theme1.xml"] =
            "<a:theme xmlns:a=\"" + ns_a +
            "\" name=\"T\"><a:themeElements><a:clrScheme name=\"S\">"
            "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1><a:lt1><a:srgbClr val=\"FFFFFF\"/></a:lt1>"
            "<a:dk2><a:srgbClr val=\"44546A\"/></a:dk2><a:lt2><a:srgbClr val=\"E7E6E6\"/></a:lt2>"
            "<a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1><a:accent2><a:srgbClr val=\"ED7D31\"/></a:accent2>"
            "</a:clrScheme></a:themeElements></a:theme>";
        // The title and body frames differ from the layout's, so a test can tell which of the two
        // a slide's placeholder took its position from. Sizes are in hundredths of a point: 4400
        // is 44 pt.
        parts["ppt/slideMasters/slideMaster1.xml"] = tree(
            "sldMaster",
            sp("Title", "<p:ph type=\"title\"/>", xfrm(100, 200, 3000, 400), "") +
                sp("Body", "<p:ph type=\"body\" idx=\"1\"/>", xfrm(100, 900, 3000, 2000), ""),
            "<p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\"/>"
            "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/></p:sldLayoutIdLst>"
            "<p:txStyles><p:titleStyle><a:lvl1pPr algn=\"ctr\"><a:defRPr sz=\"4400\"/></a:lvl1pPr></p:titleStyle>"
            "<p:bodyStyle><a:lvl1pPr><a:defRPr sz=\"2800\"/></a:lvl1pPr><a:lvl2pPr><a:defRPr sz=\"2400\"/>"
            "</a:lvl2pPr></p:bodyStyle><p:otherStyle><a:lvl1pPr><a:defRPr sz=\"1800\"/></a:lvl1pPr></p:otherStyle>"
            "</p:txStyles>");
        // rId1 has to be the layout, because the master's sldLayoutId refers to it by that id.
        parts["ppt/slideMasters/_rels/slideMaster1.xml.rels"] =
            rels(rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") +
                 rel("rId2", "theme", "../theme/theme1.xml"));
        // Written out rather than built with tree(), which has no room for the type attribute or
        // the name on cSld. The body placeholder has no transform, so its frame has to come from
        // the master's body, 100, 900, 3000, 2000.
        parts["ppt/slideLayouts/slideLayout1.xml"] =
            "<p:sldLayout xmlns:a=\"" + ns_a + "\" xmlns:r=\"" + ns_r + "\" xmlns:p=\"" + ns_p +
            "\" type=\"obj\"><p:cSld name=\"Title and Content\"><p:spTree>"
            "<p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>" +
            sp("Title", "<p:ph type=\"title\"/>", xfrm(500, 600, 7000, 800), "") +
            sp("Body", "<p:ph idx=\"1\"/>", "",
               "") +
            "</p:spTree></p:cSld></p:sldLayout>";
        parts["ppt/slideLayouts/_rels/slideLayout1.xml.rels"] =
            rels(rel("rId1", "slideMaster", "../slideMasters/slideMaster1.xml"));
    }

    // Call order sets the slide order, while `n` sets the names and ids, so each call needs its
    // own `n`; a repeat would overwrite the part and list its id twice. Slide 1 gets relationship
    // rId11 and slide id 256, the lowest the format allows. Ids in `extra_rels` start at rId2,
    // since rId1 is the layout.
    void add_slide(int n, const std::string& shapes, const std::string& extra_rels = "") {
        const std::string id = "rId" + std::to_string(10 + n);
        const std::string part = "slides/slide" + std::to_string(n) + ".xml";
        slide_list += "<p:sldId id=\"" + std::to_string(255 + n) + "\" r:id=\"" + id + "\"/>";
        presentation_rels += rel(id, "slide", part);
        parts["ppt/" + part] = tree("sld", shapes);
        parts["ppt/slides/_rels/slide" + std::to_string(n) + ".xml.rels"] =
            rels(rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") + extra_rels);
        overrides += "<Override PartName=\"/ppt/" + part +
                     "\" ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.slide+xml\"/>";
    }

    // Works on a copy, so a deck can be zipped, changed and zipped again. The presentation, its
    // relationships and the content types are built here from the collected strings, and replace
    // anything stored in `parts` under those three names.
    test_support::Entries entries() const {
        auto all = parts;
        all["ppt/presentation.xml"] =
            "<p:presentation xmlns:a=\"" + ns_a + "\" xmlns:r=\"" + ns_r + "\" xmlns:p=\"" + ns_p +
            "\"><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst>" +
            (slide_list.empty() ? "" : "<p:sldIdLst>" + slide_list + "</p:sldIdLst>") + presentation_extra +
            "</p:presentation>";
        all["ppt/_rels/presentation.xml.rels"] =
            rels(rel("rId1", "slideMaster", "slideMasters/slideMaster1.xml") + presentation_rels);
        // There is no default for jpeg, so inserting one has to add it. Parts without an override
        // fall back to the plain xml type.
        all["[Content_Types].xml"] =
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Default Extension=\"png\" ContentType=\"image/png\"/>" +
            overrides + "</Types>";
        test_support::Entries out;
        // The content types go first and the rest follows in path order, which keeps the entry
        // order the same from run to run.
        out.emplace_back("[Content_Types].xml", all["[Content_Types].xml"]);
        for (auto& [name, bytes] : all)
            if (name != "[Content_Types].xml" && !bytes.empty()) out.emplace_back(name, bytes);
        return out;
    }
    std::string zip() const { return test_support::zip_of(entries()); }
};

} // namespace deck
