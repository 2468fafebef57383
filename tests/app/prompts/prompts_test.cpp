#include "app/prompts/prompts.hpp"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

TEST(BuiltinPrompts, SeedTheFolderWithTheirBytesAndListByTitle) {
    struct Row {
        const char* file;
        std::size_t bytes;
        const char* id;
    };
    const Row rows[] = {
        {"_document_qa.toml", 855, "document_qa"}, {"official_letter.toml", 2243, "official_letter"},
        {"application.toml", 2124, "application"}, {"explanatory_note.toml", 1951, "explanatory_note"},
        {"contract.toml", 2925, "contract"},       {"power_of_attorney.toml", 2542, "power_of_attorney"},
        {"cv.toml", 2112, "cv"},                   {"business_proposal.toml", 2108, "business_proposal"},
        {"meeting_minutes.toml", 2287, "meeting_minutes"}, {"report.toml", 2076, "report"},
        {"press_release.toml", 2133, "press_release"},
    };
    const auto builtins = app::prompts::builtin_templates();
    ASSERT_EQ(builtins.size(), std::size(rows));
    test_support::TempDir dir;
    const fs::path folder = dir.path() / "prompts";
    auto listing = core::ai::load_templates(folder, builtins);
    ASSERT_TRUE(listing) << listing.error().text();
    EXPECT_TRUE(listing->skipped.empty());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(builtins[i].file, rows[i].file);
        EXPECT_EQ(fs::file_size(folder / rows[i].file), rows[i].bytes) << rows[i].file;
        auto parsed = core::ai::parse_template(folder / rows[i].file);
        ASSERT_TRUE(parsed) << parsed.error().text();
        EXPECT_EQ(parsed->id, rows[i].id);
    }
    std::vector<std::string> titles;
    for (const auto& t : listing->templates)
        titles.push_back(t.title);
    EXPECT_EQ(titles, (std::vector<std::string>{
                          "Ariza / Application", "Bayonnoma / Meeting minutes", "Hisobot / Report",
                          "Ishonchnoma / Power of attorney", "Press-reliz / Press release",
                          "Rasmiy xat / Official letter", "Rezyume (CV) / Resume", "Shartnoma / Contract",
                          "Tijoriy taklif / Business proposal", "Tushuntirish xati / Explanatory note"}));
}

TEST(BuiltinPrompts, FormTemplatesShareTheirFrameAndFillEveryPlaceholder) {
    for (const auto& builtin : app::prompts::builtin_templates()) {
        auto prompt = core::ai::parse_template_text(builtin.text(), builtin.file);
        ASSERT_TRUE(prompt) << prompt.error().text();
        if (prompt->id == "document_qa") {
            EXPECT_EQ(prompt->max_document_chars, 60000u);
            EXPECT_TRUE(prompt->fields.empty());
            auto messages = prompt->render({{"document", "D"}, {"question", "Q"}});
            ASSERT_TRUE(messages);
            EXPECT_EQ(messages->back().content, "<document>\nD\n</document>\n\nQuestion: Q");
            continue;
        }
        ASSERT_GE(prompt->fields.size(), 2u) << prompt->id;
        const auto& language = prompt->fields.front();
        EXPECT_EQ(language.key, "language");
        EXPECT_EQ(language.default_value, "O'zbek (lotin)");
        EXPECT_EQ(language.options, (std::vector<std::string>{"O'zbek (lotin)", "O'zbek (kirill)", "Qoraqalpoq",
                                                              "Русский", "English"}));
        EXPECT_EQ(prompt->fields.back().key, "extra");
        EXPECT_EQ(prompt->fields.back().default_value, "");
        EXPECT_TRUE(prompt->user.ends_with("Additional requirements: {extra}\n")) << prompt->id;
        // Every field supplied gives every placeholder a value, and nothing else is asked for.
        core::ai::Values values;
        for (const auto& field : prompt->fields)
            values.emplace_back(field.key, "<" + field.key + ">");
        auto messages = prompt->render(values);
        ASSERT_TRUE(messages) << messages.error().text();
        ASSERT_EQ(messages->size(), 2u);
        for (const auto& field : prompt->fields)
            EXPECT_NE(messages->back().content.find("<" + field.key + ">") +
                          messages->front().content.find("<" + field.key + ">") + 1,
                      0u)
                << prompt->id << " " << field.key;
        EXPECT_NE(messages->front().content.find("Write the complete document in <language>."), std::string::npos);
    }
}

TEST(BuiltinPrompts, OfficialLetterDefaultsAndTheMissingSender) {
    const auto builtins = app::prompts::builtin_templates();
    auto letter = core::ai::parse_template_text(builtins[1].text(), builtins[1].file);
    ASSERT_TRUE(letter);
    core::ai::Values values = {{"language", "English"}, {"recipient", "R"}, {"subject", "S"}, {"content", "C"},
                               {"signatory", "G"}};
    EXPECT_EQ(letter->render(values).error(),
              core::CoreError::config("template official_letter: no value for placeholder {sender}"));
    values.emplace_back("sender", "{recipient}");
    auto messages = letter->render(values);
    ASSERT_TRUE(messages);
    EXPECT_NE(messages->back().content.find("{recipient}"), std::string::npos);
    EXPECT_TRUE(messages->back().content.ends_with("Additional requirements:"));
}

} // namespace
