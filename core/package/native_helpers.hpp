// Helpers over the document model that the package-based readers and writers
// share: naming and sizing pictures, keeping unmodelled markup as a Native, and
// merging runs that only source markup split apart.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/document/model.hpp"
#include "core/package/xml_element.hpp"

namespace core::document::package {

// Extension for the picture's package entry: its media_type word lower-cased
// when that is 1 to 8 letters and digits, else the format its first bytes show ("png", "jpg", "gif", "webp", "tiff",
// …); empty when unknown.
std::string image_extension(const Image& image);
// Width and height in points: the recorded ones when both are positive, else
// the pixel size at 96 per inch, else 144 x 144.
std::pair<float, float> image_extent(const Image& image);
// Markup without visible text of its own, kept for the writer of `format`.
Native structural(DocFormat format, const xml::Element& element);
// The native's markup as an element when `reemit` is set and it came from
// `format`; absent otherwise or when it does not parse.
std::optional<xml::Element> parse_native(const Box<Native>& native, DocFormat format, bool reemit);
// Content a reader repeats where the model has no frame: a text box's or a
// frame's paragraphs after the paragraph it is anchored in, a drop cap's letter
// at the head of its paragraph. The source keeps it as markup at its anchor,
// so the writer of `format` that writes that markup again leaves the copy out;
// every other writer shows the copy (a run's copy as `text`).
Native source_copy(DocFormat format, std::string text = {});
bool is_source_copy(const Box<Native>& native, DocFormat format);
// A box's paragraph copy as the reader made it (source_copy(format, its
// text)). One the user has edited is no copy any more: the kept markup does not
// hold the edit, so the writer writes the paragraph itself.
bool is_unedited_copy(const Paragraph& paragraph, DocFormat format);
// Kept block markup as a paragraph of one atom, where the model holds
// paragraphs only (a cell, a note, a band): other formats show its text, each
// of its paragraphs (a nested table's cells among them) on a line of its own.
Paragraph native_paragraph(Native native);

// What other formats cannot show of an office source, kept by a save back
// into its own package: a drop cap is written as the first letters of its
// paragraph; a drawing that holds neither a picture nor text (a shape, a
// chart, a diagram) is left out; a table inside a table cell or a note is
// written as its text (one in a band is a layout, no nested table).
inline constexpr LossKind drop_caps{"drop_caps", "a drop cap becomes an ordinary letter", "{} drop caps become ordinary letters"};
inline constexpr LossKind drawing_shapes{"drawing_shapes", "a drawing shape is left out", "{} drawing shapes are left out"};
// The read losses, less those its readers kept as markup (Kept::ByMarkup)
// when the document is saved back into the package of `format` it was read from.
Losses package_losses(const Document& document, DocFormat format);
// Appends each plain run to the previous plain run when style, revision and
// wrapper are equal, and text in a comment's range to text in the same range.
std::vector<Run> merge_runs(std::vector<Run> runs);

} // namespace core::document::package
