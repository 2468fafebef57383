// Usage: autosave_child DATA_DIR DOCUMENT. Writes the recovery copy of
// DOCUMENT again and again, each time with the next numbered text, and says
// "ready" on stdout before the first write.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/recovery/autosave.hpp"
#include "core/docx/docx.hpp"

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    app::recovery::Autosave autosave(argv[1], app::recovery::RecoveryDoc::for_path(argv[2], "docx"));
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (int n = 0; n < 200; ++n) {
        const auto doc = core::document::Document::from_paragraphs(
            {core::document::Paragraph::plain("version " + std::to_string(n) + " " + std::string(20000, 'x'))});
        const auto bytes = core::document::docx::write(doc);
        if (!bytes || !autosave.write(*bytes))
            return 1;
    }
    return 0;
}
