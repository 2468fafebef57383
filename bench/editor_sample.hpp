// The rich editor benchmarks' sample: a 300-page word-processing DOCX that
// LibreOffice makes from the typesetter tests' script (400 sections), read
// once per program; null when it cannot be made.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <unistd.h>

#include "core/document/io.hpp"
#include "core/docx/docx.hpp"

namespace bench_support {

inline const core::document::Document* editor_sample(const char* name) {
    namespace doc = core::document;
    namespace fs = std::filesystem;
    static const std::unique_ptr<doc::Document> made = [name]() -> std::unique_ptr<doc::Document> {
        fs::path dir = fs::temp_directory_path() / fmt::format("ravilo-bench-{}-{}", name, ::getpid());
        fs::create_directories(dir);
        fs::path docx = dir / "sample.docx";
        std::string command =
            fmt::format("python3 '{}/tests/core/typeset/sample_doc.py' '{}' 400", RAVILO_SOURCE_DIR, docx.string());
        std::unique_ptr<doc::Document> out;
        if (std::system(command.c_str()) == 0) {
            doc::docx::install_reader(doc::FormatRegistry::shared());
            if (auto read = doc::read_path(docx, doc::DocFormat::Docx))
                out = std::make_unique<doc::Document>(std::move(*read));
        }
        std::error_code ignored;
        fs::remove_all(dir, ignored);
        return out;
    }();
    return made.get();
}

} // namespace bench_support
