#include "core/translate/online_engine.hpp"

#include "core/config/period.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/translate/language_catalog.hpp"
#include "core/translate/translate_client.hpp"
#include "core/text/utf8.hpp"

namespace core::translate {
namespace {

using runtime::Task;

// Statuses that say the service could not be reached or could not answer now,
// which the hybrid engine treats like being offline. Any other refusal comes
// from a reachable service and must not look like a lost connection.
bool is_unreachable_status(std::uint16_t status) { return status == 502 || status == 503 || status == 504; }

} // namespace

std::string endpoint_url(std::string_view base_url, std::string_view translate_path) {
    while (base_url.ends_with('/'))
        base_url.remove_suffix(1);
    return std::string(base_url) + std::string(translate_path);
}

std::string request_body(std::string_view text, std::string_view from, std::string_view to,
                         std::string_view result_case) {
    nlohmann::ordered_json body;
    body["lang_from"] = from;
    body["lang_to"] = to;
    body["resultCase"] = result_case;
    body["text"] = text;
    nlohmann::ordered_json request;
    request["body"] = std::move(body);
    // Malformed UTF-8 in a chunk must not abort the request.
    return request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Result<std::string> read_reply(std::uint16_t status, std::string_view body) {
    const std::string text = text::utf8::sanitize(body);
    const auto reply = nlohmann::json::parse(text, nullptr, false);
    const bool is_object = !reply.is_discarded() && reply.is_object();
    if (status < 200 || status > 299) {
        std::string_view message = text;
        if (is_object && reply.contains("error") && reply["error"].is_string())
            message = reply["error"].get_ref<const std::string&>();
        auto failure = fmt::format("translation failed (HTTP {}): {}", status, http::quoted_reply(message));
        if (is_unreachable_status(status))
            return fail(CoreError::network(std::move(failure)));
        return fail(CoreError::service(std::move(failure)));
    }
    if (is_object && reply.contains("result") && reply["result"].is_string())
        return std::string(text::utf8::trim_white_space(reply["result"].get_ref<const std::string&>()));
    return fail(CoreError::network(fmt::format("unexpected translation response: {}", http::quoted_reply(text))));
}

OnlineEngine::OnlineEngine(std::string url, std::string result_case, http::Client client)
    : m_url(std::move(url)), m_result_case(std::move(result_case)), m_client(std::move(client)) {}

Result<OnlineEngine> OnlineEngine::create(const TranslateSettings& settings) {
    const auto timeout = config::period(settings.timeout_secs, config::PeriodUnit::Seconds);
    auto client = TRY(http::client(timeout));
    return OnlineEngine(endpoint_url(settings.base_url, settings.translate_path), settings.result_case,
                        std::move(client));
}

Task<Result<std::string>> OnlineEngine::request(std::string text, std::string from, std::string to,
                                                CancelToken abandon) const {
    http::Request request;
    // The token lives in this frame, which waits for the transfer.
    request.cancel = &abandon;
    request.method = "POST";
    request.url = m_url;
    request.headers.push_back({"Content-Type", "application/json"});
    request.body = request_body(text, from, to, m_result_case);
    // A chunk's translation takes a few kilobytes: the default cap of 1 MiB
    // holds any real reply and bounds what each chunk in flight keeps.
    auto response = co_await m_client.send_async(std::move(request));
    if (!response)
        co_return fail(std::move(response).error());
    co_return read_reply(response->status, response->body);
}

Result<std::vector<Language>> OnlineEngine::languages() const {
    const auto catalog = language_catalog();
    return std::vector<Language>(catalog.begin(), catalog.end());
}

Result<void> OnlineEngine::admit(std::uint64_t, std::string_view, std::string_view) const { return {}; }

Task<Result<std::string>> OnlineEngine::translate_chunk(std::string text, std::string from, std::string to,
                                                        CancelToken abandon) const {
    return request(std::move(text), std::move(from), std::move(to), std::move(abandon));
}

Result<TranslateClient> TranslateClient::online(TranslateSettings settings) {
    auto engine = TRY(OnlineEngine::create(settings));
    return TranslateClient(std::move(settings), std::make_shared<OnlineEngine>(std::move(engine)));
}

} // namespace core::translate
