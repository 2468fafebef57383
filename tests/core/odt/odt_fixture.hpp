// Test-only: OpenDocument texts written by the tests, flat or zipped, with
// just the markup a case is about.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/document/model.hpp"
#include "core/odt/odt.hpp"
#include "tests/support/office_package.hpp"

namespace odt_fixture {

// Each piece starts with a space, so the whole can follow an element name directly, as in
// "<office:document" + declarations. The prefixes bound here are the ones the cases use; markup
// with another prefix would need its declaration added.
inline constexpr std::string_view declarations =
    R"( xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
    R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
    R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
    R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
    R"( xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0")"
    R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")"
    R"( xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:dc="http://purl.org/dc/elements/1.1/")"
    R"( xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0")";

// Raw markup pasted in without escaping, so a case must write entities itself. Callers name the
// fields in designated initializers, which must follow the order of declaration: body, automatic,
// styles, masters.
struct Parts {
    std::string body;
    std::string automatic;  // children of office:automatic-styles
    std::string styles;     // children of office:styles
    // Left empty, the office:master-styles element is not written at all, while the two style
    // elements are written even when empty.
    std::string masters;    // children of office:master-styles
};

// One flat office:document.
inline std::string flat(const Parts& parts) {
    // The view has to become a std::string first, because a literal and a string_view cannot be
    // joined with +.
    return "<office:document" + std::string(declarations) + " office:version=\"1.3\">" + "<office:styles>" + parts.styles
         + "</office:styles><office:automatic-styles>" + parts.automatic + "</office:automatic-styles>"
         + (parts.masters.empty() ? "" : "<office:master-styles>" + parts.masters + "</office:master-styles>")
         + "<office:body><office:text>" + parts.body + "</office:text></office:body></office:document>";
}

// A package: content.xml with the body and automatic styles, styles.xml with
// the common styles and master pages; `extra` entries follow.
inline std::string zipped(const Parts& parts, test_support::Entries extra = {}) {
    std::string content = "<office:document-content" + std::string(declarations) + " office:version=\"1.3\">"
                        + "<office:automatic-styles>" + parts.automatic + "</office:automatic-styles>"
                        + "<office:body><office:text>" + parts.body + "</office:text></office:body></office:document-content>";
    std::string styles = "<office:document-styles" + std::string(declarations) + " office:version=\"1.3\"><office:styles>"
                       + parts.styles + "</office:styles>"
                       + (parts.masters.empty() ? "" : "<office:master-styles>" + parts.masters + "</office:master-styles>")
                       + "</office:document-styles>";
    // The mimetype entry goes first, where the package format expects it. The extra entries come
    // after the three parts.
    test_support::Entries entries{{"mimetype", "application/vnd.oasis.opendocument.text"},
                                  {"content.xml", content},
                                  {"styles.xml", styles}};
    // The list was taken by value, so its entries can be moved out without touching anything of
    // the caller's.
    for (auto& entry : extra)
        entries.push_back(std::move(entry));
    return test_support::zip_of(entries);
}

// A view without a copy: the text has to live as long as the span is in use.
inline std::span<const std::byte> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

inline std::string text_of(const core::document::Bytes& bytes) {
    // The length is passed along, so zero bytes inside the data are kept.
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The result is returned unopened, so that a case can look at the error as well as at the
// document.
inline core::Result<core::document::Document> read(std::string_view text) {
    return core::document::odt::read(bytes_of(text));
}

// A wrong index or another kind of block throws and so fails the test. The reference points into
// the document, which has to outlive it.
inline const core::document::Paragraph& paragraph_at(const core::document::Document& document, std::size_t index) {
    return std::get<core::document::Paragraph>(document.blocks.at(index));
}

// Run texts without atoms.
inline std::string plain(const core::document::Paragraph& paragraph) {
    std::string out;
    for (const auto& run : paragraph.runs) {
        // Only a run whose whole text equals atom_text is left out.
        if (run.text != core::document::atom_text)
            out += run.text;
    }
    return out;
}

} // namespace odt_fixture
