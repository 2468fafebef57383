#include "core/docx/docx.hpp"

#include <fmt/format.h>

#include "core/docx/page.hpp"
#include "core/docx/parts.hpp"
#include "core/docx/reader.hpp"
#include "core/package/xml.hpp"
#include "core/package/zip_package.hpp"

namespace core::document::docx {

Result<Document> read(std::span<const std::byte> bytes) {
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
    reader.use_looks(&looks);
    auto sections = body_sections(*body);
    auto extras = TRY(reader.extras(sections.last ? &*sections.last : nullptr));
    std::vector<std::optional<Section>> earlier;
    for (std::size_t i = 0; i < sections.earlier.size(); ++i) {
        // Where the next section goes on on the same page there is no page
        // to start other bands at: the two read as one, with the later one's
        // bands, which the pages after the join show.
        const auto* next = i + 1 < sections.earlier.size() ? &sections.earlier[i + 1] : sections.last ? &*sections.last : nullptr;
        const auto* type = next ? next->child("type") : nullptr;
        if (type && (type->attr("val") == "continuous" || type->attr("val") == "nextColumn"))
            earlier.emplace_back();
        else
            earlier.emplace_back(TRY(reader.section(&sections.earlier[i])));
    }
    auto blocks = TRY(reader.read_body(*body));
    auto ends = reader.take_section_ends();

    Document document;
    document.blocks = std::move(blocks);
    document.images = reader.take_images();
    document.section = std::move(extras.section);
    for (std::size_t i = 0; i < earlier.size() && i < ends.size(); ++i) {
        if (earlier[i])
            document.earlier_sections.push_back(EarlierSection{std::move(*earlier[i]), ends[i]});
    }
    document.notes = std::move(extras.notes);
    document.comments = std::move(extras.comments);
    document.endnotes = reader.take_endnotes();
    document.read_losses = reader.take_losses();
    document.fonts = looks.fonts();
    document.source = SharedBytes::copy_of(bytes);
    document.origin = DocFormat::Docx;
    return document;
}

void install_reader(FormatRegistry& registry) {
    auto codec = registry.codec(DocFormat::Docx).value_or(FormatCodec{});
    codec.read_bytes = [](std::span<const std::byte> bytes) { return read(bytes); };
    codec.markup_losses = [](const Document& document, DocFormat target) { return markup_losses(document, target); };
    codec.carry_markup = [](const Document& document, DocFormat target) { return carry_markup(document, target); };
    registry.install(DocFormat::Docx, std::move(codec));
}

} // namespace core::document::docx
