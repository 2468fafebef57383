/*
 * Turns a language code and a variant into a file in the store and works out which folder a
 * recognition run should read. model_path builds and checks the paths, locate searches the variant
 * folders through it, and the resolve functions build on locate. When the codes of one run lie in
 * different folders, their files are linked or copied into "active", which the listing of variants
 * leaves out. Paths are compared after links are resolved before a model is listed or removed. The
 * disk is the only record of what is installed, so each lookup reflects the files present at that
 * moment.
 */
#include "core/tessdata/model_manager.hpp"

#include <algorithm>
#include <system_error>

#include "core/downloads/model_files.hpp"
#include "core/downloads/provenance.hpp"
#include "core/downloads/sha256.hpp"
#include "core/tessdata/regular_file.hpp"

namespace core::tessdata {
namespace fs = std::filesystem;
namespace {

std::optional<std::uint64_t> size_of(const path& file) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    if (error)
        return std::nullopt;
    return size;
}

// Makes paths comparable piece by piece. "/a/x/../b/" is first reduced to "/a/b/", whose empty
// last component would upset the comparison in inside, so the parent "/a/b" is returned. If the
// absolute path cannot be had, the path is normalised as given.
path normal(const path& file) {
    std::error_code error;
    path full = fs::absolute(file, error);
    full = (error ? file : full).lexically_normal();
    return full.filename().empty() ? full.parent_path() : full;
}

// Component-wise: "/a/bc" does not lie inside "/a/b".
bool inside(const path& root, const path& file) {
    const path base = normal(root);
    const path full = normal(file);
    auto [root_end, file_at] = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
    // The root must be used up and something must remain of the file's path, so the root does not
    // lie inside itself.
    return root_end == base.end() && file_at != full.end();
}

// Whether `file` really lies in `root`: folders compared after links are
// resolved, so a linked folder cannot carry a removal or a listing outside.
// The file's own name is kept, so a link inside the store is the link.
bool really_inside(const path& root, const path& file) {
    std::error_code error;
    const path base = fs::canonical(root, error);
    if (error)
        return false;
    const path folder = fs::canonical(file.parent_path(), error);
    if (error)
        return false;
    return inside(base, folder / file.filename());
}

// The code of a file below its variant folder: the relative path without its
// extension, components joined with "/".
std::string code_of(const path& file, const path& root) {
    // For the root "pack" and the file "pack/script/Latin.traineddata" the result is
    // "script/Latin". Only the last extension goes, so "a.b.traineddata" gives "a.b". Where no
    // relative path exists, the whole path is used.
    path relative = file.lexically_relative(root);
    if (relative.empty())
        relative = file;
    relative.replace_extension();
    std::string code;
    for (const path& piece : relative) {
        if (!code.empty())
            code += '/';
        code += piece.string();
    }
    return code;
}

Result<void> link_or_copy(const path& source, const path& target) {
    TRY(downloads::create_parent(target));
    std::error_code error;
    // symlink_status looks at the link itself, so a dangling link is found and removed too. An old
    // target has to go first: a hard link cannot replace it, and copying over it could write
    // through an earlier hard link into a stored model.
    if (fs::exists(fs::symlink_status(target, error))) {
        fs::remove(target, error);
        if (error)
            return fail(CoreError::io(target, error));
    }
    // Resolved first so that the hard link refers to the data file and not to a symbolic link in
    // the store.
    const path canonical = fs::canonical(source, error);
    if (error)
        return fail(CoreError::io(source, error));
    fs::create_hard_link(canonical, target, error);
    if (!error)
        return {};
    fs::copy_file(canonical, target, fs::copy_options::overwrite_existing, error);
    if (error)
        return fail(CoreError::io(target, error));
    return {};
}

} // namespace

// Takes the code apart at each "/", checking every piece before it joins the path. "script/Latin"
// gives folder/script/Latin.traineddata; "script/" leaves an empty last piece and is refused.
Result<path> model_path(const path& folder, std::string_view code) {
    path result = folder;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = code.find('/', start);
        const std::string_view piece = code.substr(start, slash == std::string_view::npos ? code.npos : slash - start);
        TRY(downloads::checked_segment(piece));
        if (slash == std::string_view::npos) {
            // Appended as text, not set as an extension, so a code with a dot such as "a.b" keeps
            // its full name.
            result /= std::string(piece) + ".traineddata";
            return result;
        }
        result /= std::string(piece);
        start = slash + 1;
    }
}

std::string file_name(const path& file) {
    return file.filename().string();
}

// Uses the error-code forms throughout, so an unreadable folder becomes a Result and not an
// exception. An error midway drops the entries gathered so far.
Result<std::vector<path>> read_dir(const path& folder) {
    std::vector<path> entries;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error))
        entries.push_back(it->path());
    if (error)
        return fail(CoreError::io(folder, error));
    return entries;
}

namespace {

// `ancestors` holds the canonical folders being walked, so a link back up the
// tree is skipped instead of being walked for ever.
Result<void> collect_below(const path& folder, std::vector<path>& out, std::vector<path>& ancestors) {
    std::error_code error;
    ancestors.push_back(fs::canonical(folder, error));
    // Each folder is read in full before its entries are visited, so no directory handle stays
    // open during the recursion.
    for (const path& entry : TRY(read_dir(folder))) {
        const bool folder_entry = fs::is_directory(entry, error);
        const path canonical = folder_entry ? fs::canonical(entry, error) : path();
        // Only folders on the current path are compared, not all those visited: two links to the
        // same folder side by side are both walked. A folder whose canonical path cannot be found
        // is skipped.
        if (folder_entry && !error && std::ranges::find(ancestors, canonical) == ancestors.end())
            TRY(collect_below(entry, out, ancestors));
        else if (!folder_entry)
            out.push_back(entry);
    }
    // Leaving the folder takes it off the path, so a sibling may lead to it again.
    ancestors.pop_back();
    return {};
}

} // namespace

Result<void> collect_files(const path& folder, std::vector<path>& out) {
    std::vector<path> ancestors;
    return collect_below(folder, out, ancestors);
}

ModelManager::ModelManager(path tessdata, config::ModelSettings settings)
    : m_tessdata(std::move(tessdata)), m_settings(std::move(settings)) {}

path system_tessdata() { return "/usr/share/tesseract-ocr/5/tessdata"; }

std::size_t remove_interrupted_downloads(const path& tessdata, fs::file_time_type before) {
    std::size_t removed = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(tessdata, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate error code for each entry: one file that cannot be read or removed must not
        // end the walk, which stops when `ec` is set.
        std::error_code entry_ec;
        const std::string name = it->path().filename().string();
        // Both the ending and the file type must fit, so finished models, links and other part
        // files are left alone.
        if (!name.ends_with(".traineddata.part") || it->is_symlink(entry_ec) || !it->is_regular_file(entry_ec))
            continue;
        const auto written = it->last_write_time(entry_ec);
        if (!entry_ec && written < before && fs::remove(it->path(), entry_ec))
            ++removed;
    }
    return removed;
}

ModelManager ModelManager::for_app(const paths::AppPaths& paths, config::ModelSettings settings) {
    return ModelManager(paths.tessdata(), std::move(settings)).with_bundled_pdfium(paths.bundled_pdfium());
}

// Callable only on a temporary or a moved manager, as are the two setters below; each moves the
// manager on, so calls can be chained as in for_app.
ModelManager ModelManager::with_downloads(downloads::DownloadRegistry registry) && {
    m_downloads = std::move(registry);
    return std::move(*this);
}

ModelManager ModelManager::with_system_tessdata(path folder) && {
    m_system = std::move(folder);
    return std::move(*this);
}

ModelManager ModelManager::with_bundled_pdfium(path folder) && {
    m_resource_pdfium = std::move(folder);
    return std::move(*this);
}

Result<std::string> ModelManager::local_sha(const path& file, std::string_view url, std::uint64_t size,
                                            const std::optional<downloads::Provenance>& provenance) const {
    // If the record says 100 bytes and the file now has 120, the digest no longer counts and the
    // file is hashed. A record without a digest is treated the same way.
    if (provenance && provenance->sha256 && provenance->size == size)
        return *provenance->sha256;
    std::string digest = TRY(downloads::sha256_file(file));
    // `url` is used only when there is no record yet; an existing one keeps its own URL.
    downloads::Provenance record = provenance.value_or(downloads::Provenance{std::string(url), {}, {}, {}, {}});
    record.sha256 = digest;
    record.size = size;
    TRY(record.write(file));
    return digest;
}

// The variant must be a single checked segment because it becomes a folder name directly below the
// store; the code may have several, which model_path checks.
Result<path> ModelManager::model_file(std::string_view variant, std::string_view code) const {
    TRY(downloads::checked_segment(variant));
    return model_path(m_tessdata / variant, code);
}

Result<std::vector<std::pair<std::string, path>>> ModelManager::variant_roots(const path& tessdata) {
    std::vector<std::pair<std::string, path>> roots;
    std::error_code error;
    // A store that does not exist yet is an empty one, not an error.
    if (!fs::is_directory(tessdata, error))
        return roots;
    for (const path& entry : TRY(read_dir(tessdata))) {
        if (!fs::is_directory(entry, error))
            continue;
        std::string name = file_name(entry);
        if (name != "active")
            roots.emplace_back(std::move(name), entry);
    }
    return roots;
}

Result<std::vector<InstalledModel>> ModelManager::installed() const {
    std::vector<InstalledModel> models;
    for (const auto& [variant, root] : TRY(variant_roots(m_tessdata))) {
        std::vector<path> files;
        TRY(collect_files(root, files));
        for (const path& file : files) {
            // Files reached through a folder link that leads out of the store are not listed, in
            // keeping with remove, which would refuse them.
            if (file.extension() != ".traineddata" || !really_inside(m_tessdata, file))
                continue;
            std::error_code error;
            const auto size = fs::file_size(file, error);
            if (error)
                return fail(CoreError::io(file, error));
            models.push_back({code_of(file, root), variant, file, size, variant == "custom"});
        }
    }
    std::ranges::stable_sort(models, [](const InstalledModel& a, const InstalledModel& b) {
        return std::tie(a.variant, a.code) < std::tie(b.variant, b.code);
    });
    return models;
}

std::optional<InstalledModel> ModelManager::locate(std::string_view code, std::string_view variant) const {
    // Names may repeat, as "pack" does when that folder exists; this costs a second look but does
    // not change the result. If the store cannot be listed, the three fixed names are still tried.
    std::vector<std::string> candidates{std::string(variant), "pack", "custom"};
    if (auto roots = variant_roots(m_tessdata))
        for (auto& [name, root] : *roots)
            candidates.push_back(std::move(name));
    for (const std::string& candidate : candidates) {
        // A code that fails the segment check yields no path for any candidate, so it ends as not
        // found.
        auto file = model_file(candidate, code);
        if (!file || !regular_file(*file))
            continue;
        if (auto size = size_of(*file))
            return InstalledModel{std::string(code), candidate, *file, *size, candidate == "custom"};
    }
    return std::nullopt;
}

std::optional<InstalledModel> ModelManager::exact(std::string_view code, std::string_view variant) const {
    auto found = locate(code, variant);
    // locate tries the wanted variant first, so a hit elsewhere means the wanted one has no usable
    // copy.
    if (found && found->variant != variant)
        return std::nullopt;
    return found;
}

bool ModelManager::is_installed(std::string_view code, std::string_view variant) const {
    auto file = model_file(variant, code);
    return file && regular_file(*file);
}

std::vector<std::string> ModelManager::missing(const std::vector<std::string>& codes,
                                               std::string_view variant) const {
    std::vector<std::string> absent;
    // A copy in any variant counts as present, matching what ensure would accept.
    for (const std::string& code : codes)
        if (!locate(code, variant))
            absent.push_back(code);
    return absent;
}

Result<path> ModelManager::resolve_tessdata(std::string_view variant, const std::vector<std::string>& codes) const {
    std::vector<InstalledModel> found;
    for (const std::string& code : codes) {
        auto model = locate(code, variant);
        if (!model)
            return fail(CoreError::model_missing(code));
        found.push_back(std::move(*model));
    }
    std::vector<std::string> variants;
    for (const InstalledModel& model : found)
        variants.push_back(model.variant);
    // std::unique drops only neighbouring repeats, so the names are sorted first.
    std::ranges::sort(variants);
    variants.erase(std::unique(variants.begin(), variants.end()), variants.end());
    // Reached only with an empty list of codes.
    if (variants.empty())
        return m_tessdata / variant;
    if (variants.size() == 1)
        return m_tessdata / variants.front();
    const path active = m_tessdata / "active";
    // With "eng" in "best" and "deu" in "pack", both are placed in "active". Only the files of the
    // requested codes are replaced there; others stay.
    for (const InstalledModel& model : found)
        TRY(link_or_copy(model.path, TRY(model_path(active, model.code))));
    return active;
}

std::optional<InstalledModel> ModelManager::find(std::string_view code, std::string_view variant) const {
    if (auto stored = locate(code, variant))
        return stored;
    if (!m_system)
        return std::nullopt;
    auto file = model_path(*m_system, code);
    if (!file || !regular_file(*file))
        return std::nullopt;
    if (auto size = size_of(*file))
        return InstalledModel{std::string(code), "system", *file, *size, false};
    return std::nullopt;
}

Result<path> ModelManager::tessdata_for(std::string_view variant, const std::vector<std::string>& codes) const {
    auto stored = resolve_tessdata(variant, codes);
    // Only a missing model leads on to the system folder. A failed link or a bad path is returned
    // as it is, since looking elsewhere would hide it.
    if (stored || stored.error().kind() != ErrorKind::ModelMissing || !m_system)
        return stored;
    std::vector<InstalledModel> found;
    for (const std::string& code : codes) {
        auto model = find(code, variant);
        if (!model)
            return fail(CoreError::model_missing(code));
        found.push_back(std::move(*model));
    }
    // The system folder serves directly when it supplies every code. If "eng" comes from the store
    // and only "deu" from the system, both go into "active".
    if (std::ranges::all_of(found, [](const InstalledModel& model) { return model.variant == "system"; }))
        return *m_system;
    const path active = m_tessdata / "active";
    for (const InstalledModel& model : found)
        TRY(link_or_copy(model.path, TRY(model_path(active, model.code))));
    return active;
}

Result<void> ModelManager::remove(const InstalledModel& model) const {
    // The first test compares the paths as written, the second after resolving links. Both must
    // pass before anything is deleted.
    if (!inside(m_tessdata, model.path) || !really_inside(m_tessdata, model.path))
        return fail(CoreError::config(model.path.string() + " is outside the model directory"));
    std::error_code error;
    // fs::remove returns false without an error when the file is absent, so that case is turned
    // into an error here.
    if (!fs::remove(model.path, error) && !error)
        error = std::make_error_code(std::errc::no_such_file_or_directory);
    if (error)
        return fail(CoreError::io(model.path, error));
    // The sidecar goes last, so a model that could not be deleted keeps its record.
    downloads::Provenance::remove(model.path);
    return {};
}

} // namespace core::tessdata
