// Texts made of a dictionary's own words, some altered: what the speller is
// checked and measured on.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/spell/speller.hpp"
#include "core/text/utf8.hpp"

namespace spell_test {

// Stems of the word list that are plain words: letters only, some lowercase.
inline std::vector<std::u32string> plain_stems(std::string_view dic) {
    std::vector<std::u32string> out;
    std::string_view rest(dic);
    rest.remove_prefix(rest.find('\n') + 1);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        line = line.substr(0, line.find_first_of("/\t "));
        if (!core::text::utf8::is_valid(line))
            continue;
        std::u32string chars = core::text::utf8::decode(line);
        const bool letters = std::all_of(chars.begin(), chars.end(), [](char32_t c) { return core::spell::is_letter(c); });
        const bool lower = std::any_of(chars.begin(), chars.end(), [](char32_t c) { return c >= U'a'; });
        if (letters && lower && chars.size() >= 2 && chars.size() <= 20)
            out.push_back(std::move(chars));
    }
    return out;
}

struct GeneratedText {
    std::string text;
    std::vector<std::string> altered; // in the order they occur
};

// `words` words, sixteen a line, one in ten with a letter doubled or two letters swapped.
inline GeneratedText generated_text(const std::vector<std::u32string>& stems, std::size_t words) {
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    auto next = [&] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::size_t>(state >> 33);
    };
    GeneratedText out;
    std::u32string text;
    for (std::size_t i = 0; i < words; ++i) {
        std::u32string word = stems[next() % stems.size()];
        if (next() % 10 == 0) {
            const std::size_t at = 1 + next() % (word.size() - 1);
            if (next() % 2)
                word.insert(at, 1, word[at]);
            else
                std::swap(word[at - 1], word[at]);
            out.altered.push_back(core::text::utf8::encode(word));
        }
        text += word;
        text += (i % 16 == 15) ? U'\n' : U' ';
    }
    out.text = core::text::utf8::encode(text);
    return out;
}

} // namespace spell_test
