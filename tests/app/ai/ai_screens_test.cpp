#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/context/app_ctx.hpp"
#include "app/screens/ai/ai_screen.hpp"
#include "app/screens/ask/ask_screen.hpp"
#include "app/ui/layout.hpp"
#include "app/widgets/ai_status.hpp"
#include "core/text/utf8.hpp"
#include "tests/app/support/test_ctx.hpp"
#include "tests/app/support/ui_harness.hpp"
#include "tests/app/task/task_fixtures.hpp"
#include "tests/core/ai/provider_server.hpp"

namespace app::screens {
namespace {

namespace fs = std::filesystem;
using task_fixtures::frames_until;
using task_fixtures::whole;
using testing::UiHarness;

const i18n::I18n& english() {
    static const i18n::I18n catalogs("en");
    return catalogs;
}

std::string label(const UiHarness& harness, std::string_view id) {
    const ui::Probe* probe = harness.probes().find(id);
    return probe ? probe->label : "(none)";
}

TEST(AiBanner, NamesTheProviderAndPromisesPrivacyOnlyForThisComputer) {
    struct Case {
        const char* provider;
        const char* local_url;
        const char* name;
        bool note;
    };
    const Case cases[] = {
        {"anthropic", "http://127.0.0.1:8765/v1", "Cloud AI", false},
        {"openai_compatible", "http://127.0.0.1:8765/v1", "OpenAI-compatible service (cloud)", false},
        {"local", "http://127.0.0.1:8765/v1", "Local (on this computer)", true},
        {"local", "http://localhost:9/v1", "Local (on this computer)", true},
        {"local", "http://192.168.1.5:8765/v1", "OpenAI-compatible service (cloud)", false},
        {"Anthropic", "http://127.0.0.1:8765/v1", "Unknown provider", false},
        {"local ", "http://127.0.0.1:8765/v1", "Unknown provider", false},
    };
    for (const Case& c : cases) {
        UiHarness harness;
        core::config::AiSettings settings{.provider = c.provider, .local_base_url = c.local_url};
        bool clicked = false;
        auto scene = [&](ui::Ui& ui) {
            whole(ui, [&] { clicked = widgets::ai_status::banner(ui, "banner", english(), settings, "\uE6A2") || clicked; });
        };
        harness.settle(scene);
        EXPECT_EQ(label(harness, "banner.name"), c.name) << c.provider << " " << c.local_url;
        EXPECT_EQ(harness.probes().find("banner.note") != nullptr, c.note) << c.provider << " " << c.local_url;
        harness.click("banner.change", scene);
        EXPECT_TRUE(clicked);
    }
}

TEST(AiScreenValues, DefaultsThenFirstOptionsThenEmpty) {
    std::vector<core::ai::TemplateField> fields = {
        {.key = "a", .label = "A", .multiline = false, .default_value = "d", .options = {"x", "y"}},
        {.key = "b", .label = "B", .multiline = false, .default_value = std::nullopt, .options = {"x", "y"}},
        {.key = "c", .label = "C", .multiline = true, .default_value = std::nullopt, .options = {}},
        {.key = "d", .label = "D", .multiline = false, .default_value = "", .options = {"x"}},
    };
    EXPECT_EQ(ai::initial_values(fields), (core::ai::Values{{"a", "d"}, {"b", "x"}, {"c", ""}, {"d", ""}}));
    EXPECT_TRUE(ai::initial_values({}).empty());
}

TEST(AiScreenSteps, CardsResetValuesAndAProviderThatCannotBeBuiltShowsWhy) {
    testing::TestCtx t; // "anthropic" and no key in the store
    UiHarness harness{ImVec2(1240, 2400)};
    ai::AiScreen screen;
    UiHarness::Scene scene = [&](ui::Ui& ui) { whole(ui, [&] { screen.show(ui, t.ctx); }); };
    ASSERT_TRUE(frames_until(harness, scene, [&] { return harness.probes().find("ai.templates.9"); }));
    EXPECT_EQ(harness.probes().find("ai.templates.10"), nullptr); // the question template is not listed
    EXPECT_FALSE(harness.probes().find("wizard.primary")->enabled);
    harness.click("ai.templates.0", scene);
    harness.settle(scene);
    harness.click("wizard.primary", scene);
    harness.settle(scene);
    ASSERT_EQ(screen.step(), 1u);
    harness.click("ai.field.addressee", scene);
    harness.type("Rektor", scene);
    EXPECT_EQ(label(harness, "ai.field.addressee"), "Rektor");
    // Back and Next keep the values; clicking the card again resets them.
    // A click changes the step at the end of its frame; the next frame draws the new one.
    harness.click("wizard.back", scene);
    harness.settle(scene);
    harness.click("wizard.primary", scene);
    harness.settle(scene);
    EXPECT_EQ(label(harness, "ai.field.addressee"), "Rektor");
    harness.click("wizard.back", scene);
    harness.settle(scene);
    harness.click("ai.templates.0", scene);
    harness.click("wizard.primary", scene);
    harness.settle(scene);
    EXPECT_EQ(label(harness, "ai.field.addressee"), "");
    EXPECT_EQ(label(harness, "ai.field.language"), "O'zbek (lotin)");

    harness.click("wizard.primary", scene);
    ASSERT_TRUE(frames_until(harness, scene, [&] { return harness.probes().find("ai.error"); }));
    EXPECT_NE(label(harness, "ai.error").find("API key for anthropic is not set"), std::string::npos)
        << label(harness, "ai.error");
    harness.click("ai.back", scene);
    harness.settle(scene);
    EXPECT_EQ(screen.step(), 1u);
}

struct Ask : ::testing::Test {
    test_support::ProviderServer provider;
    testing::TestCtx t{[this] {
        auto settings = testing::test_settings();
        settings.ai.provider = "openai_compatible";
        settings.ai.base_url = provider.base("/v1");
        return settings;
    }()};
    UiHarness harness{ImVec2(1240, 1600)};
    ask::AskScreen screen;
    UiHarness::Scene scene = [this](ui::Ui& ui) { whole(ui, [&] { screen.show(ui, t.ctx); }); };

    fs::path write(const std::string& name, const std::string& text) {
        const fs::path path = t.dir.path() / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    bool ready() { return harness.probes().find("ask.input") != nullptr; }
    void send(std::string_view question) {
        harness.click("ask.input", scene);
        harness.type(question, scene);
        harness.key(ui::Key::Enter, {}, scene);
    }
};

TEST_F(Ask, DroppedFilesOfOtherKindsChangeNothingAndTheFirstAcceptedOneIsRead) {
    const fs::path text = write("notes.txt", "Salom");
    screen.open_files({t.dir.path() / "picture.png"}, t.ctx);
    EXPECT_TRUE(screen.files().empty());
    harness.settle(scene);
    EXPECT_FALSE(harness.probes().find("ask.other_file"));

    screen.open_files({t.dir.path() / "image.PNG", text, write("second.md", "x")}, t.ctx);
    EXPECT_EQ(screen.files(), std::vector<fs::path>{text});
    ASSERT_TRUE(frames_until(harness, scene, [&] { return ready(); }));
    EXPECT_EQ(label(harness, "ask.file.name"), "notes.txt");
    EXPECT_EQ(t.ctx.ui.recent.front(), text);

    provider.reply(200, R"({"choices":[{"message":{"content":"Javob"}}]})");
    send("  Birinchi?  ");
    ASSERT_TRUE(frames_until(harness, scene, [&] { return harness.probes().find("ask.exchange.0.answer"); }));
    EXPECT_EQ(screen.exchanges().front().question, "  Birinchi?  ");
    // An upper-case PDF is accepted too, and a new load empties the conversation.
    screen.open_files({write("scan.PDF", "%PDF-1.7\n")}, t.ctx);
    EXPECT_TRUE(screen.exchanges().empty());
    EXPECT_EQ(screen.files().front().filename(), "scan.PDF");
    ASSERT_TRUE(frames_until(harness, scene, [&] { return harness.probes().find("ask.status.error"); }));
    EXPECT_FALSE(ready());
}

TEST_F(Ask, EveryQuestionCarriesTheCutDocumentAloneAndAFailureStaysInItsBubble) {
    std::string document;
    for (int i = 0; i < 60001; ++i)
        document += i % 7 == 6 ? " " : "ж";
    screen.open_files({write("long.txt", document)}, t.ctx);
    ASSERT_TRUE(frames_until(harness, scene, [&] { return ready(); }));

    // Blank questions are not sent; the field keeps them.
    send("   ");
    harness.frame(scene);
    EXPECT_TRUE(screen.exchanges().empty());
    EXPECT_EQ(label(harness, "ask.input"), "   ");
    harness.key(ui::Key::Backspace, {}, scene);
    harness.key(ui::Key::Backspace, {}, scene);
    harness.key(ui::Key::Backspace, {}, scene);

    provider.reply(500, R"({"error":{"message":"overloaded"}})");
    send("Birinchi savol");
    ASSERT_TRUE(frames_until(harness, scene, [&] { return harness.probes().find("ask.exchange.0.error"); }));
    EXPECT_NE(label(harness, "ask.exchange.0.error").find("overloaded"), std::string::npos);

    provider.reply(200, R"({"choices":[{"message":{"content":"Ikkinchi javob"}}]})");
    send("Ikkinchi savol");
    ASSERT_TRUE(frames_until(harness, scene, [&] { return harness.probes().find("ask.exchange.1.answer"); }));
    EXPECT_EQ(label(harness, "ask.exchange.1.answer"), "Ikkinchi javob");
    EXPECT_EQ(label(harness, "ask.input"), "");

    const auto sent = nlohmann::json::parse(provider.requests().back().body);
    ASSERT_EQ(sent["messages"].size(), 2u);
    const std::string user = sent["messages"][1]["content"];
    EXPECT_EQ(user.find("Birinchi"), std::string::npos);
    const std::string shown = user.substr(user.find("<document>\n") + 11);
    const std::string cut = shown.substr(0, shown.find("\n</document>"));
    EXPECT_EQ(cut, document.substr(0, core::text::utf8::advance(document, 0, 60000)));
    EXPECT_TRUE(user.ends_with("Question: Ikkinchi savol"));

    harness.click("ask.exchange.1.copy", scene);
    EXPECT_EQ(harness.platform().clipboard_text, "Ikkinchi javob");
}

} // namespace
} // namespace app::screens
