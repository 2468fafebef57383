// The package is edited in libzip's own update mode at finish: libzip then
// copies every untouched entry's stored bytes, CRC, method, time, attributes
// and extra fields unchanged, keeps replaced entries at their index and writes
// added ones after them, which is the order the package promises.
#include "core/package/zip_package.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "core/package/memory_source.hpp"
#include "core/package/zip_handles.hpp"

namespace core::document::package {
namespace {

CoreError broken(std::string_view detail) { return CoreError::convert(fmt::format("broken package: {}", detail)); }

CoreError broken(zip_error_t* error) { return broken(zip_error_strerror(error)); }

// 1980-01-01 00:00:00, the DOS epoch: the same content always gives the same bytes.
constexpr zip_uint16_t dos_epoch_time = 0;
constexpr zip_uint16_t dos_epoch_date = (0 << 9) | (1 << 5) | 1;
constexpr zip_uint32_t regular_file_0644 = 0100644u << 16;

// An archive with no entries: just the end-of-central-directory record.
std::string empty_zip() { return std::string("PK\x05\x06", 4) + std::string(18, '\0'); }

} // namespace

struct Package::Archive {
    ZipArchive zip;
    zip_source_t* source = nullptr; // owned by zip
    MemorySource* memory = nullptr; // owned by source
    ZipLimits limits;
    std::vector<std::string> names;
    std::map<std::string, zip_uint64_t, std::less<>> index; // first entry of each name

    Result<void> open(std::string_view bytes) {
        zip_error_t error;
        zip_error_init(&error);
        source = create_memory_source(bytes, memory, &error);
        if (!source) {
            auto failure = broken(&error);
            zip_error_fini(&error);
            return fail(failure);
        }
        zip.reset(zip_open_from_source(source, bytes.empty() ? ZIP_CREATE : 0, &error));
        if (!zip) {
            zip_source_free(source);
            auto failure = broken(&error);
            zip_error_fini(&error);
            return fail(failure);
        }
        zip_error_fini(&error);
        return list_entries();
    }

    Result<void> list_entries() {
        auto count = zip_get_num_entries(zip.get(), 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* name = zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
            if (!name)
                return fail(broken(zip_get_error(zip.get())));
            if (!is_safe_entry_name(name))
                return fail(broken(fmt::format("entry name escapes the package: {}", name)));
            names.emplace_back(name);
            index.emplace(name, static_cast<zip_uint64_t>(i));
        }
        return {};
    }

    Result<void> check_size(std::string_view name, const zip_stat_t& stat) const {
        if (!(stat.valid & ZIP_STAT_SIZE) || !(stat.valid & ZIP_STAT_COMP_SIZE))
            return fail(broken(fmt::format("entry {} has no recorded size", name)));
        if (stat.size > limits.max_entry_size)
            return fail(broken(fmt::format("entry {} is larger than {} bytes", name, limits.max_entry_size)));
        if (stat.size > limits.ratio_threshold && stat.size / std::max<zip_uint64_t>(stat.comp_size, 1) > limits.max_ratio)
            return fail(broken(fmt::format("entry {} expands more than {} times", name, limits.max_ratio)));
        return {};
    }

    Result<std::string> read(std::string_view name, zip_uint64_t at) const {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip.get(), at, 0, &stat) < 0)
            return fail(broken(zip_get_error(zip.get())));
        TRY(check_size(name, stat));
        ZipFile file(zip_fopen_index(zip.get(), at, 0));
        if (!file)
            return fail(broken(zip_get_error(zip.get())));
        std::string out(static_cast<std::size_t>(stat.size), '\0');
        std::size_t filled = 0;
        for (;;) {
            // One byte of room past the recorded size shows a lying header.
            char probe = 0;
            char* target = filled < out.size() ? out.data() + filled : &probe;
            auto want = filled < out.size() ? out.size() - filled : 1;
            auto got = zip_fread(file.get(), target, want);
            if (got < 0)
                return fail(broken(fmt::format("{}: {}", name, zip_file_strerror(file.get()))));
            if (got == 0)
                break;
            if (filled >= out.size())
                return fail(broken(fmt::format("entry {} is longer than its recorded size", name)));
            filled += static_cast<std::size_t>(got);
        }
        if (filled != out.size())
            return fail(broken(fmt::format("entry {} is shorter than its recorded size", name)));
        return out;
    }
};

Package::Package() = default;
Package::~Package() = default;
Package::Package(Package&&) noexcept = default;
Package& Package::operator=(Package&&) noexcept = default;

Result<Package> Package::open(std::string_view bytes, ZipLimits limits) {
    if (bytes.empty())
        return fail(broken("not a zip archive (no bytes)"));
    Package package;
    package.m_archive = std::make_unique<Archive>();
    package.m_archive->limits = limits;
    TRY(package.m_archive->open(bytes));
    return package;
}

bool Package::archived(std::string_view name) const { return m_archive && m_archive->index.contains(name); }

void Package::put(std::string_view name, std::string bytes) {
    if (auto found = m_removed.find(name); found != m_removed.end())
        m_removed.erase(found);
    auto found = m_pending.find(name);
    if (found != m_pending.end()) {
        found->second = std::move(bytes);
        return;
    }
    if (!archived(name))
        m_added.emplace_back(name);
    m_pending.emplace(std::string(name), std::move(bytes));
}

void Package::remove(std::string_view name) {
    if (auto found = m_pending.find(name); found != m_pending.end())
        m_pending.erase(found);
    std::erase(m_added, name);
    if (archived(name))
        m_removed.emplace(name);
}

bool Package::contains(std::string_view name) const {
    if (m_pending.contains(name))
        return true;
    if (m_removed.contains(name))
        return false;
    return archived(name);
}

Result<std::optional<std::string>> Package::read(std::string_view name) const {
    if (auto found = m_pending.find(name); found != m_pending.end())
        return found->second;
    if (m_removed.contains(name) || !archived(name))
        return std::nullopt;
    return TRY(m_archive->read(name, m_archive->index.find(name)->second));
}

std::vector<std::string> Package::names() const {
    std::vector<std::string> out;
    if (m_archive) {
        for (const auto& name : m_archive->names) {
            if (!m_removed.contains(name))
                out.push_back(name);
        }
    }
    out.insert(out.end(), m_added.begin(), m_added.end());
    return out;
}

std::string Package::unique_name(std::string_view stem, std::string_view extension) const {
    for (std::uint64_t n = 1;; ++n) {
        auto candidate = fmt::format("{}{}.{}", stem, n, extension);
        if (!contains(candidate))
            return candidate;
    }
}

namespace {

Result<void> apply_new_entry_options(zip_t* zip, zip_uint64_t at, bool store) {
    bool ok = zip_set_file_compression(zip, at, store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) == 0
        && zip_file_set_dostime(zip, at, dos_epoch_time, dos_epoch_date, 0) == 0
        && zip_file_extra_field_delete(zip, at, ZIP_EXTRA_FIELD_ALL, ZIP_FL_CENTRAL | ZIP_FL_LOCAL) == 0
        && zip_file_set_external_attributes(zip, at, 0, ZIP_OPSYS_UNIX, regular_file_0644) == 0
        && zip_file_set_comment(zip, at, nullptr, 0, 0) == 0;
    if (!ok)
        return fail(broken(zip_get_error(zip)));
    return {};
}

Result<void> put_entry(zip_t* zip, std::string_view name, const std::string& bytes, std::optional<zip_uint64_t> at,
                       bool store) {
    zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    if (!source)
        return fail(broken(zip_get_error(zip)));
    zip_int64_t index = -1;
    if (at) {
        index = zip_file_replace(zip, *at, source, 0) == 0 ? static_cast<zip_int64_t>(*at) : -1;
    } else {
        std::string owned(name);
        index = zip_file_add(zip, owned.c_str(), source, ZIP_FL_ENC_UTF_8);
    }
    if (index < 0) {
        zip_source_free(source);
        return fail(broken(zip_get_error(zip)));
    }
    return apply_new_entry_options(zip, static_cast<zip_uint64_t>(index), store);
}

} // namespace

Result<std::string> Package::finish(std::span<const std::string> stored) && {
    if (!m_archive) {
        m_archive = std::make_unique<Archive>();
        TRY(m_archive->open({}));
    }
    if (names().empty())
        return empty_zip();
    auto is_stored = [&](std::string_view name) { return std::ranges::find(stored, name) != stored.end(); };
    zip_t* zip = m_archive->zip.get();
    for (std::size_t i = 0; i < m_archive->names.size(); ++i) {
        const auto& name = m_archive->names[i];
        // Only the first of duplicate names is addressed by the package.
        if (m_archive->index.find(name)->second != i)
            continue;
        if (m_removed.contains(name)) {
            if (zip_delete(zip, i) < 0)
                return fail(broken(zip_get_error(zip)));
        } else if (auto found = m_pending.find(name); found != m_pending.end()) {
            TRY(put_entry(zip, name, found->second, i, is_stored(name)));
        }
    }
    for (const auto& name : m_added)
        TRY(put_entry(zip, name, m_pending.find(name)->second, std::nullopt, is_stored(name)));
    if (zip_set_archive_comment(zip, nullptr, 0) < 0)
        return fail(broken(zip_get_error(zip)));

    zip_source_keep(m_archive->source);
    ZipSource source(m_archive->source);
    if (zip_close(zip) < 0)
        return fail(broken(zip_get_error(zip)));
    m_archive->zip.release();
    return std::move(m_archive->memory->data);
}

bool is_safe_entry_name(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return false;
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        return false;
    std::size_t start = 0;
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
