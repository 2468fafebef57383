/*
 * Stores and reads back pairs of files in the recovery folder, a TOML manifest beside a data file,
 * joined by a shared stem. Reading runs from a folder scan through load, which checks the manifest
 * and the presence of its partner, to a RecoveryEntry that can restore or discard the copy. The
 * manifest is what makes a pair count: deletion takes it away first, and a data file left alone is
 * judged by its age. The session id, fixed for the process, tells this run's copies from those of
 * other runs.
 */
#include "app/recovery/recovery.hpp"

#include <unistd.h>

#include <algorithm>
#include <system_error>

#include <fmt/format.h>
#include <toml++/toml.h>

#include "core/config/toml_writer.hpp"
#include "core/crash/crash_report.hpp"
#include "core/disk/files.hpp"
#include "core/disk/free_name.hpp"
#include "core/disk/replace_file.hpp"
#include "core/text/utf8.hpp"

namespace app::recovery {

namespace fs = std::filesystem;

namespace {

// A manifest holds a few short strings; anything larger is not one.
constexpr std::uintmax_t manifest_limit = std::uintmax_t{1} << 20;

// The folder is this program's own: a link in it was put there by something
// else, and neither a manifest nor a copy is read through one.
constexpr auto own_files = core::disk::Links::NotFollowed;

std::string lossy(const fs::path& path) { return core::text::utf8::sanitize(path.string()); }

fs::path with_extension(fs::path path, std::string_view extension) {
    path.replace_extension(extension);
    return path;
}

// Strict about type: an integer or date under the key gives nothing, just as a missing key does,
// so from_toml can treat both as a damaged manifest.
std::optional<std::string> text_member(const toml::table& table, std::string_view key) {
    const toml::node* node = table.get(key);
    if (!node || !node->is_string())
        return std::nullopt;
    return node->value<std::string>();
}

// The age must exceed keep_for, which is 1,209,600 seconds: a copy saved exactly that long ago is
// kept, one a second older is not. A time ahead of `now`, as after the clock was set back, is
// never too old.
bool too_old(WallClock::time_point saved, WallClock::time_point now) {
    return saved < now && now - saved > keep_for;
}

// The manifest first: a data file without one is only a stray.
void delete_entry(const RecoveryEntry& entry) {
    // When the manifest cannot be removed the data file stays, so the pair is still complete and
    // can be listed again. A failure on the data file is dropped, since what remains is a stray
    // that ages out.
    if (remove_if_present(entry.manifest_path))
        (void)remove_if_present(entry.data_path);
}

// File times run on their own clock, so the value is converted to system time before it can be
// compared with `now`. A file that has vanished gives nothing instead of an error.
std::optional<WallClock::time_point> modified(const fs::path& path) {
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(path, error);
    if (error)
        return std::nullopt;
    return std::chrono::time_point_cast<WallClock::duration>(fs::file_time_type::clock::to_sys(time));
}

// Besides the punctuation this covers the control characters: 0x00 to 0x1F, DEL at 0x7F, and 0x80
// to 0x9F. The test works on code points, so it must be fed decoded characters, not UTF-8 bytes.
bool forbidden_in_name(char32_t c) {
    return c == '"' || c == '*' || c == '/' || c == ':' || c == '<' || c == '>' || c == '?' || c == '\\' ||
           c == '|' || c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

} // namespace

fs::path recovery_dir(const fs::path& data) { return data / "recovery"; }

// The static is initialised once, even when several threads call at the same time, and each later
// call returns the same string. Copies are recognised as this run's by comparing against it.
const std::string& session_id() {
    static const std::string id = [] {
        const auto since = WallClock::now().time_since_epoch();
        const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
        // A clock set before 1970 gives a negative count, which is written as 0 so that the only
        // dash is the one after the process id.
        return fmt::format("{}-{}", ::getpid(), nanos < 0 ? 0 : nanos);
    }();
    return id;
}

// XOR comes before the multiplication, which is what makes this FNV-1a and not FNV-1; the product
// wraps modulo 2^64 by design. Empty input returns the starting value, and the single byte "a"
// gives af63dc4c8601ec8c. Changing either constant or the order changes every hash.
std::uint64_t fnv1a(std::span<const std::byte> bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const std::byte b : bytes) {
        hash ^= static_cast<std::uint64_t>(b);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::uint64_t fnv1a(std::string_view text) { return fnv1a(std::as_bytes(std::span(text.data(), text.size()))); }

// Padded with zeros to a fixed width: 255 becomes "00000000000000ff".
std::string hex16(std::uint64_t value) { return fmt::format("{:016x}", value); }

core::Result<void> write_atomic(const fs::path& path, std::span<const std::byte> bytes) {
    return core::disk::replace_file(path, bytes);
}

core::Result<fs::path> write_unique(const fs::path& folder, std::string_view stem, std::string_view suffix,
                                    std::string_view extension, std::span<const std::byte> bytes) {
    // The first try carries no number, and counting starts at 2: "Plan (copy).txt", then "Plan
    // (copy 2).txt". The extension is appended as text, not set with replace_extension, so a stem
    // such as "v1.2" keeps its ".2". An empty extension adds no trailing dot.
    const auto name_for = [&](unsigned n) {
        const std::string base = n == 1 ? fmt::format("{} ({})", stem, suffix) : fmt::format("{} ({} {})", stem, suffix, n);
        return folder / (extension.empty() ? base : fmt::format("{}.{}", base, extension));
    };
    return core::disk::write_free_name(name_for, 1000, bytes);
}

// Since an absent file counts as success, a removal in two steps that failed halfway can simply be
// run again: the manifest already gone does not stop it from reaching the data file.
core::Result<void> remove_if_present(const fs::path& path) {
    std::error_code error;
    fs::remove(path, error);
    if (error && error != std::errc::no_such_file_or_directory)
        return core::fail(core::CoreError::io(path, error));
    return {};
}

// Key and name are the sanitised text of the path, while `original` keeps the path itself,
// unaltered.
RecoveryDoc RecoveryDoc::for_path(const fs::path& path, std::string extension) {
    return RecoveryDoc{lossy(path), lossy(path.filename()), std::move(extension), path};
}

RecoveryDoc RecoveryDoc::untitled(std::string id, std::string name, std::string extension) {
    return RecoveryDoc{std::move(id), std::move(name), std::move(extension), std::nullopt};
}

// The `original` line is left out altogether for a document without a path, and from_toml reads
// its absence the same way. The other six keys are required there, so a key dropped or renamed
// here makes each new manifest unreadable.
std::string Manifest::to_toml() const {
    using core::config::toml_string;
    std::string out = fmt::format("key = {}\nname = {}\n", toml_string(key), toml_string(name));
    if (original)
        out += fmt::format("original = {}\n", toml_string(*original));
    out += fmt::format("extension = {}\nsaved_at = {}\napp_version = {}\nsession = {}\n", toml_string(extension),
                       core::config::toml_integer(saved_at), toml_string(app_version), toml_string(session));
    return out;
}

std::optional<Manifest> Manifest::from_toml(std::string_view text) {
    toml::table table;
    // toml::parse throws on bad syntax and on a key defined twice; both end as an empty result, so
    // callers need no exception handling.
    try {
        table = toml::parse(text);
    } catch (const toml::parse_error&) {
        return std::nullopt;
    }
    Manifest out;
    auto key = text_member(table, "key");
    auto name = text_member(table, "name");
    auto extension = text_member(table, "extension");
    auto version = text_member(table, "app_version");
    auto session = text_member(table, "session");
    const toml::node* saved = table.get("saved_at");
    if (!key || !name || !extension || !version || !session || !saved || !saved->is_integer())
        return std::nullopt;
    // The field is unsigned, so a negative number must be turned away before the cast, where -5
    // would become a huge time. The fallback of -1 sends a failed read down the same path.
    const std::int64_t seconds = saved->value<std::int64_t>().value_or(-1);
    if (seconds < 0)
        return std::nullopt;
    // Optional, but not lenient: absent is fine, while a value that is not a string voids the
    // whole manifest.
    if (const toml::node* original = table.get("original")) {
        if (!original->is_string())
            return std::nullopt;
        out.original = original->value<std::string>();
    }
    out.key = std::move(*key);
    out.name = std::move(*name);
    out.extension = std::move(*extension);
    out.saved_at = static_cast<std::uint64_t>(seconds);
    out.app_version = std::move(*version);
    out.session = std::move(*session);
    return out;
}

// Each check ends in the same empty result, so a caller cannot tell a damaged manifest from a
// missing one. The data file is only looked for here; its contents are read later, by bytes().
std::optional<RecoveryEntry> load(const fs::path& manifest_path) {
    const auto bytes = core::disk::read_input_file(manifest_path, manifest_limit, own_files);
    if (!bytes)
        return std::nullopt;
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!core::text::utf8::is_valid(text))
        return std::nullopt;
    std::optional<Manifest> manifest = Manifest::from_toml(text);
    if (!manifest)
        return std::nullopt;
    // Past what the clock holds (about the year 2262) the copy reads as damaged.
    const auto max_seconds = std::chrono::duration_cast<std::chrono::seconds>(WallClock::duration::max()).count();
    // Seconds are multiplied up to clock ticks when `saved` is built below, and this bound keeps
    // that product from overflowing. With a clock of 64-bit nanoseconds the largest accepted value
    // is 9,223,372,036.
    if (manifest->saved_at > static_cast<std::uint64_t>(max_seconds))
        return std::nullopt;
    const std::string stem = lossy(manifest_path.stem());
    if (stem.empty())
        return std::nullopt;
    // The partner is found by swapping the last extension: "ab12.toml" leads to "ab12.bin" in the
    // same folder.
    const fs::path data_path = with_extension(manifest_path, ".bin");
    std::error_code error;
    // symlink_status describes a link itself, not its target, so a link in place of the data file
    // fails the test, as do a folder and a missing file.
    if (!fs::is_regular_file(fs::symlink_status(data_path, error)))
        return std::nullopt;
    RecoveryEntry entry;
    entry.file_stem = stem;
    entry.key = std::move(manifest->key);
    entry.name = std::move(manifest->name);
    entry.extension = std::move(manifest->extension);
    entry.app_version = std::move(manifest->app_version);
    entry.session = std::move(manifest->session);
    if (manifest->original)
        entry.original = fs::path(*manifest->original);
    entry.manifest_path = manifest_path;
    entry.data_path = data_path;
    entry.saved = WallClock::time_point(std::chrono::seconds(manifest->saved_at));
    return entry;
}

std::vector<RecoveryEntry> pending_at(const fs::path& data, WallClock::time_point now) {
    std::vector<RecoveryEntry> out;
    std::error_code error;
    std::vector<fs::path> strays;
    // A folder that does not exist sets `error` at once and gives an empty list. An error midway
    // ends the scan, and what was gathered until then is still used.
    for (fs::directory_iterator it(recovery_dir(data), error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        std::optional<RecoveryEntry> entry = path.extension() == ".toml" ? load(path) : std::nullopt;
        if (!entry) {
            // Whatever does not load as a manifest lands here, data files included; the second
            // pass goes by modification time alone.
            strays.push_back(path);
        } else if (too_old(entry->saved, now)) {
            delete_entry(*entry);
        } else {
            out.push_back(std::move(*entry));
        }
    }
    // Runs after the scan, when the data files of expired entries are already gone: modified()
    // gives nothing for those and they are passed over.
    for (const fs::path& path : strays) {
        const std::optional<WallClock::time_point> time = modified(path);
        if (time && too_old(*time, now)) {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const RecoveryEntry& a, const RecoveryEntry& b) { return a.saved > b.saved; });
    return out;
}

std::vector<RecoveryEntry> pending(const fs::path& data) {
    std::vector<RecoveryEntry> out = pending_at(data, WallClock::now());
    std::erase_if(out, [](const RecoveryEntry& entry) { return entry.session == session_id(); });
    return out;
}

void end_session(const fs::path& data) {
    std::error_code error;
    for (fs::directory_iterator it(recovery_dir(data), error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() != ".toml")
            continue;
        // Matching on the session leaves the copies of other runs alone, including those of
        // another instance still open.
        if (std::optional<RecoveryEntry> entry = load(it->path()); entry && entry->session == session_id())
            delete_entry(*entry);
    }
}

void end_session(const core::paths::AppPaths& paths) { end_session(paths.data); }

// Only picks a folder and creates nothing; restore makes the folder when it has to write there.
fs::path restore_dir(const fs::path& data) {
    if (const auto home = core::crash::home_dir()) {
        std::error_code error;
        if (fs::is_directory(*home / "Documents", error))
            return *home / "Documents";
    }
    return data / "recovered";
}

std::string RecoveryEntry::stem() const {
    std::string source;
    if (original && original->has_stem())
        source = lossy(original->stem());
    else
        source = fs::path(name).has_stem() ? lossy(fs::path(name).stem()) : name;
    std::string cleaned;
    // The loop has no step of its own: next() moves `pos` past the character it decodes. A name of
    // "Q1: plan.docx" has the stem "Q1: plan" and comes out as "Q1_ plan".
    for (std::size_t pos = 0; pos < source.size();) {
        const char32_t c = core::text::utf8::next(source, pos);
        core::text::utf8::append(cleaned, forbidden_in_name(c) ? U'_' : c);
    }
    const std::string_view trimmed = core::text::utf8::trim_white_space(cleaned);
    return trimmed.empty() ? file_stem : std::string(trimmed);
}

core::Result<std::vector<std::byte>> RecoveryEntry::bytes() const {
    return core::disk::read_input_file(data_path, core::disk::default_input_limit, own_files);
}

// Same order as delete_entry, but failures are reported: if the manifest cannot be removed, the
// data file is not touched.
core::Result<void> RecoveryEntry::discard() const {
    TRY(remove_if_present(manifest_path));
    return remove_if_present(data_path);
}

// The content is read before anything is written or removed, so an unreadable copy leaves the disk
// as it was. With original "/docs/plan.docx", suffix "copy" and extension "docx", the first name
// tried is "/docs/plan (copy).docx".
core::Result<fs::path> RecoveryEntry::restore(const fs::path& restore_folder, std::string_view suffix) const {
    const std::vector<std::byte> content = TRY(bytes());
    const std::string name_stem = stem();
    std::optional<fs::path> written;
    std::error_code error;
    if (original && original->has_parent_path() && fs::is_directory(original->parent_path(), error)) {
        core::Result<fs::path> beside = write_unique(original->parent_path(), name_stem, suffix, extension, content);
        if (beside)
            written = std::move(*beside);
    }
    // Reached without a usable original folder, and also when writing there failed, for instance
    // in a read-only folder. That first error is dropped; only a failure in the fallback folder is
    // returned.
    if (!written) {
        fs::create_directories(restore_folder, error);
        if (error)
            return core::fail(core::CoreError::io(restore_folder, error));
        written = TRY(write_unique(restore_folder, name_stem, suffix, extension, content));
    }
    TRY(remove_if_present(manifest_path));
    TRY(remove_if_present(data_path));
    return *written;
}

} // namespace app::recovery
