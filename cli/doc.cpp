// Document commands: "doc kind FILE" prints what the file is.
#include "cli/command.hpp"

#include <fmt/format.h>

#include "core/document/kind.hpp"

namespace cli {
namespace {

int run_kind(Args args) {
    if (args.size() != 1)
        return usage("doc kind FILE");
    fmt::print("{}\n", core::document::DocumentKind::detect(args[0]).debug());
    return 0;
}

int run_doc(Args args) {
    if (!args.empty() && args[0] == "kind")
        return run_kind(args.subspan(1));
    return usage("doc kind FILE");
}

const CommandRegistrar registrar{{"doc", "document files: kind FILE", &run_doc}};

} // namespace
} // namespace cli
