/*
 * Checks how documents are read and written through a registry of formats, how losses are
 * reported, and how files are replaced. Small fake codecs stand in for the real formats, so the
 * results show what the shared layer does: picking a codec, decoding and encoding text, recording
 * origin and encoding, and refusing what cannot be done. A read goes from bytes through the text
 * codec to the format's reader, and a write goes back the same way. The file tests then check that
 * a failure leaves the old contents alone.
 */
#include "core/document/io.hpp"

#include <gtest/gtest.h>

#include "core/text/utf8.hpp"
#include "tests/support/files.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace core::document {
namespace {

using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// Goes by the span's size, so zero bytes survive.
std::string text_of(std::span<const std::byte> bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Bytes bytes_of(std::string_view text) {
    auto data = reinterpret_cast<const std::byte*>(text.data());
    return Bytes(data, data + text.size());
}

// A stand-in text layer: bytes starting "ascii:" are in a charset that holds
// only ASCII and ends lines with CR LF; everything else is UTF-8.
TextCodec fake_text_codec() {
    TextCodec codec;
    codec.decode = [](std::span<const std::byte> bytes) {
        std::string text = text_of(bytes);
        if (!text.starts_with("ascii:"))
            return DecodedText{text, SourceEncoding{}};
        std::string body;
        // The prefix is 6 bytes long. Dropping each CR leaves bare line feeds, so the readers see
        // one kind of line ending and the original kind lives on in the encoding.
        for (char c : text.substr(6)) {
            if (c != '\r')
                body += c;
        }
        return DecodedText{body, SourceEncoding{"ascii-only", LineEnding::CrLf, false}};
    };
    codec.encode = [](std::string_view text, const SourceEncoding& encoding) {
        EncodedText out;
        // The charset is looked at before the byte order mark, so an ASCII text never gets a mark.
        std::string written = encoding.charset == "ascii-only" ? "ascii:" : encoding.bom ? "\xEF\xBB\xBF" : "";
        for (std::size_t i = 0; i < text.size();) {
            // The call moves the index past a whole character, so what cannot be written is
            // counted in characters, not bytes.
            char32_t c = text::utf8::next(text, i);
            if (c == U'\n' && encoding.line_ending == LineEnding::CrLf)
                written += "\r\n";
            else if (c >= 0x80 && encoding.charset == "ascii-only") {
                written += '?';
                // The old count is tested before it grows, so only the first such character is
                // kept. The codec writes "?" and goes on; whether that is acceptable is settled by
                // the caller's Unencodable choice.
                if (out.unencodable++ == 0)
                    out.first_unencodable = c;
            } else {
                text::utf8::append(written, c);
            }
        }
        out.bytes = bytes_of(written);
        return out;
    };
    return codec;
}

// Markdown and HTML "readers" and "writers" that move the text into one paragraph and back.
FormatCodec fake_text_format() {
    // These work on text that is already decoded and know nothing of charsets, so any encoding
    // found on a document must have been put there by the shared layer.
    FormatCodec codec;
    codec.read_text = [](std::string_view text) -> Result<Document> {
        return Document::from_paragraphs({Paragraph::plain(text)});
    };
    codec.write_text = [](const Document& document, const KeepPlan*) { return document.plain_text(); };
    return codec;
}

void install_fakes(FormatRegistry& registry) {
    registry.install_text_codec(fake_text_codec());
    registry.install(DocFormat::Markdown, fake_text_format());
    registry.install(DocFormat::Html, fake_text_format());
    FormatCodec docx;
    docx.read_bytes = [](std::span<const std::byte> bytes) -> Result<Document> {
        Document document = Document::from_paragraphs({Paragraph::plain(text_of(bytes))});
        document.encoding = SourceEncoding{};  // must not survive: DOCX has no text encoding
        return document;
    };
    // Refuses every document, which lets a save fail before there are any bytes to put in a file.
    docx.write_bytes = [](const Document&) -> Result<Bytes> { return fail(CoreError::convert("writer refused")); };
    registry.install(DocFormat::Docx, docx);
    FormatCodec rtfd;
    // The bundle format has a byte reader too, so the refusal to read it from bytes cannot come
    // from a missing function.
    rtfd.read_bytes = docx.read_bytes;
    rtfd.read_bundle = [](const std::filesystem::path& dir) -> Result<Document> {
        // The error names the file inside the bundle, and the test expects that path to come
        // through unchanged.
        if (!std::filesystem::exists(dir / "TXT.rtf"))
            return fail(CoreError::io(dir / "TXT.rtf", std::make_error_code(std::errc::no_such_file_or_directory)));
        return Document{};
    };
    registry.install(DocFormat::Rtfd, rtfd);
}

// Success gives an empty string, so a read that should have failed shows up as a mismatch with the
// expected message.
std::string error_text(const Result<Document>& result) { return result ? "" : result.error().text(); }

TEST(DocumentIo, UninstalledFormatsAreUnsupported) {
    FormatRegistry empty;
    EXPECT_EQ(error_text(read(bytes_of("x"), DocFormat::Odt, empty)), "conversion error: reading odt is not supported");
    // Nothing is installed here, not even a text codec, and the result is still an error value.
    auto written = write(Document{}, DocFormat::Text, Unencodable::Refuse, empty);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text(), "conversion error: saving text is not supported");
}

TEST(DocumentIo, BundlesGoThroughTheirDirectory) {
    FormatRegistry registry;
    install_fakes(registry);
    EXPECT_EQ(error_text(read(bytes_of("{\\rtf1}"), DocFormat::Rtfd, registry)),
              "conversion error: rtfd is a directory bundle; use read_path");
    // The fake bundle format has no writer, so saving it gives the same message as a format that
    // was never installed.
    auto written = write(Document{}, DocFormat::Rtfd, Unencodable::Refuse, registry);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text(), "conversion error: saving rtfd is not supported");

    TempDir dir;
    auto missing = read_path(dir.path(), DocFormat::Rtfd, registry);
    ASSERT_FALSE(missing);
    ASSERT_TRUE(missing.error().as_io());
    EXPECT_EQ(missing.error().as_io()->path, dir / "TXT.rtf");
    write_file(dir / "TXT.rtf", "{\\rtf1}");
    auto read_back = read_path(dir.path(), DocFormat::Rtfd, registry);
    ASSERT_TRUE(read_back);
    // The fake returns a blank document, so the origin is filled in around it.
    EXPECT_EQ(read_back->origin, DocFormat::Rtfd);
}

TEST(DocumentIo, ReadRecordsOriginAndTheTextFormatsKeepTheirEncoding) {
    FormatRegistry registry;
    install_fakes(registry);
    auto docx = read(bytes_of("abc"), DocFormat::Docx, registry);
    ASSERT_TRUE(docx);
    EXPECT_EQ(docx->origin, DocFormat::Docx);
    // The reader did set an encoding, so its absence shows that it was cleared afterwards.
    EXPECT_FALSE(docx->encoding);

    auto markdown = read(bytes_of("ascii:a\r\nb"), DocFormat::Markdown, registry);
    ASSERT_TRUE(markdown);
    EXPECT_EQ(markdown->origin, DocFormat::Markdown);
    // "ascii:a\r\nb" is decoded to "a\nb" with its charset and CR LF remembered. The write below
    // uses both to give back the same bytes.
    EXPECT_EQ(markdown->encoding, (SourceEncoding{"ascii-only", LineEnding::CrLf, false}));
    auto written = write(*markdown, DocFormat::Markdown, Unencodable::Refuse, registry);
    ASSERT_TRUE(written);
    EXPECT_EQ(text_of(*written), "ascii:a\r\nb");

    auto html = read(bytes_of("ascii:<p>x</p>"), DocFormat::Html, registry);
    ASSERT_TRUE(html);
    EXPECT_EQ(html->encoding, (SourceEncoding{"ascii-only", LineEnding::CrLf, false}));
    auto html_bytes = write(*markdown, DocFormat::Html, Unencodable::Refuse, registry);
    ASSERT_TRUE(html_bytes);
    EXPECT_EQ(text_of(*html_bytes), "a\nb");  // HTML declares UTF-8, so it is written in UTF-8
}

TEST(DocumentIo, InMemoryMarkdownIsUtf8WithLineFeeds) {
    FormatRegistry registry;
    install_fakes(registry);
    // A document built in memory carries no encoding, so the defaults apply: no "?" for U+02BB and
    // a bare line feed between the paragraphs.
    auto written = write(Document::from_paragraphs({Paragraph::plain("o\u02BBzbek"), Paragraph::plain("x")}),
                         DocFormat::Markdown, Unencodable::Refuse, registry);
    ASSERT_TRUE(written);
    EXPECT_EQ(text_of(*written), "o\u02BBzbek\nx");
}

TEST(DocumentIo, CharactersTheCharsetCannotHoldAreReportedNotReplaced) {
    FormatRegistry registry;
    install_fakes(registry);
    Document document = Document::from_paragraphs({Paragraph::plain("o\u02BBzbek \u0442\u0438\u043B")});
    document.encoding = SourceEncoding{"ascii-only", LineEnding::Lf, false};
    auto refused = write(document, DocFormat::Markdown, Unencodable::Refuse, registry);
    ASSERT_FALSE(refused);
    // The four are U+02BB and three Cyrillic letters. Each takes two bytes in UTF-8 but counts
    // once.
    EXPECT_EQ(refused.error().text(),
              "conversion error: ascii-only cannot hold 4 character(s) of the text, the first U+02BB");
    auto replaced = write(document, DocFormat::Markdown, Unencodable::Replace, registry);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(text_of(*replaced), "ascii:o?zbek ???");

    TempDir dir;
    write_file(dir / "kept.md", "old");
    // The refusal comes before the target is opened for writing, so the old text is still there.
    EXPECT_FALSE(save(document, dir / "kept.md", DocFormat::Markdown, Unencodable::Refuse, registry));
    EXPECT_EQ(read_file(dir / "kept.md"), "old");
}

// A save's report words its own kinds as every list of losses does, and names
// the characters it knows of by their code points.
TEST(SaveReport, WordsEachKindAndNamesTheCharactersItHolds) {
    SaveReport report;
    report.dropped_characters = 2;
    // The count is the length of this string, two characters, while the dropped ones above are
    // known only by number.
    report.undrawable = U"\U0001FAE0\u2192";
    const Losses losses = report.losses();
    ASSERT_EQ(losses.entries().size(), 2u);
    EXPECT_EQ(report.describe(losses.entries()[0]), "2 characters the format cannot hold were left out");
    EXPECT_EQ(report.describe(losses.entries()[1]),
              "2 characters no installed font can draw are missing from the page: U+1FAE0 \U0001FAE0, U+2192 \u2192");
    Losses other;
    // This kind is not one of the report's own and is still worded; a count of one takes the
    // singular.
    other.add(invalid_bytes);
    EXPECT_EQ(report.describe(other.entries()[0]), "an invalid byte sequence is replaced with U+FFFD");
}

// What a save lost is one list, for the command line and the window alike:
// the report's own kinds, then the expected ones, each kind on one line.
TEST(SaveReport, ListsWhatWritingFoundThenWhatWasExpectedEachKindOnce) {
    SaveReport report;
    report.replaced_characters = 3;
    Losses expected;
    expected.add(invalid_bytes, 2);
    expected.add(unencodable_characters, 1);
    // The 3 replaced and the 1 expected are the same kind and add up to 4. That line comes first
    // because the report's own kinds lead.
    EXPECT_EQ(report.warnings(expected), "warning: 4 characters the encoding cannot hold were written as \"?\"\n"
                                         "warning: 2 invalid byte sequences are replaced with U+FFFD\n");
    EXPECT_EQ(report.lost(expected).count(unencodable_characters), 4u);
    // With nothing lost the text is empty, so a caller can print it without a check.
    EXPECT_EQ(SaveReport{}.warnings(), "");
}

TEST(DocumentIo, FailedWriteTouchesNoFile) {
    FormatRegistry registry;
    install_fakes(registry);
    TempDir dir;
    write_file(dir / "report.docx", "old");
    auto saved = save(Document{}, dir / "report.docx", DocFormat::Docx, Unencodable::Refuse, registry);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().text(), "conversion error: writer refused");
    EXPECT_EQ(read_file(dir / "report.docx"), "old");
    // A sibling file left over after a failure would count as a touched file too.
    EXPECT_FALSE(std::filesystem::exists(dir / "report.docx.part"));
}

TEST(DocumentIo, ReadPathReportsTheGivenPath) {
    FormatRegistry registry;
    install_fakes(registry);
    auto missing = read_path("no/such/file.docx", DocFormat::Docx, registry);
    ASSERT_FALSE(missing);
    ASSERT_TRUE(missing.error().as_io());
    // The path is reported as it was typed, neither made absolute nor tidied.
    EXPECT_EQ(missing.error().as_io()->path, "no/such/file.docx");
}

TEST(WriteAtomically, ReplacesTheTargetAndLeavesNoSibling) {
    TempDir dir;
    write_file(dir / "a.txt", "old");
    // The sibling a writer of an earlier version used, and a second writer's, are no one's business.
    write_file(dir / "a.txt.part", "someone else's");
    ASSERT_TRUE(write_atomically(dir / "a.txt", bytes_of("new")));
    EXPECT_EQ(read_file(dir / "a.txt"), "new");
    EXPECT_EQ(read_file(dir / "a.txt.part"), "someone else's");
    // Two entries means the target and the file that was already beside it, so the writer's own
    // temporary file is gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST(WriteAtomically, FailuresNameThePathAndKeepTheTarget) {
    TempDir dir;
    auto missing_dir = write_atomically(dir / "nowhere" / "a.txt", bytes_of("x"));
    ASSERT_FALSE(missing_dir);
    ASSERT_TRUE(missing_dir.error().as_io());
    // The error names the target the caller asked for, not a temporary name beside it.
    EXPECT_EQ(missing_dir.error().as_io()->path, dir / "nowhere" / "a.txt");

    // A directory with something in it cannot be replaced by a file, which makes the last step
    // fail after the directory holding the target has proved usable.
    std::filesystem::create_directories(dir / "held.txt" / "inside");
    auto refused = write_atomically(dir / "held.txt", bytes_of("x"));
    ASSERT_FALSE(refused);
    ASSERT_TRUE(refused.error().as_io());
    EXPECT_EQ(refused.error().as_io()->path, dir / "held.txt");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "held.txt" / "inside"));
    // Just the directory remains, so the failed attempt has cleaned up after itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

} // namespace
} // namespace core::document
