/*
 * Finds, loads, imports, downloads and deletes dictionary pairs under one root folder. Paths are
 * built only from a code that passed checked_code. import and install both write part files,
 * collect them as StagedFile entries and hand them to swap_in, then read the result back through
 * require. import tests a pair by building a Speller from it before it writes anything, install by
 * comparing digests. load builds a new Speller from the files on each call, so nothing parsed is
 * kept here.
 */
#include "core/spell/dictionary_store.hpp"

#include <algorithm>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "core/downloads/download_file.hpp"
#include "core/downloads/model_files.hpp"
#include "core/downloads/provenance.hpp"
#include "core/http/http_client.hpp"
#include "core/spell/checked_pair.hpp"
#include "core/spell/files.hpp"
#include "core/spell/staged_pair.hpp"

namespace core::spell {
namespace fs = std::filesystem;
namespace {

// Follows links, so a link to a regular file counts. `size` means something only when this returns
// true: after a failure it may be untouched or hold the error value of file_size.
bool regular(const fs::path& file, std::uint64_t& size) {
    std::error_code error;
    const auto status = fs::status(file, error);
    if (error || !fs::is_regular_file(status))
        return false;
    size = fs::file_size(file, error);
    return !error;
}

// Hex digests may differ in letter case, so "AB12" equals "ab12". Lowering by hand touches ASCII
// only and does not depend on the locale.
bool same_digest(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// Word lists go into the checker's parser: over https only, or plain http to
// this machine (tests and local mirrors).
Result<void> check_url(const std::string& url) {
    if (url.starts_with("https://") || (url.starts_with("http://") && http::is_loopback_url(url)))
        return {};
    return fail(CoreError::config("dictionaries are downloaded over https only, not from " + url));
}

// A view, not a copy: `text` must outlive the span.
std::span<const std::byte> as_bytes(const std::string& text) { return std::as_bytes(std::span(text.data(), text.size())); }

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Windows keeps these names for devices in every folder, in any case: a
// folder or file so named cannot be made there.
bool is_device_name(std::string_view code) {
    std::string lower(code);
    // Setting bit 0x20 lowers an ASCII letter ('C' 0x43 becomes 'c' 0x63); other characters pass
    // unchanged.
    std::ranges::transform(lower, lower.begin(), [](char c) { return ascii_letter(c) ? static_cast<char>(c | 0x20) : c; });
    if (lower == "con" || lower == "nul" || lower == "aux" || lower == "prn")
        return true;
    return lower.size() == 4 && (lower.starts_with("com") || lower.starts_with("lpt")) && lower[3] >= '1' &&
           lower[3] <= '9';
}

} // namespace

// Walks the subtags between separators. For "de_DE_frami" they are [0,2), [3,5) and [6,11); then
// `start` is 12, past the size of 11, and the loop ends. The result views the caller's characters,
// so callers here copy it into a string.
Result<std::string_view> checked_code(std::string_view code) {
    TRY(downloads::checked_segment(code));
    bool plain = true;
    std::size_t index = 0;
    // `<=` lets the loop see the empty subtag after a trailing separator: in "en_" the second
    // round starts at 3, the size, finds nothing and fails the code.
    for (std::size_t start = 0; plain && start <= code.size(); ++index) {
        const std::size_t end = std::min(code.find_first_of("_-", start), code.size());
        const std::string_view subtag = code.substr(start, end - start);
        // The first subtag has at most three letters, which also keeps "user" from being a code
        // and so from sharing the folder of the user word lists.
        plain = index == 0 ? subtag.size() >= 2 && subtag.size() <= 3 && std::ranges::all_of(subtag, ascii_letter)
                           : !subtag.empty() && subtag.size() <= 8 &&
                                 std::ranges::all_of(subtag, [](char c) { return ascii_letter(c) || ascii_digit(c); });
        start = end + 1;
    }
    // The device check is still needed for plain codes: "con" and "nul" are three letters and pass
    // the loop above.
    if (!plain || is_device_name(code))
        return fail(CoreError::config(fmt::format("invalid dictionary code '{}'", code)));
    return code;
}

// The code names both the folder and the files: "uz_Cyrl" gives uz_Cyrl/uz_Cyrl.aff and
// uz_Cyrl/uz_Cyrl.dic under the root.
Result<std::pair<fs::path, fs::path>> DictionaryStore::files(std::string_view code) const {
    const std::string segment(TRY(checked_code(code)));
    const fs::path folder = m_root / segment;
    return std::pair{folder / (segment + ".aff"), folder / (segment + ".dic")};
}

Result<fs::path> DictionaryStore::user_words(std::string_view code) const {
    const std::string segment(TRY(checked_code(code)));
    return m_root / "user" / (segment + ".txt");
}

std::optional<InstalledDictionary> DictionaryStore::installed(std::string_view code) const {
    auto paths = files(code);
    if (!paths)
        return std::nullopt;
    std::uint64_t aff_size = 0;
    std::uint64_t dic_size = 0;
    if (!regular(paths->first, aff_size) || !regular(paths->second, dic_size))
        return std::nullopt;
    std::error_code error;
    // Only the word list's sidecar decides `imported`; an error while looking for it counts as no
    // sidecar.
    const bool sidecar = fs::is_regular_file(downloads::Provenance::sidecar(paths->second), error);
    return InstalledDictionary{std::string(code), paths->first, paths->second, aff_size + dic_size, !sidecar};
}

Result<InstalledDictionary> DictionaryStore::require(std::string_view code) const {
    if (auto found = installed(code))
        return *found;
    return fail(CoreError::model_missing(std::string(code)));
}

Result<Speller> DictionaryStore::load(const DictionaryEntry& entry) const {
    const InstalledDictionary found = TRY(require(entry.code));
    // The caps are those import applies, so a file that has grown past them on disk is refused
    // before it is read into memory.
    const std::string aff = TRY(read_bytes(found.aff, max_affix_bytes));
    const std::string dic = TRY(read_bytes(found.dic, max_word_list_bytes));
    Speller speller = TRY(Speller::from_bytes(entry.code, entry.apostrophes, as_bytes(aff), as_bytes(dic)));
    return std::move(speller).with_user_words(TRY(user_words(entry.code)));
}

Result<InstalledDictionary> DictionaryStore::import(std::string_view code, const fs::path& aff_source,
                                                    const fs::path& dic_source) const {
    const std::string aff = TRY(read_bytes(aff_source, max_affix_bytes));
    const std::string dic = TRY(read_bytes(dic_source, max_word_list_bytes));
    // The speller is thrown away; only whether it could be built matters, so the apostrophe style
    // is arbitrary here. Running this first means a pair that fails leaves the disk as it was.
    TRY(Speller::from_bytes(std::string(code), Apostrophes::Plain, as_bytes(aff), as_bytes(dic)));
    const auto [aff_path, dic_path] = TRY(files(code));
    std::vector<StagedFile> staged;
    for (const auto& [target, bytes] : {std::pair{aff_path, &aff}, std::pair{dic_path, &dic}}) {
        const fs::path part = downloads::part_path(target);
        if (auto created = downloads::create_parent(target); !created) {
            discard_parts(staged);
            return fail(created.error());
        }
        // Listed before the write, so that a part left half written is among those discard_parts
        // deletes.
        staged.push_back({part, target, std::nullopt});
        if (auto written = write_bytes(part, *bytes); !written) {
            discard_parts(staged);
            return fail(written.error());
        }
    }
    TRY(swap_in(staged));
    return require(code);
}

// `entry` is taken by value because the coroutine frame must own it: `source` and the URL pointers
// in `halves` refer into it across every co_await.
runtime::Task<Result<InstalledDictionary>> DictionaryStore::install(DictionaryEntry entry, JobContext ctx) const {
    if (!entry.source)
        co_return fail(CoreError::model_missing(entry.code));
    const DictionarySource& source = *entry.source;
    // `held` lives to the end of the coroutine, so the key stays taken through both downloads and
    // the swap.
    auto held = co_await m_downloads.acquire("spell:" + entry.code);
    // A caller that had to wait takes the pair the earlier holder installed rather than
    // downloading it again. One that did not wait downloads even when a pair is present, which is
    // how an installed pair gets replaced.
    if (held.waited)
        if (auto found = installed(entry.code))
            co_return *found;
    const auto paths = CO_TRY(files(entry.code));
    std::vector<StagedFile> staged;
    const std::pair<const std::string*, const std::string*> halves[] = {{&source.aff_url, &source.aff_sha256},
                                                                         {&source.dic_url, &source.dic_sha256}};
    const fs::path targets[] = {paths.first, paths.second};
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string& url = *halves[i].first;
        const fs::path part = downloads::part_path(targets[i]);
        Result<void> ready = check_url(url);
        // The folder is made only for an accepted URL.
        if (ready)
            ready = downloads::create_parent(part);
        if (!ready) {
            discard_parts(staged);
            co_return fail(ready.error());
        }
        Result<downloads::Downloaded> got = co_await downloads::download_file(url, part, entry.name, ctx);
        if (!got) {
            discard_parts(staged);
            co_return fail(got.error());
        }
        // Staged before the digest is compared, so a mismatch deletes this part along with the
        // earlier one.
        staged.push_back({part, targets[i],
                          downloads::Provenance{url, got->etag, got->sha256, got->size, downloads::unix_now()}});
        if (!same_digest(got->sha256, *halves[i].second)) {
            discard_parts(staged);
            co_return fail(CoreError::config("checksum mismatch for " + url));
        }
    }
    CO_TRY(swap_in(staged));
    co_return require(entry.code);
}

Result<void> DictionaryStore::remove(std::string_view code) const {
    const auto [aff, dic] = TRY(files(code));
    for (const fs::path& file : {aff, dic}) {
        std::error_code error;
        // symlink_status looks at the link itself, so a link whose target is gone is still found
        // and removed.
        if (!fs::exists(fs::symlink_status(file, error)))
            continue;
        // remove also returns false, without an error, when the file vanished in between; that
        // counts as done.
        if (!fs::remove(file, error) && error)
            return fail(CoreError::io(file, error));
        downloads::Provenance::remove(file);
    }
    return {};
}

} // namespace core::spell
