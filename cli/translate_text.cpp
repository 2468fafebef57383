// `translate-text --online URL --from X --to Y`: translates standard input
// through the online endpoint at URL (script pairs are converted locally).
#include "cli/command.hpp"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "core/runtime/runtime.hpp"
#include "core/translate/translate_client.hpp"

namespace cli {
namespace {

constexpr std::string_view usage_text = "translate-text --online URL --from CODE --to CODE  (text on stdin)";

struct Options {
    std::string url;
    std::string from;
    std::string to;
};

std::optional<Options> parse(Args args) {
    Options options;
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--online")
            options.url = args[i + 1];
        else if (args[i] == "--from")
            options.from = args[i + 1];
        else if (args[i] == "--to")
            options.to = args[i + 1];
        else
            return std::nullopt;
    }
    if (args.size() % 2 != 0 || options.url.empty() || options.from.empty() || options.to.empty())
        return std::nullopt;
    return options;
}

int run_translate_text(Args args) {
    const auto options = parse(args);
    if (!options)
        return usage(usage_text);
    auto settings = core::translate::default_translate_settings();
    settings.base_url = options->url;
    auto client = core::translate::TranslateClient::online(settings);
    if (!client)
        return report(client.error());
    const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    auto translated =
        core::runtime::Runtime::shared().block_on(client->translate(input, options->from, options->to));
    if (!translated)
        return report(translated.error());
    std::fwrite(translated->data(), 1, translated->size(), stdout);
    return 0;
}

const CommandRegistrar registrar{{"translate-text", "translate stdin through the online service", &run_translate_text}};

} // namespace
} // namespace cli
