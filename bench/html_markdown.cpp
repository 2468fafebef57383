// Reading and writing HTML and Markdown at sizes that show whether the work
// stays linear: a 10 MB page of 100,000 script elements (each raw-text skip
// must not rescan the rest of the page), a large mixed page, and Markdown
// paragraphs full of delimiters that never close.
#include <benchmark/benchmark.h>

#include <string>

#include "core/html/html.hpp"
#include "core/html/tokenizer.hpp"
#include "core/document/kept.hpp"
#include "core/markdown/markdown.hpp"

namespace {

namespace html = core::document::html;
namespace markdown = core::document::markdown;

std::string script_page() {
    std::string page = "<html><body>";
    const std::string filler(50, 'x');  // about 100,000 script elements in 10 MB
    while (page.size() < 10'000'000 - 200) {
        page += "<p>text</p><SCRIPT>var s = '<b>" + filler + "</b>';</script>";
    }
    return page + "</body></html>";
}

std::string mixed_page() {
    std::string page = "<html><body>";
    for (int i = 0; i < 20000; ++i)
        page += "<h2>Heading</h2><p style='margin-left:12pt'>Some <b>bold</b> and <a href='https://x.org/'>linked</a> "
                "text &amp; more.</p><ul><li>one<li>two</ul><table><tr><td>a<td>b</table>";
    return page + "</body></html>";
}

void BM_TokenizeScriptPage(benchmark::State& state) {
    const std::string page = script_page();
    for (auto _ : state) {
        html::Tokenizer tokenizer(page);
        std::size_t tokens = 0;
        while (tokenizer.next())
            ++tokens;
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_TokenizeScriptPage)->Unit(benchmark::kMillisecond);

void BM_ReadMixedPage(benchmark::State& state) {
    const std::string page = mixed_page();
    for (auto _ : state)
        benchmark::DoNotOptimize(html::read(page));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ReadMixedPage)->Unit(benchmark::kMillisecond);

void BM_WriteMixedPage(benchmark::State& state) {
    const auto document = html::read(mixed_page());
    for (auto _ : state)
        benchmark::DoNotOptimize(html::write(document));
}
BENCHMARK(BM_WriteMixedPage)->Unit(benchmark::kMillisecond);

void BM_MarkdownUnclosedDelimiters(benchmark::State& state) {
    std::string text;
    while (text.size() < 1'000'000)
        text += "*a _b [c ~~d `e ";
    for (auto _ : state)
        benchmark::DoNotOptimize(markdown::read(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MarkdownUnclosedDelimiters)->Unit(benchmark::kMillisecond);

void BM_MarkdownRoundTrip(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "## Heading\n\nSome *emphasis* and **strong** with [a link](docs/a.md).\n\n- item\n    - nested\n\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(markdown::write(markdown::read(text)));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MarkdownRoundTrip)->Unit(benchmark::kMillisecond);

// A save of a 1.3 MB changelog (two-space nested items, wrapped lines,
// reference links) after one word typed in its middle: the losses a save
// checks, then the text, which follows the edited item's own text.
void BM_MarkdownSaveAfterEdit(benchmark::State& state) {
    std::string text;
    for (int i = 0; text.size() < 1'300'000; ++i)
        text += "## Release " + std::to_string(i) + "\n\n- Fixes:\n  - A fault in `parse()` when the input\n    ends early ([#" +
                std::to_string(i) + "]).\n  - Another, _wrapped_ over\n    two lines.\n\n[#" + std::to_string(i) +
                "]: https://example.org/" + std::to_string(i) + "\n\n";
    auto document = markdown::read(text);
    core::document::seal(document);
    for (std::size_t b = document.blocks.size() / 2; b < document.blocks.size(); ++b) {
        auto* item = std::get_if<core::document::Paragraph>(&document.blocks[b]);
        if (item && item->format.list && item->format.list->level == 1) {
            item->runs.back().text += " word";
            break;
        }
    }
    for (auto _ : state) {
        // One keep plan for the save, as the save dispatch does.
        const auto plan = core::document::keep_plan(document, core::document::DocFormat::Markdown);
        benchmark::DoNotOptimize(markdown::losses(document, plan ? &*plan : nullptr));
        benchmark::DoNotOptimize(markdown::write(document, plan ? &*plan : nullptr));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MarkdownSaveAfterEdit)->Unit(benchmark::kMillisecond);

} // namespace
