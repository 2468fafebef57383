// A Hunspell pair from outside: decoding by its SET line, our own checks, the
// checker's load, then checking and suggesting with what loaded. The input is
// the affix file, a line "====", then the word list.
#include <string_view>

#include "core/spell/speller.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::text(data, size);
    const std::size_t cut = input.find("\n====\n");
    const std::string_view aff = input.substr(0, cut);
    const std::string_view dic = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 6);
    auto as_bytes = [](std::string_view text) { return std::as_bytes(std::span(text.data(), text.size())); };
    const auto speller =
        core::spell::Speller::from_bytes("fz", core::spell::Apostrophes::Uzbek, as_bytes(aff), as_bytes(dic));
    if (!speller)
        return 0;
    const std::string_view sample = dic.substr(0, 256);
    (void)speller->misspelled(sample);
    const auto found = core::spell::tokens(sample, core::spell::Apostrophes::Uzbek);
    if (!found.empty())
        (void)speller->suggest(found.front().text.substr(0, 24));
    return 0;
}
