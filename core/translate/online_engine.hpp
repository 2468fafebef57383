// Translation through the service's endpoint: one HTTP POST of a small JSON
// body per chunk. Transport failures and an overloaded service are Network
// errors; other refusals by a reachable service are Service errors.
#pragma once

#include "core/http/http_client.hpp"
#include "core/translate/translate_settings.hpp"
#include "core/translate/translation_engine.hpp"

namespace core::translate {

class OnlineEngine final : public TranslationEngine {
public:
    // Fails with Network when the HTTP client cannot be built.
    static Result<OnlineEngine> create(const TranslateSettings& settings);

    // The translated text, trimmed of surrounding whitespace.
    // Stops the transfer once `abandon` fires.
    runtime::Task<Result<std::string>> request(std::string text, std::string from, std::string to,
                                               CancelToken abandon = {}) const;

    Result<std::vector<Language>> languages() const override;
    Result<void> admit(std::uint64_t chars, std::string_view from, std::string_view to) const override;
    runtime::Task<Result<std::string>> translate_chunk(std::string text, std::string from, std::string to,
                                                       CancelToken abandon) const override;

    const std::string& url() const { return m_url; }

private:
    OnlineEngine(std::string url, std::string result_case, http::Client client);

    std::string m_url;
    std::string m_result_case;
    http::Client m_client;
};

// `base_url` without its trailing slashes, then `translate_path` as written.
std::string endpoint_url(std::string_view base_url, std::string_view translate_path);

// The request body: {"body":{"lang_from":…,"lang_to":…,"resultCase":…,"text":…}}.
std::string request_body(std::string_view text, std::string_view from, std::string_view to,
                         std::string_view result_case);

// The outcome of one reply of the endpoint.
Result<std::string> read_reply(std::uint16_t status, std::string_view body);

} // namespace core::translate
