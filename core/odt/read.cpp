/*
 * Turns the bytes of an OpenDocument text into the model's Document and registers the format's
 * reading, writing and loss reports. read() accepts either flat XML or a zip package, builds one
 * style sheet from the roots it finds, and has a single Reader walk the body. Page setup comes
 * after the body, because the places where another master page begins are known only once body()
 * has run. What the Reader gathered along the way is moved into the Document last.
 */
#include "core/odt/odt.hpp"

#include <string>

#include "core/odt/reader.hpp"
#include "core/package/native_helpers.hpp"
#include "core/package/xml.hpp"

namespace core::document::odt {
namespace {

// The view borrows the caller's bytes, so it and each view cut from it last only as long as they
// do.
std::string_view as_text(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The markup of a flat document: from its first "<", past a byte-order mark
// and blank lines (which a declaration may not follow); empty when the text
// is no flat document.
std::string_view flat_markup(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    auto first = text.find_first_not_of(" \t\n\r");
    if (first == std::string_view::npos || text[first] != '<')
        return {};
    return text.substr(first);
}

// Null when either level is missing, as in a spreadsheet, whose body holds another element; read()
// turns that into an error.
const xml::Element* office_text_of(const xml::Element& root) {
    const auto* body = root.child("body");
    return body ? body->child("text") : nullptr;
}

} // namespace

Result<Document> read(std::span<const std::byte> bytes) {
    auto text = as_text(bytes);
    // These stand outside the branches because the reader keeps a pointer to the package, and the
    // style sheet is built from pointers to the roots.
    std::optional<package::Package> zip;
    std::optional<xml::Element> styles_root;
    xml::Element content_root;
    if (auto markup = flat_markup(text); !markup.empty()) {
        content_root = TRY(xml::parse(markup));
    } else {
        zip = TRY(package::Package::open(text));
        auto content = TRY(zip->read("content.xml"));
        if (!content)
            return fail(CoreError::convert(std::string(missing_prefix) + "content.xml"));
        // A package without styles.xml is still read, with the styles its content holds.
        auto styles = TRY(zip->read("styles.xml"));
        if (styles)
            styles_root = TRY(xml::parse(*styles));
        content_root = TRY(xml::parse(*content));
    }
    std::vector<const xml::Element*> roots;
    if (styles_root)
        roots.push_back(&*styles_root);
    roots.push_back(&content_root);
    auto sheet = StyleSheet::build(roots);
    const auto* office_text = office_text_of(content_root);
    if (!office_text)
        return fail(CoreError::convert(std::string(missing_prefix) + "office:text"));

    Reader reader(sheet, zip ? &*zip : nullptr, changed_regions(*office_text));
    Document document;
    document.blocks = TRY(reader.body(*office_text));
    // A flat document has its master pages in the same root as its text, so the content root
    // stands in when there is no separate styles root.
    const auto& master_root = styles_root ? *styles_root : content_root;
    auto section = TRY(reader.section(master_root, first_styled_of(office_text->children)));
    // Each start closes the section before it. With starts at 3 (B) and 7 (C), the first section
    // is stored as ending at 3, B's as ending at 7, and C's is left over as the document's own.
    for (const auto& start : reader.master_starts) {
        auto next = TRY(reader.master_section(master_root, start.master));
        document.earlier_sections.push_back(EarlierSection{std::move(section), start.at});
        section = std::move(next);
    }
    document.section = std::move(section);
    document.images = std::move(reader.images);
    document.notes = std::move(reader.notes);
    document.comments = std::move(reader.comments);
    document.endnotes = std::move(reader.endnotes);
    document.read_losses = reader.losses.take();
    document.source = SharedBytes::copy_of(bytes);
    document.origin = DocFormat::Odt;
    return document;
}

void install(FormatRegistry& registry) {
    registry.install(DocFormat::Odt, {
                                         .read_bytes = [](std::span<const std::byte> bytes) { return read(bytes); },
                                         .write_bytes = [](const Document& document) { return write(document); },
                                         .write_reporting = [](const Document& document) { return write_reporting(document); },
                                         .losses = [](const Document& document, const KeepPlan*) {
                                             return package::package_losses(document, DocFormat::Odt);
                                         },
                                         .markup_losses = [](const Document& document, DocFormat target) {
                                             return markup_losses(document, target);
                                         },
                                     });
}

} // namespace core::document::odt
