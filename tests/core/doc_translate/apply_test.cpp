/*
 * Puts translations back into Office packages with apply and checks that only the intended text
 * changes. Most tests zip a small document in memory, key translated strings by segment id, call
 * apply and unpack the result to compare entries. The report is compared as a whole: paragraphs
 * translated, those among them whose tags were simplified, ids that matched no segment, and
 * whether a signature was broken. The last test starts from a file made by LibreOffice and runs
 * extraction, script conversion and apply in a row.
 */
#include "core/doc_translate/apply.hpp"

#include <gtest/gtest.h>

#include "core/translate/translate_settings.hpp"
#include "office_fixture.hpp"
#include "zip_fixture.hpp"

namespace core::doc_translate {
namespace {

namespace fixture = testing_fixture;

// Two runs, the second bold, so extraction has a format change to mark: "Salom <1>dunyo</1>". The
// first run ends in a space, which xml:space="preserve" protects.
const char* const bold_paragraph = "<w:p><w:r><w:t xml:space=\"preserve\">Salom </w:t></w:r>"
                                   "<w:r><w:rPr><w:b/></w:rPr><w:t>dunyo</w:t></w:r></w:p>";

// Segment 0 is the paragraph with the bold run and segment 1 is "Xayr"; the tests below rely on
// these ids. Extra entries go in after the fixed ones.
std::string two_paragraphs(const fixture::Entries& extra = {}) {
    // The image bytes contain a zero, so their length is given as 8; without it the string would
    // stop after four bytes.
    fixture::Entries entries{
        {"_rels/.rels", fixture::package_rels},
        {"word/document.xml", fixture::word_document(std::string(bold_paragraph) + fixture::word_paragraph("Xayr"))},
        {"word/media/image1.png", std::string("\x89PNG\0raw", 8)}};
    entries.insert(entries.end(), extra.begin(), extra.end());
    return fixture::zip_of(entries);
}

// Opens the package anew on each call. A package that cannot be opened or read throws from value()
// and fails the test, while an absent entry becomes "<absent>" and shows up in the comparison.
std::string entry(std::string_view bytes, std::string_view name) {
    return package::Package::open(bytes).value().read(name).value().value_or("<absent>");
}

TEST(Apply, NoTranslationsChangeNothingEvenInASignedPackage) {
    const auto bytes = two_paragraphs({{"_xmlsignatures/sig1.xml", "<sig/>"}});
    const auto applied = apply(bytes, format::DocFormat::Word, {});
    ASSERT_TRUE(applied) << applied.error().text();
    // An equal default report also means the signature flag stays unset: with no translations
    // nothing signed has changed.
    EXPECT_EQ(applied->report, TranslationReport{});
    const auto before = package::Package::open(bytes).value();
    for (const auto& name : before.names())
        EXPECT_EQ(entry(applied->bytes, name), entry(bytes, name)) << name;
}

TEST(Apply, PutsTranslationsBackAndCountsThem) {
    const auto bytes = two_paragraphs();
    const auto extraction = extract(bytes, format::DocFormat::Word).value();
    ASSERT_EQ(extraction.segments.size(), 2u);
    EXPECT_EQ(extraction.segments[0].tagged, "Salom <1>dunyo</1>");
    // No segment has id 999, so its text is dropped and counted in the report's third field,
    // without failing the call.
    const Translations translations{{{0}, "Hello <1>world</1>"}, {{1}, "Bye"}, {{999}, "lost"}};
    const auto applied = apply(bytes, format::DocFormat::Word, translations);
    ASSERT_TRUE(applied) << applied.error().text();
    EXPECT_EQ(applied->report, (TranslationReport{2, 0, 1, false}));
    const auto document = entry(applied->bytes, "word/document.xml");
    // The tags decide the run: text outside <1> goes to the plain run and text inside it to the
    // bold one, whose properties stay.
    EXPECT_NE(document.find("<w:t xml:space=\"preserve\">Hello </w:t>"), std::string::npos) << document;
    EXPECT_NE(document.find("<w:b/></w:rPr><w:t>world</w:t>"), std::string::npos) << document;
    EXPECT_NE(document.find("<w:t>Bye</w:t>"), std::string::npos) << document;
    EXPECT_EQ(entry(applied->bytes, "word/media/image1.png"), entry(bytes, "word/media/image1.png"));
}

// Writing back with the parts the extraction kept gives the same bytes and
// report as reading them again, for a workbook's renamed sheets too.
TEST(Apply, WithTheExtractionsPartsGivesWhatAFreshReadGives) {
    const auto word = two_paragraphs();
    // The sheet's name is text of the workbook part and "Jami" is text of the sheet part, so this
    // package covers more than one changed part.
    const auto sheets = fixture::zip_of(
        {{"_rels/.rels", fixture::relationships(fixture::relationship("rId1", "officeDocument", "xl/workbook.xml"))},
         {"xl/workbook.xml", R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                             R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
                             R"(<sheets><sheet name="Hisob" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
         {"xl/_rels/workbook.xml.rels", fixture::relationships(fixture::relationship("rId1", "worksheet", "worksheets/sheet1.xml"))},
         {"xl/worksheets/sheet1.xml", R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
                                      R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Jami</t></is></c></row></sheetData></worksheet>)"}});
    for (const auto& [bytes, format] : {std::pair{word, format::DocFormat::Word}, std::pair{sheets, format::DocFormat::Spreadsheet}}) {
        auto extracted = extract(bytes, format);
        ASSERT_TRUE(extracted) << extracted.error().text();
        auto extraction = std::move(*extracted);
        ASSERT_TRUE(extraction.analysis);
        ASSERT_FALSE(extraction.segments.empty());
        Translations translations;
        // Every segment gets a changed text, built from its plain form without tags, so no part
        // passes merely because it was left alone.
        for (const auto& segment : extraction.segments)
            translations.emplace(segment.id, segment.plain + " (t)");
        // Given a format, apply reads the package itself; given the extraction, it can use the
        // analysis kept there. Both must agree byte for byte.
        const auto fresh = apply(bytes, format, translations);
        const auto kept = apply(bytes, extraction, translations);
        ASSERT_TRUE(fresh) << fresh.error().text();
        ASSERT_TRUE(kept) << kept.error().text();
        EXPECT_EQ(kept->bytes, fresh->bytes);
        EXPECT_EQ(kept->report, fresh->report);
        // The kept analysis is only a shortcut: once it is gone, the same call must still give the
        // same bytes.
        extraction.analysis.reset();
        EXPECT_EQ(apply(bytes, extraction, translations).value().bytes, fresh->bytes);
    }
}

TEST(Apply, CountsParagraphsWhoseTagsDidNotFitAsSimplified) {
    const auto bytes = two_paragraphs();
    // The closing tag comes before the opening one, so they form no pair. The words are kept, the
    // tags go, and the paragraph counts both as translated and as simplified.
    const auto applied = apply(bytes, format::DocFormat::Word, {{{0}, "</1>Hello world<1>"}});
    ASSERT_TRUE(applied) << applied.error().text();
    EXPECT_EQ(applied->report, (TranslationReport{1, 1, 0, false}));
    EXPECT_NE(entry(applied->bytes, "word/document.xml").find("Hello world"), std::string::npos);
}

TEST(Apply, FlagsASignatureItBreaks) {
    const auto bytes = two_paragraphs({{"_xmlsignatures/sig1.xml", "<sig/>"}});
    const auto applied = apply(bytes, format::DocFormat::Word, {{{1}, "Bye"}});
    ASSERT_TRUE(applied) << applied.error().text();
    // One changed paragraph is enough to set the flag. The signature entry itself stays in the
    // package unchanged.
    EXPECT_EQ(applied->report, (TranslationReport{1, 0, 0, true}));
    EXPECT_EQ(entry(applied->bytes, "_xmlsignatures/sig1.xml"), "<sig/>");
}

TEST(Apply, PassesPackageErrorsThrough) {
    const auto applied = apply("not a zip", format::DocFormat::Word, {{{0}, "x"}});
    ASSERT_FALSE(applied);
    EXPECT_NE(applied.error().text().find("document package: "), std::string::npos) << applied.error().text();
}

// The whole road over a file LibreOffice wrote: extract, translate the
// script, apply. Only the main part may change.
TEST(Apply, ConvertsTheScriptOfARealDocumentAndKeepsEveryOtherEntry) {
    fixture::TempDir dir;
    const auto docx = fixture::docx_from_html(
        dir, "<html><body><p>Salom <b>dunyo</b>!</p><table><tr><td>Yaxshi kun</td></tr></table></body></html>");
    ASSERT_TRUE(docx);
    const auto bytes = fixture::read_file(*docx);
    const auto extraction = extract(bytes, format::DocFormat::Word).value();
    Selection all;
    for (const auto& segment : extraction.segments)
        all.insert(segment.id);
    // Going from uz_latin to uz_cyrillic changes the script, not the language, so a script-only
    // client is enough and the expected words are known in advance.
    const auto client = translate::TranslateClient::script_only(translate::default_translate_settings());
    const auto translator = engine::ClientTranslator::translation(client, "uz_latin", "uz_cyrillic");
    const auto ctx = JobContext::silent();
    // translate_selected is asynchronous; block_on runs it to its end on the shared runtime before
    // value() is taken.
    const auto translations =
        runtime::Runtime::shared().block_on(translate_selected(extraction, all, translator, ctx)).value();
    const auto applied = apply(bytes, format::DocFormat::Word, translations);
    ASSERT_TRUE(applied) << applied.error().text();
    // All segments count as translated and none as simplified, so the tags around the bold word
    // came through the script conversion.
    EXPECT_EQ(applied->report, (TranslationReport{extraction.segments.size(), 0, 0, false}));

    const auto before = package::Package::open(bytes).value();
    const auto after = package::Package::open(applied->bytes).value();
    // Names are compared in order, and the test stops here if they differ, because the loop looks
    // up each old name in the new package.
    ASSERT_EQ(before.names(), after.names());
    for (const auto& name : before.names()) {
        const auto old_entry = entry(bytes, name);
        const auto new_entry = entry(applied->bytes, name);
        if (name != "word/document.xml") {
            EXPECT_EQ(new_entry, old_entry) << name;
            continue;
        }
        // "Салом " and "дунё" are looked for separately because the bold word sits in a run of its
        // own, with markup between them.
        EXPECT_NE(new_entry.find("Салом "), std::string::npos);
        EXPECT_NE(new_entry.find("дунё"), std::string::npos);
        EXPECT_NE(new_entry.find("Яхши кун"), std::string::npos);
        EXPECT_EQ(new_entry.find("Salom"), std::string::npos);
    }
}

} // namespace
} // namespace core::doc_translate
