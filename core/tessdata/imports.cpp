// Imports of user files: one checked file into "custom", or a folder or ZIP
// archive into "pack", staged and checked whole before anything moves in.
#include "core/tessdata/model_manager.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <system_error>

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>

#include "core/disk/files.hpp"
#include "core/downloads/archive_handles.hpp"
#include "core/downloads/model_files.hpp"
#include "core/downloads/traineddata.hpp"

namespace core::tessdata {
namespace fs = std::filesystem;
using downloads::ArchiveReader;
using downloads::CFile;
namespace {

// Overwrites, so a part file left by an earlier import does not block a new one. The error names
// the source whichever side of the copy failed.
Result<void> copy_to(const path& source, const path& dest) {
    std::error_code error;
    fs::copy_file(source, dest, fs::copy_options::overwrite_existing, error);
    if (error)
        return fail(CoreError::io(source, error));
    return {};
}

// A relative entry name that stays inside the archive's root; none otherwise.
std::optional<path> safe_name(const char* name) {
    if (!name || !*name)
        return std::nullopt;
    const path entry(name);
    if (entry.is_absolute() || entry.has_root_name() || entry.has_root_directory())
        return std::nullopt;
    // Compares whole components: "a..b/eng.traineddata" passes, while "a/../eng.traineddata" is
    // refused even though it would resolve to a place inside the root.
    if (std::ranges::any_of(entry, [](const path& piece) { return piece == ".."; }))
        return std::nullopt;
    return entry;
}

CoreError reader_error(const path& source, archive* reader) {
    // libarchive may have no message set and then returns null, which must not reach the string
    // concatenation.
    const char* text = archive_error_string(reader);
    return CoreError::config(source.string() + ": " + (text ? text : "unreadable archive"));
}

// Far above any real language file; an entry beyond it is refused, not written.
constexpr std::uint64_t largest_entry = 512ull << 20;

CoreError too_large(const path& source, std::string_view name) {
    return CoreError::config(fmt::format("{}: {} is larger than {} bytes", source.string(), name, largest_entry));
}

// Streams the data of the entry whose header was read last into the part file, in blocks of up to
// 64 KiB. On failure the part file stays behind, and import_pack discards it through the staged
// list.
Result<void> write_entry(archive* reader, const path& source, const path& part, std::string_view name) {
    CFile file(std::fopen(part.c_str(), "wb"));
    if (!file)
        return fail(CoreError::io_errno(part));
    std::vector<char> buffer(64 * 1024);
    std::uint64_t written = 0;
    for (;;) {
        const la_ssize_t read = archive_read_data(reader, buffer.data(), buffer.size());
        if (read < 0)
            return fail(reader_error(source, reader));
        if (read == 0)
            break;
        written += static_cast<std::uint64_t>(read);
        // Counts bytes actually unpacked, since the size in an entry's header may be absent. The
        // test precedes the write: exactly 536870912 bytes pass, and the block that goes beyond is
        // not written.
        if (written > largest_entry)
            return fail(too_large(source, name));
        if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(read), file.get()) !=
            static_cast<std::size_t>(read))
            return fail(CoreError::io_errno(part));
    }
    // Closed by hand because buffered data may reach the disk only now, and a full disk would show
    // up here. release() gives up ownership first, so the handle is not closed a second time.
    if (std::fclose(file.release()) != 0)
        return fail(CoreError::io_errno(part));
    return {};
}

// Symbolic links are skipped along with folders: such an entry names another file and holds no
// language data itself.
bool is_folder_entry(archive_entry* entry, std::string_view name) {
    return name.ends_with('/') || name.ends_with('\\') || archive_entry_filetype(entry) == AE_IFDIR ||
           archive_entry_filetype(entry) == AE_IFLNK;
}

} // namespace

Result<InstalledModel> ModelManager::import_custom(const path& source, std::string_view code) const {
    // The source is checked before anything is created in the store, so a file that is no language
    // data leaves no trace there.
    TRY(disk::check_input_file(source, largest_entry));
    TRY(downloads::validate_traineddata(source));
    const path target = TRY(model_file("custom", code));
    const path part = downloads::part_path(target);
    TRY(downloads::create_parent(part));
    TRY(copy_to(source, part));
    std::error_code error;
    // Measured on the copy and not on the source, so the size returned belongs to the file that is
    // moved into place.
    const auto size = fs::file_size(part, error);
    if (error) {
        downloads::discard(part);
        return fail(CoreError::io(part, error));
    }
    if (auto moved = downloads::commit(part, target); !moved) {
        downloads::discard(part);
        return fail(moved.error());
    }
    return InstalledModel{std::string(code), "custom", target, size, true};
}

// Decides whether a file belongs to the pack and where it goes, but writes no data. On true the
// new entry is staged.back(), and the caller must fill its part file before staging the next one.
Result<bool> ModelManager::stage_target(const path& file, std::vector<StagedModel>& staged) const {
    if (file.extension() != ".traineddata")
        return false;
    const std::string stem = file.stem().string();
    // Only the direct parent folder counts: "x/script/Latin.traineddata" becomes "script/Latin",
    // while "x/y/eng.traineddata" becomes plain "eng".
    std::string code = file.parent_path().filename() == "script" ? "script/" + stem : stem;
    // The first file with a code wins. With "a/eng.traineddata" and "b/eng.traineddata" the second
    // is passed over without an error, and so two staged models never share a part file.
    if (std::ranges::any_of(staged, [&](const StagedModel& model) { return model.code == code; }))
        return false;
    const path target = TRY(model_file("pack", code));
    TRY(downloads::create_parent(target));
    staged.push_back({std::move(code), downloads::part_path(target), target});
    return true;
}

namespace {

Result<void> stage_folder(const ModelManager& manager, const path& source, std::vector<StagedModel>& staged) {
    std::vector<path> files;
    TRY(collect_files(source, files));
    for (const path& file : files) {
        // A pipe, socket or device named as language data is refused by name:
        // a copy of it would wait for a writer or fail without one.
        if (file.extension() == ".traineddata")
            TRY(disk::check_input_file(file, largest_entry));
        // The model is on the list before its copy starts, so a copy that fails halfway is still
        // found and discarded by import_pack.
        if (TRY(manager.stage_target(file, staged)))
            TRY(copy_to(file, staged.back().part));
    }
    return {};
}

Result<void> stage_zip(const ModelManager& manager, const path& source, std::vector<StagedModel>& staged) {
    // Checked before the archive reader opens it: a pipe would block it. Its
    // entries are read as a stream, each held to the entry cap.
    TRY(disk::check_input_file(source, std::numeric_limits<std::uintmax_t>::max()));
    ArchiveReader reader(archive_read_new());
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_filename(reader.get(), source.c_str(), 64 * 1024) != ARCHIVE_OK)
        return fail(reader_error(source, reader.get()));
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            return {};
        // A warning still delivers a usable header, so the entry is processed; any other status
        // ends the import with the reader's message.
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            return fail(reader_error(source, reader.get()));
        const char* raw = archive_entry_pathname(entry);
        const auto name = safe_name(raw);
        // safe_name rejects a null name, and the short circuit then keeps it away from
        // is_folder_entry, which needs a real string. Data of a skipped entry need not be read:
        // the next header call moves past it.
        if (!name || is_folder_entry(entry, raw))
            continue;
        // A declared size over the cap is refused before any byte is unpacked. Entries without a
        // declared size are left to the count in write_entry.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > static_cast<la_int64_t>(largest_entry))
            return fail(too_large(source, raw));
        if (TRY(manager.stage_target(*name, staged)))
            TRY(write_entry(reader.get(), source, staged.back().part, raw));
    }
}

// Keeps the order of `staged`, so sizes[i] belongs to staged[i]; import_pack relies on that. The
// first invalid file ends the check and fails the import.
Result<std::vector<std::uint64_t>> validate_all(const std::vector<StagedModel>& staged) {
    std::vector<std::uint64_t> sizes;
    for (const StagedModel& model : staged)
        sizes.push_back(TRY(downloads::validate_traineddata(model.part)));
    return sizes;
}

Result<std::vector<std::uint64_t>> stage_and_validate(const ModelManager& manager, const path& source,
                                                      std::vector<StagedModel>& staged) {
    std::error_code error;
    // A path that is missing or cannot be examined counts as no folder and goes to stage_zip,
    // whose input check reports it.
    TRY(fs::is_directory(source, error) ? stage_folder(manager, source, staged) : stage_zip(manager, source, staged));
    return validate_all(staged);
}

} // namespace

Result<std::vector<InstalledModel>> ModelManager::import_pack(const path& source) const {
    std::vector<StagedModel> staged;
    auto sizes = stage_and_validate(*this, source, staged);
    // `staged` is filled through a reference, so after a failure at any stage it lists the part
    // files begun so far, including one written only partly.
    if (!sizes) {
        for (const StagedModel& model : staged)
            downloads::discard(model.part);
        return fail(sizes.error());
    }
    // Nothing staged also means nothing to validate, so an archive without language files arrives
    // here as a success with no sizes and needs its own error.
    if (staged.empty())
        return fail(CoreError::config(source.string() + " contains no traineddata files"));
    std::vector<InstalledModel> models;
    for (std::size_t i = 0; i < staged.size(); ++i) {
        TRY(downloads::commit(staged[i].part, staged[i].target));
        models.push_back({staged[i].code, "pack", staged[i].target, (*sizes)[i], false});
    }
    return models;
}

} // namespace core::tessdata
