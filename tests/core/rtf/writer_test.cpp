/*
 * Checks the RTF that write produces for small documents built by hand. Tests compare the whole
 * body, cut out by body_of, or search the output for one fragment when the rest does not matter.
 * Several also feed the output back through read and require the same content, which ties the
 * writer to the reader's rules. The helpers for dates, initials and numbers are called directree
 * as well.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/rtf/writer.hpp"
#include "tests/core/rtf/rtf_support.hpp"

namespace core::document::rtf {
namespace {

using namespace testing_support;

const std::string prologue =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n"
    "{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fnil\\fcharset2 Symbol;}{\\f2\\fmodern\\fcharset0 Courier New;}}\n"
    "{\\colortbl;}\n"
    "{\\stylesheet{\\s0 Normal;}{\\s1\\outlinelevel0\\b\\fs48 heading 1;}{\\s2\\outlinelevel1\\b\\fs36 heading 2;}"
    "{\\s3\\outlinelevel2\\b\\fs28 heading 3;}{\\s4\\b\\fs56 Title;}{\\s5\\i Quote;}{\\s6\\f2 Code;}}\n"
    "\\paperw11906\\paperh16838\\margl1440\\margr1440\\margt1440\\margb1440\n"
    "\\sectd\\headery708\\footery708\n";

Document with_paragraph(Paragraph p) {
    Document d;
    d.blocks.push_back(std::move(p));
    return d;
}

// The written body between the fixed prologue and the final brace.
std::string body_of(const Document& d) {
    std::string out = write(d);
    EXPECT_TRUE(out.starts_with(prologue)) << out;
    EXPECT_TRUE(out.ends_with('}'));
    return out.substr(prologue.size(), out.size() - prologue.size() - 1);
}

TEST(RtfWrite, EmptyDocumentIsThePrologue) { EXPECT_EQ(write(Document{}), prologue + "}"); }

TEST(RtfWrite, EscapesText) {
    // U+20AC is 8364 and fits a signed 16-bit number. U+1F600 needs the surrogates 55357 and
    // 56832, both above 32767, so they are written less 65536: -10179 and -8704. The form feed
    // leaves nothing behind.
    Document d = with_paragraph(Paragraph::plain("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\f{x}\\\ta\xE2\x80\xA8"));
    EXPECT_EQ(body_of(d), "\\pard \\u233?\\u8364?\\u-10179?\\u-8704?\\{x\\}\\\\\\tab a\\line \\par\n");
}

TEST(RtfWrite, LinksGroupRunsAndStylesNestInside) {
    Paragraph p;
    RunStyle linked;
    linked.link = Symbol("http://x.test/");
    RunStyle bold_linked = linked;
    bold_linked.bold = true;
    // Both runs carry the same link, so one field must enclose them, with bold opened only around
    // "b" inside it.
    p.runs = {document::Run::plain("a", linked), document::Run::plain("b", bold_linked)};
    EXPECT_EQ(body_of(with_paragraph(p)),
              "\\pard {\\field{\\*\\fldinst{HYPERLINK \"http://x.test/\"}}{\\fldrslt{a{\\b b}}}}\\par\n");
}

// The writer spells out the title's bold and size for the run, yet the paragraph read back must
// equal p, which has neither. The reader therefore has to treat them as part of the style.
TEST(RtfWrite, TitleLookComesBackWithoutBoldOrSize) {
    Paragraph p = Paragraph::plain("T");
    p.format.role = Role::title();
    std::string out = write(with_paragraph(p));
    EXPECT_NE(out.find("\\pard\\s4 {\\b\\fs56 T}\\par"), std::string::npos) << out;
    auto back = read(bytes_of(out));
    ASSERT_TRUE(back);
    EXPECT_EQ(std::get<Paragraph>(back->blocks.at(0)), p);
}

TEST(RtfWrite, ListCountersRestartAndNest) {
    Document d;
    auto item = [](std::uint8_t level) {
        Paragraph p = Paragraph::plain("i");
        p.format.list = ListItem{ListKind::Numbered, level};
        return p;
    };
    // Traced: 1 and 2, then the plain paragraph resets the list, so the next item is 1. The nested
    // item starts at 1, the outer one continues with 2, and the second nested item starts at 1
    // again. Seven paragraphs give six numbers.
    for (Paragraph p : {item(0), item(0), Paragraph::plain("n"), item(0), item(1), item(0), item(1)})
        d.blocks.push_back(p);
    std::string out = write(d);
    std::vector<std::string> numbers;
    // 8 is the length of "\pnstart"; the digits run from there to the next backslash.
    for (std::size_t at = out.find("\\pnstart"); at != std::string::npos; at = out.find("\\pnstart", at + 1))
        numbers.push_back(out.substr(at + 8, out.find('\\', at + 8) - at - 8));
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "1", "1", "2", "1"}));
}

TEST(RtfWrite, TablesUseTheirWidthsOnlyWhenTheyFitTheGrid) {
    // \cellx gives right edges, not widths, at 20 units per point: 100 ends at 2000, and 100 + 200
    // at 6000. One width for two columns does not fit, so 9360 is shared equally, with edges at
    // 4680 and 9360.
    Table t = Table::grid(1, 2);
    t.widths = {100, 200};
    std::string out = write(Document{{t}, {}, {}, {}, {}, {}, {}, {}});
    EXPECT_NE(out.find("\\trowd\\trgaph108\\cellx2000\\cellx6000\n"), std::string::npos) << out;
    t.widths = {100};
    out = write(Document{{t}, {}, {}, {}, {}, {}, {}, {}});
    EXPECT_NE(out.find("\\cellx4680\\cellx9360\n"), std::string::npos) << out;
}

// The search replaces body_of because the swapped page size no longer matches the fixed prologue.
TEST(RtfWrite, LandscapePage) {
    Document d;
    PageSetup a4;
    d.section.page.width = a4.height;
    d.section.page.height = a4.width;
    EXPECT_NE(write(d).find("\\paperw16838\\paperh11906\\margl1440\\margr1440\\margt1440\\margb1440\\landscape\n"),
              std::string::npos);
}

TEST(RtfWrite, CommentDatesAndEscapedInitials) {
    // The date is packed into bit fields: minutes from bit 0, hours from bit 6, days from bit 11,
    // months from bit 16 and years since 1900 from bit 20, so 2020 is stored as 120.
    EXPECT_EQ(dttm_of("2020-03-15T10:15:00Z"), 15 + 10 * 64 + 15 * 2048 + 3 * 65536 + 120 * 1048576);
    EXPECT_EQ(dttm_of("tomorrow"), std::nullopt);
    EXPECT_EQ(initials("alpha beta gamma"), "abg");
    Paragraph p;
    document::Run mark = document::Run::plain(std::string(atom_text));
    // An index into d.comments, filled below before the document is written.
    mark.comment = 0;
    p.runs = {mark, document::Run::plain("after")};
    Document d = with_paragraph(p);
    d.comments.push_back(Comment{"c1", "}x {y", "2020-03-15T10:15:00Z", "one\ntwo"});
    std::string out = write(d);
    // The initials of "}x {y" are the two braces themselves; unescaped, they would close and open
    // groups in the output.
    EXPECT_NE(out.find("{{\\*\\atnid \\}\\{}{\\*\\atnauthor \\}x \\{y}"), std::string::npos) << out;
    auto back = read(bytes_of(out));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->comments.size(), 1u);
    EXPECT_EQ(back->comments[0], (Comment{"c1", "}x {y", "2020-03-15T10:15:00Z", "one\ntwo"}));
    EXPECT_EQ(back->plain_text(), "after");
    d.comments[0].date = "soon";
    EXPECT_EQ(write(d).find("atndate"), std::string::npos);
}

// Halves round away from zero, values beyond 32 bits stop at the nearest limit, and NaN becomes 0.
// The huge negative indent shows that paragraph formatting gets the same clamping.
TEST(RtfWrite, NumbersClampAtBothEnds) {
    EXPECT_EQ(rtf_number(2.5), 3);
    EXPECT_EQ(rtf_number(-2.5), -3);
    EXPECT_EQ(rtf_number(1e30), 2147483647);
    EXPECT_EQ(rtf_number(-1e30), -2147483648LL);
    EXPECT_EQ(rtf_number(std::nan("")), 0);
    Paragraph p = Paragraph::plain("x");
    p.format.first_line_indent = -1e30f;
    EXPECT_NE(write(with_paragraph(p)).find("\\fi-2147483648 "), std::string::npos);
}

TEST(RtfWrite, ObjectNativesKeepTheirBytes) {
    using namespace std::string_literals;
    // The s suffix keeps the NUL, where a plain C string would end. \bin4 claims the bytes 00, },
    // FF and {, so those braces are data and must not change the group depth.
    std::string input = "{\\rtf1 a{\\object{\\*\\objdata \\bin4 \x00}\xFF{}}b}"s;
    auto first = read(bytes_of(input));
    ASSERT_TRUE(first);
    auto second = read(bytes_of(write(*first)));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->blocks, first->blocks);
    EXPECT_EQ(second->plain_text(), "ab");
}

TEST(RtfWrite, ImagesKeepPngAndJpegAndDropTheUndecodable) {
    Document d;
    Image png;
    png.data = SharedBytes::copy_of(std::string_view("\x89PNG"));
    png.media_type = "PNG";
    png.width = 7.5f;
    png.height = 15.0f;
    Image odd;
    odd.data = SharedBytes::copy_of(std::string_view("not an image"));
    odd.media_type = "image/x-odd";
    d.images = {png, odd};
    Paragraph p;
    // Only index 0 leaves output: image 1 has an unsupported type and index 9 is past the end of
    // the list. For the PNG, 7.5 points are 10 pixels at 96 per inch and 150 twips.
    p.runs = {document::Run::image_atom(0), document::Run::image_atom(1), document::Run::image_atom(9)};
    d.blocks.push_back(p);
    EXPECT_EQ(body_of(d), "\\pard {\\pict\\pngblip\\picw10\\pich20\\picwgoal150\\pichgoal300\n89504e47\n}\\par\n");
}

} // namespace
} // namespace core::document::rtf
