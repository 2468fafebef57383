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
    auto section = final_section(*body);
    auto extras = TRY(reader.extras(section ? &*section : nullptr));
    auto blocks = TRY(reader.read_body(*body));

    Document document;
    document.blocks = std::move(blocks);
    document.images = reader.take_images();
    document.section = std::move(extras.section);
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
