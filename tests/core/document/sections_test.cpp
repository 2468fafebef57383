// Where each section of a document starts after its top-level blocks are
// edited: whole blocks put in or taken out, and text edits of a flow.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/document/edit.hpp"
#include "core/document/model.hpp"
#include "core/document/section_pages.hpp"

namespace core::document {
namespace {

// A section told apart by its page width.
Section wide(float width) {
    Section section;
    section.page.width = width;
    return section;
}

// Each section by width with the index of its first block.
struct Placed {
    float width = 0;
    std::size_t start = 0;
    friend bool operator==(const Placed&, const Placed&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints as "200@3"
// instead of raw bytes.
void PrintTo(const Placed& p, std::ostream* out) { *out << p.width << "@" << p.start; }

// Pairs the sections with their starts. section_starts() leaves out the first section, which
// begins at 0, so section k takes entry k - 1.
std::vector<Placed> placed(const Document& document) {
    std::vector<Placed> out;
    const auto starts = document.section_starts();
    const auto sections = document.sections();
    for (std::size_t k = 0; k < sections.size(); ++k)
        out.push_back({sections[k]->page.width, k == 0 ? 0 : starts[k - 1]});
    return out;
}

// Four sections of two blocks each: widths 100, 200, 300 and the last 400.
Document four_sections() {
    Document document;
    for (int i = 0; i < 8; ++i)
        document.blocks.emplace_back(Paragraph::plain(std::to_string(i)));
    // Each earlier section stores the index just past its last block, so the first holds blocks 0
    // and 1. The last section stores no end and runs to the end of the document.
    document.earlier_sections = {{wide(100), 2}, {wide(200), 4}, {wide(300), 6}};
    document.section = wide(400);
    return document;
}

// Each case applies one splice to the same four sections, whose ends are 2, 4 and 6. Ends beyond
// the splice shift by inserted minus removed, and a section left without blocks by a removal goes
// away, except the last, which remains even in an empty document.
TEST(SectionEnds, FollowTheBlocksAroundThem) {
    struct Case {
        const char* name;
        // Position of the first block touched, then how many blocks go out and how many come in
        // there.
        Splice splice;
        std::vector<Placed> sections;
    };
    // The edges decide most cases. An insertion at 2 is exactly at the first end and belongs to
    // the section before it, so {2, 0, 2} moves that end to 4. Replacing block 2 by two keeps the
    // end at 2, as both halves belong to the second section. For {1, 4, 1} blocks 1 to 4 go, and
    // with them the whole second section; the first end becomes 1, the joined block goes to the
    // third section, and its end moves from 6 to 3.
    const Case cases[] = {
        {"insert at the start", {0, 0, 1}, {{100, 0}, {200, 3}, {300, 5}, {400, 7}}},
        {"insert at a section's end joins it", {2, 0, 2}, {{100, 0}, {200, 4}, {300, 6}, {400, 8}}},
        {"insert after the last end", {7, 0, 1}, {{100, 0}, {200, 2}, {300, 4}, {400, 6}}},
        {"insert at the end", {8, 0, 1}, {{100, 0}, {200, 2}, {300, 4}, {400, 6}}},
        {"a block changed in place", {3, 1, 1}, {{100, 0}, {200, 2}, {300, 4}, {400, 6}}},
        {"remove within a section", {0, 1, 0}, {{100, 0}, {200, 1}, {300, 3}, {400, 5}}},
        {"remove a section's first block", {2, 1, 0}, {{100, 0}, {200, 2}, {300, 3}, {400, 5}}},
        {"remove a section's last block", {1, 1, 0}, {{100, 0}, {200, 1}, {300, 3}, {400, 5}}},
        {"last block split in two", {1, 1, 2}, {{100, 0}, {200, 3}, {300, 5}, {400, 7}}},
        {"first block split in two", {2, 1, 2}, {{100, 0}, {200, 2}, {300, 5}, {400, 7}}},
        {"remove across one end", {1, 2, 0}, {{100, 0}, {200, 1}, {300, 2}, {400, 4}}},
        {"join across one end", {1, 2, 1}, {{100, 0}, {200, 1}, {300, 3}, {400, 5}}},
        {"join across two ends", {1, 4, 1}, {{100, 0}, {300, 1}, {400, 3}}},
        {"join a whole section with the next", {0, 3, 1}, {{200, 0}, {300, 2}, {400, 4}}},
        {"remove a whole section", {2, 2, 0}, {{100, 0}, {300, 2}, {400, 4}}},
        {"remove from the start across an end", {0, 2, 0}, {{200, 0}, {300, 2}, {400, 4}}},
        {"remove at the end", {6, 2, 0}, {{100, 0}, {200, 2}, {300, 4}, {400, 6}}},
        {"remove everything", {0, 8, 0}, {{400, 0}}},
        {"replace everything", {0, 8, 3}, {{400, 0}}},
    };
    for (const auto& c : cases) {
        Document document = four_sections();
        // This moves only the ends. The blocks are resized to match afterwards, and their content
        // does not matter, because placed() reads widths and indexes alone.
        document.move_section_ends(c.splice);
        // Removed is subtracted before inserted is added, which stays in range because no case
        // removes more than the eight blocks there are.
        const std::size_t count = document.blocks.size() - c.splice.removed + c.splice.inserted;
        document.blocks.resize(count, Paragraph{});
        EXPECT_EQ(placed(document), c.sections) << c.name;
    }
}

TEST(SectionEnds, ReadAsTheirBoundsWhereTheyAreOutOfOrder) {
    Document document;
    document.blocks.resize(4, Paragraph{});
    // The second ends before the first: it holds no block, and keeps none.
    document.earlier_sections = {{wide(100), 3}, {wide(200), 1}};
    document.section = wide(400);
    // The second end reads as 3, the same as the first. One block put in front moves both to 4, so
    // the empty section and the last one start together.
    document.move_section_ends({0, 0, 1});
    document.blocks.emplace_back(Paragraph{});
    EXPECT_EQ(placed(document), (std::vector<Placed>{{100, 0}, {200, 4}, {400, 4}}));
    // Taking the first one's last block takes the empty one's end with it.
    document.move_section_ends({3, 1, 0});
    document.blocks.pop_back();
    EXPECT_EQ(placed(document), (std::vector<Placed>{{100, 0}, {400, 3}}));
}

// Three sections of two paragraphs each, one flow:
// "One a\nOne b\nTwo a\nTwo b\nThree a\nThree b", the paragraph ends at 5,
// 11 (the first section's), 17, 23 (the second's) and 31.
Document three_sections() {
    Document document = Document::from_paragraphs({Paragraph::plain("One a"), Paragraph::plain("One b"),
                                                   Paragraph::plain("Two a"), Paragraph::plain("Two b"),
                                                   Paragraph::plain("Three a"), Paragraph::plain("Three b")});
    // Ends count blocks, not characters: two paragraphs in each of the first two sections, and the
    // rest in the last.
    document.earlier_sections = {{wide(100), 2}, {wide(200), 4}};
    document.section = wide(300);
    return document;
}

// Each section by width with its first paragraph's text.
std::vector<std::pair<float, std::string>> firsts(const Document& document) {
    std::vector<std::pair<float, std::string>> out;
    for (const auto& [width, start] : placed(document)) {
        // A section may start at the very end of the document, where there is no block to read.
        // That case, and a block that is not a paragraph, gives "?".
        const auto* paragraph = start < document.blocks.size() ? std::get_if<Paragraph>(&document.blocks[start]) : nullptr;
        out.emplace_back(width, paragraph ? paragraph->text() : "?");
    }
    return out;
}

// Runs text edits on the flow, collects the splices they note, and moves the section ends by them.
// A case checks two things, because a paragraph added at the end of a section changes no first
// paragraph and shows only in the block count.
TEST(SectionEnds, FollowTextEditsOfTheFlow) {
    using Edit = std::function<void(std::vector<Paragraph>&, edit::Splices*)>;
    using Firsts = std::vector<std::pair<float, std::string>>;
    struct Case {
        const char* name;
        Edit edit;
        Firsts sections;
        // Blocks in the first section that is left, which equals the start of the second one. When
        // the first section is deleted, this counts the blocks of its successor.
        std::size_t first_section_blocks;
    };
    const RunStyle plain;
    const std::vector<Paragraph> fragment{Paragraph::plain("X"), Paragraph::plain("Y"), Paragraph::plain("Z")};
    const Firsts same{{100, "One a"}, {200, "Two a"}, {300, "Three a"}};
    // Position 11 is after "One b" and still in the first section; 12 is before "Two a" and in the
    // second. So Enter at 11 gives the first section a third block, while Enter at 12 puts the
    // empty paragraph in the second. Deleting 8 to 14 joins "On" and "o a" into "Ono a", which
    // belongs to the section where the deletion ended. Deleting 8 to 27 also swallows the second
    // section whole, so "Onee a" opens the third. An end of 100 is past the 39 characters of the
    // flow and is cut to them.
    const Case cases[] = {
        {"typing at a section's end", [&](auto& p, auto* s) { edit::insert(p, 11, "!", plain, s); }, same, 2},
        {"enter at a section's end stays in it", [&](auto& p, auto* s) { edit::insert(p, 11, "\n", plain, s); }, same, 3},
        {"enter at a section's start", [&](auto& p, auto* s) { edit::insert(p, 12, "\n", plain, s); },
         {{100, "One a"}, {200, ""}, {300, "Three a"}}, 2},
        {"lines typed at the start", [&](auto& p, auto* s) { edit::insert(p, 0, "a\nb\n", plain, s); },
         {{100, "a"}, {200, "Two a"}, {300, "Three a"}}, 4},
        {"split at a section's end", [&](auto& p, auto* s) { edit::split_at(p, 11, s); }, same, 3},
        {"a paste in the first section", [&](auto& p, auto* s) { edit::insert_fragment(p, 3, fragment, s); },
         {{100, "OneX"}, {200, "Two a"}, {300, "Three a"}}, 4},
        {"delete a paragraph of a section", [&](auto& p, auto* s) { edit::delete_range(p, 0, 6, s); },
         {{100, "One b"}, {200, "Two a"}, {300, "Three a"}}, 1},
        {"delete within the last section", [&](auto& p, auto* s) { edit::delete_range(p, 33, 100, s); }, same, 2},
        {"delete a section's last paragraph and its end",
         [&](auto& p, auto* s) { edit::delete_range(p, 6, 12, s); }, {{100, "One a"}, {200, "Two a"}, {300, "Three a"}}, 1},
        {"delete across one end", [&](auto& p, auto* s) { edit::delete_range(p, 8, 14, s); },
         {{100, "One a"}, {200, "Ono a"}, {300, "Three a"}}, 1},
        {"delete across two ends", [&](auto& p, auto* s) { edit::delete_range(p, 8, 27, s); },
         {{100, "One a"}, {300, "Onee a"}}, 1},
        {"delete a whole section with its end", [&](auto& p, auto* s) { edit::delete_range(p, 12, 24, s); },
         {{100, "One a"}, {300, "Three a"}}, 2},
        {"delete from the start across an end", [&](auto& p, auto* s) { edit::delete_range(p, 0, 14, s); },
         {{200, "o a"}, {300, "Three a"}}, 2},
        {"replace across an end with lines", [&](auto& p, auto* s) { edit::replace(p, 8, 14, "X\nY", plain, s); },
         {{100, "One a"}, {200, "OnX"}, {300, "Three a"}}, 1},
        {"replace every match", [&](auto& p, auto* s) { edit::replace_all_with(p, "a\nOne", "a\n\nOne", {}, s); },
         {{100, "One a"}, {200, "Two a"}, {300, "Three a"}}, 3},
    };
    for (const auto& c : cases) {
        Document document = three_sections();
        edit::Splices splices;
        // The edit sees the paragraphs starting at block 0 as one flow, and what it leaves there
        // replaces them in the document. Only then are the noted splices applied, in the order
        // they were noted.
        ASSERT_TRUE(edit::with_flow(document.blocks, 0, [&](std::vector<Paragraph>& flow) { c.edit(flow, &splices); }));
        for (const auto& splice : splices)
            document.move_section_ends(splice);
        EXPECT_EQ(firsts(document), c.sections) << c.name;
        const auto starts = document.section_starts();
        // starts has no entry when a single section is left, so the first entry is read only if
        // there is one.
        EXPECT_EQ(starts.empty() ? 0 : starts[0], c.first_section_blocks) << c.name;
    }
}

// A splice is noted only when the number of paragraphs can change, so these edits leave section
// ends alone.
TEST(SectionEnds, AnEditWithinOneParagraphNotesNoSplice) {
    auto paragraphs = std::vector<Paragraph>{Paragraph::plain("ab"), Paragraph::plain("cd")};
    edit::Splices splices;
    edit::insert(paragraphs, 1, "x", {}, &splices);
    edit::delete_range(paragraphs, 0, 2, &splices);
    // The flow is now "b" and "cd", so position 4 is its end. A fragment of one paragraph merges
    // into "cd" and adds no block.
    edit::insert_fragment(paragraphs, 4, std::vector<Paragraph>{Paragraph::plain("y")}, &splices);
    EXPECT_TRUE(splices.empty());
    edit::insert(paragraphs, 0, "\n", {}, &splices);
    // One paragraph out and two in at index 0.
    EXPECT_EQ(splices, (edit::Splices{{0, 1, 2}}));
}


// A section told apart by its header.
Section headed(const std::string& header, bool first_page = false) {
    Section section;
    section.bands.header = {Paragraph::plain(header)};
    // The first-page header differs in text from the main one, and its presence alone is what
    // header_of() reports.
    if (first_page)
        section.first = HeaderFooter{{Paragraph::plain(header + " first")}, {}};
    return section;
}

// A short name to compare sections by: the first header paragraph, "-" without a header, and
// "+first" when the section has its own first page.
std::string header_of(const Section& section) {
    std::string out = section.bands.header.empty() ? "-" : section.bands.header.front().text();
    if (section.first)
        out += "+first";
    return out;
}

// Where the sections a paged format's reader finds start their pages, as
// LibreOffice lays them out: "P" a page break, "t" a paragraph, "e" an empty one.
TEST(SectionPages, ASectionGoingOnOnThePageTakesItOverAtItsPageBreak) {
    // One section as the reader gives it: its end is the index after its last block, and
    // continuous means it goes on without starting a page of its own.
    struct Read {
        std::string header;
        std::size_t end;
        bool continuous;
        bool first_page = false;
    };
    struct Case {
        const char* name;
        std::string blocks;
        std::vector<Read> read;
        std::vector<std::pair<std::string, std::size_t>> earlier;  // header, end
        std::string last;
        // Indexes into the sections read, for those whose bands found no page to begin on.
        std::vector<std::size_t> unplaced;
    };
    // In "ttPt" the second section begins at block 1 in mid-page, so its header can only start
    // with the page break at block 2. The first section is therefore stretched to end at 2. With
    // no page break, as in "tt", the first section keeps everything and index 1 is reported as
    // unplaced. In "tPtt" the break lies in the earlier section, but only its closing paragraph
    // follows, so the later section starts at that break, at 1. In "tPtet" text stands between the
    // break and the closing paragraph, so the break does not count.
    const Case cases[] = {
        {"sections on pages of their own", "ttt", {{"A", 1, false}, {"B", 2, false}, {"C", 3, false}}, {{"A", 1}, {"B", 2}}, "C", {}},
        {"the same bands join", "tt", {{"A", 1, false}, {"A", 2, true}}, {}, "A", {}},
        {"other bands without a page break begin no page", "tt", {{"A", 1, false}, {"B", 2, true}}, {}, "A", {1}},
        {"other bands begin at the page break", "ttPt", {{"A", 1, false}, {"B", 4, true}}, {{"A", 2}}, "B", {}},
        {"a first page there is not its own", "tPt", {{"A", 1, false}, {"B", 3, true, true}}, {{"A", 1}}, "B", {}},
        {"a page break before the section's closing paragraph counts", "tPtt", {{"A", 3, false}, {"B", 4, true}}, {{"A", 1}}, "B", {}},
        {"so does one before empty paragraphs", "tPeet", {{"A", 4, false}, {"B", 5, true}}, {{"A", 1}}, "B", {}},
        {"text after the page break keeps it the section's before", "tPtet", {{"A", 4, false}, {"B", 5, true}}, {}, "A", {1}},
        {"the page break that began the section before counts not", "Pet", {{"A", 2, false}, {"B", 3, true}}, {}, "A", {1}},
        {"joined ones go on to the next own page", "ttPtt",
         {{"A", 1, false}, {"A", 2, true}, {"B", 4, true}, {"C", 5, false}}, {{"A", 2}, {"B", 4}}, "C", {}},
        {"the first one's first page stays", "tt", {{"A", 1, false, true}, {"A", 2, true}}, {}, "A+first", {}},
    };
    for (const auto& c : cases) {
        std::vector<Block> blocks;
        // Each letter becomes one block, so the ends in a case are also positions in its string.
        for (char kind : c.blocks) {
            if (kind == 'P')
                blocks.emplace_back(PageBreak{});
            else if (kind == 'e')
                blocks.emplace_back(Paragraph{});
            else
                blocks.emplace_back(Paragraph::plain("text"));
        }
        std::vector<ReadSection> read;
        for (const auto& r : c.read)
            read.push_back(ReadSection{headed(r.header, r.first_page), r.end, r.continuous});
        // The blocks are only needed to look for page breaks and text around the section ends; the
        // sections themselves are moved in and come back inside the result.
        auto placed = place_sections(std::move(read), blocks);
        std::vector<std::pair<std::string, std::size_t>> earlier;
        for (const auto& e : placed.earlier)
            earlier.emplace_back(header_of(e.section), e.end);
        EXPECT_EQ(earlier, c.earlier) << c.name;
        EXPECT_EQ(header_of(placed.last), c.last) << c.name;
        EXPECT_EQ(placed.unplaced, c.unplaced) << c.name;
    }
}

} // namespace
} // namespace core::document
