/*
 * Runs a Kit's long jobs end to end: fetching language data, recognising a page, converting
 * documents, extracting text and binding PDFium. JobKit gives a test temporary folders, a loopback
 * server that hands out the system's Tesseract data, and a Kit whose paths and model source point
 * at both. A test usually puts its input under in, starts a job through await, which blocks until
 * the task ends, then checks the result, the files on disk and the server's request counts.
 */
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "app/kit/kit.hpp"
#include "core/ocr/ocr_engine.hpp"
#include "core/pdf/pdfium_library.hpp"
#include "tests/core/http/loopback_server.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace app::kit {
namespace {

namespace fs = std::filesystem;
using core::runtime::Runtime;

const fs::path debian = "/usr/share/tesseract-ocr/5/tessdata";

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Stderr is folded in so that a failing tool's message reaches the test log. A failed ASSERT_EQ
// returns from this helper only, not from the calling test.
void run(const std::string& command) {
    auto result = test_support::run_shell(command + " 2>&1");
    ASSERT_EQ(result.status, 0) << command << "\n" << result.out;
}

// Debian's language data under /best/, with the GETs counted.
class TessdataServer {
public:
    TessdataServer()
        : m_server([this](httplib::Server& server, const test_support::LoopbackServer&) {
              // The capture group is the language code, read back as matches[1]. \w covers the
              // underscore, so uzb_cyrl matches, while a slash or dot does not.
              server.Get(R"(/best/(\w+)\.traineddata)", [this](const httplib::Request& request, httplib::Response& response) {
                  // The token is copied out under the lock and waited on after the lock is
                  // released; waiting inside it would block gets, hold and requests for other
                  // codes. The count rises before the wait, so a request that is held back counts
                  // too.
                  std::optional<core::CancelToken> held;
                  {
                      std::lock_guard lock(m_mutex);
                      ++m_gets[request.matches[1].str()];
                      if (auto found = m_held.find(request.matches[1].str()); found != m_held.end())
                          held = found->second;
                  }
                  while (held && !held->is_cancelled())
                      std::this_thread::sleep_for(std::chrono::milliseconds(2));
                  const fs::path file = debian / (request.matches[1].str() + ".traineddata");
                  if (!fs::exists(file)) {
                      response.status = 404;
                      return;
                  }
                  response.set_content(slurp(file), "application/octet-stream");
              });
          }) {}
    std::string url(const std::string& path) const { return m_server.url(path); }
    // Requests for `code` are answered only once `until` is cancelled.
    void hold(const std::string& code, core::CancelToken until) {
        // A second hold for the same code keeps the first token, since emplace does not replace an
        // entry.
        std::lock_guard lock(m_mutex);
        m_held.emplace(code, std::move(until));
    }
    // Not const: operator[] adds a zero entry for a code that was not requested, which is how a
    // test reads 0 for it.
    int gets(const std::string& code) {
        std::lock_guard lock(m_mutex);
        return m_gets[code];
    }

private:
    std::mutex m_mutex;
    std::map<std::string, int> m_gets;
    std::map<std::string, core::CancelToken> m_held;
    // Declared last so that it is built after the mutex and the maps its handler uses, and
    // destroyed before them.
    test_support::LoopbackServer m_server;
};

struct JobKit {
    test_support::TempDir dir;
    TessdataServer server;
    Kit kit;

    explicit JobKit(bool bundled = true) {
        // The test build's PDFium, as the program's resources would carry it.
        const fs::path pdfium = fs::path(RAVILO_PDFIUM_LIBRARY).parent_path();
        kit.paths = core::paths::AppPaths::rooted(dir / "data", dir / "config", dir / "cache")
                        .with_resources(pdfium.parent_path());
        // Points resources at a folder that is not created here, so the kit has no bundled library
        // to find.
        if (!bundled)
            kit.paths = kit.paths.with_resources(dir / "resources");
        kit.settings = core::config::Settings::defaults();
        // The only model source. {code} stands for the language, so uzb is fetched as
        // /best/uzb.traineddata, the path the server's pattern expects.
        kit.settings.models.sources = {{"best", "best", server.url("/best/{code}.traineddata")}};
        // Only what the test puts in place: no system language data, no set-up PDFium.
        kit.system_tessdata.clear();
        kit.setup_pdfium.clear();
        fs::create_directories(dir / "in");
        fs::create_directories(dir / "out");
    }
    template <typename T>
    T await(core::runtime::Task<T> task) {
        return Runtime::shared().block_on(std::move(task));
    }
};

// The tessdata folder starts without uzb, so the first ocr call downloads it once and installs it
// byte for byte; the second finds it there and the count stays at 1. The page is drawn at the 300
// dpi named in OcrChoice, which makes 16 points about 67 pixels (16 * 300 / 72).
TEST(KitJobs, OcrFetchesMissingLanguageDataAndRecognisesAnUzbekPage) {
    JobKit job;
    const fs::path page = job.dir / "in" / "page.png";
    run("convert -size 1240x400 xc:white -font DejaVu-Sans -pointsize 16 -density 300 -units PixelsPerInch "
        "-fill black -annotate +80+150 'Kitob stol ustida turibdi.' -colorspace Gray -alpha off -depth 8 '" +
        page.string() + "'");

    auto engine = job.await(job.kit.ocr(OcrChoice{{"uzb"}, "best", 300}, core::JobContext::silent()));
    ASSERT_TRUE(engine) << engine.error().text();
    EXPECT_EQ(job.server.gets("uzb"), 1);
    EXPECT_EQ(slurp(job.kit.paths.tessdata() / "best" / "uzb.traineddata"), slurp(debian / "uzb.traineddata"));

    auto* pdf = *job.kit.pdf();
    auto input = core::ocr::OcrInput::open(*pdf, page);
    ASSERT_TRUE(input) << input.error().text();
    auto recognised = engine->recognize_page(*pdf, *input, 0);
    ASSERT_TRUE(recognised) << recognised.error().text();
    EXPECT_NE(recognised->text.find("Kitob stol ustida"), std::string::npos) << recognised->text;

    // Installed data is used as it is.
    ASSERT_TRUE(job.await(job.kit.ocr(OcrChoice{{"uzb"}, "best", 300}, core::JobContext::silent())));
    EXPECT_EQ(job.server.gets("uzb"), 1);
}

// Whether eng's download starts before or after the cancel is seen, the outcome must be the same:
// uzb stays whole, the job reports Cancelled, and eng leaves neither a file nor a .part. Copies of
// ctx.cancel share one state, so the watcher's cancel reaches both the job and the server's held
// reply.
TEST(KitJobs, ACancelBetweenTwoDownloadsKeepsTheFirst) {
    JobKit job;
    core::JobContext ctx = core::JobContext::silent();
    const fs::path first = job.kit.paths.tessdata() / "best" / "uzb.traineddata";
    // The cancel comes once the first file is in place; a second download
    // that starts before it is seen waits for it (the server holds it back).
    job.server.hold("eng", ctx.cancel);
    std::jthread watcher([&, cancel = ctx.cancel](std::stop_token stop) {
        // The stop request covers a run in which uzb is not installed: the jthread's destructor
        // asks for the stop and then joins, and without this check that join would not return.
        while (!stop.stop_requested() && !fs::exists(first))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        cancel.cancel();
    });
    auto engine = job.await(job.kit.ocr(OcrChoice{{"uzb", "eng"}, "best", 300}, ctx));
    ASSERT_FALSE(engine);
    EXPECT_EQ(engine.error().kind(), core::ErrorKind::Cancelled);
    EXPECT_EQ(slurp(first), slurp(debian / "uzb.traineddata"));
    EXPECT_FALSE(fs::exists(job.kit.paths.tessdata() / "best" / "eng.traineddata"));
    EXPECT_FALSE(fs::exists(job.kit.paths.tessdata() / "best" / "eng.traineddata.part"));
}

TEST(KitJobs, ConvertsADocxThroughLibreOfficeAndExtractsThePdfText) {
    JobKit job;
    if (!job.kit.soffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    const fs::path docx = job.dir / "in" / "letter.docx";
    std::ofstream(job.dir / "in" / "letter.md") << "# Greetings\n\nThe quick brown fox jumps over the lazy dog.\n";
    run("pandoc -o '" + docx.string() + "' '" + (job.dir / "in" / "letter.md").string() + "'");

    const OcrChoice choice{{"eng"}, "best", 300};
    auto pdf = job.await(job.kit.convert(docx, job.dir / "out", Format::Pdf, choice, core::JobContext::silent()));
    ASSERT_TRUE(pdf) << pdf.error().text();
    EXPECT_EQ(*pdf, job.dir / "out" / "letter.pdf");
    EXPECT_TRUE(slurp(*pdf).starts_with("%PDF"));

    auto text = job.await(job.kit.extract_text(*pdf, choice, core::JobContext::silent()));
    ASSERT_TRUE(text) << text.error().text();
    EXPECT_NE(text->find("quick brown fox"), std::string::npos) << *text;
    // A kept extraction takes a free name, so this second run writes letter (2).txt beside
    // letter.txt instead of overwriting it.
    ASSERT_TRUE(job.await(job.kit.extract_text(*pdf, choice, core::JobContext::silent())));
    const fs::path extracted = job.kit.paths.cache / "extracted";
    EXPECT_TRUE(fs::is_regular_file(extracted / "letter.txt"));
    EXPECT_TRUE(fs::is_regular_file(extracted / "letter (2).txt"));
    // Asked not to keep it, the converted copy goes once read.
    auto once = job.await(job.kit.extract_text(*pdf, choice, core::JobContext::silent(), false));
    ASSERT_TRUE(once) << once.error().text();
    EXPECT_EQ(*once, *text);
    EXPECT_FALSE(fs::exists(extracted / "letter (3).txt"));
    EXPECT_EQ(job.server.gets("eng"), 0); // the text layer served; nothing was recognised

    // A PDF to page images gives a folder beside one of the same name.
    fs::create_directories(job.dir / "out" / "letter");
    auto images = job.await(job.kit.convert(*pdf, job.dir / "out", Format::Png, choice, core::JobContext::silent()));
    ASSERT_TRUE(images) << images.error().text();
    EXPECT_EQ(*images, job.dir / "out" / "letter (2)");
    EXPECT_TRUE(fs::is_directory(*images));
    EXPECT_FALSE(fs::is_empty(*images));
}

// In a process of its own, since the binding lasts for the life of a process.
TEST(KitPdf, AFailedBindingIsTriedAgainAndTheFirstBindingStays) {
    // The threadsafe style runs the child by starting the test program afresh, so a binding made
    // by another test in this process does not reach it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code tells which stage failed: 1 for a binding without a library, 2 when the same
    // kit does not pick up the library copied in later, 3 when a second kit with no library of its
    // own cannot use the binding already made. Only 0 passes.
    EXPECT_EXIT(
        {
            JobKit job(false);
            if (core::pdf::pdfium_bound() || job.kit.pdfium_dir() || job.kit.pdf())
                std::exit(1); // bound without a library in either folder
            const fs::path library(RAVILO_PDFIUM_LIBRARY);
            fs::create_directories(job.kit.paths.pdfium());
            fs::copy_file(library, job.kit.paths.pdfium() / library.filename());
            if (job.kit.pdfium_dir() != job.kit.paths.pdfium() || !job.kit.pdf())
                std::exit(2); // the download was not taken up
            JobKit other(false); // its folders hold no library
            std::exit(other.kit.pdf() && core::pdf::pdfium_bound() ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

TEST(KitJobs, PlainTextIsReadWithoutTheCacheFolder) {
    JobKit job;
    const fs::path notes = job.dir / "in" / "notes.TXT";
    std::ofstream(notes) << "Salom, dunyo!\n";
    auto text = job.await(job.kit.extract_text(notes, {}, core::JobContext::silent()));
    ASSERT_TRUE(text) << text.error().text();
    EXPECT_EQ(*text, "Salom, dunyo!\n");
    EXPECT_FALSE(fs::exists(job.kit.paths.cache / "extracted"));

    const fs::path latin1 = job.dir / "in" / "latin1.txt";
    // A lone 0xE9 is a letter in Latin-1 but the start of an unfinished sequence in UTF-8, so
    // read_text refuses the file with an Io error that carries its path.
    std::ofstream(latin1) << "caf\xe9";
    auto refused = read_text(latin1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), core::ErrorKind::Io);
    EXPECT_EQ(refused.error().as_io()->path, latin1);
    EXPECT_EQ(read_text(job.dir / "in" / "none.txt").error().kind(), core::ErrorKind::Io);
}

TEST(KitJobs, HostileFilesFailAndLeaveNothingBehind) {
    JobKit job;
    struct Case {
        const char* name;
        std::string bytes;
    };
    for (const auto& c : {Case{"cut.pdf", "%PDF-1.7\n1 0 obj <<"}, Case{"empty.pdf", ""},
                          Case{"random.pdf", std::string(3000, '\x9c')}, Case{"cut.png", "\x89PNG\r\n\x1a\n"}}) {
        const fs::path source = job.dir / "in" / c.name;
        std::ofstream(source, std::ios::binary) << c.bytes;
        auto text = job.await(job.kit.extract_text(source, OcrChoice{{"eng"}, "best", 300}, core::JobContext::silent()));
        EXPECT_FALSE(text) << c.name;
        // is_empty throws when the folder is missing, so this also requires that the extraction
        // folder was made before the job failed. One JobKit serves the four cases, so a leftover
        // from one would show in the next.
        EXPECT_TRUE(fs::is_empty(job.kit.paths.cache / "extracted")) << c.name;
    }
}

TEST(KitJobs, TargetsAndWhatAConversionProduces) {
    JobKit job;
    // Nothing is created at these paths: targets answers from the name, and the case of the
    // extension does not matter.
    auto unknown = job.kit.targets("/docs/file.xyz");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), core::CoreError::convert("/docs/file.xyz"));
    auto pdf_targets = job.kit.targets("/docs/file.PDF");
    ASSERT_TRUE(pdf_targets) << pdf_targets.error().text();
    EXPECT_FALSE(pdf_targets->empty());

    // A failed conversion gives its claimed name back.
    std::ofstream(job.dir / "in" / "broken.png") << "not a picture";
    auto failed = job.await(job.kit.convert(job.dir / "in" / "broken.png", job.dir / "out", Format::Pdf, {},
                                            core::JobContext::silent()));
    ASSERT_FALSE(failed);
    EXPECT_TRUE(fs::is_empty(job.dir / "out"));

    struct Case {
        const char* source;
        Format target;
        bool directory;
    };
    // Of these cases, just a PDF turned into images gives a folder, a.PDF included. The
    // unsupported a.xyz gives false rather than an error.
    for (auto [source, target, directory] :
         {Case{"a.pdf", Format::Tiff, true}, Case{"a.PDF", Format::Png, true}, Case{"a.pdf", Format::Jpeg, true},
          Case{"a.png", Format::Pdf, false}, Case{"a.pdf", Format::Txt, false}, Case{"a.xyz", Format::Png, false}})
        EXPECT_EQ(produces_directory(source, target), directory) << source << " " << int(target);
}

} // namespace
} // namespace app::kit
