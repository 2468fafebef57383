// Every text format's reader and writer in the shared registry, for tests
// that read and write across formats.
#pragma once

#include "core/docx/docx.hpp"
#include "core/document/io.hpp"
#include "core/html/html.hpp"
#include "core/markdown/markdown.hpp"
#include "core/odt/odt.hpp"
#include "core/plain_text/plain_text.hpp"
#include "core/rtf/rtf.hpp"

namespace formats_test {

inline void install_formats() {
    using namespace core::document;
    FormatRegistry& registry = FormatRegistry::shared();
    docx::install_reader(registry);
    docx::install_writer(registry);
    text::install(registry);
    rtf::install(registry);
    odt::install(registry);
    html::install(registry);
    markdown::install(registry);
}

} // namespace formats_test
