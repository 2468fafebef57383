/*
 * Builds a Hunspell checker from a pair and answers questions about words with it. from_bytes runs
 * check_pair, writes the resulting copies to a temporary folder and loads the checker from there;
 * with_user_words then adds the user's list. check, suggest, ignore and add_to_user pass their
 * word through normalize_word first, so an ignored or added word is compared in the form it was
 * stored in. Where both locks are needed, the checker's is taken before that of the ignore set.
 */
#include "core/spell/speller.hpp"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <mutex>
#include <shared_mutex>
#include <unordered_set>

#include <fmt/format.h>
#include <hunspell/hunspell.hxx>

#include "core/downloads/model_files.hpp"
#include "core/platform/temp_dir.hpp"
#include "core/spell/checked_pair.hpp"
#include "core/spell/files.hpp"
#include "core/text/utf8.hpp"

namespace core::spell {

// Held by pointer because a mutex cannot be moved while Speller can. The pointer also lets const
// methods change the checker's state.
struct Speller::Checker {
    std::mutex lock;
    std::unique_ptr<Hunspell> hunspell;
};

struct Speller::Ignored {
    std::shared_mutex lock;
    std::unordered_set<std::string> words;
};

namespace {

constexpr std::size_t max_suggested_bytes = 360;
constexpr std::size_t max_suggestions = 8;

// Refuses what a list with one word a line cannot carry, and "/", which in Hunspell word lists
// starts a word's flags. Reading and appending share this test, so what add_to_user accepts is not
// skipped for these reasons on the next load.
bool storable(std::string_view word) {
    if (word.empty() || word.find('/') != std::string_view::npos)
        return false;
    const std::u32string chars = text::utf8::decode(word);
    return std::none_of(chars.begin(), chars.end(), [](char32_t c) { return text::utf8::is_white_space(c); });
}

Result<std::unique_ptr<Hunspell>> load_checker(std::string_view code, const CheckedPair& pair) {
    auto temp = TRY(platform::TempDir::create("ravilo-spell-"));
    const auto aff_path = temp.path() / "pair.aff";
    const auto dic_path = temp.path() / "pair.dic";
    TRY(write_bytes(aff_path, pair.aff));
    TRY(write_bytes(dic_path, pair.dic));
    std::unique_ptr<Hunspell> hunspell;
    try {
        hunspell = std::make_unique<Hunspell>(aff_path.c_str(), dic_path.c_str());
    } catch (const std::exception& e) {
        return fail(CoreError::config(fmt::format("invalid {} dictionary: {}", code, e.what())));
    }
    // The checker reports no load error: a pair it could not read knows no word.
    const bool knows_a_word = std::any_of(pair.probes.begin(), pair.probes.end(),
                                          [&](const std::string& word) { return hunspell->spell(word); });
    if (!knows_a_word)
        return fail(CoreError::config(fmt::format("invalid {} dictionary: the checker accepts none of its words", code)));
    return hunspell;
}

// Appends the word as one line, first ending a last line left open.
Result<void> append_line(const std::filesystem::path& file, std::string_view word) {
    TRY(downloads::create_parent(file));
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out | std::ios::app);
    if (!out)
        out.open(file, std::ios::binary | std::ios::out | std::ios::app);
    if (!out)
        return fail(CoreError::io_errno(file));
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    std::string line;
    // An empty file has no last byte to seek to and needs no line break.
    if (!error && size > 0) {
        // Starting as a line feed means that a failed read adds no break.
        char last = '\n';
        out.seekg(-1, std::ios::end);
        out.get(last);
        // Clears a failed seek or read, which would otherwise make the write below fail as well.
        out.clear();
        if (last != '\n')
            line.push_back('\n');
    }
    // The break, the word and its line feed go out in one write: after a file ending in "foo",
    // adding "bar" writes "\nbar\n".
    line.append(word);
    line.push_back('\n');
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.flush();
    if (!out)
        return fail(CoreError::io(file, std::make_error_code(std::errc::io_error)));
    return {};
}

} // namespace

Speller::Speller(std::string code, Apostrophes apostrophes, std::unique_ptr<Checker> checker)
    : m_code(std::move(code)), m_checker(std::move(checker)), m_ignored(std::make_unique<Ignored>()),
      m_apostrophes(apostrophes) {}
// Defaulted here, where Checker and Ignored are complete types; unique_ptr needs that to delete
// them. A moved-from speller has null pointers and can only be assigned to or destroyed.
Speller::Speller(Speller&&) noexcept = default;
Speller& Speller::operator=(Speller&&) noexcept = default;
Speller::~Speller() = default;

Result<Speller> Speller::from_bytes(std::string code, Apostrophes apostrophes, std::span<const std::byte> aff,
                                    std::span<const std::byte> dic) {
    const CheckedPair pair = TRY(check_pair(code, aff, dic));
    auto checker = std::make_unique<Checker>();
    checker->hunspell = TRY(load_checker(code, pair));
    // `code` is moved only now, since check_pair and load_checker still read it for their
    // messages.
    return Speller(std::move(code), apostrophes, std::move(checker));
}

Result<Speller> Speller::with_user_words(std::filesystem::path path) && {
    std::error_code error;
    if (std::filesystem::exists(path, error)) {
        const std::string text = TRY(read_bytes(path));
        // The whole text is checked before the first word is added, so a bad file adds none.
        if (!text::utf8::is_valid(text))
            return fail(CoreError::io(path, std::make_error_code(std::errc::illegal_byte_sequence)));
        std::lock_guard guard(m_checker->lock);
        std::string_view rest(text);
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            const std::string_view line = text::utf8::trim_white_space(rest.substr(0, end));
            // Blank lines and lines with a "/" or inner white space are skipped without failing
            // the load.
            if (storable(line))
                m_checker->hunspell->add(std::string(line));
            if (end == std::string_view::npos)
                break;
            rest.remove_prefix(end + 1);
        }
    }
    // Set even when the file does not exist yet; the first add_to_user then creates it.
    m_user_words = std::move(path);
    return std::move(*this);
}

bool Speller::is_known(const std::string& word) const {
    if (m_checker->hunspell->spell(word))
        return true;
    // Taken while the caller holds the checker's lock. ignore takes this lock alone, so the two
    // cannot wait on each other in a circle.
    std::shared_lock guard(m_ignored->lock);
    return m_ignored->words.contains(word);
}

bool Speller::check(std::string_view word) const {
    const std::string normal = normalize_word(m_apostrophes, word);
    std::lock_guard guard(m_checker->lock);
    return is_known(normal);
}

std::vector<CharRange> Speller::misspelled(std::string_view text) const {
    std::vector<CharRange> out;
    // Held for the whole text, so a word added from another thread counts for all of it or none of
    // it. The ignore set is locked anew for each word the checker rejects.
    std::lock_guard guard(m_checker->lock);
    for (const Token& token : tokens(text, m_apostrophes))
        if (!is_known(token.text))
            out.push_back({token.start, token.end});
    return out;
}

std::vector<std::string> Speller::suggest(std::string_view word) const {
    const std::string normal = normalize_word(m_apostrophes, word);
    std::vector<std::string> out;
    // The limit counts UTF-8 bytes, not characters: 180 two-byte letters (360) still get
    // suggestions, 181 (362) get none.
    if (normal.size() <= max_suggested_bytes) {
        std::lock_guard guard(m_checker->lock);
        out = m_checker->hunspell->suggest(normal);
    }
    if (out.size() > max_suggestions)
        out.resize(max_suggestions);
    return out;
}

void Speller::ignore(std::string_view word) const {
    std::string normal = normalize_word(m_apostrophes, word);
    std::unique_lock guard(m_ignored->lock);
    m_ignored->words.insert(std::move(normal));
}

Result<void> Speller::add_to_user(std::string_view word) const {
    const std::string normal = normalize_word(m_apostrophes, word);
    if (!storable(normal))
        return fail(CoreError::config(fmt::format("'{}' cannot be added", normal)));
    {
        std::lock_guard guard(m_checker->lock);
        // The checker takes the word before the file does, so one it refuses is not written.
        if (m_checker->hunspell->add(normal) != 0)
            return fail(CoreError::config(fmt::format("'{}' cannot be added", normal)));
    }
    // Without a user file the word is known only as long as this speller lives.
    if (!m_user_words)
        return {};
    return append_line(*m_user_words, normal);
}

} // namespace core::spell
