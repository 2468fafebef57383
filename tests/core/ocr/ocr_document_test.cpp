/*
 * Checks the document that collects page texts from recognition or from a file's own text layer.
 * Pages arrive by index, texts can be replaced as a whole and undone once, and the document keeps
 * track of unsaved work and of pages still missing. Word boxes matter separately from text: a
 * document can be complete and still have no layers to write.
 */
#include "core/ocr/ocr_document.hpp"

#include <gtest/gtest.h>

using namespace core::ocr;

namespace {
// One word box goes with the text, which is what sets a recognised page apart from one filled by
// receive_text_layer().
OcrPage recognised(std::string text) {
    OcrPage page;
    page.text = std::move(text);
    page.words = {{"w", 1, 1, 1, 1, 90, 1, 1, 1}};
    return page;
}
} // namespace

TEST(CleanText, DropsFormFeedsAndTrailingSpace) {
    // A form feed goes even between letters, while leading blanks stay.
    EXPECT_EQ(clean_text("a\fb \n\t "), "ab");
    EXPECT_EQ(clean_text("  x"), "  x");
    EXPECT_EQ(clean_text(" \n\u00a0"), "");
}

TEST(OcrDocument, FullTextJoinsNonBlankPages) {
    OcrDocument document(4);
    document.pages()[0].text = " A ";
    document.pages()[1].text = "";
    document.pages()[2].text = "\n";
    document.pages()[3].text = "B";
    EXPECT_EQ(document.full_text(), "A\n\nB");
    EXPECT_TRUE(document.has_text());
}

TEST(OcrDocument, UndoesOneReplacement) {
    OcrDocument document(2);
    document.receive(0, recognised("bir"));
    document.receive_text_layer(1, "ikki\f");
    EXPECT_TRUE(document.has_unsaved_changes()) << "a recognised page is unsaved work";
    document.mark_saved();
    EXPECT_FALSE(document.has_unsaved_changes());
    document.receive_text_layer(1, "ikki");
    EXPECT_FALSE(document.has_unsaved_changes()) << "the file's own text is no new work";
    // One text for two pages is refused and leaves nothing to undo.
    document.replace_texts({"only one"});
    EXPECT_FALSE(document.undo());
    document.replace_texts({"бир", "икки"});
    // This replaces the undo step too, so undo() returns to "бир", not to "bir".
    document.replace_texts({"BIR", "IKKI"});
    EXPECT_TRUE(document.has_unsaved_changes());
    EXPECT_TRUE(document.undo());
    EXPECT_EQ(document.texts(), (std::vector<std::string>{"бир", "икки"}));
    EXPECT_FALSE(document.undo());
    document.replace_texts({"x", "y"});
    // A newly received page drops the undo step, which would otherwise bring back texts from
    // before it.
    document.receive(0, recognised("new"));
    EXPECT_FALSE(document.undo());
    EXPECT_EQ(document.texts(), (std::vector<std::string>{"new", "y"}));
    document.mark_saved();
    // Equal texts are no change, so the document stays saved.
    document.replace_texts({"new", "y"});
    EXPECT_FALSE(document.has_unsaved_changes());
}

TEST(OcrDocument, TracksSourcesAndStatus) {
    OcrDocument document(5);
    // Index 5 is one past the last of five pages and is ignored.
    document.receive(5, recognised("ignored"));
    document.pages()[3].status = PageStatus::Waiting;
    document.pages()[4].status = PageStatus::Waiting;
    document.receive(3, recognised("three"));
    // Pages still waiting when a run ends go back to Pending; finished ones stay Done.
    document.settle();
    EXPECT_EQ(document.pages()[3].status, PageStatus::Done);
    EXPECT_EQ(document.pages()[4].status, PageStatus::Pending);
    EXPECT_EQ(document.missing(), (std::vector<std::size_t>{0, 1, 2, 4}));
    for (std::size_t i : {0, 1, 4})
        document.receive(i, recognised("r"));
    // Text without word boxes completes the document but gives layers() nothing to place.
    document.receive_text_layer(2, "layer");
    EXPECT_TRUE(document.is_complete());
    EXPECT_FALSE(document.layers());
    document.receive(2, recognised("r"));
    ASSERT_TRUE(document.layers());
    EXPECT_EQ(document.layers()->size(), 5u);
    EXPECT_FALSE(OcrDocument(0).is_complete());
}
