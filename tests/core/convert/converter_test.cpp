/*
 * Checks which conversions a `Converter` offers, when it needs recognition, and what it writes or
 * refuses. Source files are made on the spot in a temporary folder, and results are read back as
 * bytes, through the PDF engine or with command-line tools. A fake recogniser stands in for OCR
 * and counts its calls, which shows which pages went to it. `write_pages` is also tested alone,
 * since it turns page texts into a file without a converter. The fixture binds PDFium before each
 * of its tests, because the PDF helpers depend on it.
 */
#include "core/convert/converter.hpp"

#include <fstream>
#include <gtest/gtest.h>

#include "core/convert/write_pages.hpp"
#include "core/pdf/pdf.hpp"
#include "core/platform/temp_dir.hpp"
#include "shell.hpp"

using namespace core;
using namespace core::convert;

namespace {

// Binary mode keeps form feeds and line ends exactly as written. A file that cannot be opened
// gives an empty string, so a comparison with expected text fails.
std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Recognises every page as the same words and counts its calls.
struct FakeRecognizer : Recognizer {
    int calls = 0;
    Result<std::string> recognize(const pdf::RgbaImage& page, const CancelToken&) override {
        ++calls;
        EXPECT_EQ(page.width, 833u); // 200 pt at 300 dpi, for recognition
        return std::string("recognised words");
    }
};

class ConverterTest : public testing::Test {
protected:
    void SetUp() override {
        // The binding takes the folder of the library, not the library file. A failed assertion
        // here makes gtest skip the test body.
        ASSERT_TRUE(pdf::bind_pdfium(std::filesystem::path(RAVILO_PDFIUM_LIBRARY).parent_path()));
    }

    // Writes one 200 by 100 point page for each string. An empty string gives a page with no text
    // at all, which the tests use as a page that needs recognition.
    std::filesystem::path make_pdf(const std::string& name, const std::vector<std::string>& pages) {
        auto path = folder.path() / name;
        auto writer = pdf::PdfWriter::create();
        auto font = writer->load_font(*pdf::read_file_bytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        for (const auto& text : pages) {
            auto page = writer->add_page(200, 100);
            if (!text.empty()) {
                EXPECT_TRUE(writer->add_text(*page, *font, 12, text, pdf::Matrix{1, 0, 0, 1, 10, 50}, {}));
            }
        }
        EXPECT_TRUE(writer->save(path));
        return path;
    }

    platform::TempDir folder = std::move(*platform::TempDir::create("ravilo-convert-test"));
    JobContext context = JobContext::silent();
};

} // namespace

TEST(WritePages, TextJoinsPagesWithFormFeeds) {
    auto folder = std::move(*platform::TempDir::create("ravilo-convert-test"));
    std::vector<std::string> pages{"one\ntwo", "three"};
    auto path = folder.path() / "out.txt";
    ASSERT_TRUE(write_pages(pages, Format::Txt, path));
    // The form feed stands between pages only, with none after the last, and line breaks inside a
    // page stay as they are.
    EXPECT_EQ(read(path), "one\ntwo\fthree");
    EXPECT_EQ(write_pages(pages, Format::Pdf, path).error().text(), "conversion error: cannot write pages as pdf");
}

TEST(WritePages, DocxHasAParagraphPerLineAndPageBreaks) {
    std::vector<std::string> pages{"a & b\n\n<c>\n", "Ўзбек\ttab"};
    // The comparison starts at the body, leaving out the XML declaration and namespaces. An empty
    // line becomes an empty paragraph, but the newline that ends the first page adds none. The
    // page break has a paragraph of its own between the pages, and a tab splits its line into two
    // texts around a tab element.
    EXPECT_EQ(docx_document_xml(pages).substr(docx_document_xml(pages).find("<w:body>")),
              R"(<w:body><w:p><w:r><w:t xml:space="preserve">a &amp; b</w:t></w:r></w:p><w:p/>)"
              R"(<w:p><w:r><w:t xml:space="preserve">&lt;c&gt;</w:t></w:r></w:p>)"
              R"(<w:p><w:r><w:br w:type="page"/></w:r></w:p>)"
              R"(<w:p><w:r><w:t xml:space="preserve">Ўзбек</w:t><w:tab/><w:t xml:space="preserve">tab</w:t></w:r></w:p>)"
              R"(<w:sectPr/></w:body></w:document>)");
    auto folder = std::move(*platform::TempDir::create("ravilo-convert-test"));
    auto path = folder.path() / "out.docx";
    ASSERT_TRUE(write_pages(pages, Format::Docx, path));
    // An independent reader takes it as a document.
    auto text = shell_output("pandoc -f docx -t plain '" + path.string() + "'");
    EXPECT_NE(text.find("a & b"), std::string::npos) << text;
    EXPECT_NE(text.find("Ўзбек"), std::string::npos) << text;
}

TEST_F(ConverterTest, OffersTargetsByWhatIsInstalled) {
    Converter without;
    // The lists are compared in order, so the order of the targets is part of what is checked.
    // Without LibreOffice a docx has no target, while a PDF still has five. A format is not
    // offered as its own target, which is why the list for png has jpeg and tiff only.
    EXPECT_EQ(without.targets(Format::Docx), std::vector<Format>{});
    EXPECT_EQ(without.targets(Format::Txt), std::vector<Format>{Format::Docx});
    EXPECT_EQ(without.targets(Format::Pdf),
              (std::vector<Format>{Format::Txt, Format::Docx, Format::Png, Format::Jpeg, Format::Tiff}));
    Converter with{std::filesystem::path("/usr/bin/soffice")};
    EXPECT_EQ(with.targets(Format::Odt),
              (std::vector<Format>{Format::Pdf, Format::Txt, Format::Docx, Format::Doc, Format::Rtf}));
    EXPECT_EQ(with.targets(Format::Png),
              (std::vector<Format>{Format::Pdf, Format::Txt, Format::Docx, Format::Jpeg, Format::Tiff}));
}

TEST_F(ConverterTest, NeedsOcrOnlyWithoutAUsableTextLayer) {
    auto good = make_pdf("good.pdf", {"Yaxshi matn", "Second page"});
    auto partly = make_pdf("partly.pdf", {"Yaxshi matn", ""});
    // This file is never created. For an image and a text target the answer follows from the kind
    // of file alone, whereas a PDF has to be opened, so the missing one gives an I/O error.
    auto image = folder.path() / "scan.png";
    Converter converter;
    EXPECT_FALSE(converter.needs_ocr(good, Format::Txt).value());
    // One page without text is enough to need recognition for the whole file. An image target does
    // not use the text, so the same file needs none for png.
    EXPECT_TRUE(converter.needs_ocr(partly, Format::Docx).value());
    EXPECT_FALSE(converter.needs_ocr(partly, Format::Png).value());
    EXPECT_TRUE(converter.needs_ocr(image, Format::Txt).value());
    EXPECT_TRUE(converter.needs_ocr(folder.path() / "missing.pdf", Format::Txt).error().is(ErrorKind::Io));
}

TEST_F(ConverterTest, PdfToTextUsesTheLayerAndRecognisesTheRest) {
    auto source = make_pdf("mixed.pdf", {"Birinchi sahifa", ""});
    // Held through a shared pointer so that the test can still read the count after giving the
    // recogniser to the converter.
    auto ocr = std::make_shared<FakeRecognizer>();
    Converter converter{std::nullopt, &pdf::PdfEngine::shared(), ocr};
    auto output = folder.path() / "mixed.txt";
    ASSERT_TRUE(converter.convert(source, Format::Txt, output, context));
    EXPECT_EQ(read(output), "Birinchi sahifa\frecognised words");
    // One call for two pages: the first page's text came from its own layer and only the blank
    // page was recognised.
    EXPECT_EQ(ocr->calls, 1);
    // With no recogniser the blank page cannot be read, and the conversion fails instead of
    // writing the text with a page missing.
    Converter blind;
    EXPECT_TRUE(blind.convert(source, Format::Txt, output, context).error().is(ErrorKind::Convert));
}

TEST_F(ConverterTest, PdfToImagesWritesAFolderOfPages) {
    auto source = make_pdf("two.pdf", {"a", "b"});
    Converter converter;
    // For a PDF turned into images the output path names a folder, and that same path is returned.
    // Pages inside it are numbered from 1.
    auto output = folder.path() / "pages";
    auto written = converter.convert(source, Format::Png, output, context);
    ASSERT_TRUE(written) << written.error().text();
    EXPECT_EQ(*written, output);
    auto page = pdf::read_image(output / "page-2.png");
    ASSERT_TRUE(page);
    // 200 / 72 * 150 is 416.7, which rounds up to 417. The recognition size, 200 / 72 * 300 =
    // 833.3, rounds down to 833, so sizes go to the nearest pixel.
    EXPECT_EQ(page->pixels.width, 417u); // 200 pt at 150 dpi
}

TEST_F(ConverterTest, ImageToPdfAndOtherImages) {
    auto png = folder.path() / "in.png";
    // Needs ImageMagick's `convert` on the path. The assertion stops the test if the command
    // fails, as there would be no source image to work on.
    ASSERT_EQ(std::system(("convert -size 96x48 xc:green '" + png.string() + "'").c_str()), 0);
    Converter converter;
    auto pdf_path = folder.path() / "out.pdf";
    ASSERT_TRUE(converter.convert(png, Format::Pdf, pdf_path, context));
    auto document = pdf::PdfEngine::shared().open(pdf_path);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->page_count, 1u);
    auto jpeg = folder.path() / "out.jpg";
    ASSERT_TRUE(converter.convert(png, Format::Jpeg, jpeg, context));
    // Looks at the written bytes, since the file name alone would not show that the image was
    // encoded again.
    EXPECT_TRUE(pdf::is_jpeg(*pdf::read_file_bytes(jpeg)));
}

TEST_F(ConverterTest, RefusesWhatItCannotDo) {
    Converter converter;
    // Neither this file nor `a.html` exists, yet the errors speak of the missing tool and of the
    // path with its unsupported ending. The choice of a conversion therefore comes before the
    // source is read.
    auto docx = folder.path() / "a.docx";
    EXPECT_EQ(converter.convert(docx, Format::Pdf, folder.path() / "a.pdf", context).error(),
              CoreError::tool_missing("LibreOffice", "install LibreOffice or set its path in settings"));
    EXPECT_EQ(converter.convert(folder.path() / "a.html", Format::Pdf, folder.path() / "a.pdf", context).error(),
              CoreError::convert((folder.path() / "a.html").string()));
    EXPECT_EQ(converter.convert(make_pdf("x.pdf", {"x"}), Format::Odt, folder.path() / "a.odt", context).error().text(),
              "conversion error: cannot convert pdf to odt");
}

TEST(WritePages, RefusesTextThatIsNotUtf8) {
    auto folder = std::move(*platform::TempDir::create("ravilo-convert-test"));
    auto path = folder.path() / "out.docx";
    // Four ways to break UTF-8: a lone high byte, an overlong form, an encoded surrogate and a
    // sequence cut short at the end of the text. A check that looks only at lead bytes would let
    // some of them through.
    for (std::string bad : {"caf\xE9", "\xC0\xAF", "\xED\xA0\x80", "ok\xE2\x82"}) {
        std::vector<std::string> pages{bad};
        EXPECT_EQ(write_pages(pages, Format::Docx, path).error().text(), "conversion error: the text to write is not UTF-8");
        // A refusal leaves no file behind. All four texts share one path, so a file left by one of
        // them would also show up in the rounds after it.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST_F(ConverterTest, TextToDocxDecodesLegacyEncodingsAndDropsTheByteOrderMark) {
    Converter converter;
    struct Case {
        std::string name, bytes, text;
    };
    // `write_pages` refuses bytes that are not UTF-8, so the converter has to find the encoding
    // and decode the text before it writes. The samples are whole sentences or start with a mark,
    // which gives the detection something to go by.
    const Case cases[] = {
        // "Привет, мир! Это проверка кодировки." in windows-1251.
        {"cp1251.txt",
         "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0! \xDD\xF2\xEE \xEF\xF0\xEE\xE2\xE5\xF0\xEA\xE0 "
         "\xEA\xEE\xE4\xE8\xF0\xEE\xE2\xEA\xE8.\r\n",
         "Привет, мир! Это проверка кодировки."},
        // "Un café crème, s'il vous plaît." in Latin-1.
        {"latin1.txt", "Un caf\xE9 cr\xE8me, s'il vous pla\xEEt.\n", "Un café crème, s'il vous plaît."},
        {"bom.txt", "\xEF\xBB\xBFПривет\n", "Привет"},
    };
    for (const auto& c : cases) {
        auto source = folder.path() / c.name;
        // The stream is a temporary and closes at the end of this statement, so the bytes are on
        // disk before the converter opens the file.
        std::ofstream(source, std::ios::binary) << c.bytes;
        auto output = folder.path() / (c.name + ".docx");
        auto converted = converter.convert(source, Format::Docx, output, context);
        ASSERT_TRUE(converted) << c.name << ": " << converted.error().text();
        auto xml = shell_output("unzip -p '" + output.string() + "' word/document.xml");
        // The tags directly around the text make this strict: a byte order mark left at the front,
        // or a carriage return left from `\r\n`, would break the match.
        EXPECT_NE(xml.find(R"(<w:t xml:space="preserve">)" + c.text + "</w:t>"), std::string::npos) << c.name << xml;
        // `xmllint` prints nothing for well-formed XML, and `$?` is its exit status as the last
        // command of the pipe. The output is therefore exactly `0` and a newline only when there
        // is neither a message nor a failure.
        EXPECT_EQ(shell_output("unzip -p '" + output.string() + "' word/document.xml | xmllint --noout - 2>&1; echo $?"),
                  "0\n") << c.name;
    }
}
