// XML parse and serialize throughput, and finishing a package after a small
// edit (untouched entries are copied raw, so this should stay near a copy).
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <random>

#include "core/docx/docx.hpp"
#include "core/package/xml.hpp"
#include "core/package/zip_package.hpp"

namespace {

using namespace core::document;

// Each paragraph carries attributes, nested property elements and an escaped ampersand, so parsing
// and serializing meet more than bare text. The number in the text makes the paragraphs differ.
std::string body_xml(std::size_t paragraphs) {
    std::string out = R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)";
    for (std::size_t i = 0; i < paragraphs; ++i)
        out += fmt::format(R"(<w:p><w:pPr><w:spacing w:after="120"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve">Paragraph {} &amp; some text</w:t></w:r></w:p>)", i);
    return out + "</w:body></w:document>";
}

void xml_parse(benchmark::State& state) {
    auto markup = body_xml(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(xml::parse(markup));
    // The markup is built before the loop, so the rate covers parsing alone. The two sizes, 1000
    // and 20000 paragraphs, show whether it holds as the input grows.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * markup.size()));
}
BENCHMARK(xml_parse)->Arg(1000)->Arg(20000);

void xml_serialize(benchmark::State& state) {
    auto markup = body_xml(static_cast<std::size_t>(state.range(0)));
    auto tree = *xml::parse(markup);
    for (auto _ : state)
        benchmark::DoNotOptimize(xml::serialize(tree));
    // The rate is based on the length of the markup that was parsed, not on the serialized output.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * markup.size()));
}
BENCHMARK(xml_serialize)->Arg(20000);

// A package of incompressible "media" entries plus one small part to edit.
std::string media_package(std::size_t megabytes) {
    // The fixed seed gives the same package bytes on every run, and random data leaves compression
    // nothing to gain.
    std::mt19937 random(7);
    package::Package package;
    for (std::size_t i = 0; i < megabytes; ++i) {
        // One MiB per picture, so the argument 32 makes about 32 MiB of media.
        std::string picture(std::size_t{1} << 20, '\0');
        for (auto& c : picture)
            c = static_cast<char>(random());
        package.put(fmt::format("word/media/image{}.jpeg", i), std::move(picture));
    }
    package.put("word/document.xml", body_xml(10));
    return *std::move(package).finish();
}

void package_finish_after_edit(benchmark::State& state) {
    auto bytes = media_package(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // finish() is called on an rvalue and uses the package up, so every iteration opens a new
        // one; opening and the edit are therefore part of the measured time.
        auto package = *package::Package::open(bytes);
        package.put("word/document.xml", body_xml(11));
        benchmark::DoNotOptimize(std::move(package).finish());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(package_finish_after_edit)->Arg(32)->Unit(benchmark::kMillisecond);

void docx_read(benchmark::State& state) {
    package::Package package;
    package.put("[Content_Types].xml", "<Types/>");
    package.put("word/document.xml", body_xml(static_cast<std::size_t>(state.range(0))));
    auto bytes = *std::move(package).finish();
    // A view of bytes without a copy, so bytes has to stay alive and unchanged through the loop.
    auto span = std::as_bytes(std::span(bytes.data(), bytes.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(docx::read(span));
}
BENCHMARK(docx_read)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
