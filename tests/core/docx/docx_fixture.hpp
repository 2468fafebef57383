// Small DOCX packages built in memory around a body fragment, for reader tests.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/package/xml.hpp"
#include "core/package/zip_package.hpp"

namespace core::document::docx::testing_fixture {

inline constexpr std::string_view word_ns = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
// Ends in a slash, so that a short relationship type such as "endnotes" can be added straight
// after it.
inline constexpr std::string_view rel_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// type is only the last part of the relationship type; the common prefix is put in front when the
// package is built.
struct Rel {
    std::string id, type, target;
    bool external = false;
};

// body is raw XML placed inside w:body without escaping, so it must be well formed. A rel target
// is relative to the word folder, while a part is named by its full path: target "endnotes.xml"
// goes with part "word/endnotes.xml".
struct Fixture {
    std::string body;
    std::vector<Rel> rels;
    std::vector<std::pair<std::string, std::string>> parts;

    std::string bytes() const {
        package::Package package;
        package.put("[Content_Types].xml",
                    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/></Types>)");
        package.put("_rels/.rels", fmt::format(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="{}officeDocument" Target="word/document.xml"/></Relationships>)", rel_type));
        package.put("word/document.xml",
                    fmt::format(R"(<w:document xmlns:w="{}" xmlns:r="r"><w:body>{}</w:body></w:document>)", word_ns, body));
        // The relationships part is written even when rels is empty, and then holds an empty list.
        std::string rel_xml;
        for (const auto& rel : rels)
            rel_xml += fmt::format(R"(<Relationship Id="{}" Type="{}{}" Target="{}"{}/>)", rel.id, rel_type, rel.type, rel.target,
                                   rel.external ? R"( TargetMode="External")" : "");
        package.put("word/_rels/document.xml.rels",
                    fmt::format(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">{}</Relationships>)", rel_xml));
        for (const auto& [name, content] : parts)
            package.put(name, content);
        return *std::move(package).finish();
    }
};

// The span only points into the string, so the string must outlive it; keep the bytes in a named
// variable and do not pass a temporary.
inline std::span<const std::byte> as_bytes(const std::string& text) {
    return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

// A w:-prefixed part root around `inner`.
inline std::string word_part(std::string_view root, std::string_view inner) {
    // The root name is used for both the opening and the closing tag. The r prefix is declared so
    // that r: attributes in the inner XML parse.
    return fmt::format(R"(<w:{0} xmlns:w="{1}" xmlns:r="r">{2}</w:{0}>)", root, word_ns, inner);
}

} // namespace core::document::docx::testing_fixture
