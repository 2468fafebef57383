// account: calls one procedure of the service and prints its JSON reply, for
// end-to-end checks against a service or a stand-in.
#include <fmt/format.h>

#include "cli/command.hpp"
#include "core/account/account_client.hpp"
#include "core/config/settings.hpp"
#include "core/paths/app_paths.hpp"

namespace cli {
namespace {

constexpr std::string_view usage_text =
    "account call SERVICE/METHOD JSON [--base-url URL] [--token ACCESS_TOKEN] [--timeout SECONDS]\n"
    "  (base URL and timeout default to the [account] settings)";

struct Options {
    std::string path;
    std::string request;
    std::optional<std::string> base_url;
    std::optional<std::string> token;
    std::optional<long> timeout;
};

bool parse(Args args, Options& options) {
    if (args.empty() || args[0] != "call")
        return false;
    std::vector<std::string> positional;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool has_value = i + 1 < args.size();
        if (arg == "--base-url" && has_value)
            options.base_url = args[++i];
        else if (arg == "--token" && has_value)
            options.token = args[++i];
        else if (arg == "--timeout" && has_value)
            options.timeout = std::atol(args[++i].c_str());
        else if (arg.starts_with("--"))
            return false;
        else
            positional.push_back(arg);
    }
    if (positional.size() != 2 || (options.timeout && *options.timeout <= 0))
        return false;
    options.path = positional[0];
    options.request = positional[1];
    return options.path.find('/') != std::string::npos;
}

// The [account] settings with the command line's overrides.
core::Result<core::config::AccountSettings> account_settings(const Options& options) {
    core::config::AccountSettings settings;
    if (!options.base_url || !options.timeout) {
        const auto paths = TRY(core::paths::AppPaths::discover());
        settings = TRY(core::config::Settings::load_from(paths.settings_file())).account;
    }
    if (options.base_url)
        settings.api_base_url = *options.base_url;
    if (options.timeout)
        settings.timeout_secs = static_cast<std::uint64_t>(*options.timeout);
    return settings;
}

int run_account(Args args) {
    Options options;
    if (!parse(args, options))
        return usage(usage_text);
    auto request = nlohmann::json::parse(options.request, nullptr, false);
    if (request.is_discarded())
        return usage("account call: the request must be one JSON value");
    const auto settings = account_settings(options);
    if (!settings)
        return report(settings.error());
    auto client = core::account::AccountClient::from_settings(*settings);
    if (!client)
        return report(client.error());
    auto reply = core::runtime::Runtime::shared().block_on(
        client->call_value(options.path, std::move(request), options.token));
    if (!reply)
        return report(reply.error());
    fmt::print("{}\n", core::wire::to_text(*reply));
    return 0;
}

const CommandRegistrar registrar{{"account", "call a procedure of the account service", &run_account}};

} // namespace
} // namespace cli
