#include "core/ai/provider.hpp"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/core/ai/provider_server.hpp"
#include "tests/support/long_reply.hpp"

namespace {

using core::CoreError;
using core::ErrorKind;
using core::ai::Message;
using core::ai::Provider;
using core::ai::ProviderKind;
using core::ai::Role;
using test_support::ProviderServer;

constexpr const char* key = "sk-test-SECRET-4242";

core::config::AiSettings settings_for(std::string provider, std::string base_url) {
    return {.provider = std::move(provider),
            .base_url = std::move(base_url),
            .model = "claude-sonnet-5",
            .max_tokens = 4096,
            .temperature = 0.3f,
            .local_base_url = "http://127.0.0.1:8765/v1",
            .local_model = "local"};
}

const std::vector<Message> two_systems = {
    {Role::System, "Be brief."}, {Role::System, "Cite."}, {Role::User, "Say \"hi\"\n"}};

// A store whose reads always fail, to show which kinds read it.
class BrokenStore final : public core::secrets::SecretStore {
public:
    core::Result<std::optional<std::string>> get(std::string_view) const override {
        return core::fail(CoreError::config("keychain: locked"));
    }
    core::Result<void> set(std::string_view, std::string_view) const override { return {}; }
    core::Result<void> remove(std::string_view) const override { return {}; }
};

std::string header(const test_support::Recorded& recorded, const char* name) {
    auto found = recorded.headers.find(name);
    return found == recorded.headers.end() ? "<none>" : found->second;
}

TEST(AiProviderKinds, OnlyTheExactWordsAreKinds) {
    for (const char* word : {"Anthropic", " anthropic", "anthropic ", "openai", ""}) {
        auto provider = Provider::with_key(settings_for(word, "https://x"), std::string(key));
        ASSERT_FALSE(provider) << word;
        EXPECT_EQ(provider.error(), CoreError::config(std::string("unknown ai provider: ") + word));
    }
    auto local = Provider::from_settings(settings_for("local", "https://x"), BrokenStore());
    ASSERT_TRUE(local) << local.error().text(); // never read the store
    EXPECT_EQ(local->endpoint(), "http://127.0.0.1:8765/v1/chat/completions");
    EXPECT_EQ(local->model(), "local");
    EXPECT_FALSE(local->has_key());
    auto broken = Provider::from_settings(settings_for("openai_compatible", "https://x"), BrokenStore());
    EXPECT_EQ(broken.error(), CoreError::config("keychain: locked"));
}

TEST(AiProviderKinds, KeysEndpointsAndWhatIsRefusedBeforeSending) {
    const auto store = core::secrets::MemoryStore::shared();
    ASSERT_TRUE(store->set("anthropic", "   "));
    auto blank = Provider::from_settings(settings_for("anthropic", "https://api.example"), *store);
    EXPECT_EQ(blank.error(), CoreError::ai("API key for anthropic is not set"));
    ASSERT_TRUE(store->set("anthropic", key));
    auto anthropic = Provider::from_settings(settings_for("anthropic", "https://api.example///"), *store);
    ASSERT_TRUE(anthropic);
    EXPECT_EQ(anthropic->endpoint(), "https://api.example/v1/messages");
    auto slashes = Provider::with_key(settings_for("openai_compatible", "///"), std::nullopt);
    EXPECT_EQ(slashes->endpoint(), "/chat/completions");

    // The local kind's promise holds only for this computer.
    for (const char* url : {"http://127.0.0.1:1/v1", "http://127.9.8.7/v1", "http://localhost:9/v1", "http://[::1]:9"}) {
        auto settings = settings_for("local", "");
        settings.local_base_url = url;
        EXPECT_TRUE(Provider::with_key(settings, std::nullopt)) << url;
    }
    for (const char* url : {"http://192.168.1.5:8765/v1", "https://models.example/v1", "http://127.0.0.1.example/v1",
                            "http://128.0.0.1/v1"}) {
        auto settings = settings_for("local", "");
        settings.local_base_url = url;
        auto refused = Provider::with_key(settings, std::nullopt);
        ASSERT_FALSE(refused) << url;
        EXPECT_EQ(refused.error().kind(), ErrorKind::Config) << url;
    }

    // Plain http to another machine is refused before a byte goes out, key or not.
    for (std::optional<std::string> with : {std::optional<std::string>(key), std::optional<std::string>()}) {
        auto remote = Provider::with_key(settings_for("openai_compatible", "http://192.0.2.1:9/v1"), with);
        ASSERT_TRUE(remote);
        auto sent = remote->complete_now({{Role::User, "x"}}, nullptr);
        ASSERT_FALSE(sent);
        EXPECT_EQ(sent.error().kind(), ErrorKind::Ai);
        EXPECT_TRUE(sent.error().text().starts_with("ai provider error: openai_compatible: ")) << sent.error().text();
        EXPECT_NE(sent.error().text().find("https"), std::string::npos) << sent.error().text();
    }
    auto malformed = Provider::with_key(settings_for("openai_compatible", "not a url"), std::nullopt);
    ASSERT_TRUE(malformed);
    EXPECT_TRUE(malformed->complete_now({{Role::User, "x"}}, nullptr).error().text().starts_with(
        "ai provider error: openai_compatible: "));
}

TEST(AiProviderRequests, BodiesAndHeadersAreTheWireBytes) {
    ProviderServer server;
    struct Case {
        const char* kind;
        std::optional<std::string> key;
        std::vector<Message> messages;
        const char* path;
        const char* body;
        const char* x_api_key;
        const char* authorization;
    };
    const Case cases[] = {
        {"anthropic", key, two_systems, "/v1/messages",
         R"({"max_tokens":4096,"messages":[{"content":"Say \"hi\"\n","role":"user"}],"model":"claude-sonnet-5",)"
         R"("system":"Be brief.\n\nCite.","temperature":0.3})",
         key, "<none>"},
        {"anthropic", key, {{Role::System, ""}, {Role::User, "Q"}, {Role::Assistant, "A"}}, "/v1/messages",
         R"({"max_tokens":4096,"messages":[{"content":"Q","role":"user"},{"content":"A","role":"assistant"}],)"
         R"("model":"claude-sonnet-5","temperature":0.3})",
         key, "<none>"},
        {"openai_compatible", key, two_systems, "/chat/completions",
         R"({"max_tokens":4096,"messages":[{"content":"Be brief.","role":"system"},{"content":"Cite.","role":"system"},)"
         R"({"content":"Say \"hi\"\n","role":"user"}],"model":"claude-sonnet-5","temperature":0.3})",
         "<none>", "Bearer sk-test-SECRET-4242"},
        {"openai_compatible", std::string(" \t"), {{Role::User, "Q"}}, "/chat/completions",
         R"({"max_tokens":4096,"messages":[{"content":"Q","role":"user"}],"model":"claude-sonnet-5","temperature":0.3})",
         "<none>", "<none>"},
    };
    server.reply(200, R"({"content":[{"type":"text","text":"ok"}],"choices":[{"message":{"content":"ok"}}]})");
    for (const Case& c : cases) {
        auto provider = Provider::with_key(settings_for(c.kind, server.base() + "/"), c.key);
        ASSERT_TRUE(provider) << provider.error().text();
        auto answer = provider->complete_now(c.messages, nullptr);
        ASSERT_TRUE(answer) << answer.error().text();
        EXPECT_EQ(*answer, "ok");
        const auto recorded = server.requests().back();
        EXPECT_EQ(recorded.path, c.path);
        EXPECT_EQ(recorded.body, c.body) << c.kind;
        EXPECT_EQ(header(recorded, "x-api-key"), c.x_api_key);
        EXPECT_EQ(header(recorded, "Authorization"), c.authorization);
        EXPECT_EQ(header(recorded, "anthropic-version"), std::string(c.kind) == "anthropic" ? "2023-06-01" : "<none>");
        EXPECT_EQ(header(recorded, "Content-Type"), "application/json");
        EXPECT_TRUE(header(recorded, "User-Agent").starts_with("Ravilo-Rovidiz/"));
    }

    // The local kind ignores base_url and model and never sends a key.
    auto settings = settings_for("local", "https://elsewhere.example");
    settings.local_base_url = server.base("/v1");
    auto local = Provider::with_key(settings, std::string(key));
    ASSERT_TRUE(local->complete_now({{Role::User, "Q"}}, nullptr));
    const auto recorded = server.requests().back();
    EXPECT_EQ(recorded.path, "/v1/chat/completions");
    EXPECT_EQ(header(recorded, "Authorization"), "<none>");
    EXPECT_NE(recorded.body.find(R"("model":"local")"), std::string::npos);
}

TEST(AiProviderRequests, TemperatureIsTheShortestFloatDecimal) {
    struct Case {
        float value;
        const char* json;
    };
    for (const Case& c : {Case{0.3f, "0.3"}, Case{0.7f, "0.7"}, Case{1.0f, "1.0"}, Case{0.0f, "0.0"},
                          Case{1e-7f, "1e-07"}, Case{2.5f, "2.5"}, Case{std::numeric_limits<float>::infinity(), "null"},
                          Case{std::numeric_limits<float>::quiet_NaN(), "null"}})
        EXPECT_EQ(core::ai::float_json(c.value), c.json) << c.value;
}

struct ReplyCase {
    const char* name;
    const char* kind;
    int status;
    std::string body;
    std::string type;
    core::Result<std::string> outcome;
};

TEST(AiProviderReplies, EachReplyGivesItsAnswerOrItsText) {
    ProviderServer server;
    const std::string huge(20 * 1024 * 1024, 'x');
    const ReplyCase cases[] = {
        {"text and tool elements", "anthropic", 200,
         R"({"content":[{"type":"text","text":" Salom"},{"type":"tool_use","text":"no"},{"type":"text","text":", dunyo "}]})",
         "application/json", std::string("Salom, dunyo")},
        {"empty content", "anthropic", 200, R"({"content":[]})", "application/json", std::string()},
        {"no content", "anthropic", 200, R"({"id":"m"})", "application/json",
         core::fail(CoreError::ai(R"(anthropic: unexpected response: {"id":"m"})"))},
        {"null content", "openai_compatible", 200, R"({"choices":[{"message":{"content":null}}]})", "application/json",
         core::fail(CoreError::ai(R"(openai_compatible: unexpected response: {"choices":[{"message":{"content":null}}]})"))},
        {"first choice only", "openai_compatible", 200,
         R"({"choices":[{"message":{"content":"\n birinchi \n"}},{"message":{"content":"ikkinchi"}}]})",
         "application/json", std::string("birinchi")},
        {"error inside a 200", "openai_compatible", 200,
         R"({"error":{"message":"model overloaded"},"choices":[{"message":{"content":"x"}}]})", "application/json",
         core::fail(CoreError::ai("openai_compatible: model overloaded"))},
        {"401 with only detail", "anthropic", 401, R"({"detail":"invalid x-api-key"})", "application/json",
         core::fail(CoreError::ai("anthropic: HTTP 401: invalid x-api-key"))},
        {"429", "anthropic", 429, R"({"type":"error","error":{"type":"rate_limit_error","message":"slow down"}})",
         "application/json", core::fail(CoreError::ai("anthropic: HTTP 429: slow down"))},
        {"the key echoed back", "openai_compatible", 401,
         R"({"error":{"message":"Incorrect API key provided: sk-test-SECRET-4242."}})", "application/json",
         core::fail(CoreError::ai("openai_compatible: HTTP 401: Incorrect API key provided: ***."))},
        {"502 plain text", "openai_compatible", 502, "Bad Gateway", "text/plain",
         core::fail(CoreError::ai("openai_compatible: HTTP 502: Bad Gateway"))},
        {"20 MB body", "anthropic", 200, huge, "text/plain",
         core::fail(CoreError::ai("anthropic: unexpected response: " + std::string(300, 'x') + "\u2026"))},
        {"20 MB error body", "anthropic", 500, huge, "text/plain",
         core::fail(CoreError::ai("anthropic: HTTP 500: " + std::string(300, 'x') + "\u2026"))},
        // The key is masked before the text is cut: none of it is left where the cut falls.
        {"the key echoed at the cut", "anthropic", 500, std::string(290, 'x') + key + std::string(50, 'y'), "text/plain",
         core::fail(CoreError::ai("anthropic: HTTP 500: " + std::string(290, 'x') + "***" + std::string(7, 'y') +
                                  "\u2026"))},
        {"a long error in a 200", "anthropic", 200,
         R"({"type":"error","error":{"type":"overloaded_error","message":")" + std::string(2000, 'z') + R"("}})",
         "application/json", core::fail(CoreError::ai("anthropic: " + std::string(300, 'z') + "\u2026"))},
    };
    for (const ReplyCase& c : cases) {
        server.reply(c.status, c.body, c.type);
        auto provider = Provider::with_key(settings_for(c.kind, server.base()), std::string(key));
        ASSERT_TRUE(provider);
        auto answer = provider->complete_now({{Role::User, "Q"}}, nullptr);
        EXPECT_EQ(answer, c.outcome) << c.name << ": " << (answer ? *answer : answer.error().text());
        // A failed call leaves the provider usable, and no text carries the key.
        if (!answer) {
            EXPECT_EQ(answer.error().text().find(key), std::string::npos) << c.name;
        }
    }
}

TEST(AiProviderReplies, RedirectsAreNotFollowedAndCutsAreProviderErrors) {
    ProviderServer elsewhere("127.0.0.2");
    ProviderServer server;
    server.answer([&](const httplib::Request&, httplib::Response& response) {
        response.status = 307;
        response.set_header("Location", elsewhere.base("/v1/messages"));
        response.set_content("moved", "text/plain");
    });
    auto provider = Provider::with_key(settings_for("anthropic", server.base()), std::string(key));
    auto answer = provider->complete_now({{Role::User, "Q"}}, nullptr);
    EXPECT_EQ(answer.error(), CoreError::ai("anthropic: HTTP 307: moved"));
    EXPECT_TRUE(elsewhere.requests().empty());

    server.answer([](const httplib::Request&, httplib::Response& response) {
        const std::string body = R"({"content":[{"type":"text","text":")" + std::string(100000, 'a') + "\"}]}";
        response.set_content_provider(body.size(), "application/json",
                                      [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          if (offset >= 1000)
                                              return false;
                                          sink.write(body.data(), 1000);
                                          return true;
                                      });
    });
    auto cut = provider->complete_now({{Role::User, "Q"}}, nullptr);
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().kind(), ErrorKind::Ai);
    EXPECT_TRUE(cut.error().text().starts_with("ai provider error: anthropic: ")) << cut.error().text();
    EXPECT_EQ(cut.error().text().find(key), std::string::npos);
}

TEST(AiProviderStalls, CancelEndsTheTransferAndAnIdleProviderFails) {
    ProviderServer server;
    std::atomic<bool> closed{false};
    // Headers, then a blank every 50 ms for as long as the peer listens.
    server.answer([&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/json", [&](std::size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!sink.write(" ", 1)) {
                closed = true;
                return false;
            }
            return true;
        });
    });
    auto provider = Provider::with_key(settings_for("openai_compatible", server.base()), std::string(key));
    core::CancelToken cancel;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel.cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    auto answer = core::runtime::Runtime::shared().block_on(provider->complete({{Role::User, "Q"}}, &cancel));
    canceller.join();
    EXPECT_EQ(answer.error().kind(), ErrorKind::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    server.stall(std::chrono::seconds(5), &closed);
    EXPECT_TRUE(closed);

    // Headers and then nothing at all.
    server.answer([&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/json", [&](std::size_t, httplib::DataSink&) {
            server.stall(std::chrono::milliseconds(100));
            return true;
        });
    });
    auto idle = provider->with_idle_limit(std::chrono::milliseconds(300));
    ASSERT_TRUE(idle);
    auto stalled = idle->complete_now({{Role::User, "Q"}}, nullptr);
    EXPECT_EQ(stalled.error(), CoreError::ai("openai_compatible: no data received for 300 ms"));
}

} // namespace

namespace {

TEST(AiProviderCalls, AnswerWithoutACancelToken) {
    ProviderServer server;
    for (const char* kind : {"anthropic", "openai_compatible"}) {
        server.reply(200, R"({"content":[{"type":"text","text":"ok"}],"choices":[{"message":{"content":"ok"}}]})");
        auto provider = Provider::with_key(settings_for(kind, server.base()), std::string(key));
        ASSERT_TRUE(provider);
        // Twice, and the provider outliving the task: nothing is freed twice.
        for (int round = 0; round < 2; ++round) {
            auto answer = core::runtime::Runtime::shared().block_on(provider->complete({{Role::User, "Q"}}, nullptr));
            ASSERT_TRUE(answer) << answer.error().text();
            EXPECT_EQ(*answer, "ok");
        }
        server.reply(500, R"({"error":{"message":"down"}})");
        auto failed = core::runtime::Runtime::shared().block_on(provider->complete({{Role::User, "Q"}}, nullptr));
        EXPECT_EQ(failed.error(), CoreError::ai(std::string(kind) + ": HTTP 500: down"));
    }
}

TEST(AiProviderReplies, AHundredMegabyteReplyIsRefusedAsItArrives) {
    ProviderServer server;
    constexpr std::size_t hundred_mb = std::size_t{100} << 20;
    for (int status : {200, 500}) {
        server.answer([&](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            test_support::long_reply(response, hundred_mb);
        });
        auto provider = Provider::with_key(settings_for("anthropic", server.base()), std::string(key));
        const std::size_t before = test_support::peak_resident_bytes();
        auto answer = provider->complete_now({{Role::User, "Q"}}, nullptr);
        EXPECT_EQ(answer.error(), CoreError::ai("anthropic: the reply is larger than 33554432 bytes")) << status;
        EXPECT_LT(test_support::peak_resident_bytes() - before, core::ai::max_reply_bytes * 3) << status;
    }
}

} // namespace
