#include "core/offline/model_store.hpp"

#include <algorithm>
#include <fstream>
#include <limits>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "core/platform/temp_dir.hpp"

namespace core::offline {
namespace {
namespace fs = std::filesystem;

// A private folder for one test, removed afterwards.
struct TempDir {
    platform::TempDir dir = *platform::TempDir::create("model-store-");
    const fs::path& path = dir.path();
};

const auto key = *model_crypto::ModelKey::from_hex(std::string(64, '7'));

void write(const fs::path& path, std::span<const std::byte> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::span<const std::byte> bytes_of(std::string_view text) { return std::as_bytes(std::span(text.data(), text.size())); }

// Writes an enciphered release into `folder` and returns its manifest text.
std::string write_release(const fs::path& folder, std::string_view core_id, std::vector<std::pair<std::string, std::string>> packs) {
    fs::create_directories(folder);
    if (folder.filename().string().starts_with("update-")) {
        EXPECT_TRUE(mark_staging(folder));
    }
    std::string files;
    auto add = [&](const std::string& path, const std::string& kind, const std::string& lang, const std::string& content) {
        write(folder / (path + ".enc"), *key.encrypt(bytes_of(content)));
        files += fmt::format(R"({}{{"path":"{}","kind":"{}","size":{},"sha256":"{}"{}}})", files.empty() ? "" : ",", path,
                             kind, content.size(), sha256_hex(bytes_of(content)),
                             lang.empty() ? "" : fmt::format(R"(,"lang":"{}")", lang));
    };
    add(std::string(core_id) + "-core.bin", "core", "", fmt::format("core weights of {}", core_id));
    for (const auto& [lang, content] : packs)
        add(lang + ".bin", "pack", lang, content);
    std::string text = fmt::format(R"({{"core_id":"{}","name":" ","files":[{}]}})", core_id, files);
    EXPECT_TRUE(write_manifest(folder, text));
    return text;
}

// Whatever the store holds must be one whole release.
std::string installed_release(const ModelStore& store) {
    auto status = store.status();
    EXPECT_TRUE(status) << status.error().text();
    if (!status || !*status)
        return "";
    auto manifest = *store.local();
    for (const auto& file : manifest.files) {
        Located found = locate(store.folder(), file);
        EXPECT_EQ(found.form, Located::Form::Enciphered) << file.path;
        if (found.form == Located::Form::Enciphered) {
            EXPECT_TRUE(decrypt_verified(key, found.path, file)) << file.path;
        }
    }
    EXPECT_FALSE(fs::exists(store.folder() / "previous"));
    EXPECT_FALSE(fs::exists(store.folder() / "previous.part"));
    return (*status)->core_id;
}

// Numbers the renames and removals of a switch: those listed in `fail` fail
// once, and from `stop` on every one fails, as if the process had stopped.
struct FaultyFiles : StoreFiles {
    std::vector<int> fail;
    int stop = std::numeric_limits<int>::max();
    int count = 0;
    bool removal_faulted = false;

    FaultyFiles(std::vector<int> failing, int stopping) : fail(std::move(failing)), stop(stopping) {}
    bool faulty() {
        ++count;
        return count >= stop || std::find(fail.begin(), fail.end(), count) != fail.end();
    }
    std::error_code rename(const fs::path& from, const fs::path& to) override {
        return faulty() ? std::make_error_code(std::errc::io_error) : StoreFiles::rename(from, to);
    }
    std::error_code remove_all(const fs::path& folder) override {
        if (!faulty())
            return StoreFiles::remove_all(folder);
        removal_faulted = true;
        return std::make_error_code(std::errc::io_error);
    }
};

TEST(ModelStore, AnEmptyFolderIsNotInstalled) {
    ModelStore store("/nonexistent/offline", "https://models.example/stable/", key);
    EXPECT_FALSE(*store.status());
    EXPECT_TRUE(store.clear_staging(std::nullopt));
    EXPECT_FALSE(store.local());
    EXPECT_EQ(store.url("manifest.json"), "https://models.example/stable/manifest.json");
}

TEST(ModelStore, StatusListsPresentAndMissingPacks) {
    TempDir dir;
    write_release(dir.path, "m1", {{"uzn_Latn", "uz module"}, {"kaa_Cyrl", "kaa module"}});
    fs::remove(dir.path / "kaa_Cyrl.bin.enc");
    ModelStore store(dir.path, "https://x/", key);
    auto status = **store.status();
    EXPECT_EQ(status.core_id, "m1");
    EXPECT_FALSE(status.name); // a blank name is no name
    EXPECT_EQ(status.installed_codes(), std::vector<std::string>{"uzn_Latn"});
    EXPECT_EQ(status.missing, (std::vector<Pack>{{"kaa_Cyrl", 10}}));
    EXPECT_EQ(*store.remove_language("kaa_Cyrl"), 0u);
    EXPECT_EQ(*store.remove_language("uzn_Latn"), 9u + 28);
    EXPECT_EQ(store.remove_language("ru").error().text(), "the offline language pack ru is not installed");
}

TEST(ModelStore, LocatePrefersAPlainCopyOfTheRightLength) {
    TempDir dir;
    write_release(dir.path, "m1", {});
    auto manifest = *ModelManifest::read(dir.path);
    const ModelFile& core = *manifest.core();
    write(dir.path / core.path, bytes_of("wrong length"));
    EXPECT_EQ(locate(dir.path, core).form, Located::Form::Enciphered);
    fs::resize_file(dir.path / core.encrypted_name(), core.stored_size() - 1);
    EXPECT_EQ(locate(dir.path, core).form, Located::Form::Missing);
    EXPECT_EQ(decrypt_verified(key, dir.path / core.encrypted_name(), core).error().text(),
              fmt::format("{} does not match the manifest", core.path));
}

TEST(ModelStore, WriteManifestLeavesIdenticalTextAlone) {
    TempDir dir;
    std::string text = write_release(dir.path, "m1", {});
    auto before = fs::last_write_time(dir.path / "manifest.json");
    EXPECT_TRUE(write_manifest(dir.path, text));
    EXPECT_EQ(fs::last_write_time(dir.path / "manifest.json"), before);
    EXPECT_FALSE(fs::exists(dir.path / "manifest.json.part"));
}

TEST(ModelStore, PromoteSwitchesToTheStagedRelease) {
    TempDir dir;
    write_release(dir.path, "old", {{"uzn_Latn", "old uz"}});
    write_release(dir.path / "update-new", "new", {{"ru", "new ru"}, {"uzn_Latn", "new uz"}});
    ASSERT_TRUE(mark_staging(dir.path / "update-stale"));
    // A folder of the user's that only looks like a staging folder.
    fs::create_directories(dir.path / "update-notes");
    write(dir.path / "update-notes" / "plan.txt", bytes_of("mine"));
    ModelStore store(dir.path, "https://x/", key);
    ASSERT_TRUE(store.promote(dir.path / "update-new"));
    EXPECT_EQ(installed_release(store), "new");
    EXPECT_FALSE(fs::exists(dir.path / "update-new"));
    EXPECT_FALSE(fs::exists(dir.path / "update-stale"));
    EXPECT_FALSE(fs::exists(dir.path / staging_marker)); // never moved in with the release
    EXPECT_TRUE(fs::exists(dir.path / "update-notes" / "plan.txt"));
    EXPECT_FALSE(fs::exists(dir.path / "old-core.bin.enc"));
}

// A switch from "old" to "new" under the given faults, then a recovery with
// sound files: the store must hold one whole release. Returns the number of
// file operations the faulty run made.
int switch_and_recover(const std::vector<int>& fail, int stop) {
    const std::string label = fmt::format("failing {} stopping at {}", fmt::join(fail, ","), stop);
    TempDir dir;
    write_release(dir.path, "old", {{"uzn_Latn", "old uz"}});
    write_release(dir.path / "update-new", "new", {{"uzn_Latn", "new uz"}, {"zz", "new zz"}});
    auto files = std::make_shared<FaultyFiles>(fail, stop);
    auto promoted = ModelStore(dir.path, "https://x/", key, files).promote(dir.path / "update-new");
    EXPECT_EQ(promoted.has_value(), fail.empty() && files->count < stop) << label;
    ModelStore store(dir.path, "https://x/", key);
    EXPECT_TRUE(store.recover()) << label;
    std::string release = installed_release(store);
    EXPECT_TRUE(release == "old" || release == "new") << label << " left " << release;
    // A rolled-back switch keeps the download, unless it stopped after the old
    // manifest came back or could not remove `previous`: that state reads as
    // a finished switch, which clears the staging folders.
    if (release == "old" && stop == std::numeric_limits<int>::max() && !files->removal_faulted) {
        EXPECT_TRUE(fs::exists(dir.path / "update-new" / "manifest.json")) << label << ": the staged release survives";
    }
    return files->count;
}

// Every rename and removal of a switch, and of the settling after it, may
// fail or be the point where the process stops; whatever the next recovery
// finds, it leaves the old or the new release whole.
TEST(ModelStore, ASwitchInterruptedAnywhereLeavesOneWholeRelease) {
    constexpr int never = std::numeric_limits<int>::max();
    const int operations = switch_and_recover({}, never);
    ASSERT_GT(operations, 5);
    for (int stop = 1; stop <= operations; ++stop)
        switch_and_recover({}, stop);
    for (int first = 1; first <= operations; ++first) {
        const int settling = switch_and_recover({first}, never);
        for (int second = first + 1; second <= settling; ++second) {
            switch_and_recover({first, second}, never);
            switch_and_recover({first}, second);
        }
    }
}

// A rollback cut right after the old manifest came back, as it stood before
// the manifest went last: recovery must not take it for a finished switch.
TEST(ModelStore, RecoveryAfterACutRollbackKeepsTheOldRelease) {
    TempDir dir;
    write_release(dir.path / "previous", "old", {{"uzn_Latn", "old uz"}});
    write_release(dir.path / "update-new", "new", {{"uzn_Latn", "new uz"}});
    fs::rename(dir.path / "previous" / "manifest.json", dir.path / "manifest.json");
    ModelStore store(dir.path, "https://x/", key);
    ASSERT_TRUE(store.recover());
    EXPECT_EQ(installed_release(store), "old");
}

TEST(ModelStore, ChannelUrls) {
    EXPECT_EQ(channel_url("https://m.example/packs/stable/", "beta"), "https://m.example/packs/beta");
    EXPECT_EQ(channel_url("https://m.example/packs/stable", "Beta"), "https://m.example/packs/stable");
    EXPECT_EQ(channel_url("https://m.example/packs/stable", std::string(65, 'a')), "https://m.example/packs/stable");
    EXPECT_EQ(channel_url("https://m.example/packs/stable", ""), "https://m.example/packs/stable");
    EXPECT_TRUE(valid_channel(std::string(64, 'a')));
}

} // namespace
} // namespace core::offline
