/*
 * Exercises the local side of ModelManager: mapping codes to files, listing, choosing a variant,
 * assembling a folder for Tesseract, importing, removing and hashing. The store is a folder with
 * one subfolder per variant, and a code such as script/Latin becomes a path below it. The tests
 * fill a temporary store with small fake or real language files, call the manager and then look at
 * the disk again. Much of the checking concerns what must not happen: names or links that lead out
 * of the store, imports that stop halfway, and .part files left behind.
 */
#include "core/tessdata/model_manager.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include <archive.h>
#include <archive_entry.h>

#include "core/downloads/provenance.hpp"
#include "core/downloads/sha256.hpp"

namespace core::tessdata {
namespace {

namespace fs = std::filesystem;
// Tests that use real data need eng and uzb_cyrl installed here; most others make do with
// tiny_traineddata().
const fs::path debian = "/usr/share/tesseract-ocr/5/tessdata";

// Smallest well-formed language file: one component at offset 12.
std::string tiny_traineddata() {
    // A 4-byte count of 1, an 8-byte offset of 12 and one byte of data, 4 + 8 + 1 = 13, numbers
    // being little-endian. The explicit length is needed because the text contains zero bytes, at
    // the first of which a plain C string would end.
    return std::string("\x01\x00\x00\x00\x0c\x00\x00\x00\x00\x00\x00\x00x", 13);
}

void write(const fs::path& file, const std::string& bytes) {
    // Creates the parent folders, so a test can write to a variant folder that does not exist yet.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// The store is root/td and not root itself. That leaves room beside it for source files, a system
// folder and targets that must stay untouched.
class Tessdata : public testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("tessdata-test-" + std::to_string(std::random_device{}()));
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    // Copies real data into a variant folder. The copy throws if the target exists, so a test can
    // place each file only once.
    fs::path real(const std::string& variant, const std::string& code) {
        const fs::path target = root / "td" / variant / (code + ".traineddata");
        fs::create_directories(target.parent_path());
        fs::copy_file(debian / (code + ".traineddata"), target);
        return target;
    }
    // The path is taken from the store's root and includes both variant and extension, which lets
    // tests create misplaced or oddly named files too.
    fs::path tiny(const std::string& relative) {
        write(root / "td" / relative, tiny_traineddata());
        return root / "td" / relative;
    }
    ModelManager manager() const { return ModelManager(root / "td", {}); }

    fs::path root;
};

struct NameCase {
    const char* label;
    std::string_view code;
    const char* expected; // relative file, or the error text
    bool ok;
};
// A code is split at slashes and every segment is checked by itself. "script//Latin" gives
// "script", "" and "Latin" and fails on the empty middle one; a trailing slash leaves an empty
// last one. "uzb.traineddata" is refused, so the extension cannot be given twice.
const NameCase name_cases[] = {
    {"plain", "uzb", "best/uzb.traineddata", true},
    {"script", "script/Latin", "best/script/Latin.traineddata", true},
    {"extension", "uzb.traineddata", "configuration error: invalid model name segment 'uzb.traineddata'", false},
    {"empty", "", "configuration error: invalid model name segment ''", false},
    {"double_slash", "script//Latin", "configuration error: invalid model name segment ''", false},
    {"trailing_slash", "script/", "configuration error: invalid model name segment ''", false},
    {"climb", "../eng", "configuration error: invalid model name segment '..'", false},
};
class ModelNames : public testing::TestWithParam<NameCase> {};
TEST_P(ModelNames, MapCodesToFilesInsideTheVariant) {
    // The store need not exist for this: the mapping is judged by its result alone, and the
    // expected path is simply joined under /td.
    const ModelManager models("/td", {});
    auto file = models.model_file("best", GetParam().code);
    ASSERT_EQ(file.has_value(), GetParam().ok);
    if (GetParam().ok)
        EXPECT_EQ(*file, fs::path("/td") / GetParam().expected);
    else
        EXPECT_EQ(file.error().text(), GetParam().expected);
}
// The label becomes part of the test's name, so it has to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(ModelManager, ModelNames, testing::ValuesIn(name_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// The store is filled with names that must be passed over: a partial download, a sidecar, an
// extension in capitals, the assembled "active" folder and the cached catalogue.
TEST_F(Tessdata, ListsOnlyLanguageFilesSortedByVariantThenCode) {
    tiny("fast/uzb.traineddata");
    tiny("best/script/Latin.traineddata");
    tiny("best/eng.traineddata");
    tiny("custom/my lang.traineddata");
    tiny("odd name/x.traineddata");
    write(root / "td/best/uzb.traineddata.part", "x");
    write(root / "td/best/uzb.traineddata.meta.json", "{}");
    write(root / "td/best/RUS.TRAINEDDATA", "x");
    tiny("active/eng.traineddata");
    write(root / "td/catalog.toml", "");
    // The link points back to a folder above itself. A listing that followed it would report the
    // same files again under ever longer codes.
    fs::create_directory_symlink(root / "td/best", root / "td/best/script/loop");
    auto listed = manager().installed();
    ASSERT_TRUE(listed) << listed.error().text();
    std::vector<std::string> seen;
    for (const auto& model : *listed)
        seen.push_back(model.variant + ":" + model.code + (model.custom ? "*" : ""));
    // Sorted by variant first, then by code. "custom" entries carry the custom flag, shown here as
    // "*", and names with spaces are still listed.
    EXPECT_EQ(seen, (std::vector<std::string>{"best:eng", "best:script/Latin", "custom:my lang*", "fast:uzb",
                                              "odd name:x"}));
    EXPECT_EQ(listed->front().size, 13u);
    // A store that does not exist yet is an empty list and not an error.
    EXPECT_TRUE(ModelManager(root / "none", {}).installed()->empty());
    // A folder whose name fails the name check is listed but never located.
    EXPECT_FALSE(manager().locate("x", "best"));
}

TEST_F(Tessdata, LocatePrefersWantedThenPackThenCustomThenAnyVariant) {
    // Files are added from the lowest preference to the highest, so each locate("uzb", "best") has
    // to change its answer: fast, then custom, then pack.
    tiny("fast/uzb.traineddata");
    const ModelManager models = manager();
    EXPECT_EQ(models.locate("uzb", "best")->variant, "fast");
    // exact() has no fallback: it finds nothing while locate() offers another variant.
    EXPECT_FALSE(models.exact("uzb", "best"));
    tiny("custom/uzb.traineddata");
    EXPECT_EQ(models.locate("uzb", "best")->variant, "custom");
    EXPECT_TRUE(models.locate("uzb", "best")->custom);
    tiny("pack/uzb.traineddata");
    EXPECT_EQ(models.locate("uzb", "best")->variant, "pack");
    // The variant asked for comes before "pack", so "fast" is still found once all three exist.
    EXPECT_EQ(models.locate("uzb", "fast")->variant, "fast");
    EXPECT_TRUE(models.is_installed("uzb", "fast"));
    EXPECT_FALSE(models.is_installed("uzb", "best"));
    // Order and duplicates are kept, so "rus" appears twice. "uzb" is left out because another
    // variant of it will do, and the invalid name "bad/" counts as missing instead of raising an
    // error.
    EXPECT_EQ(models.missing({"rus", "uzb", "bad/", "rus"}, "best"),
              (std::vector<std::string>{"rus", "bad/", "rus"}));
}

TEST_F(Tessdata, ResolvesOneVariantFolderOrAssemblesActive) {
    real("best", "uzb_cyrl");
    real("best", "eng");
    const ModelManager models = manager();
    // When one variant folder holds every code, that folder itself is returned and nothing is
    // linked, hence the check that "active" was not created.
    EXPECT_EQ(*models.resolve_tessdata("best", {"uzb_cyrl", "eng"}), root / "td/best");
    EXPECT_FALSE(fs::exists(root / "td/active"));
    // Without codes the answer is the folder of the wanted variant, even though it does not exist
    // at this point.
    EXPECT_EQ(*models.resolve_tessdata("fast", {}), root / "td/fast");

    fs::create_directories(root / "td/fast");
    // Moving eng splits the two codes over two variants. Asked for alone, eng now resolves to the
    // fast folder, although "best" was wanted.
    fs::rename(root / "td/best/eng.traineddata", root / "td/fast/eng.traineddata");
    EXPECT_EQ(*models.resolve_tessdata("best", {"eng"}), root / "td/fast");
    // No single folder holds both codes any more, so they are brought together in "active".
    auto active = models.resolve_tessdata("best", {"uzb_cyrl", "eng"});
    ASSERT_TRUE(active) << active.error().text();
    EXPECT_EQ(*active, root / "td/active");
    EXPECT_EQ(fs::file_size(*active / "eng.traineddata"), fs::file_size(debian / "eng.traineddata"));
    // A count of 2 means the file in "active" is a second name for the stored one; a copy would
    // have a count of 1. Hard links need both names on one file system, which holds inside the
    // store.
    EXPECT_EQ(fs::hard_link_count(*active / "uzb_cyrl.traineddata"), 2u);
    // A second run replaces the links it finds.
    EXPECT_TRUE(models.resolve_tessdata("best", {"uzb_cyrl", "eng"}));

    // One missing code fails the whole request and is named in the error, though eng could have
    // been resolved.
    auto absent = models.resolve_tessdata("best", {"eng", "rus"});
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().text(), "model rus is not installed");
}

TEST_F(Tessdata, TheSystemFolderServesWhatTheStoreLacks) {
    // The system folder is flat, with no variant level, as Tesseract's own data folder is.
    write(root / "system/uzb.traineddata", tiny_traineddata());
    write(root / "system/eng.traineddata", tiny_traineddata());
    tiny("best/rus.traineddata");
    const auto models = manager().with_system_tessdata(root / "system");
    struct Case {
        std::vector<std::string> codes;
        std::optional<fs::path> folder; // none: ModelMissing
    };
    // The cases in turn: the store alone, the system folder alone, one code from each, which needs
    // "active", and a code that neither has. In the last case "uzb" is found, and the request
    // still fails because of "kaa".
    for (const auto& [codes, folder] :
         {Case{{"rus"}, root / "td/best"}, Case{{"uzb", "eng"}, root / "system"},
          Case{{"rus", "uzb"}, root / "td/active"}, Case{{"uzb", "kaa"}, std::nullopt}}) {
        auto got = models.tessdata_for("best", codes);
        if (!folder) {
            ASSERT_FALSE(got) << codes.front();
            EXPECT_EQ(got.error().kind(), ErrorKind::ModelMissing);
            continue;
        }
        ASSERT_TRUE(got) << got.error().text();
        EXPECT_EQ(*got, *folder);
        // A right folder is not enough; each requested file has to be there, which for "active"
        // checks that links were made from both origins.
        for (const auto& code : codes)
            EXPECT_TRUE(fs::is_regular_file(*got / (code + ".traineddata"))) << code;
    }
    // A model from the system folder reports "system" as its variant. The store is asked first, so
    // rus keeps its own.
    EXPECT_EQ(models.find("uzb", "best")->variant, "system");
    EXPECT_EQ(models.find("rus", "best")->variant, "best");
    EXPECT_FALSE(manager().find("uzb", "best")); // no system folder given
}

TEST_F(Tessdata, InterruptedDownloadsGoAtTheNextStart) {
    // An hour is well past the one-minute limit used below, so these files count as abandoned.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // Age alone does not make a file removable. The old finished model stays, and so does
    // notes.part, since only names ending in .traineddata.part belong to downloads.
    for (const char* relative : {"best/uzb.traineddata.part", "fast/sub/eng.traineddata.part", "best/rus.traineddata",
                                 "best/notes.part"}) {
        tiny(relative);
        fs::last_write_time(root / "td" / relative, old);
    }
    tiny("best/kaa.traineddata.part"); // still being written
    // Counts the removed files: the two old partial ones, one of them in a nested folder. The
    // partial kaa file was written just now, lies after the limit and is kept.
    EXPECT_EQ(remove_interrupted_downloads(root / "td", fs::file_time_type::clock::now() - std::chrono::minutes(1)),
              2u);
    EXPECT_FALSE(fs::exists(root / "td/best/uzb.traineddata.part"));
    EXPECT_FALSE(fs::exists(root / "td/fast/sub/eng.traineddata.part"));
    for (const char* kept : {"best/rus.traineddata", "best/notes.part", "best/kaa.traineddata.part"})
        EXPECT_TRUE(fs::exists(root / "td" / kept)) << kept;
}

TEST_F(Tessdata, RemovesTheFileAndSidecarButNothingOutside) {
    const fs::path file = tiny("best/eng.traineddata");
    write(downloads::Provenance::sidecar(file), "{}");
    const fs::path outside = root / "elsewhere/eng.traineddata";
    write(outside, tiny_traineddata());
    const ModelManager models = manager();

    // A path elsewhere, a path that leaves the store through "..", and a sibling folder "tdx"
    // whose text also begins with ".../td". The last one would pass a plain comparison of string
    // prefixes.
    for (const fs::path& sneaky : {outside, root / "td/../elsewhere/eng.traineddata", root / "tdx/eng.traineddata"}) {
        auto refused = models.remove({"eng", "best", sneaky, 13, false});
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().text(), "configuration error: " + sneaky.string() + " is outside the model directory");
    }
    EXPECT_TRUE(fs::exists(outside));

    // The sidecar goes with the model, so that its record cannot be taken for that of a file
    // installed later under the same name.
    ASSERT_TRUE(models.remove(*models.locate("eng", "best")));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(downloads::Provenance::sidecar(file)));
    // The path lies inside the store but the file is gone, so this is an I/O error and not the
    // refusal seen above.
    EXPECT_EQ(models.remove({"eng", "best", file, 13, false}).error().kind(), ErrorKind::Io);
}

// A ZIP local header for a stored entry of `size` bytes, followed by only a
// few of them: enough for a reader that looks at the header first.
std::string stored_entry_claiming(const std::string& name, std::uint64_t size) {
    // Writes the low byte first, as ZIP does: le(10, 2) gives the bytes 0A 00.
    auto le = [](std::uint64_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
        return out;
    };
    // The second zero field is the compression method, 0 for stored, so both size fields carry the
    // same number. They are four bytes wide, so the size must stay below 4 GiB. Only 64 bytes of
    // data follow, whatever the header claims.
    return "PK\x03\x04" + le(10, 2) + le(0, 2) + le(0, 2) + le(0, 4) + le(0, 4) + le(size, 4) + le(size, 4) +
           le(name.size(), 2) + le(0, 2) + name + std::string(64, 'x');
}

// Keeps the order of the models, so tests can also check the order in which an import reports
// them.
std::vector<std::string> codes(const std::vector<InstalledModel>& models) {
    std::vector<std::string> out;
    for (const auto& model : models)
        out.push_back(model.code);
    return out;
}

// A variant folder that is a link out of the store is neither listed nor a
// way to delete what it points at.
TEST_F(Tessdata, LinkedFoldersLeadNowhereOutside) {
    tiny("fast/uzb.traineddata");
    const fs::path outside = root / "elsewhere/eng.traineddata";
    write(outside, tiny_traineddata());
    // The whole variant folder is a link, so the path of the file looks as if it were inside the
    // store.
    fs::create_directory_symlink(root / "elsewhere", root / "td/best");
    const ModelManager models = manager();
    auto installed = models.installed();
    ASSERT_TRUE(installed) << installed.error().text();
    EXPECT_EQ(codes(*installed), std::vector<std::string>{"uzb"});
    const fs::path linked = root / "td/best/eng.traineddata";
    // By its text this path is in the store; only following the link shows that it is not. The
    // error names the path as it was given, not its target.
    auto refused = models.remove({"eng", "best", linked, 13, false});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "configuration error: " + linked.string() + " is outside the model directory");
    EXPECT_TRUE(fs::exists(outside));
}

TEST_F(Tessdata, ImportsOneCheckedFileIntoCustom) {
    const ModelManager models = manager();
    auto imported = models.import_custom(debian / "uzb_cyrl.traineddata", "uzb_cyrl");
    ASSERT_TRUE(imported) << imported.error().text();
    EXPECT_EQ(*imported, (InstalledModel{"uzb_cyrl", "custom", root / "td/custom/uzb_cyrl.traineddata",
                                         fs::file_size(debian / "uzb_cyrl.traineddata"), true}));
    // The imported file is found although "best" was asked for, because custom is one of the
    // fallbacks of locate().
    EXPECT_EQ(models.locate("uzb_cyrl", "best")->variant, "custom");

    write(root / "bad.traineddata", "abc");
    auto bad = models.import_custom(root / "bad.traineddata", "bad");
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().text().find("file is too small"), std::string::npos);
    // The file is valid here but the code is not: the space breaks the rule for names, although
    // the listing does show such files when it finds them.
    EXPECT_FALSE(models.import_custom(debian / "eng.traineddata", "my eng"));
    // Both refused imports left nothing behind, so only the first model is listed.
    EXPECT_EQ(models.installed()->size(), 1u);
}

TEST_F(Tessdata, LocalShaTrustsTheSidecarOnlyForTheRecordedSize) {
    const fs::path file = tiny("best/eng.traineddata");
    const ModelManager models = manager();
    // With no earlier record the file is hashed and a sidecar is written. It holds the address,
    // digest and size, while the tag and the download time stay empty.
    auto fresh = models.local_sha(file, "https://example.test/eng", 13, std::nullopt);
    ASSERT_TRUE(fresh) << fresh.error().text();
    EXPECT_EQ(*fresh, *downloads::sha256_file(file));
    EXPECT_EQ(downloads::Provenance::read(file),
              (downloads::Provenance{"https://example.test/eng", {}, *fresh, 13, {}}));

    const downloads::Provenance stale{"https://mirror.test/eng", "tag", std::string(64, 'a'), 12, 1700000000};
    // The size passed in equals the recorded 12, so the recorded digest is returned without
    // hashing. The file really has 13 bytes, and the made-up digest shows that it was not read.
    EXPECT_EQ(*models.local_sha(file, "ignored", 12, stale), std::string(64, 'a'));
    // Now 13 differs from the recorded 12, so the file is hashed. The new record changes digest
    // and size but keeps the earlier address, tag and time; the "ignored" address is not used.
    EXPECT_EQ(*models.local_sha(file, "ignored", 13, stale), *fresh);
    EXPECT_EQ(downloads::Provenance::read(file),
              (downloads::Provenance{"https://mirror.test/eng", "tag", *fresh, 13, 1700000000}));
    EXPECT_EQ(models.local_sha(root / "none", "u", 1, std::nullopt).error().kind(), ErrorKind::Io);
}

TEST_F(Tessdata, HashesWholeFilesAcrossBlocks) {
    write(root / "abc", "abc");
    // The published SHA-256 test value for "abc", which ties the result to the standard and not
    // just to this program's own hasher.
    EXPECT_EQ(*downloads::sha256_file(root / "abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 200000 bytes are exactly 3125 SHA-256 blocks of 64 bytes, so the padding takes a block of
    // its own. The digest of one single update has to equal that of the file.
    const std::string big(200000, 'x');
    write(root / "big", big);
    downloads::Sha256 whole;
    whole.update(std::as_bytes(std::span(big.data(), big.size())));
    EXPECT_EQ(*downloads::sha256_file(root / "big"), whole.hex_digest());
}

TEST(ModelManager, ForAppUsesTheDataAndResourceFolders) {
    // Three different roots show which one is used: both the models and the bundled library are
    // looked for below the first, "/d".
    const auto paths = paths::AppPaths::rooted("/d", "/c", "/k");
    const ModelManager models = ModelManager::for_app(paths, {});
    EXPECT_EQ(models.tessdata(), fs::path("/d/tessdata"));
    EXPECT_EQ(models.resource_pdfium(), fs::path("/d/resources/pdfium"));
    // A manager built directly from a folder has no resource folder; for_app() adds it.
    EXPECT_FALSE(ModelManager("/td", {}).resource_pdfium());
}

// A ZIP archive of (name, bytes) entries.
void write_zip(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& entries) {
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    // An ASSERT leaves only this helper, not the test that called it, and is allowed here because
    // the helper returns void.
    ASSERT_EQ(archive_write_open_filename(writer, file.c_str()), ARCHIVE_OK);
    for (const auto& [name, bytes] : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        // The size has to be set before the header is written, as libarchive accepts no more data
        // for an entry than its header announced.
        archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
        archive_write_header(writer, entry);
        archive_write_data(writer, bytes.data(), bytes.size());
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
}

bool has_part_files(const fs::path& folder) {
    // Iterating over a folder that does not exist would throw, so a missing one is answered first.
    if (!fs::exists(folder))
        return false;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".part")
            return true;
    return false;
}

TEST_F(Tessdata, ImportsZipPacksWholeOrNotAtAll) {
    const ModelManager models = manager();
    const std::string good = tiny_traineddata();
    // Folders above the code are dropped, except script/, which is part of it. "deep/er/Latin"
    // thus becomes "Latin", which is already taken, and is imported once. The climbing, absolute
    // and non-language entries are passed over without failing the pack, which leaves two models.
    write_zip(root / "good.zip", {{"script/Latin.traineddata", good},
                                  {"Latin.traineddata", good},
                                  {"deep/er/Latin.traineddata", good},
                                  {"../evil.traineddata", good},
                                  {"/abs.traineddata", good},
                                  {"readme.txt", "x"}});
    auto imported = models.import_pack(root / "good.zip");
    ASSERT_TRUE(imported) << imported.error().text();
    // The models come in archive order; sorted by code, "Latin" would stand first.
    EXPECT_EQ(codes(*imported), (std::vector<std::string>{"script/Latin", "Latin"}));
    EXPECT_EQ((*imported)[0].path, root / "td/pack/script/Latin.traineddata");
    EXPECT_FALSE(fs::exists(root / "td/evil.traineddata"));
    EXPECT_FALSE(fs::exists(root / "evil.traineddata"));

    // The good file comes first, so it has already been unpacked when the bad one is found. It
    // must not be installed all the same.
    write_zip(root / "bad.zip", {{"rus.traineddata", good}, {"kaa.traineddata", "abc"}});
    auto bad = models.import_pack(root / "bad.zip");
    ASSERT_FALSE(bad);
    // The error names the .part file: the check runs on the unpacked copy before it gets its final
    // name, which is what lets a pack fail without leaving a trace.
    EXPECT_NE(bad.error().text().find("kaa.traineddata.part is not a valid traineddata file"), std::string::npos);
    EXPECT_FALSE(models.locate("rus", "pack"));
    EXPECT_FALSE(has_part_files(root / "td"));

    write_zip(root / "empty.zip", {{"readme.txt", "x"}});
    EXPECT_EQ(models.import_pack(root / "empty.zip").error().text(),
              "configuration error: " + (root / "empty.zip").string() + " contains no traineddata files");

    // Backslashes separate folders, as the tools that write them mean; one
    // that climbs out is refused like "../".
    write_zip(root / "backslash.zip", {{"..\\evil.traineddata", good}, {"sub\\script\\Cyrillic.traineddata", good}});
    auto backslashed = models.import_pack(root / "backslash.zip");
    ASSERT_TRUE(backslashed) << backslashed.error().text();
    // "sub" is dropped and "script" kept, the same as with forward slashes.
    EXPECT_EQ(codes(*backslashed), std::vector<std::string>{"script/Cyrillic"});
    EXPECT_FALSE(fs::exists(root / "td/evil.traineddata"));

    // An entry that says it is larger than any language file is refused
    // before a byte of it is written.
    write(root / "huge.zip", stored_entry_claiming("rus.traineddata", (512ull << 20) + 1));
    EXPECT_EQ(models.import_pack(root / "huge.zip").error().text(),
              "configuration error: " + (root / "huge.zip").string() + ": rus.traineddata is larger than 536870912 bytes");
    EXPECT_FALSE(models.locate("rus", "pack"));
    EXPECT_FALSE(has_part_files(root / "td"));

    write(root / "not.zip", "plain text, not an archive");
    auto unreadable = models.import_pack(root / "not.zip");
    ASSERT_FALSE(unreadable);
    // The rest of the message comes from the archive reader, so only the prefix with the path is
    // checked. A file that does not exist is an I/O error instead.
    EXPECT_TRUE(unreadable.error().text().starts_with("configuration error: " + (root / "not.zip").string() + ": "));
    EXPECT_EQ(models.import_pack(root / "missing.zip").error().kind(), ErrorKind::Io);
}

TEST_F(Tessdata, ImportsPackFoldersAndRefusesBadNamesWhole) {
    const ModelManager models = manager();
    // A pack may also be a plain folder. The subfolder is dropped from the code here just as it is
    // for an archive.
    fs::create_directories(root / "pack-src/sub");
    fs::copy_file(debian / "uzb_cyrl.traineddata", root / "pack-src/sub/uzb_cyrl.traineddata");
    auto imported = models.import_pack(root / "pack-src");
    ASSERT_TRUE(imported) << imported.error().text();
    EXPECT_EQ(codes(*imported), (std::vector<std::string>{"uzb_cyrl"}));
    EXPECT_EQ(models.locate("uzb_cyrl", "best")->variant, "pack");

    write(root / "named/ok.traineddata", tiny_traineddata());
    // One valid and one invalid name in the same folder. Whichever is met first, nothing may be
    // installed, which the checks for "ok" and for .part files confirm.
    write(root / "named/my lang.traineddata", tiny_traineddata());
    auto refused = models.import_pack(root / "named");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "configuration error: invalid model name segment 'my lang'");
    EXPECT_FALSE(models.locate("ok", "pack"));
    EXPECT_FALSE(has_part_files(root / "td"));
}

} // namespace
} // namespace core::tessdata
