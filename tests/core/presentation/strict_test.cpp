// A deck in Strict's vocabulary reads as its Transitional twin does, and
// what an edit adds to it speaks Strict.
#include <gtest/gtest.h>

#include "core/presentation/presentation.hpp"
#include "tests/core/presentation/deck_fixture.hpp"
#include "tests/support/strict_package.hpp"

namespace {

using namespace core::document;
using presentation::Presentation;

// Slide 0 has two placeholders that pass no frame of their own, and its second shape, index 1,
// carries a list level and a theme colour. Slide 1 has a placed box that ends in an empty
// paragraph.
deck::Deck two_slides() {
    deck::Deck d;
    d.add_slide(1, deck::sp("T", "<p:ph type=\"ctrTitle\"/>", "", deck::para("Hello")) +
                       deck::sp("B", "<p:ph idx=\"1\"/>", "",
                                "<a:p><a:pPr lvl=\"1\"/><a:r><a:rPr><a:solidFill><a:schemeClr val=\"accent2\"/>"
                                "</a:solidFill></a:rPr><a:t>Point</a:t></a:r></a:p>"));
    d.add_slide(2, deck::sp("Box", "", deck::xfrm(1, 2, 3, 4), deck::para("a") + "<a:p/>"));
    return d;
}

test_support::Entries strict_entries(const deck::Deck& d) {
    auto entries = d.entries();
    // The names are bound by reference, so the text is rewritten in the local copy; part names
    // stay, and both packages have the same layout.
    for (auto& [name, text] : entries)
        text = test_support::strict_names(text);
    return entries;
}

TEST(PresentationStrict, ReadsAsItsTransitionalTwin) {
    const auto d = two_slides();
    auto plain = Presentation::from_bytes(d.zip());
    auto twin = Presentation::from_bytes(test_support::zip_of(strict_entries(d)));
    ASSERT_TRUE(plain) << plain.error().text();
    ASSERT_TRUE(twin) << twin.error().text();
    // Without a count and a known text, the comparisons below would also pass if both readers had
    // found nothing.
    ASSERT_EQ(plain->views.size(), 2u);
    EXPECT_EQ(plain->views[0].shapes.at(1).text(), "Point");
    EXPECT_EQ(twin->views, plain->views);
    EXPECT_EQ(twin->layouts(), plain->layouts());
    EXPECT_EQ(twin->slide_size, plain->slide_size);
    EXPECT_EQ(twin->unsupported(), plain->unsupported());
}

TEST(PresentationStrict, WhatAnEditAddsSpeaksStrict) {
    auto twin = Presentation::from_bytes(test_support::zip_of(strict_entries(two_slides())));
    ASSERT_TRUE(twin) << twin.error().text();
    // two_slides passes no notes relationship for this slide, so the text needs markup that the
    // deck did not bring along.
    ASSERT_TRUE(twin->set_notes(0, "spoken"));
    auto saved = twin->to_bytes();
    ASSERT_TRUE(saved) << saved.error().text();
    for (const auto& stored : test_support::stored_entries(*saved)) {
        if (stored.name == "[Content_Types].xml")
            continue;
        // Each string stops before the year that follows in a full namespace, so it matches any
        // name below it; officeDocument also covers the relationship types.
        for (std::string_view transitional : {"http://schemas.openxmlformats.org/presentationml",
                                              "http://schemas.openxmlformats.org/drawingml",
                                              "http://schemas.openxmlformats.org/officeDocument"})
            EXPECT_EQ(stored.data.find(transitional), std::string::npos) << stored.name << "\n" << stored.data;
    }
    // Reading the saved bytes back shows that the notes are still found under their Strict names.
    auto again = Presentation::from_bytes(*saved);
    ASSERT_TRUE(again) << again.error().text();
    EXPECT_EQ(again->views.at(0).notes, "spoken");
}

} // namespace
