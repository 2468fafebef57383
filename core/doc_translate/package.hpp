// A read-only view of a ZIP package held in memory: one part decompressed on
// demand, signature detection by entry names, and a rewrite that replaces the
// bytes of chosen parts and copies every other entry without recompressing.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/core_error.hpp"

namespace core::doc_translate::package {

// An internal relationship of a part, its target resolved to a part name.
struct Relationship {
    std::string id;
    std::string kind; // the last segment of the Type URI, e.g. "officeDocument"
    std::string target;
    friend bool operator==(const Relationship&, const Relationship&) = default;
};

class Package {
public:
    // Borrows `bytes` for the life of the package; nothing is copied.
    static Result<Package> open(std::string_view bytes);

    // The entry of exactly that name, its CRC checked; none when there is no such entry.
    Result<std::optional<std::string>> read(std::string_view name) const;
    // In central-directory order.
    const std::vector<std::string>& names() const { return m_names; }
    bool contains(std::string_view name) const;
    // The internal relationships whose source is `part` ("" for the package),
    // in document order; empty when the part has no relationships part.
    Result<std::vector<Relationship>> relationships(std::string_view part) const;
    // An OOXML or OpenDocument signature is present (judged by entry names).
    bool signed_package() const;
    // A new archive: same entries, order and comment; named entries hold the
    // given bytes, every other entry is copied raw. Unknown names are ignored.
    Result<std::string> rewrite(const std::map<std::string, std::string, std::less<>>& replacements) const;

    struct Archive;

private:
    explicit Package(std::shared_ptr<Archive> archive, std::vector<std::string> names)
        : m_archive(std::move(archive)), m_names(std::move(names)) {}
    std::shared_ptr<Archive> m_archive;
    std::vector<std::string> m_names;
};

// The relationships part of a part: "_rels/.rels" for the package (empty name),
// "word/_rels/document.xml.rels" for "word/document.xml".
std::string relationships_part(std::string_view part);
// A relationship target resolved against its source part to a part name.
std::string resolve_target(std::string_view part, std::string_view target);

} // namespace core::doc_translate::package
