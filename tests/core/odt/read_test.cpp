/*
 * Reads small OpenDocument texts and compares the resulting document model with what the markup
 * should give: blocks, runs, lists, tables, notes, revisions, images and the page section. A
 * typical case puts markup into Parts, wraps it with flat() or zipped(), passes it to read() and
 * opens the result with value(). Blocks and runs are then picked by position, so the indices in
 * the expectations follow the order of the markup, and an element added in the middle shifts those
 * after it. Many cases also check the native or wrapper markup, which holds what the model has no
 * field for. The tests share no state.
 */
#include <gtest/gtest.h>

#include "core/package/package_helpers.hpp"
#include "core/package/xml.hpp"
#include "tests/core/odt/odt_fixture.hpp"

namespace core::document::odt {
namespace {

using odt_fixture::flat;
using odt_fixture::paragraph_at;
using odt_fixture::plain;
using odt_fixture::read;

TEST(OdtRead, BothFormsAndTheirFailures) {
    auto body = R"(<text:p>Hello</text:p>)";
    // A byte order mark, two line feeds and two spaces stand before the XML declaration, where
    // strict XML allows only the mark. The reader has to recognise the flat form all the same.
    auto flat_text = "\xEF\xBB\xBF\n\n  " + std::string(core::document::xml::declaration) + "\n" + flat({.body = body});
    auto document = read(flat_text).value();
    EXPECT_EQ(plain(paragraph_at(document, 0)), "Hello");
    ASSERT_TRUE(document.source);
    // The source is the input byte for byte, with the mark and the blank lines in front still
    // there.
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(document.source->data()), document.source->span().size()), flat_text);
    EXPECT_EQ(document.origin, DocFormat::Odt);

    // A package without styles.xml is accepted, and so is a content.xml whose root is the flat
    // office:document instead of office:document-content.
    auto without_styles = test_support::zip_of({{"mimetype", "application/vnd.oasis.opendocument.text"},
                                                {"content.xml", flat({.body = body})}});
    EXPECT_EQ(plain(paragraph_at(read(without_styles).value(), 0)), "Hello");

    // The messages are searched for as part of the error text. Empty input counts as a broken
    // package, whereas "<a" looks like markup and fails as XML. The two conversion errors name the
    // missing piece: the content.xml entry, or the office:text element inside the body.
    const struct {
        std::string input;
        std::string_view message;
    } failures[] = {
        {test_support::zip_of({{"styles.xml", "<a/>"}}), "conversion error: not an opendocument text: missing content.xml"},
        {"<office:document><office:body/></office:document>", "conversion error: not an opendocument text: missing office:text"},
        {"PK\x03\x04junk", "broken package"},
        {"", "broken package"},
        {"<a", "malformed xml"},
    };
    for (const auto& f : failures) {
        auto result = read(f.input);
        // Has to stop the test here, since error() on the next line is for a failed result only.
        ASSERT_FALSE(result) << f.input;
        EXPECT_NE(result.error().text().find(f.message), std::string::npos) << result.error().text();
    }
}

TEST(OdtRead, WhiteSpaceCollapsesAndCountsAreCapped) {
    // Leading white space goes, and each later stretch becomes one space, even at the end: "  word
    // \n  second  " gives "word second ". Spaces from text:s do not collapse with their
    // neighbours, so one typed, three counted and one typed make five. A missing count means one
    // and a count of 0 adds nothing. A count of 10000 is honoured, but 4000000000 falls back to a
    // single space instead of filling memory.
    const struct {
        std::string_view markup;
        std::string_view text;
    } cases[] = {
        {"  word \n  second  ", "word second "},
        {"a <text:s text:c=\"3\"/> b", "a     b"},
        {"a<text:s text:c=\"0\"/> b", "a b"},
        {"a<text:s/>b", "a b"},
        {"a<text:s text:c=\"4000000000\"/>b", "a b"},
        {"a<text:s text:c=\"10000\"/>b", ""},
        {"a<text:tab/>b<text:line-break/>c", "a\tb\u2028c"},
        {"a<text:soft-page-break/>b", "ab"},
    };
    for (const auto& c : cases) {
        auto document = read(flat({.body = "<text:p>" + std::string(c.markup) + "</text:p>"})).value();
        auto text = plain(paragraph_at(document, 0));
        // A case without an expected text is checked by length alone: 10000 spaces with the a and
        // the b make 10002.
        if (c.text.empty()) {
            EXPECT_EQ(text.size(), 10002u) << c.markup;
        } else {
            EXPECT_EQ(text, c.text) << c.markup;
        }
    }
}

TEST(OdtRead, HeadingsListsAndRoles) {
    // Headings with a level too deep, zero and missing come first, then two styled paragraphs, a
    // nested list with a header, and a list without a style.
    auto document =
        read(flat({.body = R"(<text:h text:outline-level="5">deep</text:h><text:h text:outline-level="0">zero</text:h><text:h>none</text:h>)"
                           R"(<text:p text:style-name="P1">quote</text:p><text:p text:style-name="Text_20_body">body</text:p>)"
                           R"(<text:list text:style-name="L1"><text:list-item><text:p>one</text:p><text:list><text:list-item><text:p>two</text:p></text:list-item></text:list></text:list-item>)"
                           R"(<text:list-header><text:p>header</text:p></text:list-header></text:list>)"
                           R"(<text:list><text:list-item><text:p>plain</text:p></text:list-item></text:list>)",
                   .automatic = R"(<style:style style:name="P1" style:family="paragraph" style:parent-style-name="Quotations"><style:paragraph-properties fo:text-align="center"/></style:style>)"
                                R"(<text:list-style style:name="L1"><text:list-level-style-number text:level="1"/><text:list-level-style-number text:level="2"/></text:list-style>)",
                   .styles = R"(<style:style style:name="Quotations" style:family="paragraph"/><style:style style:name="Text_20_body" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/></style:style>)"}))
            .value();
    // Three headings, two paragraphs, the items one and two, the list header and the last item:
    // lists add no block of their own.
    ASSERT_EQ(document.blocks.size(), 9u);
    // Level 5 is cut to 3, the role the model gives it.
    EXPECT_EQ(paragraph_at(document, 0).format.role, Role::heading(3));
    EXPECT_TRUE(paragraph_at(document, 0).native);  // keeps its own level 5
    // A level of 0 is raised to 1, and a missing level also means 1.
    EXPECT_EQ(paragraph_at(document, 1).format.role, Role::heading(1));
    EXPECT_EQ(paragraph_at(document, 2).format.role, Role::heading(1));
    // A heading without a level loses nothing when read as level 1, so no markup is kept for it.
    EXPECT_FALSE(paragraph_at(document, 2).native);
    // The role comes from the parent, Quotations, and the centring from the automatic style P1.
    // The model holds both, so nothing native remains.
    EXPECT_EQ(paragraph_at(document, 3).format.role, Role::quote());
    EXPECT_EQ(paragraph_at(document, 3).format.align, Align::Center);
    EXPECT_FALSE(paragraph_at(document, 3).native);
    // Centring that belongs to a common style is not copied into the paragraph's own format. The
    // paragraph keeps native markup instead, unlike the one before it.
    EXPECT_EQ(paragraph_at(document, 4).format.align, Align::Left);
    EXPECT_TRUE(paragraph_at(document, 4).native);
    EXPECT_EQ(paragraph_at(document, 5).format.list, (ListItem{ListKind::Numbered, 0}));
    // The inner list names no style and takes over L1 from the list around it, whose second level
    // is numbered.
    EXPECT_EQ(paragraph_at(document, 6).format.list, (ListItem{ListKind::Numbered, 1}));
    // A list header belongs to the list but has no number, so it is read as a plain paragraph.
    EXPECT_FALSE(paragraph_at(document, 7).format.list);
    // With no list style to say otherwise, an item is a bullet.
    EXPECT_EQ(paragraph_at(document, 8).format.list, (ListItem{ListKind::Bullet, 0}));
}

// What the source shows: the number's style and marker, a list's own start,
// a list that carries on another's count and one that begins again.
TEST(OdtRead, ListNumbersAsTheSourceShowsThem) {
    auto item = [](std::string_view text) { return "<text:list-item><text:p>" + std::string(text) + "</text:p></text:list-item>"; };
    // The items become blocks 0 to 2, 4 to 6 and 8 to 10, with the plain paragraphs at 3 and 7.
    // Style S needs the raw string delimiter x, because its suffix attribute contains a
    // parenthesis followed by a quote, which would end a plain raw string.
    auto document = read(flat({.body = R"(<text:list xml:id="a" text:style-name="R">)" + item("I") + item("II") + item("III") + "</text:list>"
                                       + "<text:p>between</text:p>"
                                       + R"(<text:list text:continue-numbering="true" text:style-name="R">)" + item("IV") + item("V") + "</text:list>"
                                       + R"(<text:list text:style-name="R">)" + item("again I") + "</text:list><text:p>gap</text:p>"
                                       + R"(<text:list text:continue-list="a" text:style-name="R">)" + item("IV too")
                                       + R"(<text:list-item text:start-value="9"><text:p>IX</text:p></text:list-item></text:list>)"
                                       + R"(<text:list text:style-name="S">)" + item("7)") + "</text:list>",
                               .automatic = R"(<text:list-style style:name="R"><text:list-level-style-number text:level="1" style:num-format="I" style:num-suffix="."/></text:list-style>)"
                                            R"x(<text:list-style style:name="S"><text:list-level-style-number text:level="1" style:num-format="A" style:num-prefix="(" style:num-suffix=")" text:start-value="7"/></text:list-style>)x"}))
                        .value();
    // A paragraph without a list gives a default item, so a wrong case fails on the comparison and
    // not on an empty optional.
    auto list = [&](std::size_t i) { return paragraph_at(document, i).format.list.value_or(ListItem{}); };
    // The third member is an explicit start; nullopt means that the item simply counts on. The
    // suffix "." leaves the marker at its default.
    const ListItem roman{ListKind::Numbered, 0, std::nullopt, NumberStyle::UpperRoman};
    EXPECT_EQ(list(0), roman);
    EXPECT_EQ(list(2), roman);
    // The first list ended at three, so continue-numbering makes this one begin at 4. The start is
    // written out on the first item only; the next, V, counts on by itself.
    EXPECT_EQ(list(4), (ListItem{ListKind::Numbered, 0, 4, NumberStyle::UpperRoman}));
    EXPECT_EQ(list(5), roman);
    // This list follows V directly and has the same style. Only the explicit start of 1 tells it
    // apart from a sixth item.
    EXPECT_EQ(list(6), (ListItem{ListKind::Numbered, 0, 1, NumberStyle::UpperRoman}));
    // The number continues list "a", which ended at 3, and not the lists read in between, which
    // would have given 6 or 2.
    EXPECT_EQ(list(8), (ListItem{ListKind::Numbered, 0, 4, NumberStyle::UpperRoman}));
    // A start value on the item itself overrides the running count, which would have been 5.
    EXPECT_EQ(list(9), (ListItem{ListKind::Numbered, 0, 9, NumberStyle::UpperRoman}));
    // The start of 7 comes from the list style's level. Prefix and suffix are joined around the
    // number's place, %1, into one marker text.
    EXPECT_EQ(list(10), (ListItem{ListKind::Numbered, 0, 7, NumberStyle::UpperLetter, "(%1)"}));
}

TEST(OdtRead, BreaksRulesAndKeptBlocks) {
    // P1 asks for a page break on both sides, R is an empty paragraph whose border comes only from
    // its parent style, and then come a section and a table of contents.
    auto document = read(flat({.body = R"(<text:p text:style-name="P1">a</text:p><text:p text:style-name="R"/>)"
                                       R"(<text:section><text:p>in section</text:p></text:section>)"
                                       R"(<text:table-of-content><text:index-body><text:p>entry</text:p></text:index-body></text:table-of-content>)",
                               .automatic = R"(<style:style style:name="P1" style:family="paragraph"><style:paragraph-properties fo:break-before="page" fo:break-after="page"/></style:style>)"
                                            R"(<style:style style:name="R" style:family="paragraph" style:parent-style-name="Rule"/>)",
                               .styles = R"(<style:style style:name="Rule" style:family="paragraph"><style:paragraph-properties fo:border-bottom="0.5pt solid #000000"/></style:style>)"}))
                        .value();
    // Break, paragraph a, break, rule, the section's paragraph and the index. A break in a
    // paragraph style becomes a block of its own, before or after the paragraph.
    ASSERT_EQ(document.blocks.size(), 6u);
    EXPECT_TRUE(std::holds_alternative<PageBreak>(document.blocks[0]));
    EXPECT_TRUE(std::holds_alternative<PageBreak>(document.blocks[2]));
    // An empty paragraph with a bottom border is read as a rule. The border has to be looked up
    // through the common styles, since R sets nothing itself.
    EXPECT_TRUE(std::holds_alternative<Rule>(document.blocks[3]));
    // The section leaves no block behind; its paragraph moves up to the top level.
    EXPECT_EQ(plain(paragraph_at(document, 4)), "in section");
    // An index is kept whole as one block, with the text of its body for display.
    EXPECT_EQ(std::get<Native>(document.blocks[5]).text, "entry");
    // The title template in the index's source is not on the page; the title in its body is.
    auto index = read(flat({.body = R"(<text:illustration-index text:name="I"><text:illustration-index-source text:caption-sequence-name="Abbildung">)"
                                    R"(<text:index-title-template>Abbildungsverzeichnis</text:index-title-template></text:illustration-index-source>)"
                                    R"(<text:index-body><text:index-title><text:p>Abbildungsverzeichnis</text:p></text:index-title><text:p>Abbildung 1: Bild</text:p></text:index-body></text:illustration-index>)"}))
                     .value();
    EXPECT_EQ(std::get<Native>(index.blocks.at(0)).text, "Abbildungsverzeichnis\nAbbildung 1: Bild");
}

TEST(OdtRead, TablesWithSpansHeadersAndRepeats) {
    // The rows sit directly in the table, in a header group and in a row group, and all have to
    // end up in one list in document order. The repeats, spans and covered cells include counts
    // that cannot be taken literally.
    auto document =
        read(flat({.body = R"(<table:table table:name="T"><table:table-column table:number-columns-repeated="3"/>)"
                           R"(<table:table-header-rows><table:table-row><table:table-cell><text:p>h</text:p></table:table-cell></table:table-row></table:table-header-rows>)"
                           R"(<table:table-row-group><table:table-row><table:table-cell table:number-columns-spanned="2"><text:p>wide</text:p></table:table-cell><table:covered-table-cell/><table:table-cell><text:p>x</text:p></table:table-cell></table:table-row></table:table-row-group>)"
                           R"(<table:table-row table:number-rows-repeated="2"><table:covered-table-cell><text:p>orphan</text:p></table:covered-table-cell><table:table-cell table:number-columns-spanned="0" table:number-columns-repeated="2"/></table:table-row>)"
                           R"(<table:table-row table:number-rows-repeated="99999999"><table:table-cell><table:table><table:table-row><table:table-cell/></table:table-row></table:table></table:table-cell></table:table-row>)"
                           R"(</table:table>)"}))
            .value();
    const auto& table = std::get<Table>(document.blocks.at(0));
    // One header row, one grouped row, two from the repeat of 2, and one from the repeat of
    // 99999999, which is too large and counts as a single row.
    ASSERT_EQ(table.rows.size(), 5u);
    // The covered cell lies under the span of 2 and is dropped, leaving "wide" and "x": 2 + 1
    // columns.
    EXPECT_EQ(table.rows[1].cells.size(), 2u);
    EXPECT_EQ(table.rows[1].cells[0].span, 2u);
    EXPECT_EQ(table.rows[1].cells[1].span, 1u);
    // Here no span reaches the covered cell, so it is read as a cell and its text survives. The
    // repeat of 2 adds two more, and their span of 0 is raised to 1.
    EXPECT_EQ(table.rows[2].cells.size(), 3u);
    EXPECT_EQ(table.rows[2].cells[0].text(), "orphan");
    EXPECT_EQ(table.rows[2].cells[1].span, 1u);
    EXPECT_EQ(table.rows[3], table.rows[2]);
    // A table inside a cell has no place in the model, so it becomes a single native run in one
    // paragraph.
    ASSERT_EQ(table.rows[4].cells[0].paragraphs.size(), 1u);
    EXPECT_TRUE(table.rows[4].cells[0].paragraphs[0].runs.at(0).native);
    ASSERT_TRUE(table.native);
    // The flat row list loses the grouping, so the kept markup has to retain the header rows
    // element.
    EXPECT_NE(table.native->xml.find("<table:table-header-rows><table:table-row>"), std::string::npos);
    // Repeated rows and cells are written out one by one in the kept markup too. The column's
    // repeat of 3 is not what this looks for.
    EXPECT_EQ(table.native->xml.find("repeated=\"2\""), std::string::npos);
}

TEST(OdtRead, InlineContent) {
    // One paragraph holds every kind of inline element under test, and each gives one run in the
    // order written. The bookmark marks at both ends give none, so the bold text is run 0 and the
    // picture run 10.
    auto document = read(flat({.body =
        R"(<text:p><text:bookmark-start text:name="b"/>)"
        R"(<text:span text:style-name="T1">bold</text:span><text:span text:style-name="T2">kept</text:span>)"
        R"(<text:a xlink:type="simple" xlink:href="http://x/">link</text:a><text:a xlink:href="http://y/" office:target-frame-name="_top">framed</text:a>)"
        R"(<text:note text:id="n1" text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>note</text:p></text:note-body></text:note>)"
        R"(<text:note text:note-class="endnote"><text:note-citation>i</text:note-citation><text:note-body><text:p>end</text:p></text:note-body></text:note>)"
        R"(<office:annotation office:name="c1"><dc:creator>Ann</dc:creator><dc:date>2024-01-01T00:00:00</dc:date><text:p>one</text:p><text:p>two</text:p></office:annotation>)"
        R"(<text:page-number text:select-page="current">3</text:page-number><text:page-number text:select-page="current" style:num-format="i">iii</text:page-number><text:page-count/>)"
        R"(<draw:frame svg:width="1in"><draw:image xlink:href="http://remote/p.png"/></draw:frame><text:bookmark-end text:name="b"/></text:p>)",
        .automatic = R"(<style:style style:name="T1" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>)"
                     R"(<style:style style:name="T2" style:family="text"><style:text-properties fo:font-size="80%"/></style:style>)"}))
                        .value();
    const auto& runs = paragraph_at(document, 0).runs;
    // Covers the plain indexing of runs 0 to 9 below; run 10 is read with at(), which checks for
    // itself.
    ASSERT_GE(runs.size(), 10u);
    EXPECT_EQ(runs[0].text, "bold");
    EXPECT_TRUE(runs[0].style.bold);
    // Bold fits the run's style completely, so the span around it need not be kept.
    EXPECT_FALSE(runs[0].wrapper);
    EXPECT_EQ(runs[1].text, "kept");
    // A size of 80% is relative and has no field in the model, so the span stays as the run's
    // wrapper.
    ASSERT_TRUE(runs[1].wrapper);
    EXPECT_EQ(runs[2].style.link, Symbol("http://x/"));
    // The link type "simple" carries nothing the model would lose, so it alone is no reason for a
    // wrapper.
    EXPECT_FALSE(runs[2].wrapper);
    EXPECT_EQ(runs[3].style.link, Symbol("http://y/"));
    ASSERT_TRUE(runs[3].wrapper);
    EXPECT_NE(runs[3].wrapper->xml.find("target-frame-name"), std::string::npos);
    // The run holds an index into the document's notes, and the note's paragraphs are stored
    // there.
    EXPECT_EQ(runs[4].note, 0u);
    ASSERT_EQ(document.notes.size(), 1u);
    EXPECT_EQ(document.notes[0].paragraphs.at(0).runs.at(0).text, "note");
    EXPECT_TRUE(runs[5].native);  // the endnote stays whole
    // Endnotes go into a list of their own, which leaves the footnote alone in notes. The mark is
    // the citation text as written.
    ASSERT_EQ(document.endnotes.size(), 1u);
    EXPECT_EQ(document.endnotes[0].mark, "i");
    EXPECT_EQ(document.endnotes[0].paragraphs.at(0).text(), "end");
    EXPECT_EQ(runs[6].comment, 0u);
    ASSERT_EQ(document.comments.size(), 1u);
    EXPECT_EQ(document.comments[0].author, "Ann");
    // The annotation's paragraphs are joined with a line feed into one text.
    EXPECT_EQ(document.comments[0].text, "one\ntwo");
    EXPECT_EQ(runs[7].field, Field::Page);
    ASSERT_TRUE(runs[7].native);  // the number it shows is kept
    EXPECT_EQ(runs[7].native->text, "3");
    // The number format does not change the kind of field; it survives in the native markup.
    EXPECT_EQ(runs[8].field, Field::Page);
    EXPECT_TRUE(runs[8].native);
    EXPECT_EQ(runs[9].field, Field::NumPages);
    // The remote picture is linked to, never fetched.
    EXPECT_EQ(runs.at(10).image, 0u);
    ASSERT_EQ(document.images.size(), 1u);
    EXPECT_TRUE(document.images[0].linked_only());
    EXPECT_EQ(document.images[0].link, "http://remote/p.png");
    // The bookmark has no run to hang on, so the paragraph itself keeps the markup.
    ASSERT_TRUE(paragraph_at(document, 0).native);
    EXPECT_NE(paragraph_at(document, 0).native->xml.find("bookmark-end"), std::string::npos);
}

TEST(OdtRead, TrackedChanges) {
    // The deleted text is stored in the region d1, away from the paragraphs, and has to be put
    // back where text:change points. The insertion i1 marks a stretch of live text from one
    // paragraph into the next. The last region has no id, author or reference, and must not
    // disturb the others.
    auto document = read(flat({.body =
        R"(<text:tracked-changes><text:changed-region text:id="d1"><text:deletion><office:change-info><dc:creator>Bo</dc:creator></office:change-info><text:p>gone</text:p><text:p>too</text:p></text:deletion></text:changed-region>)"
        R"(<text:changed-region text:id="i1"><text:insertion><office:change-info><dc:creator>Al</dc:creator></office:change-info></text:insertion></text:changed-region>)"
        R"(<text:changed-region><text:insertion/></text:changed-region></text:tracked-changes>)"
        R"(<text:p>a<text:change text:change-id="d1"/>b<text:change-start text:change-id="i1"/>new</text:p><text:p>still<text:change-end text:change-id="i1"/>old</text:p>)"}))
                        .value();
    // The deletion's two paragraphs end the first one: its end is deleted.
    const Revision deleted{Symbol("Bo"), RevisionKind::Deletion};
    const Revision inserted{Symbol("Al"), RevisionKind::Insertion};
    const auto& first = paragraph_at(document, 0);
    // "a", a run where the text:change element stood, and "gone". The first deleted paragraph
    // joins the text before the change.
    ASSERT_EQ(first.runs.size(), 3u);
    EXPECT_EQ(first.runs[0].text, "a");
    EXPECT_EQ(first.runs[2].text, "gone");
    EXPECT_EQ(first.runs[2].revision, deleted);
    EXPECT_EQ(first.mark_revision, deleted);
    const auto& second = paragraph_at(document, 1);
    ASSERT_EQ(second.runs.size(), 4u);
    // The last deleted paragraph goes in front of the text that followed the change, so "too" and
    // "b" share a paragraph. The insertion starts after "b", and "new" is the fourth run.
    EXPECT_EQ(second.runs[0].text, "too");
    EXPECT_EQ(second.runs[0].revision, deleted);
    EXPECT_EQ(second.runs[1].text, "b");
    EXPECT_EQ(second.runs[3].revision, inserted);
    // The insertion goes on past its end.
    EXPECT_EQ(second.mark_revision, inserted);
    const auto& third = paragraph_at(document, 2);
    // The insertion reaches across the paragraph boundary to "still" and stops at its end mark.
    // "old" and this paragraph's own end are unrevised.
    EXPECT_EQ(third.runs[0].revision, inserted);
    EXPECT_FALSE(third.runs.back().revision);
    EXPECT_FALSE(third.mark_revision);
}

TEST(OdtRead, PicturesFromThePackageOnly) {
    // The length is given because the literal contains zero bytes; a string built from the pointer
    // alone would stop at the first.
    const std::string pixel("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x02\0\0\0\x01\x08\x02\0\0\0", 24);
    auto picture = [](std::string_view href) {
        return R"(<text:p><draw:frame svg:width="2cm" svg:height="1cm"><draw:image xlink:href=")" + std::string(href)
             + R"("/></draw:frame></text:p>)";
    };
    // Four paragraphs, one for each kind of address: an entry written with a leading "./", an
    // absolute file address, a path out of the package, and an entry that does not exist.
    auto document = read(odt_fixture::zipped({.body = picture("./Pictures/A.PNG") + picture("file:/etc/passwd")
                                                          + picture("../outside.png") + picture("Pictures/missing.png")},
                                             {{"Pictures/A.PNG", pixel}}))
                        .value();
    // Only the entry and the relative path outside become images.
    ASSERT_EQ(document.images.size(), 2u);
    // The type is in lower case although the entry's name ends in PNG.
    EXPECT_EQ(document.images[0].media_type, "png");
    // 2 cm / 2.54 * 72 is 56.69 points.
    EXPECT_NEAR(document.images[0].width, 56.69f, 0.01f);
    // A path out of the package names a file in the document's folder: linked to, never read.
    EXPECT_EQ(paragraph_at(document, 2).runs.at(0).image, 1u);
    EXPECT_TRUE(document.images[1].linked_only());
    // The leading "../" steps out of the package itself, so the link is relative to the folder the
    // document lies in.
    EXPECT_EQ(document.images[1].link, "outside.png");
    // The absolute address and the missing entry give no image; their markup is kept as a native
    // run.
    for (std::size_t i : {1, 3})
        EXPECT_TRUE(paragraph_at(document, i).runs.at(0).native) << i;

    // The picture sits in the markup as base64 with a line break in the middle, which decoding has
    // to pass over. The frame has no size and the image no file name, yet the type is still
    // expected to be png.
    auto inline_data = read(flat({.body = R"(<text:p><draw:frame><draw:image><office:binary-data>iVBORw0K
GgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAAEElEQVR4nGP4z8DAwMDAAAAPAQH/3FJzCQAAAABJRU5ErkJggg==</office:binary-data></draw:image></draw:frame></text:p>)"}))
                           .value();
    ASSERT_EQ(inline_data.images.size(), 1u);
    EXPECT_EQ(inline_data.images[0].media_type, "png");
}

TEST(OdtRead, PageLayoutAndBands) {
    // The layout is named pm1 and is wider than high. Its top margin of 2 cm is 56.692913 points.
    auto layout = [](std::string_view header_style) {
        return R"(<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="842pt" fo:page-height="595pt" fo:margin-top="2cm"/>)"
             + std::string(header_style) + "</style:page-layout>";
    };
    auto header_style = R"(<style:header-style><style:header-footer-properties svg:height="0.5cm" fo:margin-bottom="0.25cm"/></style:header-style>)";
    // The format measures the top margin to the header, the model to the body text. With a header
    // shown, 2 cm becomes the header distance and its height and gap are added: 2 + 0.5 + 0.25 =
    // 2.75 cm, or 77.95276 points. Without a header, or with one switched off by style:display,
    // the margin stays at 56.692913 and the distance at its default of 35.4. A layout name that
    // matches nothing leaves the default margin of 72.
    const struct {
        std::string masters;
        std::string automatic;
        float margin_top;
        float header_distance;
        bool has_first;
    } cases[] = {
        {R"(<style:master-page style:name="Standard" style:page-layout-name="pm1"><style:header><text:p>head</text:p></style:header></style:master-page>)",
         layout(header_style), 77.95276f, 56.692913f, false},
        {R"(<style:master-page style:name="Standard" style:page-layout-name="pm1"/>)", layout(header_style), 56.692913f, 35.4f, false},
        {R"(<style:master-page style:name="Standard" style:page-layout-name="pm1"><style:header style:display="false"><text:p>h</text:p></style:header></style:master-page>)",
         layout(header_style), 56.692913f, 35.4f, false},
        {R"(<style:master-page style:name="Standard" style:page-layout-name="pm1"><style:header><text:p>head</text:p></style:header><style:footer-first><text:p>ff</text:p></style:footer-first></style:master-page>)",
         layout(header_style), 77.95276f, 56.692913f, true},
        {R"(<style:master-page style:name="Standard" style:page-layout-name="none"><style:header><text:p>h</text:p></style:header></style:master-page>)",
         layout(header_style), 72.0f, 35.4f, false},
    };
    for (const auto& c : cases) {
        auto document = read(flat({.body = "<text:p>x</text:p>", .automatic = c.automatic, .masters = c.masters})).value();
        const auto& page = document.section.page;
        EXPECT_FLOAT_EQ(page.margin_top, c.margin_top) << c.masters;
        EXPECT_FLOAT_EQ(page.header_distance, c.header_distance) << c.masters;
        EXPECT_EQ(document.section.first.has_value(), c.has_first) << c.masters;
        if (c.has_first) {
            // The master page gives only a footer for the first page, so the first page shows the
            // ordinary header; leaving it empty would lose the header there.
            EXPECT_EQ(document.section.first->header, document.section.bands.header);
            EXPECT_EQ(plain(document.section.first->footer.at(0)), "ff");
        }
    }
    auto landscape = read(flat({.body = "<text:p>x</text:p>", .automatic = layout(""),
                                .masters = R"(<style:master-page style:name="Standard" style:page-layout-name="pm1"/>)"}))
                         .value();
    // Width and height are taken as written and not swapped to make the page upright.
    EXPECT_EQ(landscape.section.page.width, 842.0f);
    EXPECT_EQ(landscape.section.page.height, 595.0f);
    auto none = read(flat({.body = "<text:p>x</text:p>"})).value();
    // Without master pages the section stays at its defaults.
    EXPECT_EQ(none.section, Section{});

    // The page comes from the first paragraph: P1 has the parent Land, which names the master page
    // Landscape. Standard comes first but has no layout, so a width of 842 shows that the chain
    // was followed.
    auto chosen = read(flat({.body = R"(<text:p text:style-name="P1">x</text:p>)",
                             .automatic = R"(<style:style style:name="P1" style:family="paragraph" style:parent-style-name="Land"/>)" + layout(""),
                             .styles = R"(<style:style style:name="Land" style:family="paragraph" style:master-page-name="Landscape"/>)",
                             .masters = R"(<style:master-page style:name="Standard"/><style:master-page style:name="Landscape" style:page-layout-name="pm1"/>)"}))
                      .value();
    EXPECT_EQ(chosen.section.page.width, 842.0f);
}

} // namespace
} // namespace core::document::odt
