/*
 * Helpers the editor tests use to drive a screen from outside. Loading this file installs the
 * document formats in the shared registry, which the DOCX helpers and the screen's own jobs then
 * rely on. A test writes its input with the file helpers, hands it to the screen and calls settle,
 * which polls on the test's own thread until the screen is no longer busy.
 */
#include "tests/app/screens/editor/editor_test_support.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "core/docx/docx.hpp"
#include "core/document/io.hpp"
#include "core/html/html.hpp"
#include "core/markdown/markdown.hpp"
#include "core/odt/odt.hpp"
#include "core/plain_text/plain_text.hpp"
#include "core/rtf/rtf.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::screens::editor {

namespace doc = core::document;

namespace {

// The readers and writers the program installs at start-up.
const bool formats_installed = [] {
    auto& registry = doc::FormatRegistry::shared();
    doc::docx::install_reader(registry);
    doc::docx::install_writer(registry);
    doc::text::install(registry);
    doc::rtf::install(registry);
    doc::odt::install(registry);
    doc::html::install(registry);
    doc::markdown::install(registry);
    return true;
}();

} // namespace

std::function<void()> Gate::hold() {
    // The lambda copies the shared pointer, not the Gate, so a job still waiting can use the mutex
    // after the Gate is destroyed.
    return [state = m_state] {
        std::unique_lock lock(state->mutex);
        // The predicate covers spurious wake-ups and a gate opened before the job got here.
        // Nothing sets open back to false, so one opening serves all later jobs too.
        state->changed.wait(lock, [&] { return state->open; });
    };
}

void Gate::open() {
    std::lock_guard lock(m_state->mutex);
    m_state->open = true;
    m_state->changed.notify_all();
}

// getenv gives null for an unset variable, and a string cannot be built from null, so that case is
// stored as empty text.
PathScope::PathScope(const std::string& path) : m_old(std::getenv("PATH") ? std::getenv("PATH") : "") {
    setenv("PATH", path.c_str(), 1);
}

PathScope::~PathScope() { setenv("PATH", m_old.c_str(), 1); }

void settle(EditorScreen& screen, context::AppCtx& ctx) {
    (void)formats_installed;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (screen.busy() && std::chrono::steady_clock::now() < limit) {
        screen.poll_jobs(ctx);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A failed ASSERT returns from this helper only; the calling test runs on to its next line.
    ASSERT_FALSE(screen.busy()) << "a job did not end";
}

void write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_docx(const fs::path& path, std::string_view text) {
    doc::Document document;
    document.blocks.push_back(doc::Paragraph::plain(std::string(text)));
    ASSERT_TRUE(doc::save(document, path, DocFormat::Docx));
}

std::string docx_text(const fs::path& path) {
    auto read = doc::read_path(path, DocFormat::Docx);
    // A failed read becomes text, so a comparison in a test prints the reason.
    return read ? read->plain_text() : "unreadable: " + read.error().debug();
}

void zip_bomb(const fs::path& path) {
    const std::string script =
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    z.writestr('[Content_Types].xml', '<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
        "content-types\"/>')\n"
        "    with z.open('word/document.xml', 'w', force_zip64=True) as f:\n"
        "        block = b' ' * (1 << 20)\n"
        "        for _ in range(512):\n"
        "            f.write(block)\n";
    write_file(path.string() + ".py", script);
    // The path sits in single quotes for the shell, so it must hold none itself. python3 is looked
    // up on PATH, so call this outside a PathScope that empties it.
    ASSERT_EQ(std::system(("python3 '" + path.string() + ".py' '" + path.string() + "'").c_str()), 0);
    std::filesystem::remove(path.string() + ".py");
}

platform::FileDialogs& no_dialogs() {
    // One object for the whole process: whatever a test leaves in it, the next caller finds.
    static testing::FakeDialogs dialogs;
    return dialogs;
}

} // namespace app::screens::editor
