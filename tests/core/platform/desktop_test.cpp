/*
 * Exercises program lookup, detached processes and the locale name against the real system. The
 * lookup tests fill two temporary folders with files of chosen modes and point PATH at them. The
 * environment belongs to the whole process, so each test that changes it also restores it, and
 * none of them may run beside other threads that read it.
 */
#include "core/platform/desktop.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/platform/temp_dir.hpp"

namespace core::platform {
namespace {

namespace fs = std::filesystem;

// The mode is set by chmod after writing, since the mode of a newly created file depends on the
// umask. A failing ASSERT leaves only this helper; the calling test goes on.
void write_script(const fs::path& path, const char* text, mode_t mode) {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
    ::chmod(path.c_str(), mode);
}

class PathVariable {
public:
    explicit PathVariable(const std::string& value) : m_old(std::getenv("PATH") ? std::getenv("PATH") : "") {
        ::setenv("PATH", value.c_str(), 1);
    }
    ~PathVariable() { ::setenv("PATH", m_old.c_str(), 1); }

private:
    // A copy, because setenv may invalidate the pointer that getenv returned.
    std::string m_old;
};

// The first folder holds two decoys: a tool without execute permission and a directory that has
// it. Both must be passed over in favour of the second folder. PATH also starts with a dot, a
// relative name and an empty entry, none of which is an absolute folder.
TEST(FindProgram, OnlyExecutableFilesInAbsoluteFolders) {
    auto a = TempDir::create("ravilo-find-").value();
    auto b = TempDir::create("ravilo-find-").value();
    write_script(a.path() / "tool", "#!/bin/sh\n", 0644); // not executable
    fs::create_directory(a.path() / "dir-tool");
    ::chmod((a.path() / "dir-tool").c_str(), 0755);
    write_script(b.path() / "tool", "#!/bin/sh\n", 0755);
    write_script(b.path() / "dir-tool", "#!/bin/sh\n", 0755);
    PathVariable path(fmt::format(".:relative::{}:{}", a.path().string(), b.path().string()));
    EXPECT_EQ(find_program("tool"), b.path() / "tool");
    EXPECT_EQ(find_program("dir-tool"), b.path() / "dir-tool");
    EXPECT_EQ(find_program("absent"), std::nullopt);
    EXPECT_EQ(find_program("../tool"), std::nullopt);
    EXPECT_EQ(find_program(""), std::nullopt);
}

// An earlier folder wins over an earlier name; a plain file counts only when
// the caller asks for no more than a regular file.
TEST(FindOnPath, FoldersFirstThenNames) {
    auto a = TempDir::create("ravilo-find-").value();
    auto b = TempDir::create("ravilo-find-").value();
    write_script(a.path() / "second", "", 0644);
    write_script(b.path() / "first", "", 0755);
    PathVariable path(fmt::format("relative:{}:{}", a.path().string(), b.path().string()));
    constexpr std::string_view names[] = {"first", "second"};
    EXPECT_EQ(find_on_path(names, PathFile::Regular), a.path() / "second");
    // The file called second is in the earlier folder but has mode 0644, so asking for an
    // executable moves the search on to the next folder.
    EXPECT_EQ(find_on_path(names, PathFile::Executable), b.path() / "first");
    EXPECT_EQ(find_on_path({}, PathFile::Regular), std::nullopt);
}

TEST(SpawnDetached, ReturnsAtOnceAndReapsTheChild) {
    // -100 lies outside the exit codes 0 to 255, so it means that no status has arrived yet. The
    // variable is atomic because the callback may run on another thread while this one polls.
    std::atomic<int> code{-100};
    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(spawn_detached({"/bin/sh", {"-c", "sleep 0.3; exit 7"}},
                               [&](ExitStatus status) { code = status.code; }));
    // The limit is below the child's own sleep of 300 ms, so a call that waited for the child
    // would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(250));
    for (int i = 0; i < 300 && code == -100; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(code, 7);
    // Reaped by the runtime: no child of ours is left to wait for.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_FALSE(spawn_detached({"/no/such/program", {}}));
}

TEST(LocaleName, FirstSetVariableWins) {
    struct Saved {
        const char* name;
        std::string value;
        bool set;
    };
    // The set flag tells an unset variable from an empty one, so each can be put back as it was.
    // The values are copied before setenv touches them.
    std::vector<Saved> saved;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        saved.push_back({name, v ? v : "", v != nullptr});
    }
    ::setenv("LC_ALL", "", 1);
    ::setenv("LC_MESSAGES", "kaa_UZ", 1);
    ::setenv("LANG", "ru_RU.UTF-8", 1);
    // LC_ALL is set but empty, which counts as unset, so the next variable decides.
    EXPECT_EQ(locale_name(), "kaa_UZ");
    ::unsetenv("LC_MESSAGES");
    EXPECT_EQ(locale_name(), "ru_RU.UTF-8");
    ::unsetenv("LANG");
    ::unsetenv("LC_ALL");
    EXPECT_EQ(locale_name(), std::nullopt);
    // The checks above use EXPECT, which carries on after a failure, so this restoring loop is
    // still reached.
    for (const auto& s : saved)
        s.set ? ::setenv(s.name, s.value.c_str(), 1) : ::unsetenv(s.name);
}

} // namespace
} // namespace core::platform
