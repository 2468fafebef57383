/*
 * Checks where a document is cut into pieces that can be handled separately: between the children
 * of the root's largest child. The small cases compare the text of each piece, and the large one
 * compares offsets with positions noted while the document was being built. Input that offers no
 * usable cut must give no result at all.
 */
#include "core/package/xml_cuts.hpp"

#include <fmt/format.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace core::document::xml {
namespace {

// The pieces a cut makes, each as its own bytes.
std::vector<std::string> pieces(std::string_view bytes, const Cuts& cuts) {
    std::vector<std::string> out;
    // The head is where the first piece starts, the tail is where the last one ends, and the
    // offsets between them are the cuts, so n cuts make n + 1 pieces. Markup outside head and tail
    // belongs to no piece.
    auto from = cuts.head;
    for (const auto at : cuts.at) {
        out.emplace_back(bytes.substr(from, at - from));
        from = at;
    }
    out.emplace_back(bytes.substr(from, cuts.tail - from));
    return out;
}

// The piece field is the least size in bytes that a piece must reach before a cut is made after
// it.
struct CutCase {
    const char* name;
    std::string xml;
    std::size_t piece;
    std::vector<std::string> pieces; // empty: no cuts
};

TEST(XmlCuts, CutsBetweenTheChildrenOfTheLargestChild) {
    // Cuts fall only where a child element starts, so comments, instructions and white space stay
    // with the piece before them. With a size of 12, one eight-byte paragraph is too short and two
    // make 16, so five paragraphs give 16, 16 and 8 bytes; the last piece may fall short. In the
    // white space case the head lies right after the opening tag, making the leading "\n " a piece
    // of its own.
    const std::vector<CutCase> cases = {
        {"every child", "<d><b><p>1</p><p>2</p><t/><p>3</p></b></d>", 1, {"<p>1</p>", "<p>2</p>", "<t/>", "<p>3</p>"}},
        {"pieces of at least the size asked", "<d><b><p>1</p><p>2</p><p>3</p><p>4</p><p>5</p></b></d>", 12,
         {"<p>1</p><p>2</p>", "<p>3</p><p>4</p>", "<p>5</p>"}},
        {"the largest child of the root", "<d><h><p>a</p><p>b</p></h><b><p>one</p><p>two</p></b><f/></d>", 1,
         {"<p>one</p>", "<p>two</p>"}},
        {"markup that looks like tags stays inside its child",
         R"(<d><b><p a=">" c='<x/>'>1</p><!-- <p> --><p><![CDATA[</p><p>]]></p><?pi </b> ?><p>3</p></b></d>)", 1,
         {R"(<p a=">" c='<x/>'>1</p><!-- <p> -->)", "<p><![CDATA[</p><p>]]></p><?pi </b> ?>", "<p>3</p>"}},
        {"a prolog and white space", "<?xml version=\"1.0\"?>\n<!-- c --><d>\n <b>\n <p/>\n <p/>\n</b>\n</d>\n", 1,
         {"\n ", "<p/>\n ", "<p/>\n"}},
        {"nothing to cut in one child", "<d><b><p>1<q/><q/></p></b></d>", 1, {}},
        {"a document type", "<!DOCTYPE d><d><b><p/><p/></b></d>", 1, {}},
        {"an empty root", "<d/>", 1, {}},
        {"an unclosed tag", "<d><b><p/><p", 1, {}},
        {"an unclosed comment", "<d><b><p/><p/><!-- </b></d>", 1, {}},
        {"an end tag before the root", "</d><d><b><p/><p/></b></d>", 1, {}},
        {"no markup", "text", 1, {}},
        {"nothing", "", 1, {}},
    };
    for (const auto& c : cases) {
        const auto cuts = child_cuts(c.xml, c.piece);
        if (c.pieces.empty()) {
            EXPECT_FALSE(cuts) << c.name;
            continue;
        }
        ASSERT_TRUE(cuts) << c.name;
        EXPECT_EQ(pieces(c.xml, *cuts), c.pieces) << c.name;
    }
}

// A document of a few MiB is walked in stretches side by side; markup that
// runs across where one stretch ends must not mislead the next.
TEST(XmlCuts, LargeDocumentsCutAsTheirChildrenLie) {
    // The fixed seed and the plain remainder, used instead of a library distribution, give the
    // same document on each run and platform.
    std::mt19937 random(9);
    const std::vector<std::string> kinds = {
        "<p><r><t>plain text of a paragraph</t></r></p>",
        R"(<p a=">" b='<x/>'><r><t>quoted</t></r></p>)",
        "<tbl><tr><tc><p><t>cell</t></p></tc></tr></tbl>",
        "<sectPr/>",
        "<p><t><![CDATA[</p><p> in a section]]></t></p>",
        "<p><!-- </p><p> in a comment --><t>x</t></p>",
        "<p><?pi </body> ?><t>y</t></p>",
    };
    for (const bool long_markup : {false, true}) {
        // The small head element has children too, so the cuts must still be found in the far
        // larger body.
        std::string xml = "<?xml version=\"1.0\"?><doc><head><p/><p/></head><body>";
        std::vector<std::size_t> starts;
        while (xml.size() < (std::size_t{3} << 20)) {
            // The start is noted before the child is appended, and white space is added after it,
            // so the white space counts towards the earlier piece.
            starts.push_back(xml.size());
            // Roughly one child in 500 becomes a comment of 40000 "<" characters, long enough to
            // lie across a boundary between stretches with nothing but misleading tag openers
            // around it.
            if (long_markup && random() % 500 == 0)
                xml += "<p><!-- " + std::string(40000, '<') + " --></p>";
            else
                xml += kinds[random() % kinds.size()];
            if (random() % 3 == 0)
                xml += "\n  ";
        }
        // Taken before the closing tags are appended, so it marks the end of the body's content.
        const auto tail = xml.size();
        xml += "</body><foot/></doc>\n<!-- trailing -->";
        for (const std::size_t piece : {std::size_t{1}, std::size_t{4096}, std::size_t{100000}}) {
            std::vector<std::size_t> expected;
            auto last = starts.front();
            // The expected cuts come from a greedy walk: a child starts a new piece once the
            // distance from the last cut reaches the size. With a size of 1 that is each child but
            // the first, whose distance is 0.
            for (const auto start : starts)
                if (start - last >= piece) {
                    expected.push_back(start);
                    last = start;
                }
            const auto cuts = child_cuts(xml, piece);
            ASSERT_TRUE(cuts) << long_markup << " " << piece;
            EXPECT_EQ(cuts->head, starts.front()) << long_markup << " " << piece;
            EXPECT_EQ(cuts->tail, tail) << long_markup << " " << piece;
            EXPECT_EQ(cuts->at, expected) << long_markup << " " << piece;
        }
    }
}

} // namespace
} // namespace core::document::xml
