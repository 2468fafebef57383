// The dictionary rows of the model catalog: what a spelling dictionary is
// called, how its apostrophes are read, and where its two Hunspell files are
// downloaded from with the digests they must have.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace core::spell {

// How apostrophe-like signs of a dictionary's words are written.
enum class Apostrophes : std::uint8_t { Plain, Uzbek };

struct DictionarySource {
    std::string aff_url;
    std::string dic_url;
    std::string aff_sha256; // 64 hex digits, compared ignoring case
    std::string dic_sha256;
    std::uint64_t size = 0; // both files, shown before installing
    std::string license;
    std::string license_url;
    std::string author;
    friend bool operator==(const DictionarySource&, const DictionarySource&) = default;
};

struct DictionaryEntry {
    std::string code;
    std::string name;
    Apostrophes apostrophes = Apostrophes::Plain;
    std::optional<DictionarySource> source; // none: the dictionary can only be imported

    // A dictionary the catalog does not list: named after its code.
    static DictionaryEntry local(std::string code) {
        DictionaryEntry entry;
        entry.name = code;
        entry.code = std::move(code);
        return entry;
    }
    friend bool operator==(const DictionaryEntry&, const DictionaryEntry&) = default;
};

} // namespace core::spell
