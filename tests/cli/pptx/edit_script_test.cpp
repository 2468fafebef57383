// One edit script of every kind on a deck LibreOffice made, checked by our
// reload, xmllint, LibreOffice's PDF and ODP and poppler.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/package/xml.hpp"
#include "core/presentation/presentation.hpp"
#include "tests/support/cli.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/office_package.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace pres = core::document::presentation;

// A solid-colour PNG written by Python's zlib, as an image program would.
void write_png(const std::filesystem::path& path, int width, int height, const char* rgb) {
    // Every row starts with a filter byte of 0, followed by three bytes a pixel: 80 by 40 gives 40
    // rows of 241 bytes. The program stands in single quotes for the shell, so the Python may use
    // double quotes only.
    ASSERT_TRUE(test_support::succeeds(
        "python3 -c 'import zlib,struct,sys\n"
        "w,h=" + std::to_string(width) + "," + std::to_string(height) + "\n"
        "raw=b\"\".join(b\"\\0\"+bytes([" + rgb + "])*w for _ in range(h))\n"
        "c=lambda t,d: struct.pack(\">I\",len(d))+t+d+struct.pack(\">I\",zlib.crc32(t+d))\n"
        "open(sys.argv[1],\"wb\").write(b\"\\x89PNG\\r\\n\\x1a\\n\"+c(b\"IHDR\",struct.pack(\">IIBBBBB\",w,h,8,2,0,0,0))"
        "+c(b\"IDAT\",zlib.compress(raw))+c(b\"IEND\",b\"\"))' '" + path.string() + "'"));
}

// The page counts from 1, unlike the slide numbers in the script. Giving it as both first and last
// page limits the text to that page.
std::string page_text(const std::string& pdf, int page) {
    const std::string n = std::to_string(page);
    return test_support::shell("pdftotext -layout -f " + n + " -l " + n + " '" + pdf + "' -");
}

// Edits apply in order, and each index means the deck as the lines before left it. Four slides
// become six with two copies of slide 2; deleting slide 0 leaves the closing slide at 4, and
// moving it to 0 puts the table slide at 1 and the charts at 2 to 4. On the table slide the red
// picture becomes item 3 and the blue one item 4, so the deletion of item 3 takes the red one. The
// \n in the notes is JSON's escape, since the C++ string is raw.
const char* const script = R"({"op":"set-frame","slide":0,"item":0,"frame":{"x":720000,"y":200000,"cx":8640000,"cy":720000}}
{"op":"set-frame","slide":1,"item":1,"frame":{"x":5400000,"y":2500000,"cx":3240000,"cy":720000}}
{"op":"set-frame","slide":1,"item":0,"frame":{"x":720000,"y":720000,"cx":8640000,"cy":1440000}}
{"op":"set-text","slide":3,"target":{"shape":0},"text":"Final words"}
{"op":"append-text","slide":3,"target":{"shape":0},"text":"Thanks all"}
{"op":"format-text","slide":3,"target":{"shape":0},"range":[0,5],"bold":true,"color":"C00000"}
{"op":"set-text","slide":1,"target":{"table":0,"row":1,"column":1},"text":"43"}
{"op":"append-text","slide":1,"target":{"table":0,"row":1,"column":0},"text":"Barley"}
{"op":"format-text","slide":1,"target":{"table":0,"row":0,"column":0},"size":24}
{"op":"insert-image","slide":1,"file":"red.png"}
{"op":"insert-image","slide":1,"file":"blue.png"}
{"op":"delete-item","slide":1,"item":3}
{"op":"duplicate-slide","slide":2}
{"op":"duplicate-slide","slide":2}
{"op":"delete-slide","slide":0}
{"op":"move-slide","from":4,"to":0}
{"op":"set-notes","slide":1,"text":"Table notes here\nSecond line"}
)";

class PptxEditScript : public ::testing::Test {
protected:
    test_support::TempDir dir;

    // The quotes are for the shell; calls that take a file path use dir directly.
    std::string path(const std::string& name) { return "'" + (dir / name).string() + "'"; }

    void SetUp() override {
        std::filesystem::copy_file(RAVILO_SOURCE_DIR "/tests/cli/pptx/links.fodp", dir / "links.fodp");
        // The deck is converted afresh for each test, so the edits meet the markup of the
        // LibreOffice installed here.
        ASSERT_TRUE(test_support::soffice_convert(dir.path(), dir / "links.fodp", "pptx", ".pptx"));
        write_png(dir / "red.png", 80, 40, "255,0,0");
        write_png(dir / "blue.png", 60, 60, "0,0,255");
    }

    // Run in the folder: the script names pictures by relative path.
    test_support::CliRun edit(const std::string& in, const std::string& out, const std::string& edits) {
        // Both decks are given as bare names, which resolve because the command first changes into
        // the folder.
        test_support::write_file(dir / "edits.jsonl", edits);
        return test_support::run_shell("cd '" + dir.path().string() + "' && '" RAVILO_CLI_PATH "' pptx edit " + in +
                                       " " + out + " --script edits.jsonl 2>&1");
    }

    // Keyed by name, so two packages can be compared whatever the order of their entries.
    std::map<std::string, std::string> entries(const std::string& file) {
        std::map<std::string, std::string> out;
        for (auto& entry : test_support::stored_entries(test_support::read_file(dir / file)))
            out[entry.name] = std::move(entry.data);
        return out;
    }
};

TEST_F(PptxEditScript, EveryKindOfEditOnALibreOfficeDeck) {
    const auto edited = edit("links.pptx", "out.pptx", script);
    ASSERT_EQ(edited.status, 0) << edited.out;

    auto before = pres::Presentation::open(dir / "links.pptx").value();
    auto after = pres::Presentation::open(dir / "out.pptx").value();
    // The message is evaluated only when the check fails, so an empty list is never dereferenced.
    EXPECT_TRUE(after.issues.empty()) << *after.issues.begin();
    // Four slides, two copies more and one deletion: 4 + 2 - 1 = 5.
    ASSERT_EQ(after.views.size(), 5u);
    const auto& closing = after.views[0];
    EXPECT_EQ(closing.shapes[0].text(), "Final words\nThanks all");
    // The range 0 to 5 covers "Final", which becomes a run of its own at the start of the
    // paragraph.
    EXPECT_TRUE(closing.shapes[0].paragraphs[0].runs[0].style.bold);
    EXPECT_EQ(closing.shapes[0].paragraphs[0].runs[0].style.color, (pres::color::Rgb{0xC0, 0, 0}));
    // The shape that linked to the deleted slide keeps its text; the checks below show that the
    // link's markup and its relationship are both gone.
    EXPECT_EQ(closing.shapes[1].text(), "Back to start");
    const std::string closing_xml = core::document::xml::serialize(after.slides[0].root);
    EXPECT_EQ(closing_xml.find("hlinkClick"), std::string::npos) << "the link to the deleted slide is gone";
    EXPECT_FALSE(after.slides[0].relationships.by_kind("slide"));

    const auto& table_slide = after.views[1];
    const auto& table = table_slide.tables[0];
    EXPECT_EQ(table.frame, (pres::Frame{720000, 720000, 8640000, 1440000}));
    // The new frame is 8640000 wide, and the two columns must share exactly that: 2 * 4320000.
    EXPECT_EQ(table.columns, (std::vector<std::int64_t>{4320000, 4320000}));
    EXPECT_EQ(table.rows[1].cells[1].text(), "43");
    EXPECT_EQ(table.rows[1].cells[0].text(), "Wheat\nBarley");
    EXPECT_EQ(table.rows[0].cells[0].paragraphs[0].runs[0].style.size, 24.0f);
    // The group moved whole: its members moved by the same offset.
    EXPECT_EQ(table_slide.items[1].frame, (pres::Frame{5400000, 2500000, 3240000, 720000}));
    const auto& before_group = before.views[1].shapes;
    ASSERT_EQ(table_slide.shapes.size(), before_group.size());
    // The group's top went from 720000 to 2500000, hence the offset of 1780000 for every member.
    for (std::size_t i = 0; i < before_group.size(); ++i)
        EXPECT_EQ(table_slide.shapes[i].frame->y, before_group[i].frame->y + 1780000) << before_group[i].text();
    ASSERT_EQ(table_slide.objects.size(), 2u);
    // image1 was in the deck before. The red picture came in as image2 and was deleted, so the
    // blue one keeps the name image3.
    EXPECT_EQ(table_slide.objects[0].part, "ppt/media/image1.png");
    EXPECT_EQ(table_slide.objects[1].part, "ppt/media/image3.png");
    EXPECT_EQ(table_slide.notes, "Table notes here\nSecond line");

    // The duplicated chart slides own their charts and share the picture.
    std::set<std::string> charts;
    for (std::size_t i = 2; i < 5; ++i) {
        EXPECT_EQ(after.views[i].shapes[0].text(), "Chart of tonnes");
        // A slide without a chart adds "?", and two slides sharing a chart add one name only;
        // either way the comparison with the three names fails.
        charts.insert(after.slides[i].relationships.by_kind("chart").value_or("?"));
        EXPECT_EQ(after.slides[i].relationships.by_kind("image"), "ppt/media/image1.png");
    }
    EXPECT_EQ(charts, (std::set<std::string>{"ppt/charts/chart1.xml", "ppt/charts/chart2.xml", "ppt/charts/chart3.xml"}));
    // A copied chart needs its own entry in the content types, with the same type as the chart it
    // was copied from.
    for (const char* chart : {"ppt/charts/chart2.xml", "ppt/charts/chart3.xml"})
        EXPECT_EQ(after.content_types.override_type(chart), before.content_types.override_type("ppt/charts/chart1.xml"));

    // Untouched paragraphs keep their markup; untouched parts their bytes.
    const auto paragraphs = [](const pres::Presentation& p, std::size_t slide) {
        std::vector<core::document::xml::Element> out;
        for (const auto* e : p.slides[slide].root.descendants("p")) out.push_back(*e);
        return out;
    };
    const auto table_before = paragraphs(before, 1);
    const auto table_after = paragraphs(after, 1);
    // "Barley" was added after "Wheat", so paragraphs 1 and 2 keep their positions and can be
    // compared by index.
    EXPECT_EQ(table_after[1], table_before[1]) << "Tonnes";
    EXPECT_EQ(table_after[2], table_before[2]) << "Wheat";
    const auto in = entries("links.pptx");
    const auto out = entries("out.pptx");
    // The parts the edits may change. Anything else present in both packages must match byte for
    // byte; parts that were dropped are checked separately below.
    const std::set<std::string> rewritten = {
        "[Content_Types].xml", "ppt/presentation.xml", "ppt/_rels/presentation.xml.rels",
        "ppt/slides/slide2.xml", "ppt/slides/_rels/slide2.xml.rels", "ppt/slides/slide4.xml",
        "ppt/slides/_rels/slide4.xml.rels", "ppt/notesSlides/notesSlide1.xml",
        "ppt/notesSlides/_rels/notesSlide1.xml.rels"};
    for (const auto& [name, data] : in)
        if (out.contains(name) && !rewritten.contains(name)) {
            EXPECT_EQ(out.at(name), data) << name;
        }
    // The loop passes over a part that is missing from the output, whereas at() throws, so this
    // also demands that the first chart survived.
    EXPECT_EQ(out.at("ppt/charts/chart1.xml"), in.at("ppt/charts/chart1.xml"));
    EXPECT_FALSE(out.contains("ppt/media/image2.png")) << "the deleted picture's media is pruned";
    EXPECT_FALSE(out.contains("ppt/slides/slide1.xml"));
    std::string written;
    std::string line;
    // Only new or changed parts are linted, one after another through the same scratch file. The
    // names are collected to prove that the loop really reached the copied charts.
    for (const auto& [name, data] : out)
        if (name.ends_with(".xml") || name.ends_with(".rels"))
            if (!in.contains(name) || in.at(name) != data) {
                test_support::write_file(dir / "part.xml", data);
                EXPECT_TRUE(test_support::succeeds("xmllint --noout " + path("part.xml"))) << name;
                written += name + " ";
            }
    EXPECT_NE(written.find("ppt/charts/chart3.xml"), std::string::npos) << written;

    const auto pdf = test_support::soffice_convert(dir.path(), dir / "out.pptx", "pdf", ".pdf");
    ASSERT_TRUE(pdf);
    const std::string info = test_support::shell("pdfinfo '" + pdf->string() + "'");
    EXPECT_NE(info.find("Pages:           5\n"), std::string::npos) << info;
    const std::string first = page_text(pdf->string(), 1);
    EXPECT_NE(first.find("Final words"), std::string::npos) << first;
    EXPECT_NE(first.find("Thanks all"), std::string::npos) << first;
    const std::string second = page_text(pdf->string(), 2);
    EXPECT_NE(second.find("Barley"), std::string::npos) << second;
    EXPECT_NE(second.find("43"), std::string::npos) << second;
    for (int page = 3; page <= 5; ++page) EXPECT_NE(page_text(pdf->string(), page).find("Chart of tonnes"), std::string::npos);
    EXPECT_EQ(test_support::shell("pdftotext '" + pdf->string() + "' -").find("Quarterly"), std::string::npos);
    const std::string images = test_support::shell("pdfimages -list '" + pdf->string() + "'");
    bool blue_on_second = false;
    // pdfimages prints a heading and a line of dashes first; neither matches the sizes looked for,
    // so they need no skipping. The pictures are told apart by size: 60 by 60 is blue, 80 by 40 is
    // red.
    for (std::istringstream lines(images); std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string page, num, type, width, height;
        fields >> page >> num >> type >> width >> height;
        if (page == "2" && type == "image" && width == "60" && height == "60") blue_on_second = true;
        EXPECT_FALSE(width == "80" && height == "40") << "the deleted picture is not drawn";
    }
    EXPECT_TRUE(blue_on_second) << images;

    const auto odp = test_support::soffice_convert(dir.path(), dir / "out.pptx", "odp", ".odp");
    ASSERT_TRUE(odp);
    const std::string content = test_support::entry_data(test_support::read_file(*odp), "content.xml");
    // The search for the text starts at the first notes element, so the same words earlier in the
    // content would not count.
    const auto notes = content.find("<presentation:notes");
    ASSERT_NE(notes, std::string::npos);
    EXPECT_NE(content.find("Table notes here", notes), std::string::npos);

    // Setting the notes to the text they already hold must leave their part unchanged to the byte.
    // Slide 1 is still the table slide, as this edit starts from the finished deck.
    const auto again = edit("out.pptx", "same.pptx", "{\"op\":\"set-notes\",\"slide\":1,\"text\":\"Table notes here\\nSecond line\"}\n");
    ASSERT_EQ(again.status, 0) << again.out;
    const std::string notes_part = after.slides[1].notes->part;
    EXPECT_EQ(entries("same.pptx").at(notes_part), out.at(notes_part));
}

} // namespace
