/*
 * Brings every length a document holds into the range that can be written. clamp_lengths() walks
 * the blocks, notes, header and footer bands, images and sections and changes them in place; the
 * bound() overloads pass the work down from paragraph lists to paragraphs, runs and single values,
 * ending in bounded().
 */
#include <algorithm>
#include <cmath>

#include "core/document/model.hpp"

namespace core::document {
namespace {

// Word's bounds, the narrowest of the formats written: 1638 points for a
// font, 22 inches for a page, an indent or a space, 132 lines.
constexpr float max_font_size = 1638.0f;
// 22 inches at 72 points each.
constexpr float max_length = 1584.0f;
constexpr float max_line_spacing = 132.0f;

// NaN needs its own test because std::clamp would hand it back unchanged. Infinities end at the
// nearer bound. Each range used here contains 0, so the NaN result is in range too.
float bounded(float value, float low, float high) { return std::isnan(value) ? 0.0f : std::clamp(value, low, high); }

// An unset value stays unset; giving it a number would turn an inherited setting into an explicit
// one.
void bound(std::optional<float>& value, float low, float high) {
    if (value)
        value = bounded(*value, low, high);
}

void bound(RunStyle& style) {
    bound(style.size, 0.0f, max_font_size);
    if (style.look.is_set())
        bound(style.look.edit().size, 0.0f, max_font_size);
}

void bound(Paragraph& paragraph) {
    auto& format = paragraph.format;
    bound(format.line_spacing, 0.0f, max_line_spacing);
    bound(format.space_before, 0.0f, max_length);
    bound(format.space_after, 0.0f, max_length);
    // Indents may be negative, as a hanging first line is: -36 stays as it is, while -2000 becomes
    // -1584.
    format.indent_left = bounded(format.indent_left, -max_length, max_length);
    format.indent_right = bounded(format.indent_right, -max_length, max_length);
    format.first_line_indent = bounded(format.first_line_indent, -max_length, max_length);
    if (format.look.is_set()) {
        auto& look = format.look.edit();
        bound(look.line_spacing, 0.0f, max_line_spacing);
        bound(look.space_before, 0.0f, max_length);
        bound(look.space_after, 0.0f, max_length);
        bound(look.size, 0.0f, max_font_size);
        bound(look.kerning, 0.0f, max_font_size);
    }
    for (auto& run : paragraph.runs)
        bound(run.style);
}

void bound(std::vector<Paragraph>& paragraphs) {
    for (auto& paragraph : paragraphs)
        bound(paragraph);
}

} // namespace

// Running it twice changes nothing more. It can alter blocks that were already fingerprinted, so
// seal() has to run again afterwards, or a clamped block would no longer match its source text.
void clamp_lengths(Document& document) {
    for (auto& block : document.blocks) {
        if (auto* paragraph = std::get_if<Paragraph>(&block)) {
            bound(*paragraph);
        } else if (auto* table = std::get_if<Table>(&block)) {
            for (auto& width : table->widths)
                width = bounded(width, 0.0f, max_length);
            for (auto& row : table->rows) {
                for (auto& cell : row.cells) {
                    bound(cell.paragraphs);
                    if (cell.look) {
                        for (auto* line : {&cell.look->top, &cell.look->bottom, &cell.look->left, &cell.look->right}) {
                            if (*line)
                                (*line)->width = bounded((*line)->width, 0.0f, max_length);
                        }
                    }
                }
            }
        }
    }
    for (auto& note : document.notes)
        bound(note.paragraphs);
    for (auto& endnote : document.endnotes)
        bound(endnote.paragraphs);
    for (auto* band : document.band_paragraphs())
        bound(*band);
    for (auto& image : document.images) {
        image.width = bounded(image.width, 0.0f, max_length);
        image.height = bounded(image.height, 0.0f, max_length);
    }
    for (auto* section : document.sections()) {
        auto& page = section->page;
        for (auto* length : {&page.margin_top, &page.margin_right, &page.margin_bottom, &page.margin_left, &page.header_distance,
                             &page.footer_distance, &page.width, &page.height})
            *length = bounded(*length, 0.0f, max_length);
    }
}

} // namespace core::document
