// The catalog of downloadable OCR language data and spelling dictionaries: a
// TOML text built into the program, optionally overlaid by a cached remote
// copy ("catalog.toml" in the tessdata folder), with per-variant download URLs
// filled from the configured model sources.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/config/ocr_settings.hpp"
#include "core/error/core_error.hpp"
#include "core/spell/catalog_entry.hpp"

namespace core::tessdata {

// Where one variant of a language's data is fetched.
struct VariantUrl {
    std::string variant;
    std::string url;
    friend bool operator==(const VariantUrl&, const VariantUrl&) = default;
};

// One OCR language data set; `code` may hold "/" (script/Latin).
struct CatalogEntry {
    std::string code;
    std::string name;   // English display name
    std::string script; // writing system it is grouped under
    std::vector<VariantUrl> urls;
    friend bool operator==(const CatalogEntry&, const CatalogEntry&) = default;
};

using spell::DictionaryEntry;
using spell::DictionarySource;

struct CatalogFile {
    std::vector<CatalogEntry> languages;
    std::vector<DictionaryEntry> dictionaries;

    // Config "invalid model catalog: …" with the reader's message.
    static Result<CatalogFile> parse(std::string_view text);
    friend bool operator==(const CatalogFile&, const CatalogFile&) = default;
};

std::string_view builtin_catalog_text();

// The dictionaries of `remote` over `base` as merge_catalog merges them, but
// a built-in dictionary keeps the digests it ships with: a cached catalog may
// move its files to other addresses, never vouch for other files.
std::vector<DictionaryEntry> merge_dictionaries(std::vector<DictionaryEntry> base, std::vector<DictionaryEntry> remote);

// `remote` over `base` by code: a known code replaces the base row whole in
// place, a new one is appended (twice when listed twice).
template <typename Entry>
std::vector<Entry> merge_catalog(std::vector<Entry> base, std::vector<Entry> remote) {
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < base.size(); ++i)
        index[base[i].code] = i;
    for (Entry& entry : remote) {
        if (auto found = index.find(entry.code); found != index.end())
            base[found->second] = std::move(entry);
        else
            base.push_back(std::move(entry));
    }
    return base;
}

// Gives every row without URLs one per source, in source order, "{code}"
// replaced by the row's code.
void fill_source_urls(std::vector<CatalogEntry>& entries, const std::vector<config::ModelSource>& sources);

// The row's URL for the variant; never one for "active", "custom" or "pack".
std::optional<std::string> variant_url(const CatalogEntry& entry, std::string_view variant);

} // namespace core::tessdata
