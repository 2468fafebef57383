// The editor's per-keystroke paths: typing into a long body flow, and the
// find bar over a large text, literal and regex, ignoring case.
#include <benchmark/benchmark.h>

#include "core/document/edit.hpp"
#include "core/document/history.hpp"

namespace {

using namespace core::document;

// The text mixes Latin, U+02BB and Cyrillic, so many characters take two bytes in UTF-8 and byte
// offsets differ from character positions.
std::vector<Block> long_body(std::size_t paragraphs) {
    std::vector<Block> blocks;
    for (std::size_t i = 0; i < paragraphs; ++i)
        blocks.emplace_back(Paragraph::plain("O\u02BBzbekiston \u0440\u0435\u0441\u043F\u0443\u0431\u043B\u0438\u043A\u0430\u0441\u0438 paragraph text"));
    return blocks;
}

void TypeOneCharacterInLongFlow(benchmark::State& state) {
    auto blocks = long_body(static_cast<std::size_t>(state.range(0)));
    std::size_t position = 0;
    for (auto _ : state) {
        // Each iteration finds the middle anew and inserts there, so the flow grows by one
        // character a time and flow_len is part of the cost.
        edit::with_flow(blocks, 0, [&](std::vector<Paragraph>& flow) {
            position = edit::insert(flow, edit::flow_len(flow) / 2, "x", {});
        });
        benchmark::DoNotOptimize(position);
    }
}
BENCHMARK(TypeOneCharacterInLongFlow)->Arg(10'000);

void SnapshotLongDocument(benchmark::State& state) {
    Document document;
    document.blocks = long_body(10'000);
    // 20 MiB of image data, so a snapshot that copied it would stand out in the time.
    document.images.push_back(Image::from_data(Bytes(20 << 20, std::byte{1}), "png"));
    edit::History<Document> history(200);
    for (auto _ : state)
        history.record(edit::edit_kind_command, document);
}
BENCHMARK(SnapshotLongDocument);

std::string large_text() {
    std::string text;
    // Whole lines are added until the text reaches 5 MiB, so it ends less than one line above
    // that.
    while (text.size() < (5u << 20))
        text += "Toshkent \u0448\u0430\u04B3\u0430\u0440\u0438 va O\u02BBzbekiston, some Latin words here.\n";
    return text;
}

// Argument 0 searches for the literal, 1 for the regex. The literal's small "o" meets a capital in
// the text, so it matches only while case is ignored.
void FindAll(benchmark::State& state) {
    static const std::string text = large_text();
    edit::SearchOptions options;
    options.regex = state.range(0) != 0;
    const char* pattern = options.regex ? "o\\w+n" : "o\u02BBzbekiston";
    for (auto _ : state)
        benchmark::DoNotOptimize(edit::find_with(text, pattern, options));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(FindAll)->Arg(0)->Arg(1);

} // namespace
