#include "core/ai/provider.hpp"

#include <charconv>
#include <cmath>
#include <mutex>

#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <nlohmann/json.hpp>

#include "core/http/url.hpp"
#include "core/text/utf8.hpp"

namespace core::ai {
namespace {

using nlohmann::json;

std::string json_text(std::string_view text) {
    return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

const json* member(const json& value, const char* name) {
    if (!value.is_object())
        return nullptr;
    auto found = value.find(name);
    return found == value.end() ? nullptr : &*found;
}

} // namespace

std::string_view wire_name(Role role) {
    switch (role) {
    case Role::System: return "system";
    case Role::User: return "user";
    case Role::Assistant: return "assistant";
    }
    return "user";
}

std::string float_json(float value) {
    if (!std::isfinite(value))
        return "null";
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (text.find_first_of(".eE") == std::string::npos)
        text += ".0";
    return text;
}

bool is_local_url(std::string_view url) {
    auto origin = http::detail::origin_of(url);
    if (!origin)
        return false;
    const std::string& host = origin->host;
    if (host == "localhost" || host == "::1")
        return true;
    // Any dotted IPv4 address of 127.0.0.0/8.
    if (!host.starts_with("127."))
        return false;
    int parts = 0;
    for (std::size_t start = 0; start <= host.size();) {
        std::size_t dot = host.find('.', start);
        if (dot == std::string::npos)
            dot = host.size();
        std::string_view part(host.data() + start, dot - start);
        unsigned number = 0;
        auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), number);
        if (part.empty() || error != std::errc() || end != part.data() + part.size() || number > 255)
            return false;
        ++parts;
        start = dot + 1;
    }
    return parts == 4;
}

std::optional<std::string> api_error_message(const json& reply) {
    const json* error = member(reply, "error");
    const json* places[] = {error ? member(*error, "message") : nullptr, error, member(reply, "message"),
                            member(reply, "detail")};
    for (const json* place : places)
        if (place && place->is_string())
            return place->get<std::string>();
    return std::nullopt;
}

Result<Provider> Provider::from_settings(const config::AiSettings& settings, const secrets::SecretStore& store) {
    const ProviderKind kind = TRY(parse_provider_kind(settings.provider));
    std::optional<std::string> key;
    if (kind != ProviderKind::Local)
        key = TRY(store.get(secret_name(kind)));
    return with_key(settings, std::move(key));
}

Result<Provider> Provider::with_key(const config::AiSettings& settings, std::optional<std::string> key) {
    const ProviderKind kind = TRY(parse_provider_kind(settings.provider));
    if (kind == ProviderKind::Local || (key && text::utf8::trim_white_space(*key).empty()))
        key.reset();
    if (kind == ProviderKind::Anthropic && !key)
        return fail(CoreError::ai("API key for anthropic is not set"));
    const bool local = kind == ProviderKind::Local;
    std::string base_url = local ? settings.local_base_url : settings.base_url;
    // The promise of the local kind is that documents stay on this computer.
    if (local && !is_local_url(base_url))
        return fail(CoreError::config("the local ai provider must be on this computer: " + base_url));
    while (!base_url.empty() && base_url.back() == '/')
        base_url.pop_back();
    // No redirect is followed, so a key never reaches a host it was not meant for.
    auto client = http::builder(http::RedirectPolicy::none()).read_timeout(idle_limit).build();
    if (!client)
        return fail(http::network_error(client.error().as_text() ? *client.error().as_text() : client.error().text()));
    Provider provider(kind, std::move(*client));
    provider.m_base_url = std::move(base_url);
    provider.m_model = local ? settings.local_model : settings.model;
    provider.m_key = std::move(key);
    provider.m_max_tokens = settings.max_tokens;
    provider.m_temperature = settings.temperature;
    return provider;
}

Result<Provider> Provider::with_idle_limit(std::chrono::milliseconds idle) const {
    Provider copy = *this;
    copy.m_client = TRY(http::builder(http::RedirectPolicy::none()).read_timeout(idle).build());
    return copy;
}

std::string Provider::endpoint() const {
    return m_base_url + (m_kind == ProviderKind::Anthropic ? "/v1/messages" : "/chat/completions");
}

std::vector<http::Header> Provider::authorize() const {
    std::vector<http::Header> headers;
    if (m_kind == ProviderKind::Anthropic) {
        if (m_key)
            headers.push_back({"x-api-key", *m_key});
        headers.push_back({"anthropic-version", "2023-06-01"});
    } else if (m_key) {
        headers.push_back({"Authorization", "Bearer " + *m_key});
    }
    return headers;
}

std::string Provider::request_body(const std::vector<Message>& messages) const {
    const bool anthropic = m_kind == ProviderKind::Anthropic;
    std::string list;
    std::string system;
    bool first_system = true;
    for (const Message& message : messages) {
        if (anthropic && message.role == Role::System) {
            if (!first_system)
                system += "\n\n";
            system += message.content;
            first_system = false;
            continue;
        }
        if (!list.empty())
            list += ',';
        list += "{\"content\":" + json_text(message.content) + ",\"role\":" + json_text(wire_name(message.role)) + "}";
    }
    std::string body = "{\"max_tokens\":" + std::to_string(m_max_tokens) + ",\"messages\":[" + list +
                       "],\"model\":" + json_text(m_model);
    if (!system.empty())
        body += ",\"system\":" + json_text(system);
    body += ",\"temperature\":" + float_json(m_temperature) + "}";
    return body;
}

std::optional<std::string> Provider::extract_text(const json& reply) const {
    if (m_kind == ProviderKind::Anthropic) {
        const json* content = member(reply, "content");
        if (!content || !content->is_array())
            return std::nullopt;
        std::string text;
        for (const json& element : *content) {
            const json* type = member(element, "type");
            const json* piece = member(element, "text");
            if (type && *type == "text" && piece && piece->is_string())
                text += piece->get_ref<const std::string&>();
        }
        return text;
    }
    const json* choices = member(reply, "choices");
    if (!choices || !choices->is_array() || choices->empty())
        return std::nullopt;
    const json* message = member(choices->front(), "message");
    const json* content = message ? member(*message, "content") : nullptr;
    if (!content || !content->is_string())
        return std::nullopt;
    return content->get<std::string>();
}

std::string Provider::masked(std::string text) const {
    // A service that echoes the key back must not put it on the screen or into a log.
    if (m_key)
        for (std::size_t at = text.find(*m_key); at != std::string::npos; at = text.find(*m_key, at + 3))
            text.replace(at, m_key->size(), "***");
    return text;
}

CoreError Provider::error(std::string_view detail) const {
    return CoreError::ai(std::string(secret_name(m_kind)) + ": " + masked(std::string(detail)));
}

Result<std::string> Provider::complete_now(const std::vector<Message>& messages, const CancelToken* cancel) const {
    http::Request request;
    request.method = "POST";
    request.url = endpoint();
    request.headers = authorize();
    request.headers.push_back({"Content-Type", "application/json"});
    request.body = request_body(messages);
    // Plain http only to a loopback host, with or without a key: the
    // document's text is as private as the key.
    request.secret = http::Secret::Yes;
    request.cancel = cancel;
    request.max_body = max_reply_bytes;
    auto sent = m_client.send(std::move(request));
    if (!sent) {
        if (sent.error().is(ErrorKind::Cancelled))
            return fail(std::move(sent).error());
        const std::string* text = sent.error().as_text();
        return fail(error(text ? *text : sent.error().text()));
    }
    const http::Response& response = *sent;
    // Masked before it is cut, so that no part of an echoed key is left at the cut.
    const auto quoted = [this](std::string reply) { return http::quoted_reply(masked(std::move(reply))); };
    json reply = json::parse(response.body, nullptr, false);
    if (reply.is_discarded())
        reply = nullptr;
    if (response.status >= 200 && response.status <= 299) {
        if (auto message = api_error_message(reply); message && member(reply, "error"))
            return fail(error(quoted(std::move(*message))));
        auto text = extract_text(reply);
        if (!text)
            return fail(error("unexpected response: " + quoted(response.body)));
        return std::string(text::utf8::trim_white_space(*text));
    }
    return fail(error("HTTP " + std::to_string(response.status) + ": " +
                      quoted(api_error_message(reply).value_or(response.body))));
}

runtime::Task<Result<std::string>> Provider::complete(std::vector<Message> messages, const CancelToken* cancel) const {
    if (!cancel) {
        // GCC 12 destroys a capturing closure made inside a co_await operand
        // twice: the work refers to the frame's own copies instead.
        const Provider provider = *this;
        Result<std::string> answer = co_await runtime::Runtime::shared().spawn_blocking(
            [&provider, &messages] { return provider.complete_now(messages, nullptr); }, "ai request failed");
        co_return answer;
    }
    // The transfer sees a cancel at its next progress call, up to a second
    // later; the caller is answered at once and the transfer ends on its own.
    struct Pending {
        std::mutex mutex;
        std::optional<Result<std::string>> result;
    };
    auto pending = std::make_shared<Pending>();
    asio::post(runtime::Runtime::shared().blocking_pool(),
               [provider = *this, messages = std::move(messages), token = *cancel, pending] {
                   Result<std::string> result = provider.complete_now(messages, &token);
                   std::lock_guard lock(pending->mutex);
                   pending->result = std::move(result);
               });
    asio::steady_timer timer(co_await asio::this_coro::executor);
    for (;;) {
        {
            std::lock_guard lock(pending->mutex);
            if (pending->result)
                co_return std::move(*pending->result);
        }
        if (cancel->is_cancelled())
            co_return fail(CoreError::cancelled());
        timer.expires_after(std::chrono::milliseconds(20));
        co_await timer.async_wait(asio::use_awaitable);
    }
}

} // namespace core::ai
