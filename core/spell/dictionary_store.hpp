// The Hunspell dictionaries on disk: <root>/<code>/<code>.aff and .dic, with
// provenance sidecars for downloaded files, and the user word lists in
// <root>/user. Downloads are checked against the catalog's SHA-256 digests;
// a new pair replaces the old one only whole, so the store never holds an
// affix file of one pair beside the word list of another.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/downloads/download_registry.hpp"
#include "core/error/core_error.hpp"
#include "core/job/job_context.hpp"
#include "core/paths/app_paths.hpp"
#include "core/runtime/runtime.hpp"
#include "core/spell/catalog_entry.hpp"
#include "core/spell/speller.hpp"

namespace core::spell {

struct InstalledDictionary {
    std::string code;
    std::filesystem::path aff;
    std::filesystem::path dic;
    std::uint64_t size = 0; // both files
    bool imported = false;  // the word list has no download sidecar
    friend bool operator==(const InstalledDictionary&, const InstalledDictionary&) = default;
};

// A dictionary code that is a plain language tag: a language of two or three
// ASCII letters, then subtags of one to eight ASCII letters or digits, each
// after "_" or "-" (en, uz_Cyrl, de_DE_frami). Its files live in a folder of
// that name beside "user", which holds every user word list, so anything else
// fails, as do the names Windows keeps for devices (con, nul, aux, prn,
// com1 to com9, lpt1 to lpt9, in any case): Config "invalid model name
// segment '…'" for a code that is no single path piece, else Config "invalid
// dictionary code '…'".
Result<std::string_view> checked_code(std::string_view code);

class DictionaryStore {
public:
    // With a download registry of its own.
    explicit DictionaryStore(std::filesystem::path root) : m_root(std::move(root)) {}
    static DictionaryStore for_app(const paths::AppPaths& paths) { return DictionaryStore(paths.spelling()); }
    // The store sharing `registry` with the program's other downloads.
    DictionaryStore with_downloads(downloads::DownloadRegistry registry) && {
        m_downloads = std::move(registry);
        return std::move(*this);
    }

    const std::filesystem::path& root() const { return m_root; }
    const downloads::DownloadRegistry& downloads() const { return m_downloads; }

    // Config "invalid model name segment '…'" for a code that is not one path
    // piece, or that of checked_code.
    Result<std::pair<std::filesystem::path, std::filesystem::path>> files(std::string_view code) const;
    Result<std::filesystem::path> user_words(std::string_view code) const;
    // Both files regular; none for a bad code.
    std::optional<InstalledDictionary> installed(std::string_view code) const;
    // ModelMissing when not installed.
    Result<InstalledDictionary> require(std::string_view code) const;

    // The installed pair with the entry's apostrophes and the user's words.
    Result<Speller> load(const DictionaryEntry& entry) const;
    // Checks the user's pair, then copies it in; the old pair stays on any failure.
    Result<InstalledDictionary> import(std::string_view code, const std::filesystem::path& aff,
                                       const std::filesystem::path& dic) const;
    // Both files of the entry's source, one after the other, each checked
    // against its digest; serialised with every other download of the code.
    runtime::Task<Result<InstalledDictionary>> install(DictionaryEntry entry, JobContext ctx) const;
    // Deletes the pair and its sidecars; the folder and the user's words stay.
    Result<void> remove(std::string_view code) const;

private:
    std::filesystem::path m_root;
    downloads::DownloadRegistry m_downloads;
};

} // namespace core::spell
