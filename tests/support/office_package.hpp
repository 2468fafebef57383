// Test-only: small office packages written by the test itself (named entries,
// deflated by libzip, in the order given) and what a package stores, read
// back with libzip, so a case shows exactly the parts it is about.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test_support {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Empty when libzip fails.
std::string zip_of(const Entries& entries);

// The same, written by Python's zipfile with `gap` zero bytes between the
// first and the second entry, as some writers leave: a valid archive whose
// entries do not follow each other. Empty when Python fails.
std::string zip_with_gap(const Entries& entries, std::size_t gap);

// One entry as stored: its compressed bytes and its content.
struct StoredEntry {
    std::string name;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::string compressed;
    std::string data;
    friend bool operator==(const StoredEntry&, const StoredEntry&) = default;
};
// In central-directory order; empty when libzip cannot open the bytes.
std::vector<StoredEntry> stored_entries(std::string_view zip_bytes);
// The content of the first entry of that name; empty when there is none.
std::string entry_data(std::string_view zip_bytes, std::string_view name);

// zipinfo -v lines that describe each entry's stored form (method, DOS time,
// CRC, sizes, Unix attributes, extra subfields), by entry name. The Zip64 size
// record describes only the container and is left out.
std::map<std::string, std::vector<std::string>> zipinfo_fields(const std::filesystem::path& zip);

// Each entry's local record (header, name, extra field, data and data
// descriptor) as stored, by entry name, read by Python's zipfile module: an
// outside view of where every entry lies. Empty when the file is no ZIP.
std::map<std::string, std::string> local_records(const std::filesystem::path& zip);

// One internal relationship of an office document kind ("header", "slide", …).
std::string relationship(const std::string& id, const std::string& kind, const std::string& target);
// A relationships part around `inner` relationships.
std::string relationships(const std::string& inner);
// "_rels/.rels" pointing at word/document.xml.
extern const char* const package_rels;

// A word-processing body around `body` (w:p elements and tables).
std::string word_document(const std::string& body);
// A part of that vocabulary whose root is `root` (w:hdr, w:ftr, w:footnotes, …).
std::string word_part(const std::string& root, const std::string& body);
std::string word_paragraph(const std::string& text);
// Paragraphs of one repeated letter, at least `bytes` of markup together:
// deflate packs them about a thousand times, as a compression bomb does.
std::string packed_paragraphs(std::size_t bytes);

} // namespace test_support
