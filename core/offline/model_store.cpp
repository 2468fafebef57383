/*
 * Keeps one installed release in a folder and replaces it with a staged one by renaming files.
 * promote() moves the old files into `previous.part`, renames that to `previous`, then moves the
 * staged files in. settle() tells from the folders it finds how far a switch came, and finishes or
 * undoes it; promote() and recover() call it under layout_lock(). status() recovers first and then
 * judges files by locate(), which compares sizes, while decrypt_verified() also checks the digest.
 */
#include "core/offline/model_store.hpp"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>

#include "core/disk/replace_file.hpp"

namespace core::offline {
namespace fs = std::filesystem;
namespace {

// Serialises every change of a store's switch state in the process.
std::mutex& layout_lock() {
    // One lock serves all stores, whatever their folder. It is not recursive, so settle() and the
    // helpers it calls take no lock and rely on promote() or recover() holding it.
    static std::mutex lock;
    return lock;
}

bool is_regular(const fs::path& path) {
    std::error_code ec;
    // symlink_status() does not follow links, so a link to a file is not regular here.
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

bool is_folder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(path, ec));
}

std::optional<std::uint64_t> length_of(const fs::path& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec)
        return std::nullopt;
    return size;
}

// Collects the paths before the caller acts on them, so later renames and removals don't disturb a
// running iteration. A folder that doesn't exist gives an empty list, not an error.
Result<std::vector<fs::path>> entries(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    if (ec == std::errc::no_such_file_or_directory)
        return out;
    if (ec)
        return fail(CoreError::io(folder, ec));
    for (; it != end; it.increment(ec)) {
        if (ec)
            return fail(CoreError::io(folder, ec));
        out.push_back(it->path());
    }
    return out;
}

Result<std::vector<std::string>> file_names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& path : TRY(entries(folder)))
        if (is_regular(path) && path.filename() != staging_marker)
            names.push_back(path.filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Settling takes a manifest.json in the store folder as the sign that a
// whole release is there, so whichever release is being put in place, its
// manifest goes in after every other file.
std::vector<std::string> manifest_last(std::vector<std::string> names) {
    // Stable, so the other names keep their order: "a.enc", "manifest.json", "z.enc" becomes
    // "a.enc", "z.enc", "manifest.json".
    std::stable_partition(names.begin(), names.end(), [](const auto& name) { return name != "manifest.json"; });
    return names;
}

bool is_staging(const fs::path& path) {
    std::string name = path.filename().string();
    return name.size() >= 7 && name.starts_with("update-") && is_folder(path) && is_regular(path / staging_marker);
}

Result<std::string> read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail(CoreError::io_errno(path));
    std::stringstream text;
    // For an empty file this sets the fail bit on `text`, not on `in`, so the result is an empty
    // string and not an error.
    text << in.rdbuf();
    if (in.bad())
        return fail(CoreError::io(path, std::make_error_code(std::errc::io_error)));
    return text.str();
}

// A manifest.json beside `previous` means the switch completed, unless a file
// it lists is still only in `previous`: then it is the old manifest of a
// rollback that stopped while putting the old release back.
bool restore_unfinished(const fs::path& folder, const fs::path& previous) {
    auto manifest = ModelManifest::read(folder);
    if (!manifest)
        return false;
    return std::any_of(manifest->files.begin(), manifest->files.end(), [&](const ModelFile& file) {
        // A file absent from both folders, such as a pack that was never installed, doesn't count.
        return locate(folder, file).form == Located::Form::Missing && locate(previous, file).form != Located::Form::Missing;
    });
}

} // namespace

std::error_code StoreFiles::rename(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    return ec;
}

std::error_code StoreFiles::remove_all(const fs::path& folder) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    return ec;
}

std::vector<std::string> ModelStatus::installed_codes() const {
    std::vector<std::string> codes;
    for (const auto& pack : installed)
        codes.push_back(pack.code);
    return codes;
}

std::uint64_t ModelStatus::size() const {
    // Adds plain sizes: a core of 1000 and a pack of 200 give 1200, though enciphered they take
    // 1256 bytes on disk.
    std::uint64_t total = core_size;
    for (const auto& pack : installed)
        total += pack.size;
    return total;
}

// Goes by name and exact length, without reading content. For a size of 1000 it accepts a plain
// file of 1000 bytes or an ".enc" file of 1028, and a truncated file counts as missing. The plain
// form wins when both are there.
Located locate(const fs::path& folder, const ModelFile& file) {
    fs::path plain = folder / file.path;
    if (is_regular(plain) && length_of(plain) == file.size)
        return {Located::Form::Plain, plain};
    fs::path sealed = folder / file.encrypted_name();
    if (is_regular(sealed) && length_of(sealed) == file.stored_size())
        return {Located::Form::Enciphered, sealed};
    return {Located::Form::Missing, {}};
}

Result<std::vector<std::byte>> decrypt_verified(const model_crypto::ModelKey& key, const fs::path& path,
                                                const ModelFile& file) {
    std::string sealed = TRY(read_all(path));
    // A wrong length is rejected before any deciphering. Both the enciphered and the plain content
    // are held whole in memory.
    if (sealed.size() != file.stored_size())
        return fail(file.mismatch());
    auto plain = key.decrypt(std::as_bytes(std::span(sealed.data(), sealed.size())));
    if (!plain || !file.matches(*plain))
        return fail(file.mismatch());
    return std::move(*plain);
}

Result<void> write_manifest(const fs::path& folder, std::string_view text) {
    fs::path target = folder / "manifest.json";
    // A manifest that is missing or can't be read counts as different, so it is written anew.
    if (auto current = read_all(target); current && *current == text)
        return {};
    return disk::replace_file(target, std::as_bytes(std::span(text.data(), text.size())));
}

bool valid_channel(std::string_view name) {
    // "beta-2" passes; "Beta", "a/b" and an empty name don't. Without "/" or ".", a name can't add
    // path segments in channel_url().
    return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

std::string channel_url(std::string_view base_url, std::string_view channel) {
    std::string base(base_url);
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    // The channel replaces the last segment: "a/b/stable//" with "beta" is trimmed to "a/b/stable"
    // and becomes "a/b/beta". With an invalid channel the trimmed base is returned as it is.
    std::size_t slash = base.rfind('/');
    if (!valid_channel(channel) || slash == std::string::npos)
        return base;
    return base.substr(0, slash + 1) + std::string(channel);
}

ModelStore::ModelStore(fs::path folder, std::string url, model_crypto::ModelKey key, std::shared_ptr<StoreFiles> files)
    : m_folder(std::move(folder)), m_url(std::move(url)), m_key(key), m_files(std::move(files)) {}

ModelStore ModelStore::with_downloads(downloads::DownloadRegistry registry) const {
    // The copy shares m_files with this store; only the download locks are replaced.
    ModelStore copy = *this;
    copy.m_downloads = std::move(registry);
    return copy;
}

std::string ModelStore::url(std::string_view name) const {
    std::string base = m_url;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + "/" + std::string(name);
}

std::optional<ModelManifest> ModelStore::local() const {
    auto manifest = ModelManifest::read(m_folder);
    // Any read failure ends up as "none" here. remove_language() calls ModelManifest::read()
    // itself so that its caller gets the error.
    if (!manifest)
        return std::nullopt;
    return std::move(*manifest);
}

Result<std::optional<ModelStatus>> ModelStore::status() const {
    TRY(recover());
    auto manifest = local();
    if (!manifest)
        return std::optional<ModelStatus>();
    const ModelFile* core = manifest->core();
    // Without its core a release counts as not installed, whatever packs are present.
    if (!core || locate(m_folder, *core).form == Located::Form::Missing)
        return std::optional<ModelStatus>();
    ModelStatus status;
    status.core_id = manifest->core_id;
    status.core_size = core->size;
    if (manifest->name && manifest->name->find_first_not_of(" \t\r\n") != std::string::npos)
        status.name = manifest->name;
    for (const auto& file : manifest->files) {
        // A module without a language code is listed neither as installed nor as missing.
        if (file.is_core() || !file.lang)
            continue;
        bool present = locate(m_folder, file).form != Located::Form::Missing;
        (present ? status.installed : status.missing).push_back({*file.lang, file.size});
    }
    return std::optional<ModelStatus>(std::move(status));
}

bool ModelStore::outdated_by(const ModelManifest& remote) const {
    auto manifest = local();
    // Ids are compared for equality only, so any different id counts as outdated. With nothing
    // installed the answer is false, which makes update() install in place.
    return manifest && manifest->core_id != remote.core_id;
}

Result<std::uint64_t> ModelStore::remove_language(std::string_view model_code) const {
    auto manifest = TRY(ModelManifest::read(m_folder));
    const ModelFile* module = manifest.pack(model_code);
    if (!module)
        return fail(CoreError::model({ModelGap::Language{std::string(model_code)}}));
    Located found = locate(m_folder, *module);
    // Removing a pack that is already gone succeeds with 0 bytes freed.
    if (found.form == Located::Form::Missing)
        return std::uint64_t{0};
    // Measured before the removal and on the form found: an enciphered pack of size 200 frees 228
    // bytes.
    std::uint64_t freed = length_of(found.path).value_or(0);
    std::error_code ec;
    fs::remove(found.path, ec);
    if (ec)
        return fail(CoreError::io(found.path, ec));
    return freed;
}

Result<void> mark_staging(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return fail(CoreError::io(folder, ec));
    const fs::path marker = folder / staging_marker;
    // A staging folder kept from an earlier run already has its marker and can be used again.
    if (is_regular(marker))
        return {};
    std::ofstream out(marker, std::ios::binary);
    if (!out.good() || !out.flush())
        return fail(CoreError::io_errno(marker));
    return {};
}

Result<void> ModelStore::clear_staging(const std::optional<fs::path>& keep) const {
    for (const auto& path : TRY(entries(m_folder))) {
        // Normal forms are compared, so "store/./update-x" still matches "store/update-x".
        if (!is_staging(path) || (keep && path.lexically_normal() == keep->lexically_normal()))
            continue;
        TRY(remove_dir(path));
    }
    return {};
}

Result<void> ModelStore::move_files(const fs::path& from, const fs::path& to, const std::vector<std::string>& names) const {
    for (const auto& name : names) {
        // Absent names are skipped, because artifacts() lists forms that may not exist and a
        // repeated run meets files that have already moved. A failed rename stops the loop and
        // leaves the earlier files moved, for settle() to sort out.
        if (!is_regular(from / name))
            continue;
        if (auto ec = m_files->rename(from / name, to / name))
            return fail(CoreError::io(to / name, ec));
    }
    return {};
}

Result<void> ModelStore::remove_dir(const fs::path& folder) const {
    if (auto ec = m_files->remove_all(folder))
        return fail(CoreError::io(folder, ec));
    return {};
}

Result<void> ModelStore::promote(const fs::path& staging) const {
    std::lock_guard lock(layout_lock());
    auto switch_over = [&]() -> Result<void> {
        // The manifest leaves first and comes in last, so while files are moving the store folder
        // has no manifest that would pass for a whole release.
        std::vector<std::string> names{"manifest.json"};
        if (auto manifest = local())
            for (const auto& file : manifest->files)
                for (auto& name : file.artifacts())
                    names.push_back(std::move(name));
        // The folder's name records the phase. While it is `previous.part`, no staged file has
        // moved yet, so settle() only has to move the old files back.
        fs::path aside = m_folder / "previous.part";
        std::error_code ec;
        fs::create_directories(aside, ec);
        if (ec)
            return fail(CoreError::io(aside, ec));
        TRY(move_files(m_folder, aside, names));
        // From here on staged files may be in the store. A non-empty `previous` would make this
        // rename fail; update() has run recover() before it gets here.
        if (auto failed = m_files->rename(aside, m_folder / "previous"))
            return fail(CoreError::io(m_folder / "previous", failed));
        return move_files(staging, m_folder, manifest_last(TRY(file_names(staging))));
    };
    // The outcome is kept while settle() runs either way: after a success it clears the leftovers,
    // after a failure it rolls back. An error from settle() itself takes precedence.
    Result<void> switched = switch_over();
    TRY(settle());
    return switched;
}

Result<void> ModelStore::recover() const {
    std::lock_guard lock(layout_lock());
    return settle();
}

Result<void> ModelStore::settle() const {
    fs::path aside = m_folder / "previous.part";
    if (is_folder(aside)) {
        TRY(move_files(aside, m_folder, manifest_last(TRY(file_names(aside)))));
        TRY(remove_dir(aside));
    }
    fs::path previous = m_folder / "previous";
    if (!is_folder(previous))
        return {};
    if (is_regular(m_folder / "manifest.json") && !restore_unfinished(m_folder, previous)) {
        // `previous` goes last: if clearing the staging folders fails, it is still there and the
        // next settle() takes this branch again.
        TRY(clear_staging(std::nullopt));
        return remove_dir(previous);
    }
    // The old release was moved aside but the new one never arrived: put the
    // staged files back where they came from, then restore the old release.
    // A staged file already back is not replaced: the store's file of that
    // name is then the old release's, restored by an earlier attempt.
    for (const auto& staging : TRY(entries(m_folder))) {
        if (!is_staging(staging))
            continue;
        // The staged manifest moves last, so after an interrupted switch it is still here to tell
        // which store files came from this folder.
        auto manifest = ModelManifest::read(staging);
        if (!manifest)
            continue;
        for (const auto& file : manifest->files) {
            fs::path moved = m_folder / file.encrypted_name();
            // Say the switch stopped after "a.enc" of two files: that one is in the store and not
            // in staging, so it goes back, while the second never left. Left in place, it would be
            // overwritten by an old file of the same name or stay behind among the old release's
            // files.
            if (!is_regular(moved) || is_regular(staging / file.encrypted_name()))
                continue;
            if (auto ec = m_files->rename(moved, staging / file.encrypted_name()))
                return fail(CoreError::io(staging / file.encrypted_name(), ec));
        }
    }
    // If this stops halfway, `previous` still holds the rest and the next settle() carries on.
    TRY(move_files(previous, m_folder, manifest_last(TRY(file_names(previous)))));
    return remove_dir(previous);
}

} // namespace core::offline
