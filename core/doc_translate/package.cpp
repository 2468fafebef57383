/*
 * Wraps one parsed ZIP archive, shared between copies of a Package, behind lookups by entry name.
 * open builds the index and the name list once; reading, relationship lookup, signature detection
 * and rewriting then work from those two and change neither. relationships goes through read, so
 * both treat an absent part as an empty answer and not as a failure. Errors of the ZIP layer are
 * turned into convert errors with a common prefix.
 */
#include "core/doc_translate/package.hpp"

#include <algorithm>

#include "core/package/part_names.hpp"
#include "core/package/relationships.hpp"
#include "core/package/zip_writer.hpp"

namespace core::doc_translate::package {
namespace {

namespace zip = document::package;
namespace opc = document::opc;

CoreError package_error(std::string_view detail) { return CoreError::convert("document package: " + std::string(detail)); }

// signed_package compares these with starts_with, so the first entry covers whatever lies in that
// folder, and the other two also match longer names that begin the same way. The comparison is
// case-sensitive.
constexpr std::string_view signature_prefixes[] = {
    "_xmlsignatures/", "META-INF/documentsignatures.xml", "META-INF/macrosignatures.xml"};

} // namespace

Result<Package> Package::open(std::string_view bytes) {
    auto archive = zip::ZipArchive::open(bytes);
    if (!archive)
        return fail(package_error(zip::zip_reason(archive.error())));
    std::vector<std::string> names;
    names.reserve(archive->entries().size());
    for (const auto& entry : archive->entries())
        names.push_back(entry.name);
    // The names are copied out of the entries before this point because the archive is moved from
    // here.
    return Package(std::make_shared<const zip::ZipArchive>(std::move(*archive)), std::move(names));
}

Result<std::optional<std::string>> Package::read(std::string_view name) const {
    const auto index = m_archive->find(name);
    // An absent entry is a success holding an empty optional; an entry that is there but cannot be
    // read is an error.
    if (!index)
        return std::optional<std::string>();
    auto bytes = m_archive->read(*index);
    if (!bytes)
        return fail(package_error(bytes.error().text));
    return std::optional<std::string>(std::move(*bytes));
}

bool Package::contains(std::string_view name) const { return m_archive->find(name).has_value(); }

Result<std::vector<Relationship>> Package::relationships(std::string_view part) const {
    const auto bytes = TRY(read(opc::relationships_path(part)));
    if (!bytes)
        return std::vector<Relationship>{};
    const auto parsed = TRY(opc::Relationships::parse(part, *bytes));
    std::vector<Relationship> relationships;
    for (auto& target : parsed.internal_targets())
        relationships.push_back({std::move(target.id), std::string(opc::kind_of(target.type)), std::move(target.part)});
    return relationships;
}

bool Package::signed_package() const {
    return std::any_of(m_names.begin(), m_names.end(), [](const std::string& name) {
        return std::any_of(std::begin(signature_prefixes), std::end(signature_prefixes),
                           [&](std::string_view prefix) { return name.starts_with(prefix); });
    });
}

// A replaced entry keeps its method, time, host system and attributes (so its
// Unix permissions); every other entry is copied as it was stored.
Result<std::string> Package::rewrite(const std::map<std::string, std::string, std::less<>>& replacements) const {
    zip::ZipWriter writer;
    std::size_t expected = m_archive->bytes().size();
    // Estimates the output as the old archive plus half of each replacement, to allow for
    // compression: a 1,000,000-byte archive with one 200,000-byte replacement gives 1,100,000.
    for (const auto& [name, bytes] : replacements)
        expected += bytes.size() / 2;
    writer.reserve(expected);
    const auto& entries = m_archive->entries();
    // The loop runs over the archive and not over the map, which keeps the entry order and lets
    // map names without an entry drop out.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        const auto replacement = replacements.find(entry.name);
        Result<void> written;
        if (replacement == replacements.end()) {
            written = writer.copy(*m_archive, i);
        } else if (entry.method != 0 && entry.method != 8) {
            // Only 0 (stored) and 8 (deflate) may reach the cast to the writer's method below. The
            // check concerns replaced entries; one that is copied raw keeps whatever method it
            // has.
            written = fail(CoreError::convert("Compression method not supported"));
        } else {
            written = writer.add({.name = entry.name,
                                  .bytes = replacement->second,
                                  .method = static_cast<zip::NewEntry::Method>(entry.method),
                                  .dos_time = entry.dos_time,
                                  .dos_date = entry.dos_date,
                                  .made_by = entry.made_by,
                                  .external_attributes = entry.external_attributes});
        }
        if (!written)
            return fail(package_error(zip::zip_reason(written.error())));
    }
    // finish consumes the writer, so it has to come after the last entry.
    auto bytes = std::move(writer).finish(m_archive->comment());
    if (!bytes)
        return fail(package_error(zip::zip_reason(bytes.error())));
    return std::move(*bytes);
}

} // namespace core::doc_translate::package
