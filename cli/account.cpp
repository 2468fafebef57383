// account: calls one procedure of the service and prints its JSON reply, for
// end-to-end checks against a service or a stand-in.
#include <fmt/format.h>

#include "cli/command.hpp"
#include "cli/options.hpp"
#include "core/account/account_client.hpp"
#include "core/config/settings.hpp"
#include "core/paths/app_paths.hpp"

namespace cli {
namespace {

constexpr std::string_view usage_text =
    "account call SERVICE/METHOD JSON [--base-url URL] [--token ACCESS_TOKEN] [--timeout SECONDS]\n"
    "  (base URL and timeout default to the [account] settings)";

// The three optional fields stay empty when their flag is absent. account_settings relies on this
// to tell a value given on the command line from one it must take from the settings file.
struct CallOptions {
    std::string path;
    std::string request;
    std::optional<std::string> base_url;
    std::optional<std::string> token;
    std::optional<std::uint64_t> timeout;
};

// The exit code of a refused command line, after its message; none when it reads.
std::optional<int> parse(Args args, CallOptions& options) {
    if (args.empty() || args[0] != "call")
        return usage(usage_text);
    std::vector<std::string> positional;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A flag that comes last has no value, so it matches none of the three flag tests and ends
        // in the "--" branch as a usage error. `call a/b {} --token` is refused this way.
        const bool has_value = i + 1 < args.size();
        if (arg == "--base-url" && has_value) {
            options.base_url = args[++i];
        } else if (arg == "--token" && has_value) {
            options.token = args[++i];
        } else if (arg == "--timeout" && has_value) {
            const std::string& text = args[++i];
            options.timeout = parse_whole<std::uint64_t>(text);
            if (!options.timeout || *options.timeout == 0)
                return refuse_argument("--timeout", "a whole number of seconds from 1", text);
        } else if (arg.starts_with("--")) {
            return usage(usage_text);
        } else {
            // Positional words are collected apart from flags, so flags may stand before, between
            // or after them. A request such as -1 has a single dash and still counts as
            // positional.
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2 || positional[0].find('/') == std::string::npos)
        return usage(usage_text);
    options.path = positional[0];
    options.request = positional[1];
    return std::nullopt;
}

// The [account] settings with the command line's overrides.
core::Result<core::config::AccountSettings> account_settings(const CallOptions& options) {
    core::config::AccountSettings settings;
    // With both flags given, the settings file is neither located nor read, so the call works
    // without one; the other fields then keep the defaults of AccountSettings. With one flag
    // missing, a failure to find or load the file ends the command.
    if (!options.base_url || !options.timeout) {
        const auto paths = TRY(core::paths::AppPaths::discover());
        settings = TRY(core::config::Settings::load_from(paths.settings_file())).account;
    }
    if (options.base_url)
        settings.api_base_url = *options.base_url;
    if (options.timeout)
        settings.timeout_secs = *options.timeout;
    return settings;
}

int run_account(Args args) {
    CallOptions options;
    if (auto refused = parse(args, options))
        return *refused;
    // The last argument turns exceptions off: malformed JSON gives a discarded value, which the
    // next test turns into a usage error.
    auto request = nlohmann::json::parse(options.request, nullptr, false);
    if (request.is_discarded())
        return usage("account call: the request must be one JSON value");
    const auto settings = account_settings(options);
    if (!settings)
        return report(settings.error());
    auto client = core::account::AccountClient::from_settings(*settings);
    if (!client)
        return report(client.error());
    // The call is asynchronous; block_on holds this thread until the reply or the error is there.
    // The request is moved from and must not be used afterwards.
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
