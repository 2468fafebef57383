/*
 * Checks where the application keeps its folders: the resources choice, the names derived from the
 * roots, the creation of private folders, and lookup through environment variables with a fallback
 * under the temporary directory. The pure path rules are tested with invented paths that need not
 * exist. Tests that touch the disk work inside a temporary directory, and those for discovery and
 * the fallback set environment variables for the whole process. A last test covers the free space
 * query for paths not yet made.
 */
#include "core/paths/app_paths.hpp"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/disk/free_space.hpp"
#include "tests/support/temp_dir.hpp"

using namespace core;
using namespace core::paths;
using test_support::TempDir;

namespace {

struct BesideCase {
    const char* executable;
    const char* resources;
};
// The bundle layout applies only when the executable sits in Contents/MacOS, matched by case:
// "macos", "contents" or a missing Contents folder all give a plain resources folder beside it.
const BesideCase beside_cases[] = {
    {"/opt/app/bin/ravilo", "/opt/app/bin/resources"},
    {"/Apps/R.app/Contents/MacOS/ravilo", "/Apps/R.app/Contents/Resources"},
    {"/Apps/R.app/Contents/macos/ravilo", "/Apps/R.app/Contents/macos/resources"},
    {"/Apps/R.app/contents/MacOS/ravilo", "/Apps/R.app/contents/MacOS/resources"},
    {"/MacOS/ravilo", "/MacOS/resources"},
    {"ravilo", "resources"},
};

TEST(AppPaths, ResourcesBesideTheExecutable) {
    for (const auto& c : beside_cases)
        EXPECT_EQ(resources_beside(c.executable), path(c.resources)) << c.executable;
}

TEST(AppPaths, ResourcesChoiceIsAlwaysAbsolute) {
    const Result<path> exe = path("/opt/app/ravilo");
    const Result<path> no_exe = fail(CoreError::config("gone"));
    // An absolute override is taken as it stands, without checking that it exists.
    EXPECT_EQ(choose_resources("/does/not/exist", exe, "/work"), path("/does/not/exist"));
    EXPECT_EQ(choose_resources("res", exe, "/work"), path("/work/res"));
    // An empty override counts as none, just like a null one, so the executable's folder decides.
    EXPECT_EQ(choose_resources("", exe, "/work"), path("/opt/app/resources"));
    EXPECT_EQ(choose_resources(nullptr, exe, "/work"), path("/opt/app/resources"));
    // Without a known executable the working directory is the base, which keeps the result
    // absolute.
    EXPECT_EQ(choose_resources(nullptr, no_exe, "/work"), path("/work/resources"));
}

TEST(AppPaths, RootedAndDerivedNames) {
    AppPaths paths = AppPaths::rooted("/d", "/c", "/k");
    EXPECT_EQ(paths.resources, path("/d/resources"));
    EXPECT_EQ(paths.app_log(), path("/d/logs/app.log"));
    EXPECT_EQ(paths.settings_file(), path("/c/settings.toml"));
    EXPECT_EQ(paths.prompts(), path("/c/prompts"));
    EXPECT_EQ(paths.session_lock(), path("/d/session.lock"));
    EXPECT_EQ(paths.update_ledger(), path("/d/updates.toml"));
    EXPECT_EQ(paths.device_id(), path("/d/device_id"));
    EXPECT_EQ(paths.crashes(), path("/d/crashes"));
    EXPECT_EQ(paths.offline(), path("/d/offline"));
    EXPECT_EQ(paths.spelling(), path("/d/spelling"));
    EXPECT_EQ(paths.tessdata(), path("/d/tessdata"));
    EXPECT_EQ(paths.pdfium(), path("/d/pdfium"));
    EXPECT_EQ(paths.bundled_pdfium(), path("/d/resources/pdfium"));

    AppPaths moved = paths.with_resources("/r");
    EXPECT_EQ(moved.resources, path("/r"));
    // with_resources returns a changed copy, so putting the old folder back gives an equal value
    // and the original stays as it was.
    EXPECT_EQ(moved.with_resources(paths.resources), paths);
    EXPECT_EQ(paths.resources, path("/d/resources"));
}

TEST(AppPaths, EnsureCreatesPrivateFoldersAndIsRepeatable) {
    TempDir temp;
    AppPaths paths = AppPaths::rooted(temp.path() / "a" / "data", temp.path() / "config", temp.path() / "cache");
    ASSERT_TRUE(paths.ensure().has_value());
    // The second call meets folders that already exist and must still succeed.
    ASSERT_TRUE(paths.ensure().has_value());
    for (const path& dir : {paths.data, paths.config, paths.cache, paths.tessdata(), paths.pdfium(), paths.prompts()})
        EXPECT_TRUE(std::filesystem::is_directory(dir)) << dir;
    // The log folder is not made by ensure, so a caller cannot rely on it being there.
    EXPECT_FALSE(std::filesystem::exists(paths.app_log().parent_path()));
    struct stat info {};
    ASSERT_EQ(::stat(paths.data.c_str(), &info), 0);
    // The mask drops the file type bits, leaving the permissions: full access for the owner and
    // none for others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(AppPaths, EnsureNamesTheFolderItCannotMake) {
    TempDir temp;
    // The data folder is made beforehand so that a plain file can take the name of the tessdata
    // folder and block its creation.
    std::filesystem::create_directories(temp.path() / "data");
    { std::ofstream(temp.path() / "data" / "tessdata") << "a file"; }
    AppPaths paths = AppPaths::rooted(temp.path() / "data", temp.path() / "config", temp.path() / "cache");
    auto made = paths.ensure();
    ASSERT_FALSE(made.has_value());
    // as_io gives null for other kinds of error, so it is checked before the path is read through
    // it.
    ASSERT_NE(made.error().as_io(), nullptr);
    EXPECT_EQ(made.error().as_io()->path, paths.tessdata());
}

TEST(AppPaths, DiscoverFollowsXdgAndFailsWithoutAHome) {
    ::setenv("XDG_DATA_HOME", "/x/data", 1);
    ::setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
    ::unsetenv("XDG_CACHE_HOME");
    ::setenv("HOME", "/home/u", 1);
    ::setenv("RAVILO_RESOURCES", "/res", 1);
    auto found = AppPaths::discover();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->data, path("/x/data/ravilo-rovidiz"));
    // A relative XDG_CONFIG_HOME is ignored, so the path comes from HOME, as it does for the
    // cache, whose variable is unset.
    EXPECT_EQ(found->config, path("/home/u/.config/ravilo-rovidiz"));
    EXPECT_EQ(found->cache, path("/home/u/.cache/ravilo-rovidiz"));
    EXPECT_EQ(found->resources, path("/res"));

    ::unsetenv("RAVILO_RESOURCES");
    EXPECT_TRUE(AppPaths::discover()->resources.is_absolute());

    ::unsetenv("HOME");
    // XDG_DATA_HOME is still set here, yet discovery fails as a whole, since the config and cache
    // folders have no home to start from.
    auto lost = AppPaths::discover();
    ASSERT_FALSE(lost.has_value());
    EXPECT_EQ(lost.error().text(), "configuration error: cannot resolve user directories");
}

TEST(AppPaths, FallbackRootIsPrivateAndNeverSomeoneElses) {
    TempDir temp;
    ::setenv("TMPDIR", temp.path().c_str(), 1);
    auto first = AppPaths::fallback();
    ASSERT_TRUE(first.has_value());
    const path root = temp.path() / "ravilo-desktop";
    EXPECT_EQ(first->data, root / "data");
    EXPECT_EQ(first->resources, root / "data" / "resources");
    // A second call reuses the folder made by the first, as long as it is still private.
    EXPECT_EQ(AppPaths::fallback()->data, root / "data");

    // A folder open to others is passed over for a fresh private one.
    std::filesystem::permissions(root, std::filesystem::perms::all);
    auto second = AppPaths::fallback();
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(second->data, root / "data");
    struct stat info {};
    // The parent of data is the fallback root itself, so this checks the mode of the newly chosen
    // folder.
    ASSERT_EQ(::stat(second->data.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ::unsetenv("TMPDIR");
}

TEST(FreeSpace, WalksUpToAnExistingAncestor) {
    TempDir temp;
    auto here = core::disk::free_space(temp.path());
    ASSERT_TRUE(here.has_value());
    EXPECT_GT(*here, 0u);
    // None of the last three names exists, so the answer comes from the temporary directory above
    // them.
    EXPECT_TRUE(core::disk::free_space(temp.path() / "not" / "yet" / "file.bin").has_value());
    EXPECT_FALSE(core::disk::free_space("").has_value());
    // An empty path, or a relative one whose first folder is missing, offers no existing ancestor
    // and gives an error, not the space of the working directory.
    EXPECT_FALSE(core::disk::free_space("no-such-relative-folder/x").has_value());
}

} // namespace
