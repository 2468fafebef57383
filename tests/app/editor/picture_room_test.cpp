// Pictures that cannot all be drawn take the same room on the editor's pages
// as in `ravilo-cli doc pdf`: a python-docx file whose picture is whole,
// damaged, huge, zero-sized or of an unknown format breaks its pages at the
// same lines in both.
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/editor/layout/layout.hpp"
#include "core/docx/docx.hpp"
#include "tests/support/files.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace app::editor {
namespace {
namespace doc = core::document;
namespace typeset = core::typeset;

// A picture 4 in wide and 6.4 in tall between "Before" and forty "After line N"
// paragraphs; argv[2] says what becomes of the picture's bytes or extent.
constexpr std::string_view make_docx = R"PY(import io, re, struct, sys, zipfile, zlib
import docx
from docx.shared import Inches
from PIL import Image
out, case = sys.argv[1], sys.argv[2]
picture = io.BytesIO()
Image.new('RGB', (300, 480), (40, 120, 200)).save(picture, 'PNG')
d = docx.Document()
d.add_paragraph('Before the picture.')
d.add_picture(io.BytesIO(picture.getvalue()), width=Inches(4))
for n in range(1, 41):
    d.add_paragraph('After line %d' % n)
d.save(out + '.tmp')
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
whole = picture.getvalue()
media = {'whole': whole, 'zero_size': whole, 'damaged': whole[:len(whole) // 3],
         'huge': b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 30000, 30000, 8, 6, 0, 0, 0)),
         'unknown': b'\x01\x00\x00\x00' + bytes(80)}[case]
src, dst = zipfile.ZipFile(out + '.tmp'), zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED)
for name in src.namelist():
    data = src.read(name)
    if name.startswith('word/media/'):
        data = media
    elif name == 'word/document.xml' and case == 'zero_size':
        data = re.sub(rb'(cx|cy)="\d+"', rb'\1="0"', data)
    dst.writestr(name, data)
dst.close()
)PY";

// The room a picture takes: its stored size (fitted to the page), the
// typesetter's 2 x 1.5 in for a picture without a size, or none.
enum class Room { Stored, Default, None };

struct PictureCase {
    const char* label;
    Room room;
};

const PictureCase picture_cases[] = {
    {"whole", Room::Stored}, {"damaged", Room::Stored}, {"huge", Room::Stored},
    {"zero_size", Room::Default}, {"unknown", Room::None},
};

class PictureRoom : public testing::TestWithParam<PictureCase> {
protected:
    test_support::TempDir m_dir{"picture-room-"};
};

// The text each page starts with, one line of the body each.
std::vector<std::string> editor_page_starts(const doc::Document& document, const layout::DocumentLayout& laid) {
    std::vector<std::string> out;
    for (std::size_t p = 0; p < laid.count(); ++p)
        for (const auto& line : laid[p].lines)
            if (line.source.story == typeset::Source::Story::Body && line.source.block < document.blocks.size()) {
                if (const auto* paragraph = std::get_if<doc::Paragraph>(&document.blocks[line.source.block]))
                    if (const std::string text = paragraph->text(); !text.empty() && text != "\xEF\xBF\xBC") {
                        out.push_back(text);
                        break;
                    }
            }
    return out;
}

std::vector<std::string> pdf_page_starts(const std::filesystem::path& pdf) {
    std::vector<std::string> out;
    std::string text = test_support::shell(fmt::format("pdftotext -layout '{}' -", pdf.string()));
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\f', at);
        const std::string page = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        std::size_t first = page.find_first_not_of(" \n");
        if (first != std::string::npos) {
            std::size_t stop = page.find('\n', first);
            std::string line = page.substr(first, stop == std::string::npos ? std::string::npos : stop - first);
            out.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
        }
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return out;
}

TEST_P(PictureRoom, EditorPagesBreakWhereTheExportsDo) {
    const auto docx = m_dir / "picture.docx";
    const auto pdf = m_dir / "picture.pdf";
    ASSERT_TRUE(test_support::succeeds(fmt::format("/usr/bin/python3 -c \"$(cat <<'EOF'\n{}EOF\n)\" '{}' {}",
                                                   make_docx, docx.string(), GetParam().label)));
    ASSERT_TRUE(test_support::succeeds(fmt::format("'{}' doc pdf '{}' '{}'", RAVILO_CLI_PATH, docx.string(),
                                                   pdf.string())));
    const std::string bytes = test_support::read_file(docx);
    auto document = doc::docx::read(std::as_bytes(std::span(bytes)));
    ASSERT_TRUE(document) << document.error().text();
    auto laid = layout::lay_out_document(*document, core::fonts::FontCatalog::shared());
    ASSERT_TRUE(laid) << laid.error().text();

    const auto ours = editor_page_starts(*document, *laid);
    const auto export_starts = pdf_page_starts(pdf);
    EXPECT_EQ(ours, export_starts);
    ASSERT_GE(ours.size(), 2u);
    // Page 1 holds about 25 of the lines without the picture, 4 below the 6.4 in picture.
    const int second = std::stoi(ours[1].substr(ours[1].rfind(' ') + 1));
    switch (GetParam().room) {
    case Room::Stored: EXPECT_LE(second, 8) << ours[1]; break;
    case Room::Default: EXPECT_TRUE(second >= 12 && second <= 23) << ours[1]; break;
    case Room::None: EXPECT_GE(second, 24) << ours[1]; break;
    }
}

INSTANTIATE_TEST_SUITE_P(EditorLayout, PictureRoom, testing::ValuesIn(picture_cases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace app::editor
