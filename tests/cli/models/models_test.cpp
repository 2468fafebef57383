/*
 * Runs the driver's models commands, and ocr once, through the shell and checks exit codes,
 * printed lines and the files on disk. The language data comes from Debian's Tesseract folder, so
 * its uzb_cyrl, uzb and eng files must be installed. The download tests start a loopback server
 * first, because its address goes into the settings file that the driver reads from the data
 * folder. A test works in a randomly named temporary folder of its own and removes it at the end.
 */
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <fstream>

#include <gtest/gtest.h>

#include "tests/core/http/loopback_server.hpp"
#include "tests/support/cli.hpp"

namespace {

namespace fs = std::filesystem;
// File names are appended directly, so the closing slash is needed.
const std::string debian = "/usr/share/tesseract-ocr/5/tessdata/";

using test_support::CliRun;

// The arguments reach a shell as they stand, so callers put quotes round paths that could hold
// spaces.
CliRun models(const std::string& arguments) { return test_support::run_cli("models " + arguments); }

TEST(CliModels, ImportsListsAndRemovesLanguageData) {
    const fs::path root = fs::temp_directory_path() / ("cli-models-" + std::to_string(std::random_device{}()));
    const std::string dir = " --dir '" + (root / "td").string() + "'";
    fs::create_directories(root / "pack");
    fs::copy_file(debian + "uzb_cyrl.traineddata", root / "pack/uzb_cyrl.traineddata");

    // A single file goes into the variant "custom", while a folder gives its own name, here
    // "pack". The same code is therefore installed twice, which the listing and the ambiguous
    // removal below rely on.
    EXPECT_EQ(models("import " + debian + "uzb_cyrl.traineddata" + dir).status, 0);
    EXPECT_EQ(models("import '" + (root / "pack").string() + "'" + dir).status, 0);
    const std::string size = std::to_string(fs::file_size(debian + "uzb_cyrl.traineddata"));
    const std::string listed = models("list" + dir).out;
    // The prefix runs on to the first catalog line, so it also proves that exactly these two
    // installed entries come before the catalog.
    EXPECT_TRUE(listed.starts_with(
        "custom\tuzb_cyrl\t" + size + "\t" + (root / "td/custom/uzb_cyrl.traineddata").string() + "\n" +
        "pack\tuzb_cyrl\t" + size + "\t" + (root / "td/pack/uzb_cyrl.traineddata").string() + "\ncatalog\t"))
        << listed;
    // The catalog shows what is installed and what can be downloaded.
    EXPECT_NE(listed.find("\tcustom " + size + ", pack " + size + "\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find("catalog\tuzb\t"), std::string::npos) << listed;
    EXPECT_NE(listed.find("\tavailable\n"), std::string::npos) << listed;
    // With nothing installed the catalog alone is listed.
    const std::string empty = models("list --dir '" + (root / "none").string() + "'").out;
    EXPECT_TRUE(empty.starts_with("catalog\t")) << empty;

    // Both variants hold uzb_cyrl, so the command can't choose; it must fail and point to the
    // option that decides.
    const CliRun ambiguous = models("remove uzb_cyrl" + dir);
    EXPECT_EQ(ambiguous.status, 1);
    EXPECT_NE(ambiguous.out.find("--variant"), std::string::npos);
    EXPECT_EQ(models("remove uzb_cyrl --variant pack" + dir).status, 0);
    EXPECT_FALSE(fs::exists(root / "td/pack/uzb_cyrl.traineddata"));
    EXPECT_EQ(models("remove rus" + dir).out, "error: model rus is not installed\n");
    EXPECT_EQ(models("import '" + (root / "pack/none.traineddata").string() + "'" + dir).status, 1);
    // An unknown subcommand gives 2, apart from the 1 of a known command that could not do its
    // work.
    EXPECT_EQ(models("frobnicate" + dir).status, 2);
    fs::remove_all(root);
}

// A pipe, socket or device named as language data in a folder to import is
// refused by name and nothing is installed; one under another name is no
// language data and is passed over. A file that is no language data is
// refused as that, not as a setting.
TEST(CliModels, AFolderImportNamesTheEntryThatIsNoFile) {
    const fs::path root = fs::temp_directory_path() / ("cli-models-" + std::to_string(std::random_device{}()));
    const std::string dir = " --dir '" + (root / "td").string() + "'";
    const fs::path pack = root / "pack";
    fs::create_directories(pack);
    // A good file lies beside the odd entry, so the test can see that a refusal installs not even
    // that one.
    fs::copy_file(debian + "uzb_cyrl.traineddata", pack / "uzb_cyrl.traineddata");
    // This pipe stays in the folder through every import below, the successful one included.
    // Nobody writes to it, so a command that opened it for plain reading would hang.
    ASSERT_EQ(::mkfifo((pack / "notes").c_str(), 0600), 0);
    for (const char* kind : {"fifo", "socket"}) {
        const fs::path odd = pack / "eng.traineddata";
        const std::string make = std::string(kind) == "fifo"
                                     ? "mkfifo '" + odd.string() + "'"
                                     : "python3 -c 'import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' '" +
                                           odd.string() + "'";
        ASSERT_EQ(test_support::run_shell(make).status, 0) << kind;
        const CliRun refused = models("import '" + pack.string() + "'" + dir);
        EXPECT_EQ(refused.status, 1) << kind;
        EXPECT_EQ(refused.out, "error: " + odd.string() + " is not a regular file (a device, pipe or socket)\n") << kind;
        EXPECT_FALSE(fs::exists(root / "td/pack/uzb_cyrl.traineddata")) << kind;
        // Both rounds use the same name, and neither mkfifo nor bind accepts one that exists. The
        // last import also needs the entry gone to succeed.
        fs::remove(odd);
    }
    const CliRun imported = models("import '" + pack.string() + "'" + dir);
    EXPECT_EQ(imported.status, 0) << imported.out;
    EXPECT_TRUE(fs::exists(root / "td/pack/uzb_cyrl.traineddata"));
    // This file lies outside the pack and is imported by its own path, so the message comes from
    // the check of its content.
    std::ofstream(root / "bad.traineddata") << "not language data";
    const CliRun bad = models("import '" + (root / "bad.traineddata").string() + "'" + dir);
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "error: " + (root / "bad.traineddata").string() + " is not a valid traineddata file: missing component table\n");
    fs::remove_all(root);
}

// Downloads from a loopback server named in the data folder's settings file.
TEST(CliModels, EnsuresAndChecksAgainstTheConfiguredSource) {
    // The captured code picks the Debian file to serve: /best/uzb.traineddata is answered with
    // uzb.traineddata from that folder, and a code without a file there gets 404.
    test_support::LoopbackServer server([](httplib::Server& http, const test_support::LoopbackServer&) {
        http.Get(R"(/best/(\w+)\.traineddata)", [](const httplib::Request& request, httplib::Response& response) {
            std::ifstream in(debian + request.matches[1].str() + ".traineddata", std::ios::binary);
            if (!in) {
                response.status = 404;
                return;
            }
            response.set_header("ETag", "\"v1\"");
            response.set_content(std::string(std::istreambuf_iterator<char>(in), {}), "application/octet-stream");
        });
    });
    const fs::path root = fs::temp_directory_path() / ("cli-models-" + std::to_string(std::random_device{}()));
    fs::create_directories(root / "config");
    // Written only now because the template holds the server's address. The driver is given the
    // parent folder as --data and finds config/settings.toml beneath it.
    std::ofstream(root / "config/settings.toml")
        << "[[models.sources]]\nname = \"local\"\nvariant = \"best\"\nurl_template = \""
        << server.url("/best/{code}.traineddata") << "\"\n";
    const std::string data = " --data '" + root.string() + "'";
    const fs::path file = root / "tessdata/best/uzb.traineddata";
    const std::string size = std::to_string(fs::file_size(debian + "uzb.traineddata"));

    const CliRun ensured = models("ensure uzb" + data);
    EXPECT_EQ(ensured.status, 0) << ensured.out;
    EXPECT_NE(ensured.out.find("best\tuzb\t" + size + "\t" + file.string() + "\n"), std::string::npos)
        << ensured.out;
    EXPECT_TRUE(fs::exists(file.string() + ".meta.json"));
    // The output has two size columns, and both must equal the size of the Debian file the server
    // hands out.
    EXPECT_EQ(models("check" + data).out, "best:uzb\tup-to-date\t" + size + "\t" + size + "\n");
    // Debian has no such file, so the server could only answer 404. The user is told that the
    // model is not installed.
    const CliRun missing = models("ensure klingon" + data);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "error: model klingon is not installed\n");
    fs::remove_all(root);
}

// A download stopped by a signal leaves neither its partial file nor the folder made for it.
TEST(CliModels, AnInterruptedDownloadLeavesNothingBehind) {
    test_support::LoopbackServer server([](httplib::Server& http, const test_support::LoopbackServer& self) {
        http.Get(R"(/best/(\w+)\.traineddata)", [&self](const httplib::Request&, httplib::Response& response) {
            // The response announces 1048576 bytes but delivers 4096 and then stalls at the next
            // offset. The download has thus begun and can't finish before the signal arrives.
            response.set_content_provider(1 << 20, "application/octet-stream",
                                          [&self](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                              if (offset > 0)
                                                  self.stall(std::chrono::seconds(30));
                                              const std::string first(4096, 'x');
                                              return sink.write(first.data(), first.size());
                                          });
        });
    });
    const fs::path root = fs::temp_directory_path() / ("cli-models-" + std::to_string(std::random_device{}()));
    fs::create_directories(root / "config");
    std::ofstream(root / "config/settings.toml")
        << "[[models.sources]]\nname = \"local\"\nvariant = \"best\"\nurl_template = \""
        << server.url("/best/{code}.traineddata") << "\"\n";
    const fs::path pid = root / "pid";
    // The driver runs in the background, so the shell returns at once and $! gives the driver's
    // process id. Its output goes to /dev/null, as otherwise it would hold the shell's output open
    // and run_shell could wait for it.
    test_support::run_shell("('" RAVILO_CLI_PATH "' models ensure uzb --data '" + root.string() +
                            "' >/dev/null 2>&1 & echo $! > '" + pid.string() + "')");
    const fs::path part = root / "tessdata/best/uzb.traineddata.part";
    // Up to 1000 waits of 10 ms, about ten seconds. The signal must not be sent before the partial
    // file exists, or the test would show nothing about cleaning up.
    for (int i = 0; i < 1000 && !fs::exists(part); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(part));
    std::ifstream pid_in(pid);
    int process = 0;
    pid_in >> process;
    ::kill(process, SIGTERM);
    // Signal 0 sends nothing and only tells whether the process still exists. waitpid is no use
    // here, since the driver is a child of the shell and not of this test.
    for (int i = 0; i < 1000 && ::kill(process, 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(fs::exists(part));
    EXPECT_FALSE(fs::exists(root / "tessdata/best"));
    fs::remove_all(root);
}

// A language imported into the store serves `ocr` without --tessdata: the
// store comes first, Debian's folder (which lacks "zzz") last.
TEST(CliModels, OcrReadsLanguagesFromTheStore) {
    const fs::path root = fs::temp_directory_path() / ("cli-models-" + std::to_string(std::random_device{}()));
    fs::create_directories(root);
    const std::string data = " --data '" + root.string() + "'";
    // English data is stored under a code that Debian's folder lacks, so reading with zzz can
    // succeed only through the store.
    EXPECT_EQ(models("import " + debian + "eng.traineddata --code zzz" + data).status, 0);
    const fs::path page = root / "page.png";
    // At 300 dots per inch, 16 point text is about 67 pixels high (16 * 300 / 72), large enough to
    // be read reliably.
    const CliRun drawn = test_support::run_shell("convert -size 1240x300 xc:white -font DejaVu-Sans -pointsize 16 -density 300 "
                                                 "-units PixelsPerInch -fill black -annotate +80+150 'Hello world' "
                                                 "-colorspace Gray -alpha off -depth 8 '" + page.string() + "' 2>&1");
    ASSERT_EQ(drawn.status, 0) << drawn.out;
    const fs::path text = root / "page.txt";
    const CliRun read = test_support::run_cli("ocr '" + page.string() + "' --lang zzz --out '" + text.string() + "'" + data);
    EXPECT_EQ(read.status, 0) << read.out;
    std::ifstream in(text);
    const std::string recognised(std::istreambuf_iterator<char>(in), {});
    // One word is enough to show that the language was loaded, so a slip in the other does not
    // fail the test.
    EXPECT_NE(recognised.find("Hello"), std::string::npos) << recognised;
    fs::remove_all(root);
}

} // namespace
