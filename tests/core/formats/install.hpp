// Every text format's reader and writer in the shared registry, for tests
// that read and write across formats.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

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

inline std::string as_string(const core::document::Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline core::document::Bytes as_bytes(std::string_view text) {
    const auto* data = reinterpret_cast<const std::byte*>(text.data());
    return {data, data + text.size()};
}

// The document read from `bytes`, or an empty one and a test failure.
inline core::document::Document read_as(const std::string& bytes, core::document::DocFormat format) {
    auto document = core::document::read(as_bytes(bytes), format);
    EXPECT_TRUE(document) << format_name(format) << ": " << (document ? "" : document.error().text());
    return document ? std::move(*document) : core::document::Document{};
}

// The document saved in `format`, or nothing and a test failure.
inline std::string written(const core::document::Document& document, core::document::DocFormat format) {
    auto bytes = core::document::write(document, format);
    EXPECT_TRUE(bytes) << format_name(format);
    return bytes ? as_string(*bytes) : std::string();
}

} // namespace formats_test
