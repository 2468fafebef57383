// `translit FROM TO`: converts standard input between two script variants.
#include "cli/command.hpp"

#include "cli/driver/translit.hpp"

namespace cli {
namespace {

int run_translit(Args args) {
    if (args.size() != 2)
        return usage("translit FROM TO  (codes such as uz_latin, uz_cyrillic, uz_latin_new, kaa_latin)");
    return driver::translit(args[0], args[1]);
}

const CommandRegistrar registrar{{"translit", "convert stdin between Latin and Cyrillic script variants", &run_translit}};

} // namespace
} // namespace cli
