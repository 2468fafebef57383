// Word-processing files and presentations through `translate-doc` with the
// script engine: the copy reads in Cyrillic, its markup is the source's, and
// every entry without translated text is a raw copy.
#include <gtest/gtest.h>

#include <algorithm>

#include "office_files.hpp"

namespace translate_doc_test {
namespace {

namespace fs = std::filesystem;

// Translates office documents into Cyrillic and checks the copy from two sides: inside the
// package, entry by entry, and as the text LibreOffice reads from it. A table of cases drives one
// parameterized test, which writes a flat source document, converts it to the case's format, runs
// the command and compares the copy with the source. Two further tests take the same path for a
// legacy Word file and for a package with a signature entry. The conversion has to succeed before
// anything else, since the command works on its result.
struct Node {
    const char* part;
    const char* text;
};

struct DocumentCase {
    const char* label;
    const char* source;
    const std::string_view* content;
    // Passed to LibreOffice to choose the export; the extension is kept apart because the filter
    // may carry a long name after a colon.
    const char* filter;
    const char* extension;
    std::set<std::string> required; // parts that must change
    // Holds at least the required parts. In the odp case styles.xml stands only here, so the test
    // accepts it changed or unchanged.
    std::set<std::string> allowed;  // parts that may change
    std::vector<Node> nodes;        // whole text nodes of the copy
    std::vector<std::string> lines; // in the copy's text as LibreOffice reads it
    std::vector<std::string> gone;  // source words that must not remain there
    // Matched in the output as a substring, so other lines may surround it.
    const char* report;             // the counts the command prints
};

// Defined ahead of the table because the table copies these lists when it is initialized, and
// objects in one file are initialized in order of definition.
const std::vector<std::string> word_lines{"Бу йил муҳим ва қизиқарли бўлди.", "Раҳбар фикри ёзилди.", "Шаҳар",
                                          "Тошкент", "Самарқанд"};
const std::vector<std::string> word_gone{"muhim", "qiziqarli", "Rahbar", "Toshkent"};

// docx and odt start from one source and so share the count of 9, though the text is spread
// differently: docx keeps footnotes and comments in parts of their own, odt has them in
// content.xml. Words such as "муҳим" are listed as nodes and also occur within a full line, which
// checks that a separately formatted word stays a text node of its own while the sentence still
// reads whole.
const DocumentCase document_cases[] = {
    {"docx", "report.fodt", &report_fodt, "docx:MS Word 2007 XML", "docx",
     {"word/document.xml", "word/header1.xml", "word/footnotes.xml", "word/comments.xml"},
     {"word/document.xml", "word/header1.xml", "word/footnotes.xml", "word/comments.xml"},
     {{"word/document.xml", "муҳим"},
      {"word/document.xml", "қизиқарли"},
      {"word/document.xml", "Аҳоли"},
      {"word/header1.xml", "Йиллик ҳисобот сарлавҳаси"},
      {"word/footnotes.xml", "Изоҳ матни пастда"},
      {"word/comments.xml", "Шарҳ матни шу"}},
     word_lines,
     word_gone,
     "Translated 9 · simplified 0 · skipped 0"},
    {"odt", "report.fodt", &report_fodt, "odt", "odt",
     {"content.xml", "styles.xml"},
     {"content.xml", "styles.xml"},
     {{"content.xml", "муҳим"},
      {"content.xml", "қизиқарли"},
      {"content.xml", "Аҳоли"},
      {"content.xml", "Изоҳ матни пастда"},
      {"content.xml", "Шарҳ матни шу"},
      {"styles.xml", "Йиллик ҳисобот сарлавҳаси"}},
     word_lines,
     word_gone,
     "Translated 9 · simplified 0 · skipped 0"},
    {"pptx", "deck.fodp", &deck_fodp, "pptx:Impress MS PowerPoint 2007 XML", "pptx",
     {"ppt/slides/slide1.xml", "ppt/slides/slide2.xml", "ppt/notesSlides/notesSlide1.xml"},
     {"ppt/slides/slide1.xml", "ppt/slides/slide2.xml", "ppt/notesSlides/notesSlide1.xml"},
     {{"ppt/slides/slide1.xml", "Биринчи слайд"},
      {"ppt/slides/slide1.xml", "қалин"},
      {"ppt/slides/slide2.xml", "Иккинчи слайд"},
      {"ppt/notesSlides/notesSlide1.xml", "Маърузачи эслатмаси"}},
     {"Биринчи слайд", "Бу қалин матн", "Иккинчи слайд"},
     {"Birinchi", "qalin", "Ikkinchi"},
     "Translated 4 · simplified 0 · skipped 0"},
    {"odp", "deck.fodp", &deck_fodp, "odp", "odp",
     {"content.xml"},
     {"content.xml", "styles.xml"},
     {{"content.xml", "Биринчи слайд"},
      {"content.xml", "қалин"},
      {"content.xml", "Иккинчи слайд"},
      {"content.xml", "Маърузачи эслатмаси"}},
     {"Биринчи слайд", "Бу қалин матн", "Иккинчи слайд"},
     {"Birinchi", "qalin", "Ikkinchi"},
     "Translated 4 · simplified 0 · skipped 0"},
};

class Documents : public testing::TestWithParam<DocumentCase> {};

TEST_P(Documents, TranslateIntoACopyWithTheSameMarkup) {
    const auto& c = GetParam();
    TempDir dir;
    const Office office(dir);
    const auto source = office.convert(write_file(dir, c.source, *c.content), c.filter, c.extension);
    ASSERT_TRUE(source);

    const auto [status, out] = to_cyrillic(*source);
    ASSERT_EQ(status, 0) << out;
    // The language goes between stem and extension: report.docx gives report.uz_cyrillic.docx in
    // the same directory.
    const auto copy = dir.path() / fmt::format("{}.uz_cyrillic.{}", source->stem().string(), c.extension);
    ASSERT_TRUE(fs::exists(copy)) << out;
    EXPECT_NE(out.find(copy.string()), std::string::npos) << out;
    EXPECT_NE(out.find(c.report), std::string::npos) << out;
    // This package has no signature, so the warning about one must not appear.
    EXPECT_EQ(out.find("signature"), std::string::npos) << out;

    const auto changed = changed_entries(*source, copy);
    for (const auto& part : c.required)
        EXPECT_TRUE(changed.contains(part)) << part;
    for (const auto& part : changed) {
        EXPECT_TRUE(c.allowed.contains(part)) << part;
        // With the text left out of the comparison, translated words may differ but a lost, added
        // or moved tag fails.
        EXPECT_EQ(markup_of(entry(copy, part)), markup_of(entry(*source, part))) << part;
    }
    for (const auto& node : c.nodes) {
        // A node must equal the expected text exactly; a word merged into its neighbour's node
        // would not be found.
        const auto texts = texts_of(entry(copy, node.part));
        EXPECT_NE(std::ranges::find(texts, node.text), texts.end()) << node.part << ": " << node.text;
    }

    const auto text = office.text_of(copy);
    for (const auto& line : c.lines)
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // Catches source words left beside the translation, which the search for expected lines would
    // miss.
    for (const auto& word : c.gone)
        EXPECT_EQ(text.find(word), std::string::npos) << word << "\n" << text;
}

// A legacy file is converted to its package form first; the copy is that package.
TEST(TranslateDoc, LegacyWordFileIsImportedThenTranslated) {
    TempDir dir;
    const Office office(dir);
    const auto source = office.convert(write_file(dir, "report.fodt", report_fodt), "doc:MS Word 97", "doc");
    ASSERT_TRUE(source);

    const auto [status, out] = to_cyrillic(*source);
    ASSERT_EQ(status, 0) << out;
    // The source is a .doc, but the copy takes the extension of the package form it was converted
    // to.
    const auto copy = dir.path() / "report.uz_cyrillic.docx";
    ASSERT_TRUE(fs::exists(copy)) << out;
    // The import must leave the user's own file in place.
    EXPECT_TRUE(fs::exists(*source));
    // A .docx name alone proves little; the main document part shows that the copy is a Word
    // package.
    EXPECT_FALSE(entry(copy, "word/document.xml").empty());
    const auto text = office.text_of(copy);
    for (const auto& line : word_lines)
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    for (const auto& word : word_gone)
        EXPECT_EQ(text.find(word), std::string::npos) << word << "\n" << text;
}

TEST(TranslateDoc, SignedPackageIsFlaggedOnceChanged) {
    TempDir dir;
    const Office office(dir);
    const auto source = office.convert(write_file(dir, "report.fodt", report_fodt), "docx:MS Word 2007 XML", "docx");
    ASSERT_TRUE(source);
    // The folder must exist on disk so that zip, run from this directory, stores the entry under
    // the relative name _xmlsignatures/sig1.xml.
    fs::create_directories(dir.path() / "_xmlsignatures");
    write_file(dir, "_xmlsignatures/sig1.xml", "<Signature/>");
    const auto add = fmt::format("cd '{}' && zip -q '{}' _xmlsignatures/sig1.xml", dir.path().string(), source->string());
    // The entry has to be in the package before the command runs. A bare element is enough, as the
    // warning depends on its presence here and not on a valid signature.
    ASSERT_EQ(std::system(add.c_str()), 0);

    const auto [status, out] = to_cyrillic(*source);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Translated 9 · simplified 0 · skipped 0"), std::string::npos) << out;
    EXPECT_NE(out.find("The digital signature is no longer valid."), std::string::npos) << out;
    const auto copy = dir.path() / "report.uz_cyrillic.docx";
    // The signature entry is carried over unchanged; the command warns about it but does not
    // remove it.
    EXPECT_EQ(entry(copy, "_xmlsignatures/sig1.xml"), "<Signature/>");
}

// The label ends the test's name, as in TranslateIntoACopyWithTheSameMarkup/docx, so GoogleTest
// needs it to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(TranslateDoc, Documents, testing::ValuesIn(document_cases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace translate_doc_test
