// account: calls one procedure of the service and prints its JSON reply, for
// end-to-end checks against a service or a stand-in.
#include <fmt/format.h>

#include "cli/command.hpp"
#include "core/account/account_client.hpp"

namespace cli {
namespace {

constexpr std::string_view usage_text =
    "account call SERVICE/METHOD JSON --base-url URL [--token ACCESS_TOKEN] [--timeout SECONDS]";

struct Options {
    std::string path;
    std::string request;
    std::string base_url;
    std::optional<std::string> token;
    long timeout = 30;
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
    if (positional.size() != 2 || options.base_url.empty() || options.timeout <= 0)
        return false;
    options.path = positional[0];
    options.request = positional[1];
    return options.path.find('/') != std::string::npos;
}

int run_account(Args args) {
    Options options;
    if (!parse(args, options))
        return usage(usage_text);
    auto request = nlohmann::json::parse(options.request, nullptr, false);
    if (request.is_discarded())
        return usage("account call: the request must be one JSON value");
    auto client = core::account::AccountClient::create(options.base_url, std::chrono::seconds(options.timeout));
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
