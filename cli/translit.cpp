// `translit FROM TO`: converts standard input between two script variants.
#include "cli/command.hpp"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include <fmt/format.h>

#include "core/transliterate/transliterate.hpp"

namespace cli {
namespace {

int run_translit(Args args) {
    if (args.size() != 2)
        return usage("translit FROM TO  (codes such as uz_latin, uz_cyrillic, uz_latin_new, kaa_latin)");
    const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    const auto converted = core::transliterate::transliterate(input, args[0], args[1]);
    if (!converted)
        return report(core::CoreError::config(fmt::format("no transliteration from {} to {}", args[0], args[1])));
    std::fwrite(converted->data(), 1, converted->size(), stdout);
    return 0;
}

const CommandRegistrar registrar{{"translit", "convert stdin between Latin and Cyrillic script variants", &run_translit}};

} // namespace
} // namespace cli
