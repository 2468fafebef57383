/*
 * Checks how the app hands work to desktop programs by putting shell scripts in their place and
 * comparing the arguments these record, and checks text, locale and path rules against fixed
 * answers. A test creates FakeTools, adds the programs that should exist, calls the system
 * function and reads the calls back from the log. FakeTools and Environment change the environment
 * of the whole process, so tests rely on destructors to restore it and cannot run side by side in
 * one process. Openers run detached: a test waits for a call it expects, and pauses before
 * claiming that none came.
 */
#include "app/system/default_apps.hpp"
#include "app/system/print.hpp"
#include "app/system/system.hpp"
#include "core/notifications/notification.hpp"

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <thread>

#include <gtest/gtest.h>

#include "app/i18n/i18n.hpp"
#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace app {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;
using Lines = std::vector<std::string>;

// Sets environment variables for one test and puts the old values back.
class Environment {
public:
    // Only the first change of a name saves its value. A test that sets LANG twice still gets back
    // what it held before the test, not the first test value.
    void set(const char* name, std::optional<std::string> value) {
        if (!m_saved.contains(name)) {
            const char* old = std::getenv(name);
            // nullopt records that the variable was unset, which is not the same as empty: the
            // destructor then removes it again.
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~Environment() {
        for (const auto& [name, value] : m_saved)
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

// A folder of stand-in programs that write their arguments, one a line and
// "--end--" after each call, into "<name>.log" beside them. PATH holds only it.
class FakeTools {
public:
    // PATH is replaced, not extended, so a program that was not added counts as missing even if
    // the machine has it.
    FakeTools() { m_env.set("PATH", m_dir.path().string()); }

    // The script runs body, then writes the log, then exits. A body that exits by itself leaves no
    // record, while a call that ends with a failing exit_code is still recorded. The logging needs
    // only shell builtins, because PATH leads to no other tools. Adding a name again does not
    // clear its log.
    void add(const std::string& name, const std::string& body = "", int exit_code = 0) {
        auto path = m_dir / name;
        write_file(path, "#!/bin/sh\n" + body + "\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" +
                             log(name).string() + "'\necho --end-- >> '" + log(name).string() + "'\nexit " +
                             std::to_string(exit_code) + "\n");
        ::chmod(path.c_str(), 0755);
    }
    fs::path log(const std::string& name) const { return m_dir / (name + ".log"); }

    // The calls recorded so far, waiting up to thirty seconds for `count` of them.
    std::vector<Lines> calls(const std::string& name, std::size_t count = 1) const {
        std::vector<Lines> out;
        // 1500 tries of 20 ms make the thirty seconds. After a timeout the calls found so far are
        // returned, so callers must check the size or compare the whole list. With count 0 the
        // first read ends the loop without waiting.
        for (int i = 0; i < 1500; ++i) {
            out = parse(read_file(log(name)));
            if (out.size() >= count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return out;
    }
    Environment& env() { return m_env; }
    const fs::path& dir() const { return m_dir.path(); }

private:
    // The last element of out is the call still being read; each "--end--" closes it and opens the
    // next. The lines "a", "", "--end--", "b" give one call {"a", ""}: the empty argument is kept,
    // and pop_back drops the unfinished call with "b", so a log read in mid-write yields whole
    // calls only. Empty text gives no calls. An argument must not hold a newline or equal
    // "--end--".
    static std::vector<Lines> parse(const std::string& text) {
        std::vector<Lines> out(1);
        std::size_t start = 0;
        while (start < text.size()) {
            auto end = text.find('\n', start);
            auto line = text.substr(start, end - start);
            start = end == std::string::npos ? text.size() : end + 1;
            if (line == "--end--")
                out.emplace_back();
            else
                out.back().push_back(line);
        }
        out.pop_back();
        return out;
    }

    // Declared before m_env and so destroyed after it: PATH is restored while the folder object
    // still exists.
    TempDir m_dir;
    Environment m_env;
};

// Gives a program that should not have started time to write its log. Without the pause a check
// for no calls could pass too early.
void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

TEST(Open, HandsOneAbsolutePath) {
    FakeTools tools;
    tools.add("xdg-open");
    ASSERT_TRUE(system::open("docs/-rf report.pdf"));
    auto calls = tools.calls("xdg-open");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], Lines{(fs::current_path() / "docs/-rf report.pdf").string()});
    EXPECT_FALSE(system::open(""));
}

TEST(Open, MissingOpenerIsAnError) {
    FakeTools tools;
    auto opened = system::open("/tmp/x.pdf");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind(), core::ErrorKind::Io);
}

// A link a screen offers ("Open") is one the opener takes, and no other.
TEST(OpenUrl, TheOpenerTakesExactlyTheLinksSafeUrlOffers) {
    for (const char* link : {"https://example.org/a", " https://example.org/a ", "http:///path", "https:///x",
                             "http://exa mple.org", "HTTP://Example.org", "javascript:alert(1)", "http://", "x"}) {
        const auto offered = core::notifications::safe_url(link);
        // An offered link must pass web_address unchanged. For a link that is not offered this
        // compares nullopt with nullopt and proves nothing, so the raw text is checked below.
        EXPECT_EQ(offered ? system::web_address(*offered) : std::nullopt, offered) << link;
        if (!offered) {
            EXPECT_FALSE(system::web_address(link)) << link;
        }
    }
}

TEST(OpenUrl, OnlyWebAddressesWithAHostStartAProcess) {
    FakeTools tools;
    tools.add("xdg-open");
    for (const char* refused : {"file:///etc/passwd", "smb://host/x", "-x", "word", "", "http://", "https:///path",
                                "javascript:alert(1)", " http://example.org", "http://exa mple.org",
                                "http://example.org/\n", "ftp://example.org/f", "/etc/passwd", "--help"}) {
        auto opened = system::open_url(refused);
        EXPECT_FALSE(opened) << refused;
        EXPECT_FALSE(system::web_address(refused)) << refused;
    }
    settle();
    EXPECT_TRUE(tools.calls("xdg-open", 0).empty());
    // The openers run detached: wait for the first before starting the second,
    // or the two may write their lines in either order.
    ASSERT_TRUE(system::open_url("https://example.org/a?b=1&c=-x"));
    ASSERT_EQ(tools.calls("xdg-open", 1).size(), 1u);
    ASSERT_TRUE(system::open_url("HTTP://Example.org"));
    auto calls = tools.calls("xdg-open", 2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], Lines{"https://example.org/a?b=1&c=-x"});
    EXPECT_EQ(calls[1], Lines{"HTTP://Example.org"});
}

TEST(Reveal, AsksTheFileManagerThenFallsBackToTheFolder) {
    FakeTools tools;
    tools.add("xdg-open");
    tools.add("gdbus");
    ASSERT_TRUE(system::reveal("/data/my files/a, b.pdf"));
    auto shown = tools.calls("gdbus");
    ASSERT_EQ(shown.size(), 1u);
    // The list argument is one piece of text with the file as a URI: the space becomes %20, the
    // comma %2C, and slashes stay. The last, empty argument is the startup id that ShowItems
    // takes, and it must not get lost.
    EXPECT_EQ(shown[0], (Lines{"call", "--session", "--dest", "org.freedesktop.FileManager1", "--object-path",
                               "/org/freedesktop/FileManager1", "--method", "org.freedesktop.FileManager1.ShowItems",
                               "['file:///data/my%20files/a%2C%20b.pdf']", ""}));
    settle();
    EXPECT_TRUE(tools.calls("xdg-open", 0).empty());

    // Takes over PATH while tools is still alive. Destruction runs in reverse order, so each
    // object gives PATH back to the one before it.
    FakeTools without_manager;
    without_manager.add("xdg-open");
    // gdbus starts but exits with 1, so reveal has to look at the exit code, not just at whether
    // the program could be started.
    without_manager.add("gdbus", "", 1);
    ASSERT_TRUE(system::reveal("/data/x.pdf"));
    EXPECT_EQ(without_manager.calls("xdg-open"), std::vector<Lines>{Lines{"/data"}});

    FakeTools without_gdbus;
    without_gdbus.add("xdg-open");
    ASSERT_TRUE(system::reveal("/data/x.pdf"));
    EXPECT_EQ(without_gdbus.calls("xdg-open"), std::vector<Lines>{Lines{"/data"}});
}

TEST(Print, ThroughLpElseTheViewer) {
    {
        FakeTools tools;
        tools.add("lp");
        tools.add("xdg-open");
        ASSERT_TRUE(print::print_pdf("out.pdf"));
        EXPECT_EQ(tools.calls("lp"), std::vector<Lines>{Lines{(fs::current_path() / "out.pdf").string()}});
        settle();
        EXPECT_TRUE(tools.calls("xdg-open", 0).empty());
    }
    {
        FakeTools tools;
        tools.add("lp", "", 1);
        tools.add("xdg-open");
        ASSERT_TRUE(print::print_pdf("/p/out.pdf"));
        EXPECT_EQ(tools.calls("xdg-open"), std::vector<Lines>{Lines{"/p/out.pdf"}});
    }
    {
        FakeTools tools;
        auto printed = print::print_pdf("out.pdf");
        ASSERT_FALSE(printed);
        EXPECT_EQ(printed.error().text(), "no application is registered to print out.pdf");
        auto empty = print::print_pdf("");
        ASSERT_FALSE(empty);
        EXPECT_NE(empty.error().text().find("cannot make an empty path absolute"), std::string::npos);
    }
}

TEST(Notify, SummaryAndBodyNeverReadAsOptions) {
    FakeTools tools;
    tools.add("notify-send");
    system::notify("Ravilo Rovidiz", "-u critical", "Body text");
    // Everything after "--" is positional, so a summary that begins with -u stays text. The app
    // name is joined with "=" into one argument, space included.
    const std::vector<Lines> expected{Lines{"--app-name=Ravilo Rovidiz", "--", "-u critical", "Body text"}};
    EXPECT_EQ(tools.calls("notify-send"), expected);
    FakeTools none;
    system::notify("a", "b", "c"); // nothing to start: ignored
}

TEST(OsLanguage, FromTheLocaleVariables) {
    struct Case {
        const char* name;
        std::optional<std::string> expected;
    };
    // The language is the part before the first "-", "_", "." or "@", in lower case: "uz-Cyrl-UZ"
    // gives "uz" and "KAA" gives "kaa". "C" gets no special treatment, and an empty name gives no
    // language.
    const Case names[] = {{"uz-Cyrl-UZ", "uz"}, {"KAA", "kaa"}, {"en_US", "en"},      {"ru_RU.UTF-8", "ru"},
                          {"sr@latin", "sr"},   {"C", "c"},     {"C.UTF-8", "c"},     {"", std::nullopt}};
    for (const auto& c : names)
        EXPECT_EQ(system::language_of(c.name), c.expected) << c.name;

    Environment env;
    // Values from the machine would outrank LANG, so both are removed first. The order checked
    // below is LC_ALL, LC_MESSAGES, LANG, and an empty LC_ALL counts as unset.
    env.set("LC_ALL", std::nullopt);
    env.set("LC_MESSAGES", std::nullopt);
    env.set("LANG", "ru_RU.UTF-8");
    EXPECT_EQ(system::os_language(), "ru");
    env.set("LC_MESSAGES", "kaa_UZ");
    EXPECT_EQ(system::os_language(), "kaa");
    env.set("LC_ALL", "uz_UZ.UTF-8");
    EXPECT_EQ(system::os_language(), "uz");
    env.set("LC_ALL", "");
    env.set("LC_MESSAGES", std::nullopt);
    EXPECT_EQ(system::os_language(), "ru");
    env.set("LANG", std::nullopt);
    EXPECT_EQ(system::os_language(), std::nullopt);
}

TEST(Pdfium, InstalledWhenTheLibraryIsAFile) {
    TempDir dir;
    EXPECT_FALSE(system::pdfium_installed(dir.path()));
    fs::create_directory(dir / "libpdfium.so");
    EXPECT_FALSE(system::pdfium_installed(dir.path()));
    TempDir other;
    write_file(other / "libpdfium.so", "");
    EXPECT_TRUE(system::pdfium_installed(other.path()));
}

TEST(DefaultApps, TypesAndArguments) {
    auto mimes = default_apps::mime_types();
    // Shorter than the 18 content types because extensions can share a MIME type, as xls and xlt
    // do with application/vnd.ms-excel. A shared type is listed once.
    EXPECT_EQ(mimes.size(), 15u);
    EXPECT_EQ(std::count(mimes.begin(), mimes.end(), "application/vnd.ms-excel"), 1);
    EXPECT_EQ(std::count(mimes.begin(), mimes.end(), "application/vnd.ms-powerpoint"), 1);
    EXPECT_EQ(default_apps::content_types().size(), 18u);
    EXPECT_EQ(default_apps::rovidiz_file(), "ravilo-desktop.rovidiz");
    auto args = default_apps::xdg_mime_args("e.desktop");
    ASSERT_EQ(args.size(), 17u);
    EXPECT_EQ(args[0], "default");
    EXPECT_EQ(args[1], "e.desktop");
    EXPECT_EQ(args[2], "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
    EXPECT_EQ(Lines(args.begin() + 2, args.end()), mimes);
}

TEST(DefaultApps, EntryFolders) {
    using Dirs = std::vector<fs::path>;
    EXPECT_EQ(default_apps::rovidiz_entry_dirs("", "/home/u", std::nullopt),
              (Dirs{"/home/u/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications"}));
    EXPECT_EQ(default_apps::rovidiz_entry_dirs("/x/data", "/home/u", "/a:/b"),
              (Dirs{"/x/data/applications", "/a/applications", "/b/applications"}));
    EXPECT_EQ(default_apps::rovidiz_entry_dirs(std::nullopt, std::nullopt, ""),
              (Dirs{"/usr/local/share/applications", "/usr/share/applications"}));
}

TEST(DefaultApps, Summaries) {
    using namespace default_apps;
    // The argument holds the types that could not be assigned: none gives Applied, all give
    // Failed, some give Partial.
    EXPECT_TRUE(std::holds_alternative<Applied>(summarize({})));
    auto all = summarize(content_types());
    ASSERT_TRUE(std::holds_alternative<Failed>(all));
    EXPECT_EQ(std::get<Failed>(all).error,
              "docx, docm, dotx, dotm, doc, dot, xlsx, xlsm, xltx, xls, xlt, pptx, pptm, ppsx, potx, ppt, pps, pot");
    const std::vector<std::string> excel{"com.microsoft.excel.xls", "com.microsoft.excel.xlt"};
    auto partial = summarize(excel);
    ASSERT_TRUE(std::holds_alternative<Partial>(partial));
    EXPECT_EQ(std::get<Partial>(partial).extensions, (Lines{"xls", "xlt"}));

    i18n::I18n en("en");
    EXPECT_EQ(outcome_text(en, partial), "Office files were assigned to Ravilo, but these types could not be: xls, xlt");
    EXPECT_EQ(outcome_text(en, Failed{"boom"}), "Could not set the default app: boom");
    EXPECT_EQ(outcome_text(en, Applied{}), "Ravilo now opens office files");
}

TEST(DefaultApps, MakeDefaultThroughXdgMime) {
    using namespace default_apps;
    FakeTools tools;
    TempDir data;
    tools.env().set("XDG_DATA_HOME", data.path().string());
    tools.env().set("XDG_DATA_DIRS", (data / "none").string());
    // No desktop entry installed: nothing to make default.
    tools.add("xdg-mime");
    EXPECT_TRUE(std::holds_alternative<Unavailable>(make_default()));
    EXPECT_TRUE(tools.calls("xdg-mime", 0).empty());

    write_file(data / "applications" / desktop_file(), "[Desktop Entry]\n");
    // The query branch exits before the logging line, so the log holds only the call that sets the
    // default. The answer names the entry that make_default has to find in order to report
    // Applied.
    tools.add("xdg-mime", "if [ \"$1\" = query ]; then echo ravilo-desktop.rovidiz.desktop; exit 0; fi");
    EXPECT_TRUE(std::holds_alternative<Applied>(make_default()));
    EXPECT_EQ(tools.calls("xdg-mime"), std::vector<Lines>{xdg_mime_args(desktop_file())});

    // In a query $3 is the MIME type. One type answers with another entry, yet two extensions are
    // reported, because xls and xlt share it.
    tools.add("xdg-mime", "if [ \"$1\" = query ]; then if [ \"$3\" = application/vnd.ms-excel ]; then echo other.desktop; "
                          "else echo ravilo-desktop.rovidiz.desktop; fi; exit 0; fi");
    auto partial = make_default();
    ASSERT_TRUE(std::holds_alternative<Partial>(partial));
    EXPECT_EQ(std::get<Partial>(partial).extensions, (Lines{"xls", "xlt"}));
}

TEST(SystemNotify, ServiceTextsBecomePlainText) {
    struct Case {
        std::string_view text, plain;
    };
    // Markup characters become entities. Newline, carriage return and tab become one space each,
    // so "\r\t" gives two; other control characters are dropped. The length 9 is given because the
    // NUL would otherwise end the text: a, NUL, b, ESC, "[31m" and DEL are 1+1+1+1+4+1 bytes.
    const Case cases[] = {
        {"Update tonight", "Update tonight"},
        {"<b>bold</b> & <a href=\"x\">link</a>", "&lt;b&gt;bold&lt;/b&gt; &amp; &lt;a href=&quot;x&quot;&gt;link&lt;/a&gt;"},
        {"line\none\r\ttab", "line one  tab"},
        {std::string_view("a\0b\x1b[31m\x7f", 9), "ab[31m"},
        {"Ташкент", "Ташкент"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(system::plain_notification_text(c.text), c.plain) << c.text;
}

} // namespace
} // namespace app
