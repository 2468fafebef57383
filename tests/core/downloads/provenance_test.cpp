/*
 * Covers the record kept beside a downloaded file, the decision whether a newer version exists,
 * and the helpers for model names, part files and headers. The record is written as JSON to a
 * sidecar whose name derives from the file, then read back; a sidecar that can't be parsed counts
 * as absent instead of raising an error. The file tests work in a fresh temporary Folder.
 */
#include "core/downloads/provenance.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/files.hpp"

#include "core/downloads/model_files.hpp"
#include "core/platform/temp_dir.hpp"

using namespace core;
using namespace core::downloads;
using test_support::read_file;

namespace {

struct Folder {
    platform::TempDir dir = platform::TempDir::create("provenance-test").value();
    std::filesystem::path file = dir.path() / "eng.traineddata";
    // Writes raw text in place of a record, so the reading tests can supply malformed input. The
    // stream closes at the end of the statement, before the read.
    void sidecar(std::string_view text) { std::ofstream(Provenance::sidecar(file)) << text; }
};

TEST(Provenance, WritesThePrettyLayoutWithNullsAndNoFinalNewline) {
    Folder f;
    Provenance record{"https://x/eng.traineddata", std::nullopt, "ab", 12, std::nullopt};
    ASSERT_TRUE(record.write(f.file));
    EXPECT_EQ(Provenance::sidecar(f.file).filename(), "eng.traineddata.meta.json");
    // The text is compared byte for byte: two-space indent, fixed key order, null for absent
    // values and no newline after the brace.
    EXPECT_EQ(read_file(Provenance::sidecar(f.file)), "{\n  \"url\": \"https://x/eng.traineddata\",\n  \"etag\": null,\n"
                                                  "  \"sha256\": \"ab\",\n  \"size\": 12,\n  \"downloaded_at\": null\n}");
    EXPECT_EQ(Provenance::read(f.file), record);
    // No temporary file may stay behind once the write has succeeded.
    EXPECT_FALSE(std::filesystem::exists(Provenance::sidecar(f.file).string() + ".tmp"));
}

// `expected` is nullopt where the text must count as no sidecar. That differs from an empty
// Provenance, which is a record without values.
struct ReadCase {
    const char* label;
    std::string_view text;
    std::optional<Provenance> expected;
};

// Unknown keys are skipped, but a repeated key spoils the record. An array fills the fields by
// position, and a short one leaves the rest empty: four items set url, etag, sha256 and size, and
// downloaded_at stays unset.
const ReadCase read_cases[] = {
    {"empty_object", "{}", Provenance{}},
    {"extra_key", R"({"url":"u","other":[1],"size":5})", Provenance{"u", {}, {}, 5, {}}},
    {"key_twice", R"({"size":1,"size":2})", std::nullopt},
    {"null_text", "null", std::nullopt},
    {"array", R"(["u","e",null,7])", Provenance{"u", "e", {}, 7, {}}},
    {"negative_size", R"({"size":-1})", std::nullopt},
    {"trailing_text", "{} x", std::nullopt},
};

class SidecarReads : public testing::TestWithParam<ReadCase> {};

TEST_P(SidecarReads, ReadOrCountAsAbsent) {
    Folder f;
    f.sidecar(GetParam().text);
    EXPECT_EQ(Provenance::read(f.file), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Provenance, SidecarReads, testing::ValuesIn(read_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Provenance, MissingSidecarReadsAsAbsentAndRemoveIgnoresIt) {
    Folder f;
    EXPECT_EQ(Provenance::read(f.file), std::nullopt);
    // No sidecar exists yet, so this call must pass quietly.
    Provenance::remove(f.file);
    f.sidecar("{}");
    Provenance::remove(f.file);
    EXPECT_FALSE(std::filesystem::exists(Provenance::sidecar(f.file)));
}

TEST(Provenance, CachedShaNeedsTheRecordedSize) {
    const Provenance record{"u", {}, "ab", 10, {}};
    EXPECT_EQ(record.cached_sha(10), "ab");
    EXPECT_EQ(record.cached_sha(11), std::nullopt);
    // Without a recorded size there is nothing to compare, so the digest is not reused.
    EXPECT_EQ((Provenance{"u", {}, "ab", {}, {}}.cached_sha(10)), std::nullopt);
}

TEST(Decide, ComparesDigestsThenEtagsIgnoringAsciiCase) {
    const RemoteVersion linked{1, "abcdef", "e1"};
    const RemoteVersion etag_only{1, std::nullopt, "E1"};
    const Provenance with_etag{"u", "e1", {}, {}, {}};
    EXPECT_EQ(decide(linked, "ABCDEF", std::nullopt), UpdateStatus::UpToDate);
    // The etags agree here and the digests differ in their last letter; the digest decides.
    EXPECT_EQ(decide(linked, "abcdee", with_etag), UpdateStatus::Available);
    // No remote digest is given, so the etags are compared, and E1 equals e1.
    EXPECT_EQ(decide(etag_only, "abcdef", with_etag), UpdateStatus::UpToDate);
    // One side lacks an etag and no digests can be compared, so the answer is Unknown rather than
    // a guess.
    EXPECT_EQ(decide(etag_only, std::nullopt, Provenance{}), UpdateStatus::Unknown);
    EXPECT_EQ(decide(RemoteVersion{}, "x", with_etag), UpdateStatus::Unknown);
}

TEST(ModelFiles, AdmitOnlyPlainNameSegments) {
    for (std::string_view good : {"uzb", "kaa_Latn", "best-2", "A1"})
        EXPECT_EQ(checked_segment(good), good);
    // The last name begins with a Cyrillic letter that looks like a Latin one; letters outside
    // ASCII are refused.
    for (std::string_view bad : {"", "uzb.traineddata", "a b", "a/b", "\xd1\x83zb"})
        EXPECT_EQ(checked_segment(bad).error(),
                  CoreError::config("invalid model name segment '" + std::string(bad) + "'"));
}

TEST(ModelFiles, CommitReplacesAndDiscardIgnoresMissingFiles) {
    Folder f;
    std::ofstream(f.file) << "old";
    std::ofstream(part_path(f.file)) << "new";
    ASSERT_TRUE(commit(part_path(f.file), f.file));
    EXPECT_EQ(read_file(f.file), "new");
    EXPECT_FALSE(std::filesystem::exists(part_path(f.file)));
    // The first commit moved the part file away, so a second one has nothing to move.
    EXPECT_EQ(commit(part_path(f.file), f.file).error().kind(), ErrorKind::Io);
    discard(part_path(f.file));
    // A bare name has an empty parent path, which must count as success.
    EXPECT_TRUE(create_parent("bare-name"));
}

TEST(Headers, NormaliseEtagsAndDigestsAndReadSizes) {
    EXPECT_EQ(normalize_etag(" W/\"abc\" "), "abc");
    EXPECT_EQ(normalize_etag("\"\""), std::nullopt);
    const std::string upper(64, 'A');
    EXPECT_EQ(linked_sha("\"" + upper + "\""), std::string(64, 'a'));
    EXPECT_EQ(linked_sha(std::string(40, 'a')), std::nullopt);
    // Header names match in any case, and blanks and a plus sign around the number are accepted. A
    // size of 0 reads as none, and so does a value with a stray byte after its digits.
    const std::vector<http::Header> headers = {{"Content-Length", " +42 "}, {"X-Zero", "0"}, {"X-Bad", "4\xff"}};
    EXPECT_EQ(size_header(headers, "content-length"), 42u);
    EXPECT_EQ(size_header(headers, "x-zero"), std::nullopt);
    EXPECT_EQ(size_header(headers, "x-bad"), std::nullopt);
    EXPECT_EQ(part_path("/a/eng.traineddata"), "/a/eng.traineddata.part");
    EXPECT_EQ(update_key("uzb", "best"), "best:uzb");
}

} // namespace
