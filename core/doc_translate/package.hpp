// A read-only view of a ZIP package held in memory: one part decompressed on
// demand, signature detection by entry names, and a rewrite that replaces the
// bytes of chosen parts and copies every other entry unchanged. The ZIP work
// and the relationship targets are core/package's.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/package/zip_archive.hpp"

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

private:
    explicit Package(std::shared_ptr<const document::package::ZipArchive> archive, std::vector<std::string> names)
        : m_archive(std::move(archive)), m_names(std::move(names)) {}
    std::shared_ptr<const document::package::ZipArchive> m_archive;
    std::vector<std::string> m_names;
};

} // namespace core::doc_translate::package
