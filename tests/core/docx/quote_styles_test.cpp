// Quotations as other makers style them: pandoc's block quote and
// LibreOffice's quotation paragraph read as quotes, convert to Markdown
// block quotes, and an unedited save keeps every part as it was.
#include "tests/core/docx/office_fixture.hpp"

namespace core::document::docx {
namespace {

using testing_fixture::as_text;
using testing_fixture::entry;
using testing_fixture::shell;

class DocxQuoteStyles : public testing_fixture::OfficeFixture {};

TEST_F(DocxQuoteStyles, OtherMakersQuotationsAreQuotesAndSurviveAnUneditedSave) {
    test_support::write_file(m_dir / "quote.md", "Before\n\n> A quoted line\n\nAfter\n");
    test_support::write_file(m_dir / "quote.html", "<html><body><p>Before</p><blockquote><p>A quoted line</p></blockquote><p>After</p></body></html>");
    auto in_dir = [&](const std::string& command) { return shell("cd '" + m_dir.string() + "' && " + command + " >/dev/null 2>&1"); };
    ASSERT_EQ(in_dir("pandoc quote.md -o pandoc.docx"), 0);
    ASSERT_EQ(in_dir(soffice() + " --convert-to odt quote.html"), 0);
    ASSERT_EQ(in_dir(soffice() + " --convert-to docx:'MS Word 2007 XML' quote.odt"), 0);
    const std::string cli = RAVILO_CLI_PATH;
    for (const auto* name : {"pandoc", "quote"}) {
        SCOPED_TRACE(name);
        auto path = m_dir / (std::string(name) + ".docx");
        auto source = test_support::read_file(path);
        ASSERT_FALSE(source.empty());
        auto document = read(std::as_bytes(std::span(source)));
        ASSERT_TRUE(document) << document.error().text();
        std::vector<std::string> quotes;
        for (const auto& block : document->blocks) {
            for (const auto* paragraph : Document::block_paragraphs(block)) {
                if (paragraph->format.role.is(Role::Kind::Quote))
                    quotes.push_back(paragraph->text());
            }
        }
        EXPECT_EQ(quotes, std::vector<std::string>{"A quoted line"});

        std::string dump;
        ASSERT_EQ(shell(cli + " doc dump '" + path.string() + "'", &dump), 0);
        EXPECT_NE(dump.find("paragraph [quote] A quoted line"), std::string::npos) << dump;
        auto markdown = m_dir / (std::string(name) + ".md");
        ASSERT_EQ(shell(cli + " doc convert '" + path.string() + "' '" + markdown.string() + "'"), 0);
        EXPECT_NE(test_support::read_file(markdown).find("\n> A quoted line\n"), std::string::npos);

        auto written = write(*document);
        ASSERT_TRUE(written) << written.error().text();
        auto saved = as_text(*written);
        // The body part keeps the quotation style by name (its paragraphs as
        // the source writes them: an unedited save writes them as read).
        const char* style = std::string_view(name) == "quote" ? "Quotations" : "BlockText";
        for (const auto& part : package::Package::open(source).value().names()) {
            if (part == "word/document.xml")
                EXPECT_NE(entry(saved, part).find(fmt::format(R"(<w:pStyle w:val="{}")", style)), std::string::npos);
            else
                EXPECT_EQ(entry(saved, part), entry(source, part)) << part;
        }
    }
}

} // namespace
} // namespace core::document::docx
