/*
 * Keeps an opened archive unchanged and records edits beside it: new content in two maps, removals
 * in a set, and new names in a list that fixes their order. Lookups consult the edits before the
 * archive, and finish merges both into a new zip by walking the archive's entries and then the
 * added names. A name has content in at most one of the two maps and is never both pending and
 * removed; replace and remove maintain this, so every edit has to go through them.
 */
#include "core/package/zip_package.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "core/package/zip_writer.hpp"

namespace core::document::package {
namespace {

CoreError broken(std::string_view detail) { return CoreError::convert(fmt::format("broken package: {}", detail)); }

} // namespace

// Heap-held so the archive's view of the bytes survives moves of the package.
struct Package::Archive {
    // Declared before `zip`, so it is destroyed after the archive that views it.
    std::string bytes;
    std::optional<ZipArchive> zip;
    ZipLimits limits;
};

// Defaulted here rather than in the header because destroying the unique_ptr needs Archive to be a
// complete type.
Package::Package() = default;
Package::~Package() = default;
Package::Package(Package&&) noexcept = default;
Package& Package::operator=(Package&&) noexcept = default;

Result<Package> Package::open(std::string_view bytes, ZipLimits limits) {
    if (bytes.empty())
        return fail(broken("not a zip archive (no bytes)"));
    Package package;
    package.m_archive = std::make_unique<Archive>();
    package.m_archive->bytes.assign(bytes);
    // Opened over the package's own copy, not the caller's bytes, so the caller's buffer need not
    // outlive this call.
    auto zip = ZipArchive::open(package.m_archive->bytes, limits);
    if (!zip)
        return fail(broken(zip_reason(zip.error())));
    for (const auto& entry : zip->entries()) {
        if (!is_safe_entry_name(entry.name))
            return fail(broken(fmt::format("entry name escapes the package: {}", entry.name)));
    }
    package.m_archive->zip.emplace(std::move(*zip));
    package.m_archive->limits = limits;
    return package;
}

Result<Package> Package::copy() const {
    Package out;
    // Parsed again from the bytes, since a ZipArchive views the buffer of its own Archive. This
    // assignment replaces all of `out`, so the edits are copied after it.
    if (m_archive)
        out = TRY(open(m_archive->bytes, m_archive->limits));
    out.m_pending = m_pending;
    out.m_deflated = m_deflated;
    out.m_removed = m_removed;
    out.m_added = m_added;
    return out;
}

bool Package::archived(std::string_view name) const { return m_archive && m_archive->zip->find(name).has_value(); }

void Package::replace(std::string_view name) {
    if (auto found = m_removed.find(name); found != m_removed.end())
        m_removed.erase(found);
    // A name with pending content was either archived or listed in m_added by an earlier put, so
    // it is not added again. Putting a new "a" twice leaves one "a" in m_added, at its first
    // position.
    if (auto found = m_pending.find(name); found != m_pending.end())
        m_pending.erase(found);
    else if (auto deflated = m_deflated.find(name); deflated != m_deflated.end())
        m_deflated.erase(deflated);
    else if (!archived(name))
        m_added.emplace_back(name);
}

void Package::put(std::string_view name, std::string bytes) {
    // Must come first: emplace leaves an existing key's value alone, so without it a second put
    // would keep the old content.
    replace(name);
    m_pending.emplace(std::string(name), std::move(bytes));
}

void Package::put_deflated(std::string_view name, Deflated content) {
    replace(name);
    m_deflated.emplace(std::string(name), std::move(content));
}

void Package::remove(std::string_view name) {
    if (auto found = m_pending.find(name); found != m_pending.end())
        m_pending.erase(found);
    if (auto found = m_deflated.find(name); found != m_deflated.end())
        m_deflated.erase(found);
    // finish looks up content for each name in m_added, so a name whose content is dropped has to
    // leave the list too.
    std::erase(m_added, name);
    if (archived(name))
        m_removed.emplace(name);
}

bool Package::contains(std::string_view name) const {
    if (pending(name))
        return true;
    if (m_removed.contains(name))
        return false;
    return archived(name);
}

Result<std::optional<std::string>> Package::read(std::string_view name) const {
    if (auto found = m_pending.find(name); found != m_pending.end())
        return found->second;
    if (auto found = m_deflated.find(name); found != m_deflated.end()) {
        // Checks the stream's end, its size and its CRC, so a bad Deflated given to put_deflated
        // shows up here; finish writes it without inflating.
        auto bytes = inflated(found->second);
        if (!bytes)
            return fail(broken(fmt::format("{}: {}", name, bytes.error().text())));
        return std::optional<std::string>(std::move(*bytes));
    }
    if (m_removed.contains(name) || !archived(name))
        return std::nullopt;
    // The find has a value here, because archived returned true just above.
    auto bytes = m_archive->zip->read(*m_archive->zip->find(name));
    if (!bytes) {
        const auto& failure = bytes.error();
        return fail(failure.kind == ZipReadError::Kind::Limit ? broken(failure.text)
                                                              : broken(fmt::format("{}: {}", name, failure.text)));
    }
    return std::move(*bytes);
}

std::vector<std::string> Package::names() const {
    std::vector<std::string> out;
    if (m_archive) {
        for (const auto& entry : m_archive->zip->entries()) {
            if (!m_removed.contains(entry.name))
                out.push_back(entry.name);
        }
    }
    out.insert(out.end(), m_added.begin(), m_added.end());
    return out;
}

std::string Package::unique_name(std::string_view stem, std::string_view extension) const {
    // With "image1.png" present, stem "image" and extension "png" give "image2.png". A removed
    // name counts as free and can be handed out again.
    for (std::uint64_t n = 1;; ++n) {
        auto candidate = fmt::format("{}{}.{}", stem, n, extension);
        if (!contains(candidate))
            return candidate;
    }
}

Result<std::string> Package::finish(std::span<const std::string> stored) && {
    auto is_stored = [&](std::string_view name) { return std::ranges::find(stored, name) != stored.end(); };
    auto new_entry = [&](std::string_view name) {
        // Content deflated beforehand wins over `stored`, which affects only names in m_pending.
        // The entry points into the maps, so they must stay unchanged until the writer has added
        // it.
        if (auto found = m_deflated.find(name); found != m_deflated.end())
            return NewEntry{.name = name, .deflated = &found->second};
        return NewEntry{.name = name,
                        .bytes = m_pending.find(name)->second,
                        .method = is_stored(name) ? NewEntry::Method::Stored : NewEntry::Method::Deflated};
    };
    ZipWriter writer;
    std::size_t expected = m_archive ? m_archive->bytes.size() : 0;
    // Only a guess for the reservation: half the content, plus the name and 128 bytes for records.
    // 10,000 bytes under a 10-character name count as 5,138; a low guess merely lets the string
    // grow.
    for (const auto& [name, bytes] : m_pending)
        expected += bytes.size() / 2 + name.size() + 128;
    for (const auto& [name, content] : m_deflated)
        expected += content.bytes.size() + name.size() + 128;
    writer.reserve(expected);
    auto written = [](Result<void> step) -> Result<void> {
        if (!step)
            return fail(broken(zip_reason(step.error())));
        return {};
    };
    if (m_archive) {
        const auto& zip = *m_archive->zip;
        for (std::size_t i = 0; i < zip.entries().size(); ++i) {
            const auto& name = zip.entries()[i].name;
            // Only the first of duplicate names is addressed by the package.
            const bool addressed = zip.find(name) == i;
            if (addressed && m_removed.contains(name))
                continue;
            // Written at the old entry's turn in the loop, which is what keeps a replaced entry in
            // its place.
            if (addressed && pending(name))
                TRY(written(writer.add(new_entry(name))));
            else
                TRY(written(writer.copy(zip, i)));
        }
    }
    for (const auto& name : m_added)
        TRY(written(writer.add(new_entry(name))));
    auto bytes = std::move(writer).finish();
    if (!bytes)
        return fail(broken(zip_reason(bytes.error())));
    return std::move(*bytes);
}

bool is_safe_entry_name(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return false;
    // Refuses "C:x" but not "1:x". The cast matters because isalpha is undefined for negative char
    // values other than EOF.
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        return false;
    std::size_t start = 0;
    // Whole segments are compared, so "a..b" passes while "a/.." is cut into "a" and ".." and
    // refused. With `<=`, a trailing separator yields one last empty segment, after which start is
    // size + 1 and the loop ends.
    while (start <= name.size()) {
        auto end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = name.size();
        if (name.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace core::document::package
