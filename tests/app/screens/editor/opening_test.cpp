// Which body each kind of file opens in, with LibreOffice and without it,
// and hostile files: each opens or gives a notice, and nothing goes through a shell.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "app/screens/editor/editor_screen.hpp"
#include "core/document/io.hpp"
#include "tests/app/screens/editor/editor_test_support.hpp"
#include "tests/app/support/fake_plain_body.hpp"
#include "tests/app/support/test_ctx.hpp"
#include "tests/support/compound_file.hpp"

namespace app::screens::editor {
namespace {

using testing::FakePlainBody;
using testing::TestCtx;

// The order is the rule here: each value is cast to a number and compared with the index of the
// screen's body variant, from Empty at 0 to Importing at 7. A change in the variant's order has to
// be repeated here.
enum class Shown : std::size_t { Empty, ToolMissing, Rich, Plain, Translate, Sheet, Slides, Importing };

struct Expect {
    std::string name;
    Shown with;    // LibreOffice on PATH
    Shown without; // PATH emptied
    // Whether a save target is expected. This and opened_as are compared only when the expected
    // body is Rich or Plain; for the other bodies the test wants no target at all.
    bool target = false;
    std::optional<OpenedAs> opened_as;
};

bool same(const std::optional<OpenedAs>& a, const std::optional<OpenedAs>& b) {
    // Two empty values are equal, and an empty one never equals a filled one. Past this point both
    // can be dereferenced.
    if (!a || !b)
        return a.has_value() == b.has_value();
    // Checked before the std::get calls below, which throw if b holds another alternative than a.
    if (a->index() != b->index())
        return false;
    if (const auto* native = std::get_if<OpenedNative>(&*a))
        return native->format == std::get<OpenedNative>(*b).format;
    if (const auto* imported = std::get_if<OpenedImported>(&*a))
        return imported->legacy == std::get<OpenedImported>(*b).legacy;
    // Other kinds, such as OpenedText, are equal by kind alone.
    return true;
}

// Made once: a real .doc from LibreOffice, the rest written here.
const fs::path& fixtures() {
    // A static local, so the lambda runs on the first call only and later calls return the same
    // path. The process id in the folder name keeps test processes running at the same time apart.
    static const fs::path folder = [] {
        fs::path dir = fs::temp_directory_path() / ("ravilo-editor-open-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        write_file(dir / "letter.rtf", "{\\rtf1\\ansi Hurmatli mijoz\\par}");
        // A profile of its own keeps this run apart from a LibreOffice the user may have open. The
        // exit status is dropped below, because the test itself asserts that letter.doc exists.
        const std::string convert = "soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                                    " --headless --convert-to 'doc:MS Word 97' --outdir '" + dir.string() + "' '" +
                                    (dir / "letter.rtf").string() + "' >/dev/null 2>&1";
        (void)std::system(convert.c_str());
        // Plain text under office names: the bodies expected for these files are reached although
        // none of them is a valid package.
        for (const char* name : {"report.pptx", "report.ppt", "budget.xlsx", "budget.xls", "data.ods"})
            write_file(dir / name, "not really a package");
        // An .rtfd is a folder, with its text in TXT.rtf inside.
        fs::create_directories(dir / "notes.rtfd");
        write_file(dir / "notes.rtfd" / "TXT.rtf", "{\\rtf1\\ansi Eslatma}");
        // The two sides of the size limit: a file of exactly large_text_bytes can be edited and
        // has a save target, while one byte more opens read-only and without a target.
        write_file(dir / "exact.txt", std::string(large_text_bytes, 'a'));
        write_file(dir / "over.txt", std::string(large_text_bytes + 1, 'a'));
        return dir;
    }();
    return folder;
}

class Opening : public ::testing::TestWithParam<bool> {
protected:
    // fixtures() does not make the folder again once it is removed, so no other suite in this
    // process may depend on it.
    static void TearDownTestSuite() { fs::remove_all(fixtures()); }
};

TEST_P(Opening, EachKindGetsItsBodyTargetAndOrigin) {
    const bool with_office = GetParam();
    // Made before PATH is emptied: LibreOffice makes the .doc.
    ASSERT_TRUE(fs::exists(fixtures() / "letter.doc")) << "LibreOffice made no letter.doc";
    // Each row gives the body with LibreOffice, then without. For budget.xls that is Sheet, then
    // ToolMissing; budget.xlsx is Sheet both times, as it needs no converter.
    const Expect cases[] = {
        {"report.pptx", Shown::Slides, Shown::Slides},
        {"report.ppt", Shown::Importing, Shown::ToolMissing},
        {"budget.xlsx", Shown::Sheet, Shown::Sheet},
        {"budget.xls", Shown::Sheet, Shown::ToolMissing},
        {"data.ods", Shown::Translate, Shown::Translate},
        {"letter.doc", Shown::Rich, Shown::ToolMissing, false, OpenedImported{0}},
        {"notes.rtfd", Shown::Rich, Shown::Rich, false, OpenedNative{DocFormat::Rtfd}},
        {"exact.txt", Shown::Plain, Shown::Plain, true, OpenedText{}},
        {"over.txt", Shown::Plain, Shown::Plain, false, OpenedText{}},
    };
    for (const Expect& c : cases) {
        SCOPED_TRACE(c.name);
        // Optional, so that PATH can be put back in the middle of a pass, before check_again. It
        // has to be in place before the screen opens the file.
        std::optional<PathScope> path;
        if (!with_office)
            path.emplace("");
        TestCtx t;
        EditorScreen screen(FakePlainBody::maker());
        const fs::path file = fixtures() / c.name;
        screen.open(file, t.ctx);
        settle(screen, t.ctx);
        const Shown expected = with_office ? c.with : c.without;
        EXPECT_EQ(screen.body().index(), static_cast<std::size_t>(expected));
        EXPECT_EQ(screen.path(), file);
        if (expected == Shown::Rich || expected == Shown::Plain) {
            EXPECT_EQ(screen.target().has_value(), c.target);
            if (c.target) {
                EXPECT_EQ(screen.target()->first, file);
            }
            EXPECT_TRUE(same(screen.opened_as(), c.opened_as));
        } else {
            EXPECT_FALSE(screen.target().has_value());
        }
        if (expected == Shown::ToolMissing) {
            // Check again finds LibreOffice once PATH has it again.
            path.reset();
            screen.check_again(t.ctx);
            settle(screen, t.ctx);
            // The retry must end where a first open with LibreOffice would have: report.ppt goes
            // from ToolMissing to Importing, letter.doc from ToolMissing to Rich.
            EXPECT_EQ(screen.body().index(), static_cast<std::size_t>(c.with));
        }
        if (auto* plain = std::get_if<PlainBodyPtr>(&screen.body())) {
            EXPECT_EQ((*plain)->read_only(), c.name == "over.txt");
        }
        path.reset();
        t.watch.wait_idle(std::chrono::minutes(2));
    }
}

INSTANTIATE_TEST_SUITE_P(LibreOffice, Opening, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Found" : "PathEmptied"; });

// Whatever its name, a password-protected file is said to be so, with or
// without LibreOffice, and goes to no converter.
TEST(PasswordProtected, NamedSoAndSentToNoConverter) {
    // Office keeps a password-protected document as a compound file with these two streams, even
    // when its name ends in .docx. The contents are filler.
    const std::string locked =
        test_support::compound_file({{"EncryptionInfo", std::string(200, 'i')}, {"EncryptedPackage", std::string(5000, 'x')}});
    for (const bool with_office : {true, false})
        for (const std::string name : {"locked.docx", "locked.doc", "locked.rtf"}) {
            SCOPED_TRACE(name + (with_office ? " with LibreOffice" : " without"));
            TestCtx t;
            write_file(t.dir.path() / name, locked);
            std::optional<PathScope> path;
            if (!with_office)
                path.emplace("");
            EditorScreen screen(FakePlainBody::maker());
            // Counted before the open, so that exactly one new toast can be demanded below.
            const std::size_t toasts = t.ctx.toasts.list().size();
            screen.open(t.dir.path() / name, t.ctx);
            settle(screen, t.ctx);
            EXPECT_EQ(screen.body().index(), static_cast<std::size_t>(Shown::Empty));
            // Without LibreOffice, a locked .doc must not be taken for one that merely lacks its
            // converter.
            EXPECT_FALSE(t.ctx.tool_dialog.has_value());
            ASSERT_EQ(t.ctx.toasts.list().size(), toasts + 1);
            EXPECT_EQ(t.ctx.toasts.list().back().text, t.ctx.i18n.tf("open.password_protected", {{"name", name}}));
            // The comparison above has the translation on both sides and would hold whatever it
            // said; this one pins part of the wording.
            EXPECT_NE(t.ctx.toasts.list().back().text.find("(shifrlangan)"), std::string::npos);
            EXPECT_FALSE(screen.target().has_value());
        }
}

TEST(HostileFiles, OpenOrGiveANoticeAndNothingRunsThroughAShell) {
    TestCtx t;
    const fs::path dir = t.dir.path();
    // Relative: a shell would make it in the working folder.
    const fs::path marker = fs::current_path() / "ravilo-ran";
    write_file(dir / "empty.docx", "");
    // A small ZIP whose one entry claims gigabytes.
    zip_bomb(dir / "bomb.docx");
    // The leading dash would read as options if a command line took the bare name. The file must
    // still be there at the end.
    write_file(dir / "-rf.doc", "not a word file");
    // Three separate ways to run touch: after a semicolon, in $( ) and in backticks. Any one of
    // them reaching a shell would leave the marker behind.
    const std::string shell_name = "a;touch ravilo-ran;$(touch ravilo-ran)`touch ravilo-ran`.docx";
    write_docx(dir / shell_name, "metacharacters");
    for (const std::string name : {"empty.docx", "bomb.docx", "-rf.doc", shell_name.c_str()}) {
        SCOPED_TRACE(name);
        EditorScreen screen;
        const std::size_t toasts = t.ctx.toasts.list().size();
        screen.open(dir / name, t.ctx);
        settle(screen, t.ctx);
        const bool opened = std::holds_alternative<RichBody>(screen.body());
        // Any of three outcomes will do: a rich body, a new toast or the tool dialog. Toasts are
        // compared with the count from before this open, because the context is shared by all four
        // files.
        EXPECT_TRUE(opened || t.ctx.toasts.list().size() > toasts || t.ctx.tool_dialog.has_value());
        t.watch.wait_idle(std::chrono::minutes(2));
    }
    EXPECT_TRUE(fs::exists(dir / "-rf.doc"));
    EXPECT_FALSE(fs::exists(marker)) << "a name reached a shell";
}

} // namespace
} // namespace app::screens::editor
