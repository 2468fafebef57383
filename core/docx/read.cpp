/*
 * Turns the bytes of a DOCX package into a Document and registers that reader with the format
 * registry. One Reader carries state through the steps: extras and earlier sections come first,
 * then the body, whose reading yields the section ends, child marks, images, losses and endnotes
 * collected afterwards. Section ends are counts of blocks, and they tie each section's properties
 * to its stretch of the body.
 */
#include "core/docx/docx.hpp"

#include <fmt/format.h>

#include "core/document/encrypted_package.hpp"
#include "core/docx/kept_body.hpp"
#include "core/docx/page.hpp"
#include "core/docx/parts.hpp"
#include "core/docx/reader.hpp"
#include "core/document/section_pages.hpp"
#include "core/package/xml.hpp"
#include "core/package/zip_package.hpp"

namespace core::document::docx {

Result<Document> read(std::span<const std::byte> bytes) {
    // Tested before the package is opened, so an encrypted document gets the password error
    // instead of a failure to open.
    if (is_encrypted_package(bytes))
        return fail(password_protected("the document"));
    auto package = TRY(package::Package::open(bytes));
    auto parts = TRY(Parts::locate(package));
    auto main = TRY(package.read(parts.main));
    if (!main)
        return fail(CoreError::convert(fmt::format("not a word document: missing {}", parts.main)));
    auto root = TRY(xml::parse(*main));
    const auto* body = root.child("body");
    if (!body)
        return fail(CoreError::convert("not a word document: missing w:body"));

    auto looks = TRY(Looks::load(package, parts));
    Reader reader(package, parts);
    // The reader keeps only this pointer, so looks must outlive its use.
    reader.use_looks(&looks);
    auto sections = body_sections(*body);
    auto extras = TRY(reader.extras(sections.last ? &*sections.last : nullptr));
    // A section whose type says it goes on on the page or in the column
    // before it starts no page there (the first one's type breaks nothing).
    auto continuous = [](const xml::Element& properties) {
        const auto* type = properties.child("type");
        return type && (type->attr("val") == "continuous" || type->attr("val") == "nextColumn");
    };
    std::vector<Section> earlier;
    for (const auto& properties : sections.earlier)
        earlier.push_back(TRY(reader.section(&properties)));
    auto blocks = TRY(reader.read_body(*body));
    auto ends = reader.take_section_ends();
    auto marks = reader.take_child_marks();

    std::vector<ReadSection> read;
    // Pairs each earlier section with the block count at its end and stops at the shorter list.
    // Ends of 3 and 7 in a body of 10 blocks give sections ending at 3, 7 and, from the push
    // below, 10.
    for (std::size_t i = 0; i < earlier.size() && i < ends.size(); ++i)
        read.push_back(ReadSection{std::move(earlier[i]), ends[i], i > 0 && continuous(sections.earlier[i])});
    // Worked out before the last section is pushed, since an empty list here means it is also the
    // first.
    const bool last_continuous = !read.empty() && sections.last && continuous(*sections.last);
    read.push_back(ReadSection{std::move(extras.section), blocks.size(), last_continuous});
    auto placed = place_sections(std::move(read), blocks);

    Document document;
    document.blocks = std::move(blocks);
    document.images = reader.take_images();
    document.section = std::move(placed.last);
    document.earlier_sections = std::move(placed.earlier);
    document.read_losses = reader.take_losses();
    // A section's properties stay in the markup that ends it (the last
    // paragraph's, or the body's own), which a save in this format keeps.
    for (std::size_t k : placed.unplaced) {
        // An end is a count, so its last block is one less: an end of 3 names block 2. A zero end
        // would wrap around, and it leaves the loss without a block, as does the final section,
        // which has no entry in ends.
        std::optional<std::size_t> at;
        if (k < ends.size() && ends[k] > 0)
            at = ends[k] - 1;
        document.read_losses.push_back(ReadLoss{&unplaced_bands, 1, at, Kept::ByMarkup});
    }
    document.notes = std::move(extras.notes);
    document.comments = std::move(extras.comments);
    document.endnotes = reader.take_endnotes();
    document.fonts = looks.fonts();
    document.source = SharedBytes::copy_of(bytes);
    document.origin = DocFormat::Docx;
    // Body points into root, which must stay alive until this call.
    keep_body(document, *main, *body, marks);
    return document;
}

void install_reader(FormatRegistry& registry) {
    // Starts from the codec already registered, if there is one, so its other members survive.
    auto codec = registry.codec(DocFormat::Docx).value_or(FormatCodec{});
    codec.read_bytes = [](std::span<const std::byte> bytes) { return read(bytes); };
    codec.markup_losses = [](const Document& document, DocFormat target) { return markup_losses(document, target); };
    codec.carry_markup = [](const Document& document, DocFormat target) { return carry_markup(document, target); };
    registry.install(DocFormat::Docx, std::move(codec));
}

} // namespace core::document::docx
