// Test-only: small Hunspell pairs written by the tests, re-encoded with iconv.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "core/spell/speller.hpp"

namespace spell_test {

inline std::span<const std::byte> bytes(std::string_view text) {
    return std::as_bytes(std::span(text.data(), text.size()));
}

// Uzbek Latin words with both apostrophe letters and a plural suffix.
inline constexpr std::string_view latin_aff = "SET UTF-8\nTRY aeiou\nWORDCHARS \u02BB\u02BC\n\nSFX L Y 1\nSFX L 0 lar .\n";
inline constexpr std::string_view latin_dic = "3\no\u02BBzbek/L\nma\u02BCno/L\ntog\u02BB\n";

// The program's output for `input` on its standard input.
inline std::string run(const std::string& command, std::string_view input) {
    const std::string in_path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/ravilo-spell-" +
                                std::to_string(reinterpret_cast<std::uintptr_t>(&input)) + ".in";
    if (FILE* f = std::fopen(in_path.c_str(), "wb")) {
        std::fwrite(input.data(), 1, input.size(), f);
        std::fclose(f);
    }
    std::string out;
    if (FILE* pipe = popen((command + " < '" + in_path + "'").c_str(), "r")) {
        char buffer[65536];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    std::remove(in_path.c_str());
    return out;
}

inline std::string iconv_to(std::string_view encoding, std::string_view utf8) {
    return run("iconv -f UTF-8 -t " + std::string(encoding), utf8);
}

inline core::spell::Speller latin_speller() {
    return core::spell::Speller::from_bytes("uz", core::spell::Apostrophes::Uzbek, bytes(latin_aff), bytes(latin_dic))
        .value();
}

} // namespace spell_test
