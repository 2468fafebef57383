#include "app/recovery/autosave.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <random>

#include <fmt/format.h>
#include <thread>

extern char** environ;

#include "core/docx/docx.hpp"
#include "core/runtime/runtime.hpp"
#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace app::recovery;
using Clock = Autosave::Clock;
using namespace std::chrono_literals;

std::vector<std::byte> docx_of(const std::string& text) {
    const auto doc = core::document::Document::from_paragraphs({core::document::Paragraph::plain(text)});
    return core::document::docx::write(doc).value();
}

std::string text_of_docx(std::span<const std::byte> bytes) {
    auto doc = core::document::docx::read(bytes);
    return doc ? doc->plain_text() : std::string("<unreadable>");
}

void write_text(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string manifest_text(std::string_view session, std::uint64_t saved_at, std::string_view extra = "") {
    return fmt::format("key = \"/d/plan.odt\"\nname = \"plan.odt\"\noriginal = \"/d/plan.odt\"\nextension = \"docx\"\n"
                       "saved_at = {}\napp_version = \"0.2.14\"\nsession = \"{}\"\n{}",
                       saved_at, session, extra);
}

TEST(Fnv1a, PublishedValues) {
    EXPECT_EQ(fnv1a(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(hex16(fnv1a("")), "cbf29ce484222325");
    EXPECT_EQ(fnv1a("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(fnv1a("foobar"), 0x85944171f73967e8ull);
}

struct AutosaveFixture {
    test_support::TempDir dir;
    fs::path document = dir / "docs" / "Report.docx";
    Autosave autosave{dir / "data", RecoveryDoc::for_path(document, "docx")};
    std::string text = "Birinchi jumla.";
    int serialised = 0;
    Autosave::Serialiser serialise = [this]() -> core::Result<std::vector<std::byte>> {
        ++serialised;
        return docx_of(text);
    };
    Clock::time_point t0 = Clock::time_point() + 1000s;

    fs::path bin() const { return autosave.dir() / (autosave.file_stem() + ".bin"); }
    fs::path toml() const { return autosave.dir() / (autosave.file_stem() + ".toml"); }
};

TEST(Autosave, WritesThirtySecondsAfterTheDocumentTurnedDirtyAndOnlyChangedBytes) {
    AutosaveFixture f;
    EXPECT_FALSE(f.autosave.tick(f.t0, true, f.serialise).value());
    EXPECT_FALSE(f.autosave.tick(f.t0 + 29900ms, true, f.serialise).value());
    EXPECT_EQ(f.serialised, 0);
    EXPECT_FALSE(fs::exists(f.bin()));
    EXPECT_TRUE(f.autosave.tick(f.t0 + 30s, true, f.serialise).value());
    EXPECT_EQ(text_of_docx(core::document::read_file(f.bin()).value()), f.text);
    const auto manifest = load(f.toml());
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->name, "Report.docx");
    EXPECT_EQ(manifest->session, session_id());
    EXPECT_EQ(manifest->original, f.document);
    // Unchanged: serialised again after another interval, not written.
    fs::remove(f.bin());
    EXPECT_FALSE(f.autosave.tick(f.t0 + 59s, true, f.serialise).value());
    EXPECT_FALSE(f.autosave.tick(f.t0 + 60s, true, f.serialise).value());
    EXPECT_EQ(f.serialised, 2);
    EXPECT_FALSE(fs::exists(f.bin()));
    f.text = "Ikkinchi jumla.";
    EXPECT_TRUE(f.autosave.tick(f.t0 + 90s, true, f.serialise).value());
    EXPECT_EQ(text_of_docx(core::document::read_file(f.bin()).value()), f.text);
}

TEST(Autosave, AFailingSerialiserIsTriedAgainOnlyAfterTheInterval) {
    AutosaveFixture f;
    int calls = 0;
    const Autosave::Serialiser failing = [&]() -> core::Result<std::vector<std::byte>> {
        ++calls;
        return core::fail(core::CoreError::convert("no workbook"));
    };
    (void)f.autosave.tick(f.t0, true, failing);
    const auto first = f.autosave.tick(f.t0 + 30s, true, failing);
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().text(), "conversion error: no workbook");
    EXPECT_TRUE(f.autosave.tick(f.t0 + 59s, true, failing).value() == false);
    EXPECT_EQ(calls, 1);
}

TEST(Autosave, DiscardDeletesBothFilesAndStartsANewWait) {
    AutosaveFixture f;
    (void)f.autosave.tick(f.t0, true, f.serialise);
    ASSERT_TRUE(f.autosave.tick(f.t0 + 30s, true, f.serialise).value());
    f.autosave.discard();
    EXPECT_FALSE(fs::exists(f.bin()));
    EXPECT_FALSE(fs::exists(f.toml()));
    f.autosave.discard(); // nothing left: no error
    EXPECT_FALSE(f.autosave.tick(f.t0 + 31s, true, f.serialise).value());
    EXPECT_TRUE(f.autosave.tick(f.t0 + 61s, true, f.serialise).value());
    // A clean frame resets the dirty time too.
    EXPECT_FALSE(f.autosave.tick(f.t0 + 62s, false, f.serialise).value());
}

TEST(Autosave, ARunNeverWritesOverAnEarlierRunsCopyOfTheSameDocument) {
    AutosaveFixture f;
    const fs::path earlier = f.autosave.dir() / (hex16(fnv1a(f.document.string())) + "-0000000000000001.toml");
    write_text(earlier, manifest_text("1-1", 100));
    write_text(fs::path(earlier).replace_extension(".bin"), "earlier");
    (void)f.autosave.tick(f.t0, true, f.serialise);
    ASSERT_TRUE(f.autosave.tick(f.t0 + 30s, true, f.serialise).value());
    EXPECT_EQ(test_support::read_file(fs::path(earlier).replace_extension(".bin")), "earlier");
    end_session(f.dir / "data");
    EXPECT_FALSE(fs::exists(f.toml())) << "this run's copy goes at a confirmed quit";
    EXPECT_TRUE(fs::exists(earlier)) << "the earlier run's stays";
}

TEST(Recovery, RestoreWritesBesideTheOriginalThenTheNextNameAndOpensEqual) {
    test_support::TempDir dir;
    const fs::path original = dir / "docs" / "plan.odt";
    write_text(original, "original bytes");
    for (const char* expected : {"plan (recovered).docx", "plan (recovered 2).docx"}) {
        Autosave autosave(dir / "data", RecoveryDoc::for_path(original, "docx"));
        ASSERT_TRUE(autosave.write(docx_of("Typed text")));
        const auto entries = pending_at(dir / "data", WallClock::now());
        ASSERT_EQ(entries.size(), 1u);
        const fs::path restored = entries[0].restore(restore_dir(dir / "data"), "recovered").value();
        EXPECT_EQ(restored, dir / "docs" / expected);
        EXPECT_EQ(text_of_docx(core::document::read_file(restored).value()), "Typed text");
        EXPECT_TRUE(pending_at(dir / "data", WallClock::now()).empty()) << "the copy went";
    }
    EXPECT_EQ(test_support::read_file(original), "original bytes");
}

TEST(Recovery, AnUntitledCopyGoesToTheRecoveredFolderWithACleanName) {
    test_support::TempDir dir;
    Autosave autosave(dir / "data", RecoveryDoc::untitled("untitled-docx", "a:b ", "docx"));
    ASSERT_TRUE(autosave.write(docx_of("x")));
    const auto entries = pending_at(dir / "data", WallClock::now());
    ASSERT_EQ(entries.size(), 1u);
    const fs::path restored = entries[0].restore(dir / "data" / "recovered", "recovered").value();
    EXPECT_EQ(restored, dir / "data" / "recovered" / "a_b (recovered).docx");
}

struct StemCase {
    const char* label;
    const char* name;
    std::optional<fs::path> original;
    const char* stem;
};

const StemCase stem_cases[] = {
    {"colon_and_trailing_space", "a:b ", std::nullopt, "a_b"},
    {"only_spaces", "   ", std::nullopt, "FILESTEM"},
    {"original_wins", "Untitled", fs::path("/d/Hisobot.xlsx"), "Hisobot"},
    {"controls_and_quotes", "x\x01y\"z|w", std::nullopt, "x_y_z_w"},
};

class Stem : public testing::TestWithParam<StemCase> {};

TEST_P(Stem, KeepsOnlyWhatAFileNameMayHold) {
    RecoveryEntry entry;
    entry.file_stem = "FILESTEM";
    entry.name = GetParam().name;
    entry.original = GetParam().original;
    EXPECT_EQ(entry.stem(), GetParam().stem);
}

INSTANTIATE_TEST_SUITE_P(Recovery, Stem, testing::ValuesIn(stem_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Recovery, WriteUniqueTriesAThousandNames) {
    test_support::TempDir dir;
    const std::byte one[] = {std::byte{1}};
    EXPECT_EQ(write_unique(dir.path(), "R", "s", "", one).value(), dir / "R (s)");
    for (int n = 2; n <= 1000; ++n)
        write_text(dir / fmt::format("R (s {})", n), "");
    const auto full = write_unique(dir.path(), "R", "s", "", one);
    ASSERT_FALSE(full);
}

TEST(Recovery, WriteUniqueLeavesNoPartialCopyWhenTheWriteFails) {
    test_support::TempDir dir;
    const std::string text(4096, 'x');
    const auto bytes = std::as_bytes(std::span(text.data(), text.size()));
    // Past the size a process may write, every write fails.
    rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto written = write_unique(dir.path(), "R", "s", "docx", bytes);
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(written);
    EXPECT_TRUE(fs::is_empty(dir.path())) << "a partial copy was left";
}

struct ManifestCase {
    const char* label;
    std::string text;
    std::int64_t age_seconds; // saved this long before now
    bool listed;
    bool kept_on_disk;
};

// The files' own times are now: stray files stay young.
const std::uint64_t now_seconds = static_cast<std::uint64_t>(
    std::chrono::duration_cast<std::chrono::seconds>(WallClock::now().time_since_epoch()).count());

const ManifestCase manifest_cases[] = {
    {"plain", manifest_text("s", now_seconds - 60), 60, true, true},
    {"extra_key", manifest_text("s", now_seconds - 60, "colour = \"blue\"\n"), 60, true, true},
    {"no_original",
     fmt::format("key = \"k\"\nname = \"n\"\nextension = \"docx\"\nsaved_at = {}\napp_version = \"v\"\n"
                 "session = \"s\"\n", now_seconds - 1000),
     1000, true, true},
    {"missing_session", "key = \"k\"\nname = \"n\"\nextension = \"docx\"\nsaved_at = 1\napp_version = \"v\"\n", 0, false, true},
    {"duplicated_key", manifest_text("s", now_seconds - 60, "name = \"again\"\n"), 60, false, true},
    {"wrong_type", "key = 1\nname = \"n\"\nextension = \"docx\"\nsaved_at = 1\napp_version = \"v\"\nsession = \"s\"\n", 0,
     false, true},
    {"in_the_future", manifest_text("s", now_seconds + 86400), -86400, true, true},
    {"exactly_14_days", manifest_text("s", now_seconds - 1209600), 1209600, true, true},
    {"a_second_older", manifest_text("s", now_seconds - 1209601), 1209601, false, false},
    {"u64_max", manifest_text("s", 0).replace(manifest_text("s", 0).find("saved_at = 0"), 12,
                                              "saved_at = 18446744073709551615"), 0, false, true},
    {"i64_max", manifest_text("s", 9223372036854775807ull), 0, false, true},
};

class Manifests : public testing::TestWithParam<ManifestCase> {};

TEST_P(Manifests, LoadOrExpireAsTheirAgeSays) {
    test_support::TempDir dir;
    const fs::path folder = recovery_dir(dir / "data");
    write_text(folder / "0123456789abcdef.toml", GetParam().text);
    write_text(folder / "0123456789abcdef.bin", "bytes");
    const auto now = WallClock::time_point(std::chrono::seconds(now_seconds));
    const auto listed = pending_at(dir / "data", now);
    EXPECT_EQ(listed.size(), GetParam().listed ? 1u : 0u);
    EXPECT_EQ(fs::exists(folder / "0123456789abcdef.toml"), GetParam().kept_on_disk);
    EXPECT_EQ(fs::exists(folder / "0123456789abcdef.bin"), GetParam().kept_on_disk);
}

INSTANTIATE_TEST_SUITE_P(Recovery, Manifests, testing::ValuesIn(manifest_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Recovery, StrayFilesGoOnceTheyAreOlderThanFourteenDays) {
    test_support::TempDir dir;
    const fs::path folder = recovery_dir(dir / "data");
    write_text(folder / "old.tmp", "x");
    write_text(folder / "young.tmp", "x");
    write_text(folder / "broken.toml", "not toml [");
    const auto now = WallClock::now();
    fs::last_write_time(folder / "old.tmp", fs::file_time_type::clock::now() - 15 * 24h);
    fs::last_write_time(folder / "broken.toml", fs::file_time_type::clock::now() - 15 * 24h);
    EXPECT_TRUE(pending_at(dir / "data", now).empty());
    EXPECT_FALSE(fs::exists(folder / "old.tmp"));
    EXPECT_FALSE(fs::exists(folder / "broken.toml"));
    EXPECT_TRUE(fs::exists(folder / "young.tmp"));
}

TEST(Recovery, PendingListsNewestFirstAndLeavesOutThisRun) {
    test_support::TempDir dir;
    const fs::path folder = recovery_dir(dir / "data");
    const std::uint64_t now = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(WallClock::now().time_since_epoch()).count());
    write_text(folder / "a.toml", manifest_text("other", now - 50));
    write_text(folder / "b.toml", manifest_text("other", now - 10));
    write_text(folder / "c.toml", manifest_text(session_id(), now - 5));
    for (const char* bin : {"a.bin", "b.bin", "c.bin"})
        write_text(folder / bin, "x");
    const auto entries = pending(dir / "data");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].file_stem, "b");
    EXPECT_EQ(entries[1].file_stem, "a");
}

// The recovery folder is the program's own: a manifest or copy that is a
// link is read through it by no listing and no restore (the file it names,
// elsewhere, is left alone), nor is a copy larger than a file read here may be.
struct ForeignCase {
    const char* label;
    void (*plant)(const fs::path& folder, const fs::path& elsewhere); // after the copy was listed
    bool listed;
    bool copy_read; // by an entry listed before
};

void link_manifest(const fs::path& folder, const fs::path& elsewhere) {
    fs::rename(folder / "0123456789abcdef.toml", elsewhere / "manifest.toml");
    fs::create_symlink(elsewhere / "manifest.toml", folder / "0123456789abcdef.toml");
}
void link_copy(const fs::path& folder, const fs::path& elsewhere) {
    fs::rename(folder / "0123456789abcdef.bin", elsewhere / "secret.docx");
    fs::create_symlink(elsewhere / "secret.docx", folder / "0123456789abcdef.bin");
}
void oversized_copy(const fs::path& folder, const fs::path&) {
    // Sparse: no disk is used, and a reader that reads it whole holds 2 GiB.
    fs::resize_file(folder / "0123456789abcdef.bin", (std::uintmax_t{2} << 30) + 1);
}
void oversized_manifest(const fs::path& folder, const fs::path&) {
    std::ofstream(folder / "0123456789abcdef.toml", std::ios::app) << "# " << std::string(std::size_t{1} << 20, 'x') << "\n";
}

const ForeignCase foreign_cases[] = {
    {"linked_manifest", link_manifest, false, true},
    {"linked_copy", link_copy, false, false},
    {"oversized_copy", oversized_copy, true, false},
    {"oversized_manifest", oversized_manifest, false, true},
};

class ForeignFiles : public testing::TestWithParam<ForeignCase> {};

TEST_P(ForeignFiles, AreNeitherListedNorRestored) {
    test_support::TempDir dir;
    const fs::path folder = recovery_dir(dir / "data");
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(elsewhere);
    write_text(folder / "0123456789abcdef.toml", manifest_text("other", now_seconds - 60));
    write_text(folder / "0123456789abcdef.bin", "the copy");
    const auto before = pending_at(dir / "data", WallClock::now());
    ASSERT_EQ(before.size(), 1u);
    GetParam().plant(folder, elsewhere);
    const auto after = pending_at(dir / "data", WallClock::now());
    EXPECT_EQ(after.size(), GetParam().listed ? 1u : 0u);
    // A copy listed before the file was swapped is not read through it either.
    EXPECT_EQ(before[0].bytes().has_value(), GetParam().copy_read);
    if (!GetParam().copy_read) {
        EXPECT_FALSE(before[0].restore(dir / "restored", "recovered"));
        EXPECT_FALSE(fs::exists(dir / "restored"));
    }
    for (const auto& kept : fs::directory_iterator(elsewhere))
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(kept.path()))) << kept.path();
}

INSTANTIATE_TEST_SUITE_P(Recovery, ForeignFiles, testing::ValuesIn(foreign_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// Kills a writer at random moments: the copy on disk is always a whole DOCX,
// and the document itself is never touched.
TEST(Autosave, AKilledWriterLeavesTheOldOrTheNewWholeCopy) {
    test_support::TempDir dir;
    const fs::path document = dir / "docs" / "Report.docx";
    write_text(document, "the user's own file");
    std::mt19937 random(74);
    for (int run = 0; run < 12; ++run) {
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const std::string data = (dir / "data").string();
        const std::string doc = document.string();
        char* argv[] = {const_cast<char*>(AUTOSAVE_CHILD_PATH), const_cast<char*>(data.c_str()),
                        const_cast<char*>(doc.c_str()), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, AUTOSAVE_CHILD_PATH, &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        char ready[6] = {};
        ASSERT_EQ(::read(out[0], ready, 6), 6);
        ::close(out[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 60000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        for (const RecoveryEntry& entry : pending_at(dir / "data", WallClock::now())) {
            const std::string text = text_of_docx(entry.bytes().value());
            EXPECT_TRUE(text.starts_with("version ")) << "run " << run << ": " << text.substr(0, 40);
        }
    }
    EXPECT_EQ(test_support::read_file(document), "the user's own file");
}

} // namespace

namespace {

TEST(Autosave, SaysWhenTheNextCopyIsDueAndWritesAtOnceWhenFlushed) {
    AutosaveFixture f;
    EXPECT_FALSE(f.autosave.due_at());
    EXPECT_FALSE(f.autosave.tick(f.t0, true, f.serialise).value());
    EXPECT_EQ(f.autosave.due_at(), f.t0 + 30s);
    // The program is ending: the copy is written now, not in 25 seconds.
    EXPECT_TRUE(f.autosave.flush(f.t0 + 5s, f.serialise).value());
    EXPECT_EQ(text_of_docx(core::document::read_file(f.bin()).value()), f.text);
    EXPECT_FALSE(f.autosave.flush(f.t0 + 6s, f.serialise).value()) << "the same bytes are not written again";
    EXPECT_EQ(f.autosave.due_at(), f.t0 + 36s);
    f.text = "Ikkinchi jumla.";
    EXPECT_TRUE(f.autosave.flush(f.t0 + 7s, f.serialise).value());
    EXPECT_EQ(text_of_docx(core::document::read_file(f.bin()).value()), f.text);
    f.autosave.discard();
    EXPECT_FALSE(f.autosave.due_at());
}

} // namespace

namespace {

// A tick whose due attempt runs on the blocking pool, as a workbook's does,
// with the outcome taken by the ticks after it at the same instant.
core::Result<bool> tick_aside(Autosave& autosave, Clock::time_point now, bool dirty,
                              const Autosave::Serialiser& serialise) {
    auto& pool = core::runtime::Runtime::shared().blocking_pool();
    auto ticked = autosave.tick_aside(now, dirty, serialise, pool);
    while (autosave.attempt_running()) {
        std::this_thread::sleep_for(1ms);
        ticked = autosave.tick_aside(now, dirty, serialise, pool);
    }
    return ticked;
}

using Tick = core::Result<bool> (*)(Autosave&, Clock::time_point, bool, const Autosave::Serialiser&);
core::Result<bool> tick_inline(Autosave& autosave, Clock::time_point now, bool dirty,
                               const Autosave::Serialiser& serialise) {
    return autosave.tick(now, dirty, serialise);
}

// The manifest without its wall-clock time of writing.
std::string timeless(const fs::path& manifest) {
    std::string kept;
    std::istringstream lines(test_support::read_file(manifest));
    for (std::string line; std::getline(lines, line);)
        if (!line.starts_with("saved_at"))
            kept += line + "\n";
    return kept;
}

TEST(Autosave, AnAttemptOnThePoolWritesWhatAnInlineOneWritesWhenItWould) {
    test_support::TempDir dir;
    const RecoveryDoc doc = RecoveryDoc::for_path("/d/Hisobot.xlsx", "xlsx");
    Autosave inline_saver(dir / "inline", doc), aside_saver(dir / "aside", doc);
    std::string text = "Birinchi jumla.";
    int serialised = 0;
    const Autosave::Serialiser serialise = [&]() -> core::Result<std::vector<std::byte>> {
        ++serialised;
        return docx_of(text);
    };
    const Clock::time_point t0 = Clock::time_point() + 1000s;
    const struct {
        std::chrono::milliseconds at;
        const char* text;
        bool written;
    } ticks[] = {{0ms, "Birinchi jumla.", false},  {29900ms, "Birinchi jumla.", false},
                 {30000ms, "Birinchi jumla.", true}, {59000ms, "Ikkinchi jumla.", false},
                 {60000ms, "Birinchi jumla.", false}, {90000ms, "Ikkinchi jumla.", true}};
    for (const auto& tick : ticks) {
        text = tick.text;
        serialised = 0;
        EXPECT_EQ(inline_saver.tick(t0 + tick.at, true, serialise).value(), tick.written) << tick.at.count();
        const int inline_calls = std::exchange(serialised, 0);
        EXPECT_EQ(tick_aside(aside_saver, t0 + tick.at, true, serialise).value(), tick.written) << tick.at.count();
        EXPECT_EQ(serialised, inline_calls) << tick.at.count();
        const fs::path inline_bin = inline_saver.dir() / (inline_saver.file_stem() + ".bin");
        const fs::path aside_bin = aside_saver.dir() / (aside_saver.file_stem() + ".bin");
        ASSERT_EQ(fs::exists(aside_bin), fs::exists(inline_bin)) << tick.at.count();
        if (!fs::exists(inline_bin))
            continue;
        EXPECT_EQ(test_support::read_file(aside_bin), test_support::read_file(inline_bin)) << tick.at.count();
        EXPECT_EQ(timeless(fs::path(aside_bin).replace_extension("toml")),
                  timeless(fs::path(inline_bin).replace_extension("toml")));
    }
}

struct FailureCase {
    const char* label;
    // Makes the attempts fail; the data folder is given.
    void (*arrange)(const fs::path& data);
    bool serialiser_fails;
};

const FailureCase failure_cases[] = {
    {"serialiser", [](const fs::path&) {}, true},
    // A file where the recovery folder goes.
    {"folder", [](const fs::path& data) { write_text(recovery_dir(data), "in the way"); }, false},
};

class AttemptFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(AttemptFailures, AreReportedOnceAndTriedAgainAfterTheIntervalOnThePoolAsInline) {
    std::vector<std::string> texts;
    for (const Tick tick : {Tick(tick_inline), Tick(tick_aside)}) {
        AutosaveFixture f;
        GetParam().arrange(f.dir / "data");
        const Autosave::Serialiser serialise = [&]() -> core::Result<std::vector<std::byte>> {
            ++f.serialised;
            if (GetParam().serialiser_fails)
                return core::fail(core::CoreError::convert("no workbook"));
            return docx_of(f.text);
        };
        EXPECT_FALSE(tick(f.autosave, f.t0, true, serialise).value());
        const auto first = tick(f.autosave, f.t0 + 30s, true, serialise);
        ASSERT_FALSE(first);
        // The same text but for the test's own folder.
        std::string text = first.error().text();
        const std::string folder = f.dir.path().string();
        if (const auto at = text.find(folder); at != std::string::npos)
            text.replace(at, folder.size(), "<dir>");
        texts.push_back(std::move(text));
        EXPECT_FALSE(tick(f.autosave, f.t0 + 59s, true, serialise).value());
        EXPECT_EQ(f.serialised, 1);
        EXPECT_FALSE(tick(f.autosave, f.t0 + 60s, true, serialise)) << "tried again an interval later";
        EXPECT_EQ(f.serialised, 2);
        EXPECT_FALSE(fs::exists(f.bin()));
    }
    EXPECT_EQ(texts[1], texts[0]);
    if (GetParam().serialiser_fails) {
        EXPECT_EQ(texts[0], "conversion error: no workbook");
    }
}

INSTANTIATE_TEST_SUITE_P(Autosave, AttemptFailures, testing::ValuesIn(failure_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// A save or close while the attempt still runs must not find the copy
// written again after it deleted it.
TEST(Autosave, DiscardWaitsForTheAttemptOnThePool) {
    AutosaveFixture f;
    const Autosave::Serialiser slow = [&]() -> core::Result<std::vector<std::byte>> {
        std::this_thread::sleep_for(200ms);
        return docx_of(f.text);
    };
    auto& pool = core::runtime::Runtime::shared().blocking_pool();
    EXPECT_FALSE(f.autosave.tick_aside(f.t0, true, slow, pool).value());
    EXPECT_FALSE(f.autosave.tick_aside(f.t0 + 30s, true, slow, pool).value());
    ASSERT_TRUE(f.autosave.attempt_running());
    f.autosave.discard();
    EXPECT_FALSE(f.autosave.attempt_running());
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(fs::exists(f.bin()));
    EXPECT_FALSE(fs::exists(f.toml()));
    // The program is ending: a flush takes the running attempt first.
    EXPECT_FALSE(f.autosave.tick_aside(f.t0 + 40s, true, slow, pool).value());
    EXPECT_FALSE(f.autosave.tick_aside(f.t0 + 70s, true, slow, pool).value());
    EXPECT_FALSE(f.autosave.flush(f.t0 + 71s, slow).value()) << "the bytes the attempt wrote";
    EXPECT_EQ(text_of_docx(core::document::read_file(f.bin()).value()), f.text);
}

} // namespace
