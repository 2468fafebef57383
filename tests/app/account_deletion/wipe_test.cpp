#include "app/account_deletion/account_deletion.hpp"

#include <gtest/gtest.h>

#include "core/account/session.hpp"
#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace app::account_deletion {
namespace {

namespace fs = std::filesystem;
using test_support::write_file;

struct Folders {
    test_support::TempDir root;
    core::paths::AppPaths paths = core::paths::AppPaths::rooted(root / "data", root / "config", root / "cache");
    path home = root / "home";
    std::shared_ptr<core::secrets::MemoryStore> store = core::secrets::MemoryStore::shared();
    ui_state::UiState ui;

    Folders() {
        for (const path& folder : {paths.data, paths.config, paths.cache, home})
            fs::create_directories(folder);
        core::account::Session session;
        session.token = "t";
        session.user_id = 7;
        EXPECT_TRUE(session.save(*store));
    }
    bool stored() const { return store->get(core::account::session_key).value().has_value(); }
};

// A store whose entries cannot be deleted.
class StuckStore final : public core::secrets::SecretStore {
public:
    core::Result<std::optional<std::string>> get(std::string_view) const override { return std::nullopt; }
    core::Result<void> set(std::string_view, std::string_view) const override { return {}; }
    core::Result<void> remove(std::string_view) const override {
        return core::fail(core::CoreError::config("the keyring is locked"));
    }
};

TEST(LocalTargets, TheHistoryFileThenTheCacheEntriesInPathOrder) {
    Folders f;
    EXPECT_EQ(local_targets(f.paths, f.home), std::vector<path>{f.paths.data / "translate_history.toml"});
    write_file(f.paths.cache / "b", "x");
    write_file(f.paths.cache / "a" / "inner", "x");
    write_file(f.paths.cache / "B.txt", "x");
    EXPECT_EQ(local_targets(f.paths, f.home),
              (std::vector<path>{f.paths.data / "translate_history.toml", f.paths.cache / "B.txt", f.paths.cache / "a",
                                 f.paths.cache / "b"}));
    fs::remove_all(f.paths.cache);
    EXPECT_EQ(local_targets(f.paths, f.home).size(), 1u) << "a missing cache folder leaves the history file";
}

TEST(Wipe, ForgetsTheAccountsTracesAndKeepsModelsAndSettings) {
    Folders f;
    write_file(f.paths.data / "translate_history.toml", "[[entries]]\n");
    write_file(f.paths.cache / "print" / "deck.pptx", "x");
    write_file(f.paths.cache / "thumbs.bin", "x");
    write_file(f.paths.offline() / "uz-en" / "model.bin", "model");
    write_file(f.paths.data / "device_id", "0123456789abcdef0123456789abcdef");
    write_file(f.paths.settings_file(), "ui_language = \"en\"\n");
    f.ui.recent = {f.paths.cache / "print" / "deck.pptx", f.root / "docs" / "letter.docx",
                   f.paths.cache / ".." / "cache" / "thumbs.bin"};

    const Wipe wipe = wipe_local_data(f.paths, *f.store, f.ui, f.home);
    EXPECT_TRUE(wipe.failed.empty());
    EXPECT_EQ(wipe.removed, (std::vector<path>{f.paths.data / "translate_history.toml", f.paths.cache / "print",
                                               f.paths.cache / "thumbs.bin"}));
    EXPECT_FALSE(f.stored());
    EXPECT_TRUE(fs::is_empty(f.paths.cache));
    EXPECT_TRUE(fs::exists(f.paths.offline() / "uz-en" / "model.bin"));
    EXPECT_TRUE(fs::exists(f.paths.data / "device_id"));
    EXPECT_TRUE(fs::exists(f.paths.settings_file()));
    EXPECT_EQ(f.ui.recent, std::vector<path>{f.root / "docs" / "letter.docx"});

    // Nothing left: a second wipe removes nothing and fails nothing.
    const Wipe again = wipe_local_data(f.paths, *f.store, f.ui, f.home);
    EXPECT_TRUE(again.removed.empty());
    EXPECT_TRUE(again.failed.empty());
}

TEST(Wipe, LinksInTheCacheAreRemovedAsLinks) {
    Folders f;
    const path outside = f.root / "outside";
    write_file(outside / "precious.txt", "keep");
    fs::create_directory_symlink(outside, f.paths.cache / "link");
    write_file(f.paths.cache / "folder" / "x", "x");
    fs::create_directory_symlink(outside, f.paths.cache / "folder" / "inner-link");
    fs::create_symlink(outside / "precious.txt", f.paths.cache / "file-link");

    const Wipe wipe = wipe_local_data(f.paths, *f.store, f.ui, f.home);
    EXPECT_TRUE(wipe.failed.empty());
    EXPECT_TRUE(fs::is_empty(f.paths.cache));
    EXPECT_TRUE(fs::exists(outside / "precious.txt"));
}

TEST(Wipe, ACacheFolderThatIsNotTheProgramsOwnIsLeftAlone) {
    struct Case {
        const char* label;
        path (*cache)(const Folders&);
    };
    for (const Case& c : {
             Case{"home", [](const Folders& f) { return f.home; }},
             Case{"home with a dot", [](const Folders& f) { return f.home / "."; }},
             Case{"above home", [](const Folders& f) { return f.root.path(); }},
             Case{"the data folder", [](const Folders& f) { return f.paths.data; }},
             Case{"root", [](const Folders&) { return path("/"); }},
             Case{"empty", [](const Folders&) { return path(); }},
             Case{"relative", [](const Folders&) { return path("cache"); }},
         }) {
        Folders f;
        f.paths.cache = c.cache(f);
        write_file(f.home / "thesis.docx", "mine");
        write_file(f.paths.data / "translate_history.toml", "[[entries]]\n");
        write_file(f.paths.offline() / "model.bin", "model");
        f.ui.recent = {f.home / "thesis.docx"};

        const Wipe wipe = wipe_local_data(f.paths, *f.store, f.ui, f.home);
        EXPECT_EQ(wipe.removed, std::vector<path>{f.paths.data / "translate_history.toml"}) << c.label;
        ASSERT_EQ(wipe.failed.size(), 1u) << c.label;
        EXPECT_EQ(wipe.failed[0].first, f.paths.cache.string()) << c.label;
        EXPECT_TRUE(fs::exists(f.home / "thesis.docx")) << c.label;
        EXPECT_TRUE(fs::exists(f.paths.offline() / "model.bin")) << c.label;
        EXPECT_EQ(f.ui.recent.size(), 1u) << c.label;
        EXPECT_FALSE(f.stored()) << c.label;
    }
}

TEST(Wipe, ASessionThatCannotBeForgottenIsReportedAndTheRestStillGoes) {
    Folders f;
    write_file(f.paths.cache / "a", "x");
    const Wipe wipe = wipe_local_data(f.paths, StuckStore{}, f.ui, f.home);
    ASSERT_EQ(wipe.failed.size(), 1u);
    EXPECT_EQ(wipe.failed[0].first, "session");
    EXPECT_EQ(wipe.removed, std::vector<path>{f.paths.cache / "a"});
}

} // namespace
} // namespace app::account_deletion
