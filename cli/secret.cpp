// secret get | set | delete: entries of the secret store. A value to set is
// read from standard input, so it never shows in the process list.
#include "cli/command.hpp"

#include <iostream>
#include <string>

#include <fmt/format.h>

#include "core/secrets/secret_store.hpp"

namespace cli {
namespace {

namespace secrets = core::secrets;

constexpr std::string_view usage_text = "secret get KEY | secret set KEY (value on standard input) | secret delete KEY";

// Takes exactly two words for each action, so a value typed after the key of "set" ends in the
// usage text and nothing is stored.
int run_secret(Args args) {
    if (args.size() != 2)
        return usage(usage_text);
    const std::string& action = args[0];
    const std::string& key = args[1];
    const secrets::SharedStore store = secrets::system_store();
    // The note goes to standard error, so the output of "get" stays the bare value for a script to
    // capture.
    if (dynamic_cast<const secrets::MemoryStore*>(store.get()) != nullptr)
        print_stderr("note: the system keychain is not in use; secrets last only for this run\n");
    if (action == "get") {
        auto value = store->get(key);
        if (!value)
            return report(value.error());
        // The result has two layers: an error means the lookup failed, while an empty optional
        // inside a good result means the key has no entry. The second case gives status 1.
        if (!*value) {
            print_stderr("no secret for {}\n", key);
            return 1;
        }
        fmt::print("{}\n", **value);
        return 0;
    }
    if (action == "set") {
        std::string value;
        // Takes the first line without its newline; further lines are ignored.
        std::getline(std::cin, value);
        if (auto stored = store->set(key, value); !stored)
            return report(stored.error());
        return 0;
    }
    if (action == "delete") {
        if (auto removed = store->remove(key); !removed)
            return report(removed.error());
        return 0;
    }
    return usage(usage_text);
}

const CommandRegistrar registrar{{"secret", "read, store or delete a secret", &run_secret}};

} // namespace
} // namespace cli
