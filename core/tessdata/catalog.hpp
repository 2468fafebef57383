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

// The two Hunspell files of a dictionary and what they must be.
struct DictionarySource {
    std::string aff_url;
    std::string dic_url;
    std::string aff_sha256;
    std::string dic_sha256;
    std::uint64_t size = 0;
    std::string license;
    std::string license_url;
    std::string author;
    friend bool operator==(const DictionarySource&, const DictionarySource&) = default;
};

// One downloadable spelling dictionary.
struct DictionaryEntry {
    std::string code;
    std::string name;
    std::optional<std::string> apostrophes; // "plain" or "uzbek"
    std::optional<DictionarySource> source;
    friend bool operator==(const DictionaryEntry&, const DictionaryEntry&) = default;
};

struct CatalogFile {
    std::vector<CatalogEntry> languages;
    std::vector<DictionaryEntry> dictionaries;

    // Config "invalid model catalog: …" with the reader's message.
    static Result<CatalogFile> parse(std::string_view text);
    friend bool operator==(const CatalogFile&, const CatalogFile&) = default;
};

std::string_view builtin_catalog_text();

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
