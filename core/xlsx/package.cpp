/*
 * Reads and rewrites a workbook's zip package held in memory as one shared, immutable byte buffer.
 * Opening checks that the bytes are an unencrypted, parseable archive, and each later query parses
 * the directory again from that buffer, so no parsed state is kept between calls. Rewriting builds
 * a new archive in the old entry order and returns its bytes, leaving the package it started from
 * untouched. Zip failures come back as errors with a common prefix. The path helpers at the end
 * turn part names into relationship part names and convert link targets in both directions.
 */
#include "core/xlsx/xlsx.hpp"

#include <fmt/format.h>

#include "core/document/encrypted_package.hpp"
#include "core/package/zip_archive.hpp"
#include "core/text/ascii.hpp"
#include "core/package/zip_writer.hpp"

namespace core::workbook::package {
namespace zip = core::document::package;

namespace {

// The view borrows the bytes, so their buffer must outlive it.
std::string_view as_text(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

Result<zip::ZipArchive> open_archive(std::span<const std::byte> bytes) {
    auto archive = zip::ZipArchive::open(as_text(bytes));
    if (!archive)
        return std::unexpected(zip_error(zip::zip_reason(archive.error())));
    return std::move(*archive);
}

std::vector<std::byte> to_bytes(const std::string& text) {
    const auto* data = reinterpret_cast<const std::byte*>(text.data());
    return {data, data + text.size()};
}

// Smaller parts are compressed whole, as quick as keeping blocks of them.
constexpr std::uint64_t redeflate_from = std::uint64_t{1} << 20;

// Method, date and precompressed content stay at the defaults of NewEntry; callers that want
// others set them afterwards.
zip::NewEntry fresh_entry(std::string_view name, std::string_view bytes) {
    zip::NewEntry entry;
    entry.name = name;
    entry.bytes = bytes;
    // No host permissions: the entry is a plain file to every reader.
    entry.made_by = 20;
    entry.external_attributes = 0;
    return entry;
}

} // namespace

CoreError zip_error(std::string_view reason) { return CoreError::convert(fmt::format("workbook package: {}", reason)); }

Result<Package> Package::open(std::vector<std::byte> bytes) {
    // An encrypted workbook is not itself a zip, so this test comes first; otherwise the user
    // would get a parse error instead of the hint about the password.
    if (core::document::is_encrypted_package(std::span<const std::byte>(bytes)))
        return std::unexpected(zip_error("the workbook is password-protected; remove the password in the program that set it"));
    auto shared = std::make_shared<const std::vector<std::byte>>(std::move(bytes));
    // The parsed archive is dropped; this call only makes a damaged file fail here instead of at
    // the first read.
    TRY(open_archive(*shared));
    return Package(std::move(shared));
}

// A missing part is a success holding no value; an error means that the archive or the entry could
// not be read.
Result<std::optional<std::string>> Package::read_text(std::string_view part) const {
    auto archive = TRY(open_archive(bytes()));
    auto index = archive.find(part);
    if (!index)
        return std::optional<std::string>();
    auto text = archive.read(*index);
    if (!text) {
        if (text.error().kind == zip::ZipReadError::Kind::Limit)
            return std::unexpected(zip_error("entry too large"));
        return std::unexpected(zip_error(text.error().text));
    }
    return std::optional<std::string>(std::move(*text));
}

Result<std::optional<std::vector<std::byte>>> Package::read(std::string_view part) const {
    auto text = TRY(read_text(part));
    if (!text)
        return std::optional<std::vector<std::byte>>();
    return std::optional<std::vector<std::byte>>(to_bytes(*text));
}

Result<std::vector<std::string>> Package::names() const {
    auto archive = TRY(open_archive(bytes()));
    std::vector<std::string> out;
    out.reserve(archive.entries().size());
    for (const auto& entry : archive.entries())
        out.push_back(entry.name);
    return out;
}

// Sizes come from the archive's entry records and nothing is decompressed, so they are what the
// file claims rather than measured lengths.
Result<std::vector<std::pair<std::string, std::uint64_t>>> Package::stated_sizes() const {
    auto archive = TRY(open_archive(bytes()));
    std::vector<std::pair<std::string, std::uint64_t>> out;
    out.reserve(archive.entries().size());
    for (const auto& entry : archive.entries())
        out.emplace_back(entry.name, entry.size);
    return out;
}

// Has no error channel: an archive that fails to open gives false, just as an absent part does.
bool Package::contains(std::string_view part) const {
    auto archive = zip::ZipArchive::open(as_text(bytes()));
    return archive && archive->find(part).has_value();
}

// An exact match wins; otherwise the first entry in archive order that differs only in ASCII case
// is taken. Asking for "xl/Workbook.xml" when "xl/workbook.xml" is stored returns the stored
// spelling.
Result<std::optional<std::string>> Package::stored_name(std::string_view part) const {
    auto archive = TRY(open_archive(bytes()));
    if (archive.find(part))
        return std::optional<std::string>(part);
    for (const auto& entry : archive.entries())
        if (text::equals_ignoring_ascii_case(entry.name, part))
            return std::optional<std::string>(entry.name);
    return std::optional<std::string>();
}

// Removal beats replacement when a name is in both sets, and added parts follow the existing
// entries. An item in changed only helps to reuse old compressed data: it has no effect unless
// replaced holds the full new text under the same name.
Result<std::vector<std::byte>> Package::rewrite(const std::unordered_map<std::string, std::string>& replaced,
                                                const std::unordered_set<std::string>& removed,
                                                const std::vector<std::pair<std::string, std::string>>& added,
                                                const std::unordered_map<std::string, Changed>& changed) const {
    auto archive = TRY(open_archive(bytes()));
    zip::ZipWriter writer;
    writer.reserve(bytes().size());
    // Removed names are left out, so an added part may take the name of a removed one.
    std::unordered_set<std::string> written;
    auto fail = [](const CoreError& error) { return std::unexpected(zip_error(zip::zip_reason(error))); };
    for (std::size_t i = 0; i < archive.entries().size(); ++i) {
        const zip::ZipEntry& entry = archive.entries()[i];
        // Checked before the removal test, so an entry whose data cannot be located fails the
        // whole rewrite even if it was to be dropped.
        if (!archive.local_record(i))
            return std::unexpected(zip_error(fmt::format("cannot locate the data of {}", entry.name)));
        if (removed.contains(entry.name))
            continue;
        written.insert(entry.name);
        auto replacement = replaced.find(entry.name);
        if (replacement == replaced.end()) {
            if (auto copied = writer.copy(archive, i); !copied)
                return fail(copied.error());
            continue;
        }
        zip::NewEntry fresh = fresh_entry(entry.name, replacement->second);
        // Zip method 0 means stored; an entry with any other method is written deflated.
        fresh.method = entry.method == 0 ? zip::NewEntry::Method::Stored : zip::NewEntry::Method::Deflated;
        // Declared outside the condition because fresh points into it until the writer has added
        // the entry.
        std::optional<zip::Deflated> kept;
        // Reuse needs old data that is deflated (method 8), lies inside the archive and was at
        // least 1048576 bytes unpacked; the old size decides, not that of the new text. In all
        // other cases, or when redeflated gives nothing, kept stays empty and the writer gets only
        // the plain text.
        if (auto change = changed.find(entry.name); change != changed.end() && entry.method == 8 && entry.data_offset &&
                                                    entry.size >= redeflate_from &&
                                                    *entry.data_offset + entry.compressed_size <= archive.bytes().size())
            kept = redeflated(archive.bytes().substr(*entry.data_offset, entry.compressed_size), replacement->second, change->second);
        if (kept)
            fresh.deflated = &*kept;
        // A zero DOS date has month 0 and day 0, which is no calendar date, so the default stays.
        if (entry.dos_date != 0) {
            fresh.dos_time = entry.dos_time;
            fresh.dos_date = entry.dos_date;
        }
        // Host 3 is Unix, whose file mode sits in the upper 16 bits. Only the nine permission bits
        // survive, under the regular file type: mode 0104755 becomes 0100755.
        if ((entry.made_by >> 8) == 3 && (entry.external_attributes >> 16) != 0) {
            fresh.made_by = (3 << 8) | 20;
            fresh.external_attributes = (0100000u | ((entry.external_attributes >> 16) & 0777u)) << 16;
        }
        if (auto copied = writer.add(fresh); !copied)
            return fail(copied.error());
    }
    // A part the save rewrote under a name no entry has would be lost.
    for (const auto& [name, text] : replaced)
        if (!written.contains(name) && !removed.contains(name))
            return std::unexpected(zip_error(fmt::format("entry {} is not in the archive", name)));
    for (const auto& [name, text] : added) {
        // Catches a clash with a kept entry as well as a name listed twice in added.
        if (!written.insert(name).second)
            return std::unexpected(zip_error(fmt::format("entry {} is already in the archive", name)));
        if (auto copied = writer.add(fresh_entry(name, text)); !copied)
            return fail(copied.error());
    }
    auto out = std::move(writer).finish(archive.comment());
    if (!out)
        return fail(out.error());
    return to_bytes(*out);
}

// Swaps one part for content that is already compressed. Unlike rewrite, it does not carry over
// the replaced entry's date or permissions.
Result<std::vector<std::byte>> with_part(const Package& package, std::string_view part, const zip::Deflated& content) {
    auto archive = TRY(open_archive(package.bytes()));
    zip::ZipWriter writer;
    writer.reserve(package.bytes().size() + content.bytes.size());
    auto fail = [](const CoreError& error) { return std::unexpected(zip_error(zip::zip_reason(error))); };
    bool found = false;
    for (std::size_t i = 0; i < archive.entries().size(); ++i) {
        if (archive.entries()[i].name != part) {
            if (auto copied = writer.copy(archive, i); !copied)
                return fail(copied.error());
            continue;
        }
        found = true;
        // The plain bytes are empty because the content is supplied through the deflated pointer.
        zip::NewEntry fresh = fresh_entry(part, {});
        fresh.deflated = &content;
        if (auto added = writer.add(fresh); !added)
            return fail(added.error());
    }
    if (!found)
        return std::unexpected(zip_error(fmt::format("entry {} is not in the archive", part)));
    auto out = std::move(writer).finish(archive.comment());
    if (!out)
        return std::unexpected(zip_error(zip::zip_reason(out.error())));
    return to_bytes(*out);
}

// Entries are written in the order given, and a repeated name fails the whole build.
Result<std::vector<std::byte>> build(const std::vector<std::pair<std::string, std::string>>& entries) {
    zip::ZipWriter writer;
    std::unordered_set<std::string> written;
    for (const auto& [name, text] : entries) {
        if (!written.insert(name).second)
            return std::unexpected(zip_error(fmt::format("entry {} is already in the archive", name)));
        if (auto added = writer.add(fresh_entry(name, text)); !added)
            return std::unexpected(zip_error(zip::zip_reason(added.error())));
    }
    auto out = std::move(writer).finish();
    if (!out)
        return std::unexpected(zip_error(zip::zip_reason(out.error())));
    return to_bytes(*out);
}

// "xl/workbook.xml" gives "xl" and a name without a slash gives an empty string, the form that
// resolve and relative expect for dir.
std::string directory(std::string_view part) {
    std::size_t slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash));
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and an empty part gives "_rels/.rels", the
// relationships of the package itself.
std::string rels_path(std::string_view part) {
    std::size_t slash = part.rfind('/');
    if (slash == std::string_view::npos)
        return fmt::format("_rels/{}.rels", part);
    std::string_view dir = part.substr(0, slash);
    std::string_view file = part.substr(slash + 1);
    if (dir.empty())
        return fmt::format("_rels/{}.rels", file);
    return fmt::format("{}/_rels/{}.rels", dir, file);
}

// A target with a leading slash ignores dir. From "xl/worksheets", "../media/a.png" joins to
// "xl/worksheets/../media/a.png"; the ".." drops "worksheets", leaving "xl/media/a.png".
std::string resolve(std::string_view dir, std::string_view target) {
    std::string joined;
    if (target.starts_with('/'))
        joined = target.substr(1);
    else if (dir.empty())
        joined = target;
    else
        joined = fmt::format("{}/{}", dir, target);
    // These views point into joined, which must stay unchanged until out is built.
    std::vector<std::string_view> kept;
    std::string_view rest = joined;
    while (true) {
        std::size_t slash = rest.find('/');
        std::string_view segment = rest.substr(0, slash);
        // A ".." with nothing left to drop is ignored, so the result cannot climb above the
        // package root.
        if (segment == "..") {
            if (!kept.empty())
                kept.pop_back();
        } else if (!segment.empty() && segment != ".") {
            kept.push_back(segment);
        }
        // Tested after the segment is handled, so the last one, which has no slash behind it, is
        // still kept.
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    std::string out;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i)
            out += '/';
        out += kept[i];
    }
    return out;
}

std::string relative(std::string_view dir, std::string_view part) {
    // The slash test stops "xlsx/a.xml" from counting as inside "xl". A part outside dir gets an
    // absolute target instead of one with "..", and resolve accepts both forms.
    if (!dir.empty() && part.size() > dir.size() && part.starts_with(dir) && part[dir.size()] == '/')
        return std::string(part.substr(dir.size() + 1));
    return fmt::format("/{}", part);
}

} // namespace core::workbook::package
