// The most recent text translations, newest first, kept in
// "translate_history.toml" in the data directory. A finished translation that
// extends or shortens the newest one of the same direction replaces it, so a
// typing run leaves one entry. Loading never fails: an unusable file reads as
// an empty history and is replaced by the next save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/translate/script.hpp"

namespace app::history {

struct TranslateDirection {
    std::string source; // a catalog code or "auto"
    std::string target;
    friend bool operator==(const TranslateDirection&, const TranslateDirection&) = default;
};

using Direction = std::variant<TranslateDirection, core::translate::Transliteration>;

struct HistoryEntry {
    Direction direction;
    std::string input;
    std::string output;
    std::uint64_t at = 0; // Unix seconds
    friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
};

inline constexpr std::size_t max_entries = 50;
inline constexpr std::size_t max_text_chars = 20'000;

class History {
public:
    static std::filesystem::path file(const std::filesystem::path& directory);
    static History load(const std::filesystem::path& directory);
    // The whole list through a flushed temporary sibling renamed over the
    // file, so an interrupted save leaves the previous list readable.
    core::Result<void> save(const std::filesystem::path& directory) const;

    // False, and nothing changes, for a blank or over-long input or output.
    bool record(HistoryEntry entry);
    void clear() { m_entries.clear(); }

    const std::vector<HistoryEntry>& entries() const { return m_entries; }
    friend bool operator==(const History&, const History&) = default;

    // The file's text, and the list a text describes (nothing for anything
    // but a whole, well-formed document).
    std::string to_toml() const;
    static core::Result<History> from_toml(std::string_view text);

private:
    std::vector<HistoryEntry> m_entries;
};

} // namespace app::history
