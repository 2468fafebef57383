// What every command that writes does with the output it is given: a device
// is written into and never replaced, a write error fails the command by the
// file's name, a link keeps what it links, the old mode stays, a full disk
// and a signal leave the old file whole, and two writers at once each leave
// a whole file; never a temporary beside it.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/cli.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::run_shell;

// A file that is missing or cannot be opened gives an empty string, not an error, so callers see
// it as an empty file.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// For the shell: spaces and most special characters in a path stay literal, but a single quote
// within the path would end the quoting.
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

struct Command {
    const char* arguments; // {NAME} is NAME in the inputs' folder, {OUT} the output
    const char* extension;
    // Reads its output before it writes it: a device is refused as an input would be.
    bool reads_output = false;
};

// The extension does more than name the output: old_content() picks the earlier file by it and
// whole_file() the test for completeness. Each target puts something at the output path before the
// run, so a row must be a command that agrees to write over it, as the two "new" rows do with
// --force.
const Command commands[] = {
    {"doc pdf {a.md} {OUT}", "pdf"},
    {"doc convert {a.md} {OUT}", "docx"},
    {"doc convert {a.md} {OUT}", "html"},
    {"demo {OUT}", "pdf"},
    {"djvu topdf {a.djvu} {OUT}", "pdf"},
    {"djvu render {a.djvu} 1 {OUT} 0.2", "png"},
    {"ocr {text.png} --lang eng --out {OUT}", "txt"},
    {"ocr {text.png} --lang eng --out {OUT}", "pdf"},
    {"pdf render {a.pdf} 1 {OUT} 0.2", "png"},
    {"pdf merge {OUT} {a.pdf} {a.pdf}", "pdf"},
    {"pdf rotate {a.pdf} {OUT} 90", "pdf"},
    {"pdf delete {b.pdf} {OUT} 1", "pdf"},
    {"pdf reorder {b.pdf} {OUT} 2,1", "pdf"},
    {"pdf watermark {a.pdf} {OUT} DRAFT", "pdf"},
    {"pdf compress {a.pdf} {OUT}", "pdf"},
    {"pdf images {OUT} {p.png}", "pdf"},
    {"convert {p.png} {OUT}", "pdf"},
    {"convert {a.pdf} {OUT}", "txt"},
    {"pptx resave {deck.pptx} {OUT}", "pptx"},
    {"pptx new {OUT} --force", "pptx"},
    {"pptx edit {deck.pptx} {OUT} --script {empty.jsonl}", "pptx"},
    {"translate-doc {x.docx} --out {OUT} --from uz_latin --to uz_cyrillic", "docx"},
    {"xlsx resave {b.xlsx} {OUT}", "xlsx"},
    {"xlsx to-csv {b.xlsx} Sheet1 {OUT}", "csv"},
    {"xlsx from-csv {s.csv} {OUT}", "xlsx"},
    {"xlsx new {OUT} --force", "xlsx"},
    {"settings set ocr.dpi 150 --file {OUT}", "toml", true},
};

enum class Target { NullDevice, FullDevice, Symlink, HardLink, Private, FullDisk, TwoWriters };
// The enum cannot be looped over, so its values are repeated here. A new target needs an entry in
// this array, a name in name_of() and a case in check(); without the entry it is never run.
constexpr Target targets[] = {Target::NullDevice, Target::FullDevice, Target::Symlink,  Target::HardLink,
                              Target::Private,    Target::FullDisk,   Target::TwoWriters};

const char* name_of(Target target) {
    switch (target) {
    case Target::NullDevice: return "null device";
    case Target::FullDevice: return "full device";
    case Target::Symlink: return "symlink";
    case Target::HardLink: return "hard link";
    case Target::Private: return "mode 600";
    case Target::FullDisk: return "full disk";
    case Target::TwoWriters: return "two writers";
    }
    return "";
}

// Names a writer of this program may leave beside its output.
bool temporary(const fs::path& path) {
    // Matches names such as ".tmp12" and "o.pdf.part". Files the tests make themselves, like
    // "other", "fill" and "pid", must stay clear of these patterns or they would be reported as
    // left behind.
    const auto name = path.filename().string();
    return name.starts_with(".tmp") || name.ends_with(".part") || name.ends_with(".tmp") || name.ends_with(".plain");
}

std::vector<std::string> leftovers(const fs::path& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    // With the error code, a folder that cannot be opened counts as having nothing left instead of
    // throwing. Subfolders are not entered, so the mounted disk in check() needs a call of its
    // own.
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (temporary(entry.path()))
            found.push_back(entry.path().filename().string());
    return found;
}

bool is_char_device(const fs::path& path) {
    struct stat s {};
    // lstat does not follow links, so a device that has given way to a link or a regular file is
    // noticed.
    return ::lstat(path.c_str(), &s) == 0 && S_ISCHR(s.st_mode);
}

// The inputs every case reads, made once.
test_support::TempDir* inputs = nullptr;

std::string in(const std::string& name) { return quoted(inputs->path() / name); }

// The command line with {NAME} an input and {OUT} `output`.
std::string line(std::string arguments, const fs::path& output = {}) {
    // Each round replaces one placeholder, braces included, and searches on from where it stood.
    // For {a.pdf} the name is 5 characters and the replaced part 7. The inserted path is searched
    // as well, so a folder name must not contain an opening brace.
    for (std::size_t open = arguments.find('{'); open != std::string::npos; open = arguments.find('{', open)) {
        const std::size_t close = arguments.find('}', open);
        const auto name = arguments.substr(open + 1, close - open - 1);
        arguments.replace(open, close - open + 1, name == "OUT" ? quoted(output) : in(name));
    }
    return arguments;
}

std::string cli(const std::string& arguments, const fs::path& output = {}) {
    return "'" RAVILO_CLI_PATH "' " + line(arguments, output);
}

test_support::CliRun run_command(const Command& command, const fs::path& output) {
    return run_shell(cli(command.arguments, output) + " 2>&1");
}

// An old file of the output's kind, which a failed write must leave whole.
std::string old_content(const Command& command) {
    const std::string extension = command.extension;
    // html, txt and csv outputs share the small CSV, as any text will do for them. The toml row
    // gets a real settings file because that command reads its output first.
    const char* file = extension == "pdf"    ? "a.pdf"
                       : extension == "png"  ? "p.png"
                       : extension == "pptx" ? "deck.pptx"
                       : extension == "xlsx" ? "b.xlsx"
                       : extension == "docx" ? "x.docx"
                       : extension == "toml" ? "set.toml"
                                             : "s.csv";
    return contents(inputs->path() / file);
}

// Whether `path` holds a whole file of the command's kind.
bool whole_file(const Command& command, const fs::path& path) {
    const std::string extension = command.extension;
    const auto bytes = contents(path);
    if (bytes.empty())
        return false;
    // A PDF ends with its %%EOF marker, so a file cut short lacks it near the end. Only the last
    // 64 bytes are searched: from offset 936 in a file of 1000.
    if (extension == "pdf")
        return bytes.starts_with("%PDF") &&
               bytes.find("%%EOF", bytes.size() > 64 ? bytes.size() - 64 : 0) != std::string::npos;
    // The closing IEND chunk has its four type letters followed by a 4-byte checksum, so they
    // start 8 bytes before the end. The size test is needed: with 7 bytes and no IEND, 7 - 8 wraps
    // round to npos, the very value rfind returns, and the file would pass.
    if (extension == "png")
        return bytes.starts_with("\x89PNG") && bytes.size() >= 8 && bytes.rfind("IEND") == bytes.size() - 8;
    // These are zip packages, whose end-of-directory record, PK 5 6, is written last; a package
    // cut off earlier does not have it.
    if (extension == "pptx" || extension == "xlsx" || extension == "docx")
        return bytes.starts_with("PK") && bytes.find("PK\x05\x06") != std::string::npos;
    // The text formats have no end mark to look for, so for them it is enough not to be empty.
    return true;
}

class CliOutputs : public testing::Test {
protected:
    static void SetUpTestSuite() {
        inputs = new test_support::TempDir;
        // The steps build on one another, from a.md to a.pdf and on to the merged file and the
        // pictures, so their order matters. A failed ASSERT leaves only this lambda, and the steps
        // after it still run.
        const auto must = [](const std::string& command) {
            const auto run = run_shell(command + " 2>&1");
            ASSERT_EQ(run.status, 0) << command << "\n" << run.out;
        };
        must("printf '# One\\n\\nA page.\\n' > " + in("a.md"));
        must(cli("doc pdf {a.md} {a.pdf}"));
        // Two pages, so that "pdf delete" of page 1 leaves one and "pdf reorder" 2,1 has two to
        // swap.
        must(cli("pdf merge {b.pdf} {a.pdf} {a.pdf}"));
        must(cli("doc convert {a.md} {x.docx}"));
        must(cli("pdf render {a.pdf} 1 {p.png} 0.3"));
        must(cli("xlsx new {b.xlsx}"));
        must(cli("xlsx set {b.xlsx} Sheet1!A1 42"));
        // Large enough to read: every output has bytes to write.
        must(cli("pdf render {a.pdf} 1 {text.png} 1.5"));
        must(cli("pptx new {deck.pptx}"));
        // 200 differs from the 150 that the table's settings row writes, so that run has a change
        // to make.
        must(cli("settings set ocr.dpi 200 --file {set.toml}"));
        must("printf 'a,b\\n1,2\\n' > " + in("s.csv"));
        must(": > " + in("empty.jsonl"));
        must("convert -size 300x200 xc:white -depth 8 " + in("page.pgm") + " && c44 " + in("page.pgm") + " " +
             in("a.djvu"));
    }
    static void TearDownTestSuite() {
        delete inputs;
        inputs = nullptr;
    }

    test_support::TempDir dir;
};

// The case's findings, one line each; empty when it held.
std::string check(const Command& command, Target target, const fs::path& folder, bool devices, bool mounts) {
    // Findings are collected as text because this runs on worker threads; the test reports them
    // afterwards from its own thread, in the table's order. Cases left out for lack of rights
    // return an empty string as well.
    std::ostringstream bad;
    const std::string old = old_content(command);
    const fs::path output = folder / (std::string("o.") + command.extension);
    auto expect = [&](bool held, const std::string& what) {
        if (!held)
            bad << "  " << what << "\n";
    };
    switch (target) {
    case Target::NullDevice: {
        if (!devices)
            return "";
        // A node of the case's own with the null device's numbers, 1 and 3, so a command that
        // replaces its output cannot harm the system's /dev/null.
        const fs::path nul = folder / "nul";
        ::mknod(nul.c_str(), S_IFCHR | 0666, ::makedev(1, 3));
        const auto ran = run_command(command, nul);
        // Written into, or refused by name; never replaced.
        expect(ran.status == 0 || (ran.status == 1 && ran.out.find(nul.string()) != std::string::npos),
               "exit " + std::to_string(ran.status) + ": " + ran.out);
        expect(is_char_device(nul), "the device was replaced");
        break;
    }
    case Target::FullDevice: {
        // A full device of our own: a writer that replaces its output must not replace the system's.
        fs::path full = folder / "full";
        // Without a node of its own the case falls back to /dev/full, but only for an ordinary
        // user, who cannot replace an entry in /dev. Root could, so for root the case is left out.
        if (!devices || ::mknod(full.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0) {
            if (::geteuid() == 0)
                return "";
            full = "/dev/full";
        }
        const auto ran = run_command(command, full);
        expect(ran.status != 0, "exit 0 on a full device");
        expect(ran.out.find(full.string()) != std::string::npos, "the message names no file: " + ran.out);
        expect(is_char_device(full), "the device was replaced");
        break;
    }
    case Target::Symlink: {
        const fs::path real = folder / (std::string("real.") + command.extension);
        std::ofstream(real, std::ios::binary) << old;
        // The link holds the bare file name, which is resolved from the link's own folder, so it
        // points at the file beside it.
        fs::create_symlink(real.filename(), output);
        const auto ran = run_command(command, output);
        expect(ran.status == 0, "exit " + std::to_string(ran.status) + ": " + ran.out);
        expect(fs::is_symlink(output), "the link was replaced");
        expect(whole_file(command, real), "the linked file is not whole");
        break;
    }
    case Target::HardLink: {
        std::ofstream(output, std::ios::binary) << old;
        const fs::path other = folder / "other";
        fs::create_hard_link(output, other);
        const auto ran = run_command(command, output);
        expect(ran.status == 0, "exit " + std::to_string(ran.status) + ": " + ran.out);
        std::error_code ec;
        // Both names must still share one file. Writing a new file and renaming it over the output
        // would leave each name with a count of 1, and "other" with the old bytes.
        expect(fs::hard_link_count(output, ec) == 2, "the hard link was split");
        expect(contents(other) == contents(output) && whole_file(command, other),
               "the other link does not see the new file");
        break;
    }
    case Target::Private: {
        std::ofstream(output, std::ios::binary) << old;
        ::chmod(output.c_str(), 0600);
        const auto ran = run_command(command, output);
        expect(ran.status == 0, "exit " + std::to_string(ran.status) + ": " + ran.out);
        struct stat s {};
        // The mask drops the file type bits and keeps the permissions. The message prints them in
        // decimal, so mode 644 would appear as 420.
        expect(::stat(output.c_str(), &s) == 0 && (s.st_mode & 07777) == 0600,
               "mode " + std::to_string(s.st_mode & 07777) + " (decimal) instead of 600");
        break;
    }
    case Target::FullDisk: {
        if (!mounts)
            return "";
        const fs::path disk = folder / "disk";
        fs::create_directory(disk);
        if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=2m") != 0)
            return "";
        const fs::path kept = disk / output.filename();
        // The old file goes in before the disk is filled, or there would be no room for it. dd
        // stops when space runs out, so its failure is expected and its status is not looked at.
        std::ofstream(kept, std::ios::binary) << old;
        // Every block taken.
        run_shell("dd if=/dev/zero of=" + quoted(disk / "fill") + " bs=4k 2>/dev/null");
        const auto ran = run_command(command, kept);
        expect(ran.status != 0, "exit 0 on a full disk");
        expect(ran.out.find(kept.string()) != std::string::npos, "the message names no file: " + ran.out);
        // A writer that truncated the old file before finding the disk full would fail here, since
        // the bytes must be exactly the old ones.
        expect(contents(kept) == old, "the old file was not kept whole");
        // This has to come before the unmount, after which the disk's files can no longer be seen
        // from the folder.
        for (const auto& left : leftovers(disk))
            expect(false, "left " + left);
        ::umount2(disk.c_str(), MNT_DETACH);
        break;
    }
    case Target::TwoWriters: {
        std::ofstream(output, std::ios::binary) << old;
        // launch::async starts the second writer at once on its own thread. The default policy
        // might put it off until get(), and the two would run one after the other.
        auto second = std::async(std::launch::async, [&] { return run_command(command, output); });
        const auto first = run_command(command, output);
        const auto other = second.get();
        // Both must succeed, and whichever finishes last may win; what counts is that the file is
        // not a mixture or a fragment.
        expect(first.status == 0 && other.status == 0, "exits " + std::to_string(first.status) + " and " +
                                                           std::to_string(other.status) + ": " + first.out + other.out);
        expect(whole_file(command, output), "the output is not whole");
        break;
    }
    }
    for (const auto& left : leftovers(folder))
        expect(false, "left " + left);
    return bad.str();
}

TEST_F(CliOutputs, EveryWritingCommandWithEveryKindOfOutput) {
    // Making a device node takes rights that an ordinary user or a container may lack, so it is
    // tried once here and the answer is passed to each case.
    const bool devices = [&] {
        const auto probe = dir / "probe";
        const bool made = ::mknod(probe.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
        fs::remove(probe);
        return made;
    }();
    const bool mounts = [&] {
        fs::create_directory(dir / "probe");
        const bool made = ::mount("tmpfs", (dir / "probe").c_str(), "tmpfs", 0, "size=64k") == 0;
        // The trial mount must go before the folder under it can be removed.
        if (made)
            ::umount2((dir / "probe").c_str(), MNT_DETACH);
        fs::remove(dir / "probe");
        return made;
    }();
    if (!devices)
        std::cerr << "no device can be made here: the null device cases are left out\n";
    if (!mounts)
        std::cerr << "no tmpfs can be mounted here: the full disk cases are left out\n";

    struct Case {
        const Command* command;
        Target target;
        fs::path folder;
        std::string findings;
    };
    // The list is complete before a worker starts. Growing it later could move its elements while
    // another thread is using them.
    std::vector<Case> cases;
    for (const auto& command : commands)
        for (Target target : targets) {
            // A device named as a file to read first is refused as an input: not this test's concern.
            if (command.reads_output && (target == Target::NullDevice || target == Target::FullDevice))
                continue;
            // The folder's name is the case's index, 0 for the first. Own folders keep fixed names
            // such as "nul" and "other" from clashing between cases that run at once.
            cases.push_back({&command, target, dir / std::to_string(cases.size()), {}});
            fs::create_directory(cases.back().folder);
        }
    // Each case in its own folder; a few at once keep the table fast.
    std::atomic<std::size_t> next = 0;
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i)
        workers.emplace_back([&] {
            // next++ hands each index to one worker, so no two write the same findings and no lock
            // is needed. A worker stops at its first index past the end.
            for (std::size_t at = next++; at < cases.size(); at = next++)
                cases[at].findings = check(*cases[at].command, cases[at].target, cases[at].folder, devices, mounts);
        });
    // The findings may be read only after the joins, when the workers have finished writing them.
    for (auto& worker : workers)
        worker.join();
    for (const auto& c : cases)
        EXPECT_EQ(c.findings, "") << c.command->arguments << " (." << c.command->extension << ") with "
                                  << name_of(c.target) << ":\n"
                                  << c.findings;
}

TEST_F(CliOutputs, ASignalDuringARenderKeepsTheOldPicture) {
    const struct {
        const char* arguments;
        int signal;
    } cases[] = {
        {"pdf render {a.pdf} 1 {OUT} 6", SIGINT},
        {"pdf render {a.pdf} 1 {OUT} 6", SIGTERM},
        {"djvu render {a.djvu} 1 {OUT} 20", SIGINT},
    };
    const auto old = contents(inputs->path() / "p.png");
    // Only the extension is used: it tells whole_file() to test for a PNG.
    const Command png{"", "png"};
    for (const auto& c : cases) {
        const auto output = dir / "o.png";
        std::ofstream(output, std::ios::binary) << old;
        const auto pid_file = dir / "pid";
        // The shell writes down the background command's process id and returns without waiting
        // for it. Sending the command's output to /dev/null keeps it from holding the shell's
        // output open.
        run_shell("(" + cli(c.arguments, output) + " >/dev/null 2>&1 & echo $! > " + quoted(pid_file) + ")");
        const auto pid = std::stoi(contents(pid_file));
        // Long enough to be rendering or encoding, well short of done.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(pid, c.signal);
        // Signal 0 delivers nothing and only asks whether the process still exists. The wait lasts
        // at most about 10 s, 1000 steps of 10 ms, so that the picture is not judged while it may
        // still be written.
        for (int i = 0; i < 1000 && ::kill(pid, 0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto now = contents(output);
        // The render may finish before the signal arrives, so a complete new picture is as good as
        // the old one.
        EXPECT_TRUE(now == old || whole_file(png, output)) << c.arguments << ": a partial picture";
        EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{}) << c.arguments;
    }
}

} // namespace
