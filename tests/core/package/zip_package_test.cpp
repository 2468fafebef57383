/*
 * Takes packages through their whole life: open from bytes or start empty, put and remove entries,
 * then finish into new zip bytes, which are opened again or examined with outside zip tools. Edits
 * stay pending in the package and win over archived entries when names are listed or read; finish
 * consumes the package. Entries left alone must come out as they were stored. The remaining tests
 * cover refusals: escaping names and bytes that are no zip fail at open, while excessive or false
 * sizes fail when the entry is read.
 */
#include "core/package/zip_package.hpp"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "tests/support/files.hpp"
#include "tests/support/office_package.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace core::document::package {
namespace {

using test_support::read_file;
using test_support::stored_entries;
using test_support::zipinfo_fields;
using test_support::run_in;
using test_support::TempDir;
using test_support::write_file;

// Uses EXPECT because the fatal ASSERT forms work only in functions returning void; after a
// failure the caller goes on with an empty string. Package itself writes the archive, so tests
// built on this depend on finish as well as on open.
std::string build_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
    Package package;
    for (const auto& [name, bytes] : entries)
        package.put(name, bytes);
    auto bytes = std::move(package).finish();
    EXPECT_TRUE(bytes) << bytes.error().text();
    return bytes ? *bytes : std::string{};
}

Package opened(std::string_view bytes) {
    auto package = Package::open(bytes);
    EXPECT_TRUE(package) << package.error().text();
    return package ? std::move(*package) : Package{};
}

// The result has two layers: the outer one tells whether the read worked, the inner one whether
// the entry exists. Either way of having no bytes gives the marker text, but only a failed read is
// also reported as a test failure.
std::string read_entry(const Package& package, std::string_view name) {
    auto bytes = package.read(name);
    EXPECT_TRUE(bytes) << bytes.error().text();
    return bytes && *bytes ? **bytes : "<absent>";
}

std::string error_text(const CoreError& error) { return *error.as_text(); }

struct Step {
    enum Kind { Put, Remove } kind;
    std::string name;
    std::string bytes;
};

struct OrderCase {
    const char* label;
    std::vector<Step> steps;
    std::vector<std::string> names; // after the steps, and in the finished zip
};

// The cases start from a.xml, b.xml and c.xml. An archived name keeps its place even when it is
// removed and put again. New names follow in the order of their first put, so z, m, z gives z
// before m, with the later bytes for z.
const OrderCase order_cases[] = {
    {"untouched", {}, {"a.xml", "b.xml", "c.xml"}},
    {"replace_keeps_place", {{Step::Put, "b.xml", "B2"}}, {"a.xml", "b.xml", "c.xml"}},
    {"remove_then_put_keeps_place", {{Step::Remove, "a.xml", ""}, {Step::Put, "a.xml", "A2"}}, {"a.xml", "b.xml", "c.xml"}},
    {"remove_archived", {{Step::Remove, "b.xml", ""}}, {"a.xml", "c.xml"}},
    {"added_follow_in_first_put_order",
     {{Step::Put, "z.xml", "1"}, {Step::Put, "m.xml", "2"}, {Step::Put, "z.xml", "3"}},
     {"a.xml", "b.xml", "c.xml", "z.xml", "m.xml"}},
    {"added_then_removed", {{Step::Put, "n.xml", "x"}, {Step::Remove, "n.xml", ""}}, {"a.xml", "b.xml", "c.xml"}},
};

class PackageOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(PackageOrder, NamesAndFinishedZipFollowArchiveThenAddedOrder) {
    auto package = opened(build_zip({{"a.xml", "A"}, {"b.xml", "B"}, {"c.xml", "C"}}));
    // Mirrors the contents step by step. The map sorts by name, so it says nothing about order,
    // which is checked through names instead.
    std::map<std::string, std::string> expected{{"a.xml", "A"}, {"b.xml", "B"}, {"c.xml", "C"}};
    for (const auto& step : GetParam().steps) {
        if (step.kind == Step::Put) {
            package.put(step.name, step.bytes);
            expected[step.name] = step.bytes;
        } else {
            package.remove(step.name);
            expected.erase(step.name);
        }
    }
    EXPECT_EQ(package.names(), GetParam().names);
    for (const auto& [name, bytes] : expected) {
        EXPECT_TRUE(package.contains(name));
        EXPECT_EQ(read_entry(package, name), bytes);
    }
    auto finished = std::move(package).finish();
    ASSERT_TRUE(finished) << finished.error().text();
    // Checked again after reopening, because the package can answer from its pending edits while
    // the zip shows what was really written.
    auto reopened = opened(*finished);
    EXPECT_EQ(reopened.names(), GetParam().names);
    for (const auto& [name, bytes] : expected)
        EXPECT_EQ(read_entry(reopened, name), bytes);
}

INSTANTIATE_TEST_SUITE_P(Package, PackageOrder, testing::ValuesIn(order_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Package, RemovedEntryIsAbsent) {
    auto package = opened(build_zip({{"a.xml", "A"}}));
    package.remove("a.xml");
    EXPECT_FALSE(package.contains("a.xml"));
    auto bytes = package.read("a.xml");
    ASSERT_TRUE(bytes);
    // A missing entry is a successful read that holds no value, whether it was removed or was
    // never there.
    EXPECT_EQ(*bytes, std::nullopt);
    EXPECT_EQ(*package.read("never.xml"), std::nullopt);
}

TEST(Package, UniqueNameSkipsArchivedAndPendingNames) {
    auto package = opened(build_zip({{"word/media/image1.png", "1"}}));
    package.put("word/media/image2.png", "2");
    // Number 1 is taken in the archive and 2 by a pending entry, so 3 is next. Once image1.png is
    // removed, 1 is offered again: the lowest free number is chosen, not the one after the
    // highest.
    EXPECT_EQ(package.unique_name("word/media/image", "png"), "word/media/image3.png");
    package.remove("word/media/image1.png");
    EXPECT_EQ(package.unique_name("word/media/image", "png"), "word/media/image1.png");
}

TEST(Package, NewAndReplacedEntriesAreDeflatedAndDatedAtTheDosEpoch) {
    TempDir dir;
    auto package = opened(build_zip({{"a.xml", std::string(500, 'a')}, {"mimetype", "application/x"}}));
    package.put("a.xml", std::string(600, 'b'));
    package.put("mimetype", "application/y");
    package.put("new.xml", std::string(700, 'c'));
    // Names passed to finish are written without compression, while the other two entries put here
    // are deflated.
    std::vector<std::string> stored{"mimetype"};
    auto bytes = std::move(package).finish(stored);
    ASSERT_TRUE(bytes) << bytes.error().text();
    write_file(dir / "out.zip", *bytes);
    auto fields = zipinfo_fields(dir / "out.zip");
    auto has = [&](const std::string& name, const std::string& line) {
        return std::ranges::find(fields[name], line) != fields[name].end();
    };
    EXPECT_TRUE(has("a.xml", "compression method:                             deflated")) << fields["a.xml"][0];
    EXPECT_TRUE(has("new.xml", "compression method:                             deflated"));
    EXPECT_TRUE(has("mimetype", "compression method:                             none (stored)"));
    // The date is a constant and not the clock, so the time of the run leaves no trace in these
    // entries.
    for (const char* name : {"a.xml", "new.xml", "mimetype"})
        EXPECT_TRUE(has(name, "file last modified on (DOS date/time):          1980 Jan 1 00:00:00")) << name;
    EXPECT_EQ(run_in(dir.path(), "unzip -tq out.zip >/dev/null"), 0);
}

// An archive made by Info-ZIP with the features real producers use: stored and
// deflated entries, extended timestamps and Unix owner fields, permissions,
// data descriptors (written to a pipe), forced Zip64 and an archive comment.
std::string info_zip_archive(const TempDir& dir) {
    write_file(dir / "src/mimetype", "application/vnd.test");
    write_file(dir / "src/word/document.xml", std::string(3000, 'w') + "<w:document/>");
    write_file(dir / "src/word/media/image1.png", std::string(4000, '\x89'));
    write_file(dir / "src/docProps/app.xml", "<Properties/>");
    // a.zip receives mimetype, word/document.xml and word/media/image1.png in that order, which
    // later index checks rely on; app.xml goes into piped.zip alone. The commands are chained, so
    // the first failure stops the rest and shows in the exit status.
    auto commands = "cd src && chmod 600 docProps/app.xml && zip -q -X0 ../a.zip mimetype"
                    " && zip -q -fz ../a.zip word/document.xml word/media/image1.png"
                    " && zip -q - docProps/app.xml > ../piped.zip && cd .. && unzip -q piped.zip -d piped"
                    " && echo 'a comment' | zip -q -z a.zip >/dev/null";
    EXPECT_EQ(run_in(dir.path(), commands), 0);
    return read_file(dir / "a.zip");
}

TEST(Package, UntouchedEntriesAreCopiedRaw) {
    TempDir dir;
    auto original = info_zip_archive(dir);
    auto piped = read_file(dir / "piped.zip");
    for (const auto* source : {&original, &piped}) {
        auto package = opened(*source);
        auto bytes = std::move(package).finish();
        ASSERT_TRUE(bytes) << bytes.error().text();
        EXPECT_EQ(stored_entries(*bytes), stored_entries(*source));
        write_file(dir / "in.zip", *source);
        write_file(dir / "out.zip", *bytes);
        EXPECT_EQ(zipinfo_fields(dir / "out.zip"), zipinfo_fields(dir / "in.zip"));
        EXPECT_EQ(run_in(dir.path(), "unzip -tq out.zip >/dev/null"), 0);
        // The archive comment is not carried over. Only a.zip was given one, so this check has its
        // effect in the first pass.
        std::string comment;
        run_in(dir.path(), "unzip -z out.zip", &comment);
        EXPECT_EQ(comment.find("a comment"), std::string::npos);
    }
}

TEST(Package, EditKeepsOtherEntriesRaw) {
    TempDir dir;
    auto original = info_zip_archive(dir);
    auto package = opened(original);
    package.put("word/document.xml", "<w:document>changed</w:document>");
    package.put("word/new.xml", "<new/>");
    auto bytes = std::move(package).finish();
    ASSERT_TRUE(bytes) << bytes.error().text();
    write_file(dir / "in.zip", original);
    write_file(dir / "out.zip", *bytes);
    auto before = zipinfo_fields(dir / "in.zip");
    auto after = zipinfo_fields(dir / "out.zip");
    for (const char* name : {"mimetype", "word/media/image1.png"})
        EXPECT_EQ(after[name], before[name]) << name;
    auto raw_before = stored_entries(original);
    auto raw_after = stored_entries(*bytes);
    ASSERT_EQ(raw_after.size(), 4u);
    EXPECT_EQ(raw_after[0], raw_before[0]);
    EXPECT_EQ(raw_after[1].name, "word/document.xml");
    EXPECT_EQ(raw_after[2], raw_before[2]);
    EXPECT_EQ(raw_after[3].name, "word/new.xml");
    EXPECT_EQ(run_in(dir.path(), "unzip -tq out.zip >/dev/null"), 0);
}

TEST(Package, EmptyPackageFinishesIntoAnEmptyZip) {
    auto bytes = Package().finish();
    ASSERT_TRUE(bytes);
    auto reopened = opened(*bytes);
    EXPECT_TRUE(reopened.names().empty());
    // An archive whose entries are all removed has to end the same way as a package that never had
    // any.
    auto removed_all = opened(build_zip({{"a", "1"}}));
    removed_all.remove("a");
    auto emptied = std::move(removed_all).finish();
    ASSERT_TRUE(emptied);
    EXPECT_TRUE(opened(*emptied).names().empty());
}

struct EntryNameCase {
    const char* label;
    std::string_view name;
    bool accepted;
};

// Dots inside a path part, as in a..b, are accepted, while the cases with a part of just two dots
// are refused. Backslashes count like slashes, since some systems treat them as separators and the
// name could climb or start at a root there.
const EntryNameCase entry_name_cases[] = {
    {"plain", "word/document.xml", true},
    {"dots_in_name", "a..b/c..xml", true},
    {"content_types", "[Content_Types].xml", true},
    {"parent", "../up.xml", false},
    {"nested_parent", "word/../../up.xml", false},
    {"backslash_parent", "word\\..\\..\\up.xml", false},
    {"absolute", "/etc/passwd", false},
    {"backslash_absolute", "\\windows\\x", false},
    {"drive", "C:/x.xml", false},
    {"empty", "", false},
};

class EntryNames : public testing::TestWithParam<EntryNameCase> {};

TEST_P(EntryNames, AcceptsOnlyNamesInsideThePackage) {
    EXPECT_EQ(is_safe_entry_name(GetParam().name), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(Package, EntryNames, testing::ValuesIn(entry_name_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Package, RefusesArchivesWithEscapingNames) {
    // Neither put nor finish objects to the second name; it is refused when the archive is opened.
    auto bytes = build_zip({{"word/document.xml", "x"}, {"../../evil.sh", "y"}});
    auto package = Package::open(bytes);
    ASSERT_FALSE(package);
    EXPECT_EQ(error_text(package.error()), "broken package: entry name escapes the package: ../../evil.sh");
}

TEST(Package, RefusesBytesThatAreNotAZip) {
    for (std::string_view bytes : {std::string_view("plain text, not a zip"), std::string_view(""), std::string_view("PK")}) {
        auto package = Package::open(bytes);
        ASSERT_FALSE(package);
        EXPECT_EQ(package.error().kind(), ErrorKind::Convert);
        EXPECT_TRUE(error_text(package.error()).starts_with("broken package: ")) << error_text(package.error());
    }
    // Cutting the file in half removes the end record, which sits in the last bytes and leads to
    // the directory.
    auto truncated = build_zip({{"a.xml", std::string(1000, 'a')}});
    truncated.resize(truncated.size() / 2);
    EXPECT_FALSE(Package::open(truncated));
}

TEST(Package, ZipBombFailsAtTheCaps) {
    // The zeros come to 104,857,600 bytes, so a ratio above 400 means fewer than 262,144 packed
    // bytes. Opening succeeds all the same, because the limit applies when the entry is read.
    auto bomb = build_zip({{"word/document.xml", std::string(std::size_t{100} << 20, '\0')}, {"small.xml", "ok"}});
    ASSERT_LT(bomb.size(), std::size_t{1} << 20);
    auto package = opened(bomb);
    auto read = package.read("word/document.xml");
    ASSERT_FALSE(read);
    EXPECT_EQ(error_text(read.error()), "broken package: entry word/document.xml expands more than 400 times");
    EXPECT_EQ(read_entry(package, "small.xml"), "ok") << "a failed read leaves the package usable";

    auto capped = Package::open(build_zip({{"big.bin", std::string(4096, 'x')}}), ZipLimits{.max_entry_size = 4095});
    ASSERT_TRUE(capped);
    auto big = capped->read("big.bin");
    ASSERT_FALSE(big);
    EXPECT_EQ(error_text(big.error()), "broken package: entry big.bin is larger than 4095 bytes");
}

// Overwrites the little-endian 32-bit field at every offset where `from` sits.
void patch_u32(std::string& bytes, std::uint32_t from, std::uint32_t to) {
    // A size or sum stands in the central record and can stand in the local header too, so each
    // offset is tried instead of working out positions. The value sought must therefore be unusual
    // enough not to turn up elsewhere. Testing i + 4 keeps the reads within bounds and leaves
    // strings under four bytes untouched.
    for (std::size_t i = 0; i + 4 <= bytes.size(); ++i) {
        std::uint32_t value = 0;
        for (int b = 0; b < 4; ++b)
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + b])) << (8 * b);
        if (value == from) {
            for (int b = 0; b < 4; ++b)
                bytes[i + b] = static_cast<char>((to >> (8 * b)) & 0xFF);
        }
    }
}

TEST(Package, LyingSizesAndBadCrcFailTheRead) {
    auto bytes = build_zip({{"a.xml", std::string(123457, 'q')}});
    auto understated = bytes;
    // 123457 is stored as 41 E2 01 00 and becomes E8 03 00 00, which is 1000, so more data unpacks
    // than is declared.
    patch_u32(understated, 123457, 1000);
    auto package = opened(understated);
    auto read = package.read("a.xml");
    ASSERT_FALSE(read);
    EXPECT_TRUE(error_text(read.error()).starts_with("broken package: ")) << error_text(read.error());

    auto entries = stored_entries(bytes);
    auto corrupted = bytes;
    // Changing each copy of the sum by the same bit keeps the records in agreement with each
    // other, so it is the unpacked data that contradicts them. The message then also names the
    // entry.
    patch_u32(corrupted, entries[0].crc, entries[0].crc ^ 1);
    auto crc_package = opened(corrupted);
    auto crc_read = crc_package.read("a.xml");
    ASSERT_FALSE(crc_read);
    EXPECT_TRUE(error_text(crc_read.error()).starts_with("broken package: a.xml: ")) << error_text(crc_read.error());
}

} // namespace
} // namespace core::document::package
