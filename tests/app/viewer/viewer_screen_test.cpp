/*
 * Drives ViewerScreen frame by frame with simulated keys and clicks, against a host that records
 * what the screen asks for. Tests open real files from a temporary folder, wait for background
 * jobs by drawing frames, then check the screen's public state, the probes of the last frame and
 * the host's records. They cover paging, search, copying, failed opens, cancelling, the toolbar's
 * layout and the two translation panels. Since probes describe a drawn frame, a change of state
 * often needs one more frame before its label or position is read.
 */
#include "app/screens/viewer/viewer_screen.hpp"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/app/viewer/full_window.hpp"

#include "app/ui/basic_widgets.hpp"
#include "app/ui/theme.hpp"
#include "core/pdf/image_file.hpp"
#include "tests/app/support/ui_harness.hpp"
#include "tests/app/translate/doc_host.hpp"
#include "tests/app/translate/page_host.hpp"
#include "tests/core/pdf/pdf_fixtures.hpp"
#include "tests/app/support/job_watch.hpp"

namespace app::viewer {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One call to navigate(), kept by value so that a test can look at it after the click is over.
struct Navigation {
    ActionRoute route;
    fs::path file;
    ActionIntent intent;
};

// The application around the screen, recording what the screen asked of it.
class RecordingHost final : public ViewerHost {
public:
    // The cache lies under the given root, where the cancelling test later looks for leftovers in
    // cache/preview.
    RecordingHost(const fs::path& root, std::string translation_url)
        : doc(root / "panel", std::move(translation_url)), m_cache(root / "cache") {}

    // Public so that a test can point soffice_path at its own program. It has to do so before
    // opening a file, since services() passes the settings on.
    core::config::ToolSettings tools;

    const i18n::I18n& i18n() const override { return m_i18n; }
    const jobs::JobRunner& jobs() const override { return m_jobs; }
    OpenServices services() const override {
        // The engine is fetched when the callable runs, not when the services are put together.
        return {m_cache, tools, [] { return core::Result<core::pdf::PdfEngine*>(&core::pdf::PdfEngine::shared()); }};
    }
    // Does nothing, because the tests draw their frames themselves.
    jobs::Repaint repaint() const override { return std::make_shared<const std::function<void()>>([] {}); }
    // Newest first and without removing duplicates, so a test comparing the whole list also
    // notices a file remembered twice.
    void remember(const fs::path& path) override { recent.insert(recent.begin(), path); }
    std::vector<fs::path> recent_files() const override { return recent; }
    void open_document(const fs::path& path) override { routed.push_back(path); }
    void navigate(ActionRoute route, const fs::path& file, const ActionIntent& intent) override {
        navigations.push_back({route, file, intent});
    }
    void open_path(const fs::path& path) override { opened.push_back(path); }
    void reveal_path(const fs::path& path) override { revealed.push_back(path); }
    void notify(widgets::toast::ToastKind, std::string_view key) override { notices.emplace_back(key); }
    void report(const jobs::JobError& error) override { reports.push_back(error_text(error)); }
    void open_failed(const fs::path& path, files::OpenProblem problem) override { failed.emplace_back(path, problem); }
    std::string error_text(const jobs::JobError& error) const override { return error.debug(); }
    // Converts nothing and writes nothing: the job just answers with the name the result would
    // have, so sheet.xlsx gives sheet.docx in the folder. The paths are captured by value because
    // the job can outlive this call.
    jobs::JobHandle<fs::path> convert_to_docx(const fs::path& file, const fs::path& folder) override {
        return m_jobs.spawn([file, folder](core::JobContext&) -> core::Result<fs::path> {
            return folder / (file.stem().string() + ".docx");
        });
    }
    bool tool_missing(ui::Ui&, MissingTool tool, const fs::path&) override {
        missing.push_back(tool);
        return false;
    }
    page_translate::PanelHost& page_panel() override { return page; }
    doc_translate::PanelHost& doc_panel() override { return doc; }

    app::testing::FakePageHost page;
    app::testing::FakeDocHost doc;

    std::vector<fs::path> recent, routed, opened, revealed;
    std::vector<Navigation> navigations;
    std::vector<std::string> notices, reports;
    std::vector<MissingTool> missing;
    std::vector<std::pair<fs::path, files::OpenProblem>> failed;

private:
    fs::path m_cache;
    // Fixed to English, since the tests compare labels word for word.
    i18n::I18n m_i18n{"en"};
    // Must stay above m_jobs, whose initialiser asks it for the runner. Members are destroyed in
    // reverse order, so the watch also outlasts the runner.
    app::testing::JobWatch m_watch;
    jobs::JobRunner m_jobs = m_watch.runner();
};

// Holds everything a test needs around one screen. A test opens a file with open(), waits for
// later work with frames_until(), and reads what was drawn with label().
class ViewerFrames : public ::testing::Test {
protected:
    void SetUp() override { fixtures::bind(); }

    app::testing::UiHarness::Scene scene = [this](ui::Ui& ui) {
        viewer::testing::in_full_window("viewer", [&] {
            screen.show(ui, host);
        });
    };

    // The screen in a window `width` points wide.
    app::testing::UiHarness::Scene sized(float width) {
        // The width is copied because the returned scene is run after this call has ended. The
        // height stays at 820, so only the width differs between the scenes made here.
        return [this, width](ui::Ui& ui) {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(width, 820));
            ImGui::Begin("sized", nullptr, ImGuiWindowFlags_NoDecoration);
            screen.show(ui, host);
            ImGui::End();
        };
    }

    // About 5 s by default; LibreOffice on a busy machine gets longer.
    template <typename Done>
    void frames_until(Done done, int frames = 1000) {
        // The condition is tested before each frame, so nothing is drawn if it already holds.
        // Otherwise a round draws one frame for the screen and sleeps 5 ms for the background
        // work; 1000 rounds therefore take at least 5 s.
        for (int i = 0; i < frames && !done(); ++i) {
            harness.frame(scene);
            std::this_thread::sleep_for(5ms);
        }
        // Ends this helper alone: after a timeout the failure is recorded, but the calling test
        // goes on. The condition is evaluated once more here, so it must be harmless to repeat.
        ASSERT_TRUE(done());
    }
    void open(const fs::path& file) {
        screen.open_files({file}, host);
        frames_until([&] { return screen.document.has_value(); });
        harness.settle(scene);
    }
    std::string label(std::string_view id) {
        const auto* probe = harness.probes().find(id);
        return probe ? probe->label : std::string("<none>");
    }

    // The order of these members matters. The host is built from the folder's path and the
    // server's address, so both come first, and in the reverse order of destruction the screen
    // goes before the host, the server and the folder it works with.
    core::platform::TempDir folder = fixtures::temp();
    app::testing::CapitalsServer server;
    RecordingHost host{folder.path(), server.url()};
    ViewerScreen screen;
    app::testing::UiHarness harness;
};

TEST_F(ViewerFrames, KeysTurnPagesZoomAndRotate) {
    auto path = folder.path() / "twelve.pdf";
    fixtures::make_pdf(path, std::vector<std::string>(12, "Sahifa"));
    open(path);
    EXPECT_EQ(host.recent, (std::vector<fs::path>{path}));
    EXPECT_EQ(screen.page_count(), 12u);
    EXPECT_TRUE(screen.fit_width);
    // The label counts from 1 while screen.page counts from 0.
    EXPECT_NE(label("viewer-status-page").find("Page 1 of 12"), std::string::npos) << label("viewer-status-page");
    harness.key(ui::Key::Right, ui::Mods::None, scene);
    EXPECT_EQ(screen.page, 1u);
    harness.key(ui::Key::Left, ui::Mods::None, scene);
    // One Left more than needed: the page goes from 1 to 0 and then has to stay there, as an
    // unsigned index would wrap round below zero.
    harness.key(ui::Key::Left, ui::Mods::None, scene);
    EXPECT_EQ(screen.page, 0u);
    // Sets a known start, so that one zoom step has an exact result: 1.0 becomes 1.2, shown as
    // 120%. Leaving fit_width on would make the zoom depend on the window.
    screen.zoom = 1.0f;
    screen.fit_width = false;
    harness.key(static_cast<ui::Key>(61), ui::Mods::Ctrl, scene);
    EXPECT_FALSE(screen.fit_width);
    EXPECT_FLOAT_EQ(screen.zoom, 1.2f);
    harness.frame(scene);
    EXPECT_EQ(label("viewer-zoom-reset"), "120%");
    harness.click("viewer-zoom-reset", scene);
    EXPECT_EQ(screen.zoom, 1.0f);
    // Turns 0, 1 and 2 must leave some rotation and turn 3 must undo it. Checking after each click
    // also catches a half turn, which would be back at Deg0 on turn 1.
    for (int turn = 0; turn < 4; ++turn) {
        harness.click("viewer-rotate", scene);
        EXPECT_EQ(screen.rotation == Rotation::Deg0, turn == 3);
    }
}

TEST_F(ViewerFrames, ANewDocumentOpensAtItsFirstPage) {
    auto six = folder.path() / "six.pdf";
    auto three = folder.path() / "three.pdf";
    fixtures::make_pdf(six, std::vector<std::string>(6, "Olti"));
    fixtures::make_pdf(three, std::vector<std::string>(3, "Uch"));
    open(six);
    // Goes to index 4, which the three-page file opened next does not have, so a page carried over
    // from the old document would show.
    for (int i = 0; i < 4; ++i)
        harness.key(ui::Key::Right, ui::Mods::None, scene);
    harness.settle(scene);
    ASSERT_EQ(screen.page, 4u);
    open(three);
    EXPECT_EQ(screen.page, 0u);
    EXPECT_NE(label("viewer-status-page").find("Page 1 of 3"), std::string::npos) << label("viewer-status-page");
}

TEST_F(ViewerFrames, RecentPdfsListOnlyPdfs) {
    // The PDFs stand at indexes 1 and 4 of this list but must appear as viewer-recent-0 and
    // viewer-recent-1: the numbering follows the filtered list and keeps its order.
    host.recent = {"/docs/notes.docx", "/docs/scan.pdf", "/docs/plan.txt", "/docs/photo.png", "/docs/book.pdf"};
    harness.settle(scene);
    ASSERT_NE(harness.probes().find("viewer-recent-1"), nullptr);
    EXPECT_NE(harness.probes().find("viewer-recent-0")->label.find("scan.pdf"), std::string::npos);
    EXPECT_NE(harness.probes().find("viewer-recent-1")->label.find("book.pdf"), std::string::npos);
    EXPECT_EQ(harness.probes().find("viewer-recent-2"), nullptr);
}

TEST_F(ViewerFrames, OtherKindsGoToTheRouter) {
    auto notes = folder.path() / "notes.txt";
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the screen looks at the file.
    std::ofstream(notes) << "plain text";
    // The first file decides. It is no PDF, so it alone goes to the host, the screen takes no
    // path, and second.pdf, which was not even written, is not asked for.
    screen.open_files({notes, folder.path() / "second.pdf"}, host);
    EXPECT_EQ(host.routed, (std::vector<fs::path>{notes}));
    EXPECT_FALSE(screen.path);
    // An empty list is accepted and does nothing, so the count stays at 1.
    screen.open_files({}, host);
    EXPECT_EQ(host.routed.size(), 1u);
}

TEST_F(ViewerFrames, SearchCountsPagesAndStepsWithEnter) {
    // Page index 2 holds the word twice and index 7 once. Hits are grouped by page, so the result
    // is two hits, the first with two rectangles, and not three hits.
    std::vector<std::string> pages(10, "Boshqa matn");
    pages[2] = "Bu so\u02BBz va yana so\u02BBz";
    pages[7] = "Oxirgi so\u02BBz";
    auto path = folder.path() / "search.pdf";
    fixtures::make_pdf(path, pages);
    open(path);
    harness.key(ui::Key::F, ui::Mods::Ctrl, scene);
    // The search field has to be drawn before it can take the typed text.
    harness.frame(scene);
    harness.type("so\u02BBz", scene);
    harness.key(ui::Key::Enter, ui::Mods::None, scene);
    // Both halves are needed: a missing job alone is also the state before the search has begun.
    frames_until([&] { return !screen.search.job && !screen.search.hits.empty(); });
    harness.frame(scene);
    ASSERT_EQ(screen.search.hits.size(), 2u);
    EXPECT_EQ(screen.search.hits[0].rects.size(), 2u);
    EXPECT_EQ(screen.page, 2u);
    // The field takes the focus back a frame after each Enter.
    harness.frame(scene);
    harness.key(ui::Key::Enter, ui::Mods::None, scene);
    EXPECT_EQ(screen.page, 7u);
    harness.frame(scene);
    // There is no hit after page index 7, so this Enter wraps round to the first one at index 2.
    harness.key(ui::Key::Enter, ui::Mods::None, scene);
    EXPECT_EQ(screen.page, 2u);
    harness.frame(scene);
    EXPECT_EQ(label("viewer-search-status"), "<none>") << "no counter while the field has the focus";
    // The counter that appears as the field loses the focus moves nothing after it.
    const auto before = harness.probes().find("viewer-search-next")->rect;
    // A click on a page takes the focus from the field, which is what brings the counter up.
    harness.click("viewer-page-2", scene);
    harness.frame(scene);
    ASSERT_NE(label("viewer-search-status"), "<none>");
    const auto after = harness.probes().find("viewer-search-next")->rect;
    EXPECT_EQ(std::pair(after.x0, after.y0), std::pair(before.x0, before.y0));
    // The focus went to the page, so the field gets it back before Escape. Escape then closes the
    // bar but keeps the query.
    harness.click("viewer-search-field", scene);
    harness.key(ui::Key::Escape, ui::Mods::None, scene);
    EXPECT_FALSE(screen.search.open);
    EXPECT_EQ(screen.search.query, "so\u02BBz");
}

TEST_F(ViewerFrames, CopyTextGivesThePageTextOrTheNoTextNotice) {
    auto path = folder.path() / "text.pdf";
    fixtures::make_pdf(path, {"Salom dunyo"});
    open(path);
    harness.click("viewer-copy-text", scene);
    // The job's handle is cleared once its result has been handled, so the clipboard and the
    // notice can be read after this.
    frames_until([&] { return !screen.copy_job; });
    EXPECT_NE(harness.platform().clipboard_text.find("Salom dunyo"), std::string::npos);
    EXPECT_EQ(host.notices.back(), "viewer.text_copied");

    auto image = folder.path() / "scan.png";
    // 64 bytes are 4 x 4 pixels of 4 bytes, all at 255. The picture opens as a one-page document
    // without any text to copy, which leads to the second notice.
    ASSERT_TRUE(core::pdf::write_image({4, 4, std::vector<std::uint8_t>(64, 255)}, core::pdf::ImageFormat::Png, image));
    open(image);
    EXPECT_EQ(screen.page_count(), 1u);
    // For a picture the actions work on the picture itself.
    EXPECT_EQ(screen.action_path, image);
    harness.click("viewer-copy-text", scene);
    frames_until([&] { return !screen.copy_job; });
    EXPECT_EQ(host.notices.back(), "viewer.no_text");
}

TEST_F(ViewerFrames, ActionsSendTheActionFileOnAndAFailedOpenShowsItsError) {
    auto path = folder.path() / "one.pdf";
    fixtures::make_pdf(path, {"Bir"});
    open(path);
    harness.click("viewer-action-4", scene);
    ASSERT_EQ(host.navigations.size(), 1u);
    EXPECT_EQ(host.navigations[0].route, ActionRoute::Ask);
    EXPECT_EQ(host.navigations[0].file, path);
    EXPECT_NE(harness.probes().find("viewer-action-0"), nullptr) << "side by side is offered";

    auto broken = folder.path() / "broken.pdf";
    // It begins like a PDF, so the viewer tries to open it itself instead of passing it to the
    // host, and the failure comes from the open job.
    std::ofstream(broken) << "%PDF-1.4 not really";
    screen.open_files({broken}, host);
    // After a failure the finished job stays in place, so the wait asks whether it has finished
    // and not whether it is gone.
    frames_until([&] { return screen.open_job && screen.open_job->finished(); });
    harness.settle(scene);
    // The document opened above is gone as well: a damaged file takes its place and shows just its
    // name.
    EXPECT_FALSE(screen.document);
    EXPECT_EQ(label("viewer-empty-name"), "broken.pdf");
}

TEST_F(ViewerFrames, AFileThatDoesNotOpenIsNamedWithItsCauseAndNeverRecent) {
    auto good = folder.path() / "good.pdf";
    fixtures::make_pdf(good, {"Yaxshi"});
    open(good);
    auto broken = folder.path() / "broken.pdf";
    std::ofstream(broken) << "%PDF-1.4 not really";
    auto locked = folder.path() / "locked.pdf";
    fixtures::make_pdf(locked, {"Yopiq"});
    // Takes away the right to read, after the file has been written. The contents are sound, so
    // the problem reported must come from the permissions.
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    struct Case {
        fs::path file;
        files::OpenProblem problem;
        bool keeps_shown; // the document before stays on screen
    };
    // The damaged file has to come last. It removes the shown document, while the two cases before
    // it expect good.pdf to be still on screen.
    for (const auto& [file, problem, keeps_shown] :
         {Case{folder.path() / "gone.pdf", files::OpenProblem::NotFound, true},
          Case{locked, files::OpenProblem::NoPermission, true}, Case{broken, files::OpenProblem::Damaged, false}}) {
        if (problem == files::OpenProblem::NoPermission && ::geteuid() == 0)
            continue; // the superuser reads every file
        // Emptied for each case, so that the wait ends on this file's failure and front() belongs
        // to it.
        host.failed.clear();
        screen.open(file, host);
        frames_until([&] { return !host.failed.empty(); });
        harness.settle(scene);
        EXPECT_EQ(host.failed.front(), std::make_pair(file, problem)) << file;
        EXPECT_EQ(screen.document.has_value(), keeps_shown) << file;
        if (problem == files::OpenProblem::Damaged) {
            EXPECT_EQ(label("viewer-open-status"), "broken.pdf is damaged and cannot be opened");
        }
    }
    // Just the file that opened is remembered; the failed attempts add nothing.
    EXPECT_EQ(host.recent, (std::vector<fs::path>{good}));
}

// Starts a conversion that cannot end by itself, cancels it from the progress display, and checks
// the message, the screen and the cache folder.
TEST_F(ViewerFrames, CancellingASlowConversionStopsItAndLeavesNoCacheFile) {
    auto workbook = folder.path() / "sheet.xlsx";
    {
        std::ofstream out(workbook, std::ios::binary);
        // The ZIP signature and the .xlsx name are enough for detect() to call it a workbook. The
        // block around the stream closes it, so that detect() reads the written bytes.
        out << "PK\x03\x04 not really a workbook";
    }
    ASSERT_EQ(core::document::DocumentKind::detect(workbook).kind(), core::document::DocumentKind::Kind::Workbook);
    // A stand-in for LibreOffice that never finishes on its own.
    auto slow = folder.path() / "soffice";
    auto started = folder.path() / "started";
    // The marker file tells the test that the program is running. With exec the sleep replaces the
    // shell, so stopping the started process stops the sleep too and leaves no child behind.
    std::ofstream(slow) << "#!/bin/sh\ntouch '" << started.string() << "'\nexec sleep 120\n";
    fs::permissions(slow, fs::perms::owner_all);
    // Has to be set before open_files, which makes the screen ask for the services.
    host.tools.soffice_path = slow.string();
    screen.open_files({workbook}, host);
    // Waits for the marker, so that the cancel meets a running program and not a job still on its
    // way to starting one.
    frames_until([&] { return fs::exists(started); });
    harness.settle(scene);
    EXPECT_EQ(label("viewer-empty-name"), "sheet.xlsx");
    harness.click("viewer-open-progress.cancel", scene);
    // The wait gives up long before the 120 s sleep would end, so finishing in time shows that the
    // cancel ended it.
    frames_until([&] { return screen.open_job && screen.open_job->finished(); });
    harness.settle(scene);
    EXPECT_NE(label("viewer-open-status.error").find("Cancelled"), std::string::npos)
        << label("viewer-open-status.error");
    EXPECT_FALSE(screen.document);
    std::size_t cached = 0;
    // Counts regular files and passes over folders. The iterator throws if cache/preview does not
    // exist, so the open must have created it by now.
    for (const auto& entry : fs::directory_iterator(folder.path() / "cache" / "preview"))
        cached += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(cached, 0u);
}

// Gives the middle of a panel's grip, so a grip from 100 to 108 counts as an edge at 104. A grip
// that was not drawn gives -1, which no expected position comes near.
float left_edge(const app::testing::UiHarness& harness, std::string_view grip) {
    const auto* probe = harness.probes().find(grip);
    return probe ? (probe->rect.x0 + probe->rect.x1) / 2 : -1;
}

// The toolbar's own controls, by id or id prefix.
bool in_toolbar(std::string_view id) {
    // Compared as whole names, because other parts of the window share their beginnings: a prefix
    // viewer-page- would also take in viewer-page-0, which is a page and not a control.
    for (std::string_view name : {"viewer-thumbnails", "viewer-open", "viewer-previous", "viewer-page-field",
                                  "viewer-of-pages", "viewer-next", "viewer-fit-width", "viewer-rotate",
                                  "viewer-copy-text", "viewer-view-only", "viewer-translate-document"})
        if (id == name)
            return true;
    // Families whose ids end in a number or a part name, such as viewer-action-5 or
    // viewer-search-next.
    for (std::string_view prefix : {"viewer-separator-", "viewer-zoom-", "viewer-search", "viewer-action-"})
        if (id.starts_with(prefix))
            return true;
    return false;
}

// However narrow the window, an open search bar and the action bar never
// draw over each other or over the navigation, nor past the right edge.
TEST_F(ViewerFrames, TheToolbarsControlsNeverOverlap) {
    auto path = folder.path() / "three.pdf";
    fixtures::make_pdf(path, {"Bir", "Ikki", "Uch"});
    open(path);
    harness.key(ui::Key::F, ui::Mods::Ctrl, scene);
    for (float width : {1240.0f, 900.0f, 760.0f}) {
        const auto window = sized(width);
        // The row is laid out from the last frame's measures.
        harness.settle(window);
        harness.frame(window);
        // Makes sure that the search bar and the last action are really there; a toolbar that
        // dropped them would pass the overlap check too easily.
        ASSERT_NE(harness.probes().find("viewer-search-field"), nullptr) << width;
        ASSERT_NE(harness.probes().find("viewer-action-5"), nullptr) << width;
        std::vector<ui::Probe> controls;
        for (const auto& probe : harness.probes().probes())
            if (in_toolbar(probe.id))
                controls.push_back(probe);
        // The right edge of the window's content. The check below allows one point more for
        // rounding.
        const float right = width - ImGui::GetStyle().WindowPadding.x;
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const auto& a = controls[i].rect;
            EXPECT_LE(a.x1, right + 1) << width << ": " << controls[i].id;
            // Starting at i + 1 compares each pair once and no control with itself.
            for (std::size_t j = i + 1; j < controls.size(); ++j) {
                const auto& b = controls[j].rect;
                // Two rectangles are apart if they are separated on at least one axis, so controls
                // in different rows may share the same x range. Half a point of overlap is
                // allowed: an edge at 50.4 beside one at 50 still passes.
                const bool apart = a.x1 <= b.x0 + 0.5f || b.x1 <= a.x0 + 0.5f || a.y1 <= b.y0 + 0.5f ||
                                   b.y1 <= a.y0 + 0.5f;
                EXPECT_TRUE(apart) << width << ": " << controls[i].id << " and " << controls[j].id;
            }
        }
        // The pages start below the toolbar, however many rows it took.
        float bottom = 0;
        // The lowest edge of the controls found, whichever row they ended up in.
        for (const auto& control : controls)
            bottom = std::max(bottom, control.rect.y1);
        ASSERT_NE(harness.probes().find("viewer-page-0"), nullptr);
        EXPECT_GT(harness.probes().find("viewer-page-0")->rect.y0, bottom) << width;
    }
}

// The toolbar's fields and the page panel's translation carry the controls' outline.
TEST_F(ViewerFrames, TheFieldsAreOutlined) {
    auto path = folder.path() / "one.pdf";
    fixtures::make_pdf(path, {"Birinchi sahifa matni"});
    open(path);
    harness.key(ui::Key::F, ui::Mods::Ctrl, scene);
    harness.click("viewer-action-0", scene);
    // The fake host answers requests by name. The page's text has to arrive first, since the
    // translation request contains it.
    host.page.answer("text 0", std::string("Birinchi sahifa matni"));
    harness.frame(scene);
    // The harness's clock moves by hand. The panel asks for a translation 600 ms after the page
    // has settled, so without this step there would be no request to answer below.
    harness.clock().advance(std::chrono::milliseconds(600));
    harness.frame(scene);
    host.page.answer("translate auto>kaa: Birinchi sahifa matni", std::string("Birinshi bet"));
    // Draws up to 50 frames until the translation's field exists, as its outline is one of those
    // checked.
    for (int i = 0; i < 50 && !harness.probes().find("page-translate.translation"); ++i)
        harness.frame(scene);
    const ImU32 outline = widgets::packed(theme::visuals(false).control_border.colour);
    for (std::string_view id : {"viewer-page-field", "viewer-search-field", "viewer-zoom-reset",
                                "page-translate.translation"}) {
        const auto* probe = harness.probes().find(id);
        ASSERT_NE(probe, nullptr) << id;
        // Looks for the outline's colour in the draw data of the same frame that the probe's
        // rectangle comes from.
        EXPECT_TRUE(app::testing::drawn_in(harness.draw_data(), probe->rect, outline)) << id;
    }
}

TEST_F(ViewerFrames, SideBySideShowsThePagePanelThatTranslatesTheSettledPage) {
    auto path = folder.path() / "three.pdf";
    fixtures::make_pdf(path, {"Birinchi sahifa matni", "Ikkinchi sahifa matni", "Uchinchi"});
    open(path);
    harness.click("viewer-action-0", scene);
    EXPECT_TRUE(screen.side_by_side);
    harness.frame(scene);
    EXPECT_EQ(label("page-translate.title"), "Page 1 translation");
    // 40 % of what the thumbnails leave, at the right edge of the 1240-point window.
    const float room = ImGui::GetStyle().WindowPadding.x;
    const float right = 1240 - room, left = room + 168;
    // With a padding of 8 the room runs from 176 to 1232, which is 1056 points. The panel takes
    // 422.4 of them, so its edge is at 809.6.
    EXPECT_NEAR(left_edge(harness, "viewer-translate-panel-edge"), right - 0.4f * (right - left), 1.0f);
    EXPECT_TRUE(harness.probes().find("viewer-action-0")->selected);

    host.page.answer("text 0", std::string("Birinchi sahifa matni"));
    harness.frame(scene);
    // The two pickers do not fit side by side in the panel: the target wraps below.
    ASSERT_NE(harness.probes().find("viewer-translate-target"), nullptr);
    EXPECT_LE(harness.probes().find("viewer-translate-target")->rect.x1, right);
    EXPECT_GT(harness.probes().find("viewer-translate-target")->rect.y0,
              harness.probes().find("viewer-translate-source")->rect.y1);
    // Tests both sides of the delay: nothing is sent at 599 ms, and the next millisecond sends
    // exactly one request.
    harness.clock().advance(std::chrono::milliseconds(599));
    harness.frame(scene);
    EXPECT_EQ(host.page.count("translate"), 0);
    harness.clock().advance(std::chrono::milliseconds(1));
    harness.frame(scene);
    EXPECT_EQ(host.page.count("translate auto>kaa: Birinchi sahifa matni"), 1);

    // Moves away from the first page, so that the check after closing can tell a kept page from a
    // reset one.
    screen.go_to(2);
    harness.frame(scene);
    harness.click("page-translate.close", scene);
    EXPECT_FALSE(screen.side_by_side);
    EXPECT_EQ(screen.page, 2u) << "the widened pages view keeps the page";
    // The panel can still have been drawn in the frame of the click, so its absence is read from
    // the next one.
    harness.frame(scene);
    EXPECT_EQ(harness.probes().find("page-translate.title"), nullptr);
}

TEST_F(ViewerFrames, BothPanelsInANarrowWindowTakeTheirLeastWidth) {
    auto path = folder.path() / "one.pdf";
    fixtures::make_pdf(path, {"Bir"});
    open(path);
    screen.side_by_side = true;
    // The document does not exist. The panel is needed here for its width, not for a translation.
    screen.doc_translate.emplace(folder.path() / "missing.docx", host.doc);
    // 640 points leave 456 beside the thumbnails: the page panel takes 300, and
    // the 156 after it are below the document panel's least width.
    const float width = 640;
    const auto narrow = sized(width);
    harness.settle(narrow);
    const float right = width - ImGui::GetStyle().WindowPadding.x;
    // With a padding of 8 the right edge is 632, which puts the two grips at 332 and 32. A share
    // of 40% would be 182.4 of the 456 points, so the least width of 300 applies instead.
    EXPECT_NEAR(left_edge(harness, "viewer-translate-panel-edge"), right - 300, 1.0f);
    EXPECT_NEAR(left_edge(harness, "viewer-doc-translate-panel-edge"), right - 600, 1.0f);
    EXPECT_NE(harness.probes().find("page-translate.title"), nullptr);
    EXPECT_NE(harness.probes().find("doc-translate.close"), nullptr);
    // Lets the panel finish preparing before it is closed, for at least a second if it needs that.
    for (int i = 0; i < 200 && screen.doc_translate->preparing(); ++i) {
        harness.frame(narrow);
        std::this_thread::sleep_for(5ms);
    }
    harness.click("doc-translate.close", narrow);
    EXPECT_FALSE(screen.doc_translate);
}

// Through LibreOffice's preview and the program's own presentation editor.
TEST_F(ViewerFrames, APresentationShownThroughItsPreviewIsTranslatedByTheDocumentPanel) {
    const auto deck = app::testing::write_deck(folder.path());
    screen.open_files({deck}, host);
    // 24000 rounds with 5 ms of sleep allow at least two minutes for the conversion.
    frames_until([&] { return screen.document.has_value(); }, 24000);
    harness.settle(scene);
    ASSERT_TRUE(screen.view_only);
    EXPECT_EQ(label("viewer-translate-document"), "\uE4A2  Translate document");
    harness.click("viewer-translate-document", scene);
    ASSERT_TRUE(screen.doc_translate);
    harness.frame(scene);
    EXPECT_TRUE(harness.probes().find("viewer-translate-document")->selected);
    frames_until([&] { return !screen.doc_translate->preparing(); });
    harness.frame(scene);
    ASSERT_TRUE(screen.doc_translate->extraction()) << ::testing::PrintToString(host.doc.reports);
    EXPECT_EQ(label("doc-translate.count"), "3 of 3 selected");

    // One whole translation: the click starts the job, the frames run until its handle is gone,
    // and a last frame shows the outcome.
    auto run = [&] {
        harness.click("doc-translate.run", scene);
        frames_until([&] { return !screen.doc_translate->job(); });
        harness.frame(scene);
    };
    run();
    ASSERT_TRUE(screen.doc_translate->result()) << ::testing::PrintToString(host.doc.reports);
    // The target language goes in front of the extension and the result lands beside the source. A
    // second run keeps the first file and takes the next free name, with (2).
    EXPECT_EQ(screen.doc_translate->result()->output, folder.path() / "deck.kaa.pptx");
    // The server answers in capitals, so these words prove that the text was replaced, in the
    // notes as well as on the slides. The b="1" shows that bold type survived the change.
    const auto xml = app::testing::deck_xml(folder.path() / "deck.kaa.pptx");
    for (const char* text : {"SALOM DUNYO", "ESLATMA MATNI", "IKKINCHI SLAYD", "b=\"1\""})
        EXPECT_NE(xml.find(text), std::string::npos) << text;
    run();
    EXPECT_EQ(screen.doc_translate->result()->output, folder.path() / "deck.kaa (2).pptx");

    // Held at the service: closing keeps the running panel, cancelling writes nothing.
    server.hold();
    harness.click("doc-translate.run", scene);
    // A waiting request proves that the run has reached the service, so the close and the cancel
    // below meet work in progress.
    frames_until([&] { return server.waiting > 0; });
    EXPECT_NE(label("doc-translate.job.text"), "<none>");
    harness.click("doc-translate.close", scene);
    ASSERT_TRUE(screen.doc_translate) << "a panel with a run stays";
    harness.click("doc-translate.job.cancel", scene);
    // Let go after the cancel, so that the held request can end without its answer being used.
    server.release();
    frames_until([&] { return !screen.doc_translate->job(); });
    // The result of the second run must be gone too, not just the cancelled one missing.
    EXPECT_FALSE(screen.doc_translate->result());
    // The name that a third finished run would have taken.
    EXPECT_FALSE(fs::exists(folder.path() / "deck.kaa (3).pptx"));
    for (const auto& entry : fs::directory_iterator(folder.path()))
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
    // With no run left, the same button that opened the panel closes it.
    harness.click("viewer-translate-document", scene);
    EXPECT_FALSE(screen.doc_translate);
}

} // namespace
} // namespace app::viewer
