// One loaded Hunspell dictionary ready for checking, with the user's own word
// list and the words ignored in this run. Safe from any thread: the checker
// keeps per-call state even when only checking, so one lock serialises every
// call into it; the ignore set has a read-write lock of its own.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/spell/catalog_entry.hpp"
#include "core/spell/tokens.hpp"

namespace core::spell {

class Speller {
public:
    // Config "invalid {code} dictionary: {why}" for a pair the checker cannot use.
    static Result<Speller> from_bytes(std::string code, Apostrophes apostrophes, std::span<const std::byte> aff,
                                      std::span<const std::byte> dic);
    // Adds the words of the file (one a line) when it exists; Io with the path
    // when it cannot be read or is not UTF-8. Later add_to_user calls append to it.
    Result<Speller> with_user_words(std::filesystem::path path) &&;

    Speller(Speller&&) noexcept;
    Speller& operator=(Speller&&) noexcept;
    ~Speller();

    const std::string& code() const { return m_code; }
    Apostrophes apostrophes() const { return m_apostrophes; }
    const std::optional<std::filesystem::path>& user_words() const { return m_user_words; }

    // Correct or ignored; white space around the word does not count.
    bool check(std::string_view word) const;
    // Character ranges of the misspelled words, in text order.
    std::vector<CharRange> misspelled(std::string_view text) const;
    // At most 8, best first; none for a word over 360 bytes.
    std::vector<std::string> suggest(std::string_view word) const;
    // Counts as correct until this speller goes.
    void ignore(std::string_view word) const;
    // Known from now on and appended to the user word file; Config "'{word}'
    // cannot be added" for an empty word, a "/" or white space inside.
    Result<void> add_to_user(std::string_view word) const;

private:
    struct Checker;
    struct Ignored;
    Speller(std::string code, Apostrophes apostrophes, std::unique_ptr<Checker> checker);
    // The caller holds the checker's lock.
    bool is_known(const std::string& word) const;

    std::string m_code;
    std::optional<std::filesystem::path> m_user_words;
    std::unique_ptr<Checker> m_checker;
    std::unique_ptr<Ignored> m_ignored;
    Apostrophes m_apostrophes = Apostrophes::Plain;
};

} // namespace core::spell
