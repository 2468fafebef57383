/*
 * Exercises the spelling dictionary store on a temporary folder, with downloads from a small local
 * server. Each dictionary is a pair, an affix file and a word list, which has to be replaced as a
 * whole or left as it was. Downloaded files get a ".meta.json" sidecar that records their origin,
 * and a pair without sidecars counts as imported. The fixture first imports an old pair and then
 * installs the server's new one, so a test can tell from the bytes which of the two is on disk.
 * Lists of the user's own words live in a separate "user" folder, which installs and removals must
 * not touch.
 */
#include "core/spell/dictionary_store.hpp"

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "core/downloads/provenance.hpp"
#include "core/downloads/sha256.hpp"
#include "tests/core/http/loopback_server.hpp"
#include "tests/core/spell/pairs.hpp"
#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

using namespace core;
using namespace core::spell;
using namespace spell_test;
using namespace std::chrono_literals;
using test_support::read_file;
using test_support::write_file;

namespace {

std::string sha256(std::string_view text) {
    downloads::Sha256 hash;
    hash.update(bytes(text));
    return hash.hex_digest();
}

// The second pair the server offers, to tell an update from the old copy.
const std::string new_aff = std::string(latin_aff) + "# new\n";
// The first line is the word count of the .dic format. An "/L" after a word names the affix rule
// that may extend it.
const std::string new_dic = "4\no\u02BBzbek/L\nma\u02BCno/L\ntog\u02BB\nyangi\n";

// Serves /new.aff and /new.dic, a tampered /bad.dic, a /cut.dic that breaks
// off; counts GETs; holds /new.aff while `open` is false.
struct FileServer {
    std::mutex lock;
    // Guarded by lock, since requests are handled on the server's threads while the test reads the
    // counts.
    std::map<std::string, int> hits;
    std::atomic<bool> open{true};
    // Declared after the lock, the counts and the flag its handler uses. They exist before the
    // first request, and the server is destroyed before they are.
    test_support::LoopbackServer server{[this](httplib::Server& s, const test_support::LoopbackServer&) {
        s.Get(R"(/(\w+)\.(aff|dic))", [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard guard(lock);
                // Counted as the request comes in, before any holding back, so a test can watch
                // the count to know that a download has begun.
                ++hits[request.path];
            }
            const std::string name = request.matches[1];
            const bool aff = request.matches[2] == "aff";
            // Gives up after 1000 waits of 10 ms, about 10 seconds, so a gate that is never opened
            // cannot hang the run. Word lists are not held.
            for (int i = 0; aff && !open && i < 1000; ++i)
                std::this_thread::sleep_for(10ms);
            std::string body = aff ? new_aff : new_dic;
            if (name == "bad")
                body[body.size() - 2] ^= 1;
            if (name == "cut")
                return test_support::send_cut(response, body, body.size() / 2);
            if (name == "new" || name == "bad") {
                response.set_header("ETag", "\"v2\"");
                return response.set_content(body, "text/plain");
            }
            // Reached by any other name, such as "missing".
            response.status = 404;
        });
    }};

    int gets(const std::string& path) {
        std::lock_guard guard(lock);
        return hits[path];
    }
    // The affix file is the good one whatever dic_name says, and both checksums are those of the
    // good pair. A failing case therefore goes wrong in the word list alone.
    DictionaryEntry entry(std::string code, std::string_view dic_name = "new") const {
        DictionarySource source{server.url("/new.aff"),
                                server.url("/" + std::string(dic_name) + ".dic"),
                                sha256(new_aff),
                                sha256(new_dic),
                                static_cast<std::uint64_t>(new_aff.size() + new_dic.size()),
                                "GPL-3.0",
                                "https://example.org/license",
                                "Test authors"};
        return {std::move(code), "Oʻzbekcha", Apostrophes::Uzbek, source};
    }
};

class Store : public testing::Test {
protected:
    test_support::TempDir dir;
    DictionaryStore store{dir / "spelling"};
    FileServer files;
    std::vector<Progress> progress;
    std::mutex progress_lock;

    Result<InstalledDictionary> install(const DictionaryEntry& entry) {
        // Progress may be reported from another thread, and one test runs two installs at once, so
        // the list is locked while it grows.
        JobContext ctx([this](Progress p) {
            std::lock_guard guard(progress_lock);
            progress.push_back(std::move(p));
        });
        // Waits until the install has ended, so tests can read the result and the progress list
        // right after it.
        return runtime::Runtime::shared().block_on(store.install(entry, ctx));
    }
    // The old pair, put in by import.
    void import_old(std::string_view code) {
        write_file(dir / "old.aff", latin_aff);
        write_file(dir / "old.dic", latin_dic);
        ASSERT_TRUE(store.import(code, dir / "old.aff", dir / "old.dic"));
    }
    // Every file under the code's folder and its siblings, relative to the store.
    std::vector<std::string> listing() {
        std::vector<std::string> out;
        // Throws if the store's folder does not exist yet, so something has to be installed,
        // imported or written first. The order of a directory walk is not defined, hence the sort
        // below.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(store.root()))
            if (entry.is_regular_file())
                out.push_back(std::filesystem::relative(entry.path(), store.root()).string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(Store, PathsStayInsideTheStore) {
    EXPECT_EQ(store.files("uz_Cyrl").value(),
              std::pair(store.root() / "uz_Cyrl" / "uz_Cyrl.aff", store.root() / "uz_Cyrl" / "uz_Cyrl.dic"));
    EXPECT_EQ(store.user_words("en").value(), store.root() / "user" / "en.txt");
    // These fail the check for a name that can stand as one folder, which has its own message. The
    // rules for language codes are tested further down.
    for (std::string_view code : {"../x", "", "a/b", "uz.x"}) {
        EXPECT_EQ(store.files(code).error().text(),
                  "configuration error: invalid model name segment '" + std::string(code) + "'");
        EXPECT_FALSE(store.user_words(code));
        EXPECT_FALSE(store.installed(code));
    }
}

TEST_F(Store, InstalledNeedsBothFiles) {
    write_file(store.root() / "uz" / "uz.aff", "12345");
    EXPECT_FALSE(store.installed("uz"));
    EXPECT_EQ(store.require("uz").error().text(), "model uz is not installed");
    write_file(store.root() / "uz" / "uz.dic", "123");
    const auto found = store.installed("uz");
    ASSERT_TRUE(found);
    // 5 bytes of affix file and 3 of word list. Nothing wrote a sidecar, so the pair counts as
    // imported.
    EXPECT_EQ(found->size, 8u);
    EXPECT_TRUE(found->imported);
}

TEST_F(Store, InstallDownloadsBothFilesWithSidecars) {
    auto entry = files.entry("uz");
    // Checksums in a catalogue may be in capitals, while hex_digest is compared in its own form
    // elsewhere; the install has to match them regardless of case.
    std::transform(entry.source->aff_sha256.begin(), entry.source->aff_sha256.end(), entry.source->aff_sha256.begin(),
                   [](char c) { return static_cast<char>(std::toupper(c)); });
    const auto installed = install(entry);
    ASSERT_TRUE(installed) << installed.error().text();
    EXPECT_FALSE(installed->imported);
    EXPECT_EQ(installed->size, new_aff.size() + new_dic.size());
    EXPECT_EQ(listing(), (std::vector<std::string>{"uz/uz.aff", "uz/uz.aff.meta.json", "uz/uz.dic", "uz/uz.dic.meta.json"}));
    const auto record = downloads::Provenance::read(installed->dic);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->url, entry.source->dic_url);
    // The server sent the tag in quotes; the record keeps it without them.
    EXPECT_EQ(record->etag, "v2");
    EXPECT_EQ(record->sha256, sha256(new_dic));
    EXPECT_EQ(record->size, new_dic.size());
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().label, "Oʻzbekcha");
    // Progress starts over for each file: the last report shows the size of the word list, not the
    // sum of both files.
    EXPECT_EQ(progress.back().done, new_dic.size());

    const Speller speller = store.load(entry).value();
    EXPECT_TRUE(speller.check("yangi"));
    // This form is not in the list. The straight apostrophe has to match the letter U+02BB because
    // the entry is marked Uzbek, and the ending "lar" comes from the affix rule.
    EXPECT_TRUE(speller.check("o'zbeklar"));
    EXPECT_EQ(speller.user_words(), store.user_words("uz").value());
}

TEST_F(Store, FailedInstallsLeaveTheOldPairAndNoPart) {
    import_old("uz");
    // A full-length file with a wrong checksum, a transfer that stops halfway, and a 404. The
    // wording of the last two is left open.
    const struct {
        const char* dic;
        std::string message; // empty: only the kind is checked
    } cases[] = {
        {"bad", "configuration error: checksum mismatch for " + files.server.url("/bad.dic")},
        {"cut", ""},
        {"missing", ""},
    };
    for (const auto& c : cases) {
        const auto installed = install(files.entry("uz", c.dic));
        ASSERT_FALSE(installed) << c.dic;
        if (!c.message.empty()) {
            EXPECT_EQ(installed.error().text(), c.message);
        }
        // The exact listing also rules out partial downloads and sidecars, which would make the
        // old pair look like a downloaded one.
        EXPECT_EQ(listing(), (std::vector<std::string>{"uz/uz.aff", "uz/uz.dic"})) << c.dic;
        EXPECT_EQ(read_file(store.root() / "uz" / "uz.dic"), latin_dic) << c.dic;
        EXPECT_EQ(read_file(store.root() / "uz" / "uz.aff"), latin_aff) << c.dic;
    }
}

// The affix file's sidecar name is one byte too long for the file system:
// the download completes, the commit fails, and the old pair must stay whole.
TEST_F(Store, ACommitThatFailsHalfwayKeepsTheOldPair) {
    // A tag of 246 characters: the sidecar's name is too long to write.
    std::string code = "uuu";
    // 3 + 27 × 9 = 246 characters. With ".aff" that is 250 and fits the usual limit of 255 bytes
    // for a name; with ".aff.meta.json" it is 260 and does not. Eight letters after each
    // underscore keep the code itself acceptable.
    for (int i = 0; i < 27; ++i)
        code += "_uuuuuuuu";
    import_old(code);
    const auto installed = install(files.entry(code));
    ASSERT_FALSE(installed);
    EXPECT_EQ(read_file(store.root() / code / (code + ".aff")), latin_aff);
    EXPECT_EQ(read_file(store.root() / code / (code + ".dic")), latin_dic);
    EXPECT_EQ(listing().size(), 2u);
}

TEST_F(Store, TwoInstallsAtOnceDownloadOnce) {
    files.open = false;
    // Both start as the same error, so a thread that stored nothing would still leave them equal.
    // That is why first is checked for success before the two are compared.
    Result<InstalledDictionary> first = fail(CoreError::cancelled()), second = first;
    std::thread one([&] { first = install(files.entry("uz")); });
    // Once the affix file has been asked for, the first install is in the middle of its download
    // and held there by the server.
    while (files.gets("/new.aff") == 0)
        std::this_thread::sleep_for(1ms);
    std::thread two([&] { second = install(files.entry("uz")); });
    std::this_thread::sleep_for(300ms); // lets the second call reach the lock
    files.open = true;
    one.join();
    two.join();
    ASSERT_TRUE(first) << first.error().text();
    EXPECT_EQ(first, second);
    // A second download would have raised the count to 2. The later call has to wait and then find
    // the pair already there.
    EXPECT_EQ(files.gets("/new.aff"), 1);
    EXPECT_EQ(files.gets("/new.dic"), 1);
}

TEST_F(Store, EntriesWithoutSourceOrHttpsAreNotDownloaded) {
    EXPECT_EQ(install(DictionaryEntry::local("kaa")).error().text(), "model kaa is not installed");
    auto entry = files.entry("uz");
    // Only the word list's address is changed. One plain http address is enough to refuse the
    // entry, and no pair may be left behind.
    entry.source->dic_url = "http://example.org/uz.dic";
    EXPECT_EQ(install(entry).error().text(),
              "configuration error: dictionaries are downloaded over https only, not from http://example.org/uz.dic");
    EXPECT_FALSE(store.installed("uz"));
}

TEST_F(Store, ImportReplacesADownloadAndDropsItsSidecars) {
    ASSERT_TRUE(install(files.entry("uz")));
    import_old("uz");
    // If the old sidecars stayed, the imported files would be taken for a download and carry a
    // wrong origin and checksum.
    EXPECT_EQ(listing(), (std::vector<std::string>{"uz/uz.aff", "uz/uz.dic"}));
    EXPECT_TRUE(store.installed("uz")->imported);

    import_old("kaa");
    const Speller speller = store.load(DictionaryEntry::local("kaa")).value();
    // A local entry says nothing about apostrophes and gets Plain: the straight one is then not
    // accepted for U+02BB, and the word has to be typed as it stands in the list.
    EXPECT_EQ(speller.apostrophes(), Apostrophes::Plain);
    EXPECT_FALSE(speller.check("o'zbek"));
    EXPECT_TRUE(speller.check("o\u02BBzbek"));
}

TEST_F(Store, ImportRefusesWhatIsNoDictionary) {
    write_file(dir / "letter.aff", "Dear reader,\n");
    write_file(dir / "letter.dic", "this is a letter.\n");
    const auto imported = store.import("en", dir / "letter.aff", dir / "letter.dic");
    ASSERT_FALSE(imported);
    EXPECT_TRUE(imported.error().text().starts_with("configuration error: invalid en dictionary: "));
    // The pair is checked before anything is written, so a refused import does not even create the
    // store's folder.
    EXPECT_FALSE(std::filesystem::exists(store.root()));
    const auto missing = store.import("en", dir / "none.aff", dir / "letter.dic");
    ASSERT_NE(missing.error().as_io(), nullptr);
    // The error names the file the user picked, not a place inside the store.
    EXPECT_EQ(missing.error().as_io()->path, dir / "none.aff");
}

TEST_F(Store, RemoveKeepsTheFolderAndTheUserWords) {
    // Nothing is installed yet, and removing it succeeds all the same.
    EXPECT_TRUE(store.remove("uz"));
    ASSERT_TRUE(install(files.entry("uz")));
    write_file(store.user_words("uz").value(), "kitob\n");
    ASSERT_TRUE(store.remove("uz"));
    EXPECT_FALSE(store.installed("uz"));
    EXPECT_EQ(listing(), std::vector<std::string>{"user/uz.txt"});
    EXPECT_TRUE(std::filesystem::is_directory(store.root() / "uz"));
    EXPECT_FALSE(store.remove("../x"));
}

// "user" holds every user word list: a dictionary of that code would have
// swapped the whole folder away. Only plain language tags are codes.
TEST_F(Store, CodesArePlainLanguageTags) {
    // Also leaves a valid old.aff and old.dic in place, so the imports below can fail for no other
    // reason than the code.
    import_old("uz");
    write_file(store.user_words("uz").value(), "kitob\n");
    write_file(store.user_words("en").value(), "colour\n");
    // Windows device names too, which no folder can have there.
    for (std::string_view code : {"user", "User", "u", "uzbek", "uz_", "_uz", "uz__x", "1a", "uz_abcdefghi", "uz-x_",
                                  "con", "CON", "Nul", "aux", "prn", "PrN", "com1", "COM9", "lpt1", "Lpt9"}) {
        // Besides the reserved names, the refused codes show the shape: two or three letters
        // first, so "u", "user" and "uzbek" fail; then parts that are neither empty nor longer
        // than eight characters, so "uz__x" and "uz_abcdefghi" fail.
        EXPECT_EQ(store.import(code, dir / "old.aff", dir / "old.dic").error(),
                  CoreError::config("invalid dictionary code '" + std::string(code) + "'"))
            << code;
        EXPECT_FALSE(store.files(code)) << code;
        EXPECT_FALSE(store.user_words(code)) << code;
        EXPECT_FALSE(store.remove(code)) << code;
    }
    // Refused imports and removals must leave the word lists and the installed pair as they were.
    EXPECT_EQ(listing(), (std::vector<std::string>{"user/en.txt", "user/uz.txt", "uz/uz.aff", "uz/uz.dic"}));
    EXPECT_EQ(read_file(store.user_words("uz").value()), "kitob\n");
    // Device names count only as the whole code: "con_US" passes although "con" does not, and
    // "com" and "lpt" are device names only with a digit.
    for (std::string_view code : {"en", "kaa", "uz_Cyrl", "en_US", "de_DE_frami", "sr-Latn", "ca-ES-valencia", "de_1996",
                                  "con_US", "co", "nu", "com", "lpt"})
        EXPECT_TRUE(checked_code(code)) << code;
    // The check for a usable folder name comes first, so its message is given rather than the one
    // about codes.
    EXPECT_EQ(checked_code("../user").error(), CoreError::config("invalid model name segment '../user'"));
}

} // namespace
