// The chat-completion client of the document generator and the document
// questions: one POST with a JSON body per request, one JSON reply read whole,
// no streaming, no retry, no conversation state. Two wire protocols: the
// Messages API of the "anthropic" kind, and OpenAI-compatible chat completions
// for "openai_compatible" and the keyless "local" server.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/ai/provider_kind.hpp"
#include "core/config/ai_settings.hpp"
#include "core/error/core_error.hpp"
#include "core/http/http_client.hpp"
#include "core/job/job_context.hpp"
#include "core/runtime/runtime.hpp"
#include "core/secrets/secret_store.hpp"

namespace core::ai {

enum class Role : std::uint8_t { System, User, Assistant };
// "system", "user", "assistant".
std::string_view wire_name(Role role);

struct Message {
    Role role = Role::User;
    std::string content;
    friend bool operator==(const Message&, const Message&) = default;
};

// Whatever answers a list of messages; the prompt templates reach a provider
// only through this.
class ChatProvider {
public:
    virtual ~ChatProvider() = default;
    // `cancel`, when given, must outlive the task; setting it ends the transfer at once.
    virtual runtime::Task<Result<std::string>> complete(std::vector<Message> messages,
                                                        const CancelToken* cancel) const = 0;
};

// A provider that sends nothing for this long fails; the answer itself may take minutes.
inline constexpr std::chrono::seconds idle_limit{120};
// A reply body, answer or error, past 32 MiB fails as it arrives: thousands
// of tokens of JSON-escaped text take a few megabytes at most.
inline constexpr std::size_t max_reply_bytes = std::size_t{32} << 20;

class Provider final : public ChatProvider {
public:
    // The kind's key from the secret store (none for "local"), then with_key.
    static Result<Provider> from_settings(const config::AiSettings& settings, const secrets::SecretStore& store);
    static Result<Provider> with_key(const config::AiSettings& settings, std::optional<std::string> key);

    ProviderKind kind() const { return m_kind; }
    const std::string& base_url() const { return m_base_url; }
    const std::string& model() const { return m_model; }
    bool has_key() const { return m_key.has_value(); }

    // Base URL then "/v1/messages" or "/chat/completions".
    std::string endpoint() const;
    // The credential and version headers.
    std::vector<http::Header> authorize() const;
    // Members in byte order of their names; compact.
    std::string request_body(const std::vector<Message>& messages) const;
    // The answer inside a parsed reply, when there is one.
    std::optional<std::string> extract_text(const nlohmann::json& reply) const;
    // The text with every occurrence of the key as "***".
    std::string masked(std::string text) const;
    // Ai with the kind's settings word, ": " and the detail, masked.
    CoreError error(std::string_view detail) const;

    runtime::Task<Result<std::string>> complete(std::vector<Message> messages,
                                                const CancelToken* cancel) const override;
    // The blocking request behind complete.
    Result<std::string> complete_now(const std::vector<Message>& messages, const CancelToken* cancel) const;

    // The same provider with another idle limit.
    Result<Provider> with_idle_limit(std::chrono::milliseconds idle) const;

private:
    Provider(ProviderKind kind, http::Client client) : m_kind(kind), m_client(std::move(client)) {}

    ProviderKind m_kind;
    std::string m_base_url;
    std::string m_model;
    std::optional<std::string> m_key;
    std::uint32_t m_max_tokens = 0;
    float m_temperature = 0;
    http::Client m_client;
};

// The error text of a parsed reply: error.message, error, message, detail,
// the first that is a string.
std::optional<std::string> api_error_message(const nlohmann::json& reply);
// The shortest decimal that reads back as `value`, as a JSON number; null
// when it is not finite.
std::string float_json(float value);
// True when the URL's host is this computer: 127.0.0.0/8, ::1 or localhost.
bool is_local_url(std::string_view url);

} // namespace core::ai
