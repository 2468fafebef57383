// Footnote labels resolved into notes, in the order of their definitions.
#include <gtest/gtest.h>

#include "core/document/note_labels.hpp"

namespace core::document {
namespace {

Block paragraph_with(std::vector<Run> runs) {
    Paragraph p;
    p.runs = std::move(runs);
    return p;
}

// Notes are numbered by first definition, and labels that are referenced but never defined follow
// with empty notes.
TEST(NoteLabels, NumbersNotesByDefinitionThenUndefinedReferences) {
    NoteLabels labels;
    std::vector<Block> blocks;
    Table table;
    // This reference is requested before the others although its table stands second in the
    // blocks. Ghost therefore gets note 3 and FN1 note 4.
    table.rows.push_back(Row{{Cell{{Paragraph{{labels.reference("ghost")}}}, 1, std::nullopt}}, std::nullopt});
    blocks.push_back(paragraph_with({labels.reference("fn1"), labels.reference("fn2"), labels.reference("FN1")}));
    blocks.push_back(std::move(table));
    // Text pushed before the first definition belongs to no note and is dropped.
    labels.push(Paragraph::plain("before any definition"));
    labels.define("fn2");
    labels.push(Paragraph::plain("two"));
    labels.define("fn1");
    labels.push(Paragraph::plain("one"));
    // Defining a label again reopens its note, so the new paragraph is appended to fn2 and no
    // sixth note appears.
    labels.define("fn2");
    labels.push(Paragraph::plain("two again"));
    labels.define("unused");
    EXPECT_TRUE(labels.is_defined("fn1"));
    EXPECT_FALSE(labels.is_defined("ghost"));

    // This atom did not come from reference(), so resolve must clear its number.
    document::Run stray = Run::note_atom(99);
    blocks.push_back(paragraph_with({stray}));
    // Resolving consumes the labels and rewrites the note numbers inside the blocks, including
    // those in table cells.
    std::vector<Note> notes = std::move(labels).resolve(blocks);

    ASSERT_EQ(notes.size(), 5u);  // fn2, fn1, unused, then ghost and FN1 in label order
    EXPECT_EQ(notes[0].paragraphs.size(), 2u);
    EXPECT_EQ(notes[0].paragraphs[1].text(), "two again");
    EXPECT_EQ(notes[1].paragraphs.at(0).text(), "one");
    EXPECT_TRUE(notes[2].paragraphs.empty());
    EXPECT_TRUE(notes[3].paragraphs.empty());
    const auto& runs = std::get<Paragraph>(blocks[0]).runs;
    EXPECT_EQ(runs[0].note, 1u);
    EXPECT_EQ(runs[1].note, 0u);
    EXPECT_EQ(runs[2].note, 4u);  // labels differing in case are different labels
    EXPECT_EQ(std::get<Table>(blocks[1]).rows[0].cells[0].paragraphs[0].runs[0].note, 3u);
    EXPECT_FALSE(std::get<Paragraph>(blocks[2]).runs[0].note);
}

} // namespace
} // namespace core::document
