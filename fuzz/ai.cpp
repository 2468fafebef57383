// The prompt templates a user may edit (byte 0 even) and a provider's reply
// (byte 0 odd): a template reads, renders with its own defaults and fills
// placeholders; a reply of either protocol yields its answer or error text.
#include <nlohmann/json.hpp>

#include "core/ai/provider.hpp"
#include "core/ai/templates.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view rest = fuzz::text(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        auto prompt = core::ai::parse_template_text(rest, "fuzz.toml");
        if (!prompt)
            return 0;
        core::ai::Values values;
        for (const auto& field : prompt->fields)
            values.emplace_back(field.key, "{" + field.key + "}");
        if (auto messages = prompt->render(values))
            fuzz::require(!messages->empty() && messages->back().role == core::ai::Role::User, "no user message");
        (void)core::ai::truncate_chars(prompt->user, prompt->max_document_chars);
        return 0;
    }
    const auto reply = nlohmann::json::parse(rest, nullptr, false);
    (void)core::ai::api_error_message(reply);
    core::config::AiSettings settings{.provider = data[0] % 4 == 1 ? "anthropic" : "openai_compatible",
                                      .base_url = "https://example.invalid"};
    if (auto provider = core::ai::Provider::with_key(settings, std::string("k")))
        (void)provider->extract_text(reply);
    return 0;
}
