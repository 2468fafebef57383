#include "core/ai/templates.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using core::CoreError;
using core::ErrorKind;
using core::ai::Message;
using core::ai::PromptTemplate;
using core::ai::Role;

constexpr std::string_view qa_text = "id = \"document_qa\"\ntitle = \"Q&A\"\nmax_document_chars = 5\n"
                                     "system = '''\nUse the document.\n'''\n"
                                     "user = '''\n<document>\n{document}\n</document>\n\nQuestion: {question}\n'''\n";
constexpr std::string_view letter_text = "id = \"letter\"\ntitle = \"Xat / Letter\"\nsystem = '''\nIn {language}.\n'''\n"
                                         "user = '''\nFrom {sender}. {extra}\n'''\n"
                                         "[[fields]]\nkey = \"language\"\nlabel = \"Til\"\nmultiline = false\n"
                                         "default = \"English\"\noptions = [\"English\", \"Русский\"]\n"
                                         "[[fields]]\nkey = \"sender\"\nlabel = \"Sender\"\nmultiline = true\n"
                                         "[[fields]]\nkey = \"extra\"\nlabel = \"Extra\"\nmultiline = true\ndefault = \"\"\n";

const core::ai::BuiltinTemplate builtin_rows[] = {
    {"_document_qa.toml", qa_text.data(), qa_text.data() + qa_text.size()},
    {"letter.toml", letter_text.data(), letter_text.data() + letter_text.size()},
};
const core::ai::Builtins builtins(builtin_rows);

std::string template_text(std::string_view id, std::string_view title) {
    return "id = \"" + std::string(id) + "\"\ntitle = \"" + std::string(title) +
           "\"\nsystem = \"\"\nuser = \"Hi {name}\"\nunknown_key = 1\n";
}

void write(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> titles(const std::vector<PromptTemplate>& templates) {
    std::vector<std::string> out;
    for (const auto& t : templates)
        out.push_back(t.title);
    return out;
}

TEST(PromptFolders, AnEmptyFolderIsSeededAndAFolderWithOneFileIsNot) {
    test_support::TempDir dir;
    const fs::path folder = dir.path() / "config" / "prompts";
    auto listing = core::ai::load_templates(folder, builtins);
    ASSERT_TRUE(listing) << listing.error().text();
    EXPECT_EQ(slurp(folder / "_document_qa.toml"), qa_text);
    EXPECT_EQ(slurp(folder / "letter.toml"), letter_text);
    EXPECT_EQ(titles(listing->templates), std::vector<std::string>{"Xat / Letter"});

    // Deleted built-ins stay deleted; one asked for by id comes back on demand.
    fs::remove(folder / "letter.toml");
    fs::remove(folder / "_document_qa.toml");
    write(folder / "mine.toml", template_text("mine", "Mine"));
    listing = core::ai::load_templates(folder, builtins);
    EXPECT_EQ(titles(listing->templates), std::vector<std::string>{"Mine"});
    EXPECT_FALSE(fs::exists(folder / "letter.toml"));
    auto qa = core::ai::load_template(folder, "document_qa", builtins);
    ASSERT_TRUE(qa) << qa.error().text();
    EXPECT_EQ(qa->max_document_chars, 5u);
    EXPECT_EQ(slurp(folder / "_document_qa.toml"), qa_text);

    // A file of the built-in's name whose id the user changed is left alone.
    write(folder / "letter.toml", template_text("renamed", "Renamed"));
    auto letter = core::ai::load_template(folder, "letter", builtins);
    ASSERT_TRUE(letter);
    EXPECT_EQ(letter->title, "Xat / Letter");
    EXPECT_EQ(core::ai::parse_template(folder / "letter.toml")->id, "renamed");

    auto missing = core::ai::load_template(folder, "nothing", builtins);
    EXPECT_EQ(missing.error(), CoreError::config("prompt template nothing not found in " + folder.string()));
}

TEST(PromptFolders, WhatIsListedFoundOrSkipped) {
    test_support::TempDir dir;
    const fs::path folder = dir.path();
    write(folder / "b.toml", template_text("b", "Beta"));
    std::string crlf = "id = \"crlf\"\r\ntitle = \"Alpha\"\r\nsystem = '''\r\nOne\r\nTwo\r\n'''\r\nuser = \"u\"\r\n";
    write(folder / "a.toml", crlf);
    write(folder / "notitle.toml", "id = \"notitle\"\nsystem = \"\"\nuser = \"\"\n");
    write(folder / "x.TOML", template_text("upper", "Upper"));
    write(folder / "x.txt", template_text("txt", "Text"));
    fs::create_directory(folder / "x.toml");
    write(dir.path() / "target.data", template_text("linked", "Linked"));
    fs::create_symlink(dir.path() / "target.data", folder / "link.toml");
    fs::create_symlink(dir.path() / "gone", folder / "dangling.toml");
    write(folder / "c.toml", template_text("b", "Beta again"));
    write(folder / "_mine.toml", template_text("mine", "Hidden"));
    write(folder / "A.toml", template_text("unreadable", "Unreadable"));
    ::chmod((folder / "A.toml").c_str(), 0);
    const bool root = ::geteuid() == 0; // root reads anything

    auto files = core::ai::template_files(folder);
    ASSERT_TRUE(files);
    std::vector<std::string> names;
    for (const auto& f : *files)
        names.push_back(f.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"A.toml", "_mine.toml", "a.toml", "b.toml", "c.toml", "link.toml",
                                               "notitle.toml"}));

    auto listing = core::ai::load_templates(folder, builtins);
    ASSERT_TRUE(listing) << listing.error().text();
    std::vector<std::string> want = {"Alpha", "Beta", "Beta again", "Linked"};
    if (root)
        want.push_back("Unreadable");
    std::ranges::sort(want);
    EXPECT_EQ(titles(listing->templates), want);
    ASSERT_EQ(listing->skipped.size(), root ? 1u : 2u);
    EXPECT_EQ(listing->skipped.back().first, folder / "notitle.toml");
    EXPECT_EQ(listing->skipped.back().second, CoreError::config((folder / "notitle.toml").string() + ": missing key `title`"));
    if (!root) {
        EXPECT_EQ(listing->skipped.front().second.kind(), ErrorKind::Io);
    }
    EXPECT_EQ(listing->templates.front().system, "One\nTwo\n");

    // The first file of an id wins; internal files are found; broken ones hide nothing.
    EXPECT_EQ(core::ai::load_template(folder, "b", builtins)->title, "Beta");
    EXPECT_EQ(core::ai::load_template(folder, "mine", builtins)->title, "Hidden");
    auto qa = core::ai::load_template(folder, "document_qa", builtins);
    ASSERT_TRUE(qa) << qa.error().text();
    EXPECT_TRUE(fs::exists(folder / "_document_qa.toml"));
    ::chmod((folder / "A.toml").c_str(), 0644);
}

TEST(PromptFolders, BadTemplatesNameTheirFile) {
    test_support::TempDir dir;
    struct Case {
        const char* text;
        const char* why;
    };
    for (const Case& c : {Case{"id = 1\ntitle = \"t\"\nsystem = \"\"\nuser = \"\"\n", "key `id` must be a string"},
                          Case{"id = \"a\"\nid = \"b\"\n", nullptr},
                          Case{"id = \"a\"\ntitle = \"t\"\nsystem = \"\"\nuser = \"\"\n[[fields]]\nkey = \"k\"\nlabel = \"l\"\n",
                               "missing key `multiline`"}}) {
        write(dir.path() / "t.toml", c.text);
        auto parsed = core::ai::parse_template(dir.path() / "t.toml");
        ASSERT_FALSE(parsed) << c.text;
        EXPECT_EQ(parsed.error().kind(), ErrorKind::Config);
        const std::string text = parsed.error().text();
        EXPECT_TRUE(text.starts_with("configuration error: " + (dir.path() / "t.toml").string() + ": ")) << text;
        if (c.why) {
            EXPECT_TRUE(text.ends_with(c.why)) << text;
        }
    }
    write(dir.path() / "latin1.toml", "id = \"caf\xe9\"\n");
    EXPECT_EQ(core::ai::parse_template(dir.path() / "latin1.toml").error().kind(), ErrorKind::Io);
}

TEST(PromptPlaceholders, OneScanAndValuesStayPlain) {
    const std::map<std::string, std::string, std::less<>> values = {
        {"name", "{name}"}, {"a_1", "A"}, {"empty", ""}};
    struct Case {
        const char* text;
        core::Result<std::string> filled;
    };
    const Case cases[] = {
        {"Hi {name}!", std::string("Hi {name}!")},
        {"{{a_1}}", std::string("{A}")},
        {"{} { a_1 } {a-1} {", std::string("{} { a_1 } {a-1} {")},
        {"{a_1{a_1}", std::string("{a_1A")},
        {"x{empty}y", std::string("xy")},
        {"{missing} {a_1}", core::fail(CoreError::config("template t: no value for placeholder {missing}"))},
        {"Ўзбек {a_1} тили", std::string("Ўзбек A тили")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::ai::fill_placeholders("t", c.text, values), c.filled) << c.text;
}

TEST(PromptRender, DefaultsValuesAndBlankTexts) {
    auto letter = core::ai::parse_template_text(letter_text, "letter.toml");
    ASSERT_TRUE(letter);
    auto messages = letter->render({{"sender", "{language}"}});
    ASSERT_TRUE(messages) << messages.error().text();
    EXPECT_EQ(*messages, (std::vector<Message>{{Role::System, "In English."}, {Role::User, "From {language}."}}));
    EXPECT_EQ(letter->render({}).error(), CoreError::config("template letter: no value for placeholder {sender}"));
    messages = letter->render({{"sender", "S"}, {"language", ""}, {"sender", "T"}});
    EXPECT_EQ(messages->front(), (Message{Role::System, "In ."}));
    EXPECT_EQ(messages->back(), (Message{Role::User, "From T."}));

    PromptTemplate blank{.id = "b", .title = "B", .system = " \n ", .user = "\n\t", .fields = {}};
    EXPECT_EQ(blank.render({}), (std::vector<Message>{{Role::User, ""}}));
}

TEST(PromptRender, TruncationCountsCharacters) {
    const std::string cyrillic = "Ўзбек";
    EXPECT_EQ(core::ai::truncate_chars(cyrillic, std::nullopt), cyrillic);
    EXPECT_EQ(core::ai::truncate_chars(cyrillic, 5), cyrillic);
    EXPECT_EQ(core::ai::truncate_chars(cyrillic, 2), "Ўз");
    EXPECT_EQ(core::ai::truncate_chars(cyrillic, 0), "");
    EXPECT_EQ(core::ai::truncate_chars(cyrillic, 99), cyrillic);
}

// Answers with the messages it was given, so the tests see what would be sent.
class EchoProvider final : public core::ai::ChatProvider {
public:
    core::runtime::Task<core::Result<std::string>> complete(std::vector<Message> messages,
                                                            const core::CancelToken*) const override {
        std::string out;
        for (const auto& m : messages)
            out += std::string(core::ai::wire_name(m.role)) + ":" + m.content + "|";
        co_return out;
    }
};

TEST(PromptJoins, QuestionsCarryTheCutDocumentAndTheQuestionAlone) {
    test_support::TempDir dir;
    EchoProvider echo;
    auto& runtime = core::runtime::Runtime::shared();
    auto answer = runtime.block_on(
        core::ai::ask_about_document(echo, dir.path(), builtins, "Ўзбекистон", " Nima? ", nullptr));
    ASSERT_TRUE(answer) << answer.error().text();
    EXPECT_EQ(*answer, "system:Use the document.|user:<document>\nЎзбек\n</document>\n\nQuestion:  Nima?|");

    auto letter = core::ai::parse_template_text(letter_text, "letter.toml");
    auto failed = runtime.block_on(core::ai::generate_with(echo, *letter, {}, nullptr));
    EXPECT_EQ(failed.error(), CoreError::config("template letter: no value for placeholder {sender}"));
}

} // namespace
