// The autosave's due tick on large documents (DOCX serialisation, FNV-1a,
// two synced atomic writes), FNV-1a alone, and the scrubbing of a report at
// every limit's maximum.
#include <benchmark/benchmark.h>

#include <random>

#include "app/recovery/autosave.hpp"
#include "core/config/settings.hpp"
#include "core/crash/crash_report.hpp"
#include "core/docx/docx.hpp"
#include "core/platform/temp_dir.hpp"

namespace {

using namespace std::chrono_literals;

// Paragraphs of random words: about `megabytes` of DOCX once zipped.
core::document::Document document_of(std::size_t megabytes) {
    // The fixed seed gives the same text in each run, so results can be compared.
    std::mt19937 random(31);
    std::vector<core::document::Paragraph> paragraphs;
    std::size_t written = 0;
    // A random letter of 26 carries about 4.7 of its 8 bits, so 1.7 MB of such text zips to about
    // 1 MB. An argument of 5 asks for 8,500,000 bytes.
    const std::size_t text_bytes = megabytes * 1'700'000;
    while (written < text_bytes) {
        std::string text;
        for (int word = 0; word < 40; ++word) {
            // The length is drawn once a word, 3 to 9 letters. With its space a word averages 7
            // bytes, so a paragraph of 40 is about 280.
            for (unsigned n = 3 + random() % 7; n > 0; --n)
                text += static_cast<char>('a' + random() % 26);
            text += ' ';
        }
        written += text.size();
        paragraphs.push_back(core::document::Paragraph::plain(text));
    }
    return core::document::Document::from_paragraphs(std::move(paragraphs));
}

void BM_AutosaveTickDue(benchmark::State& state) {
    // Declared before autosave, so it is destroyed after it.
    const auto folder = core::platform::TempDir::create("ravilo-bench-").value();
    const core::document::Document doc = document_of(static_cast<std::size_t>(state.range(0)));
    std::size_t size = 0;
    int edit = 0;
    app::recovery::Autosave autosave(folder.path(), app::recovery::RecoveryDoc::for_path("/bench/Report.docx", "docx"));
    // The clock is a plain value moved by hand, so a tick comes due without any waiting. The
    // untimed first tick below gets empty bytes, which leaves the full document to the timed ones.
    auto now = app::recovery::Autosave::Clock::time_point() + 1h;
    (void)autosave.tick(now, true, [] { return core::Result<std::vector<std::byte>>(std::vector<std::byte>{}); });
    for (auto _ : state) {
        now += 30s;
        // Each round has new bytes, so every tick writes.
        const auto serialise = [&]() -> core::Result<std::vector<std::byte>> {
            // Starts from the original each round, so the document does not grow from tick to
            // tick. The copy is made inside the tick and is part of its time.
            core::document::Document changed = doc;
            changed.blocks.push_back(core::document::Paragraph::plain(std::to_string(++edit)));
            auto bytes = core::document::docx::write(changed);
            if (bytes)
                size = bytes->size();
            return bytes;
        };
        // A tick that fails and a tick that decides not to write both end up as false here, so
        // neither can pass for a fast write.
        if (!autosave.tick(now, true, serialise).value_or(false))
            state.SkipWithError("the tick wrote nothing");
    }
    state.counters["docx_bytes"] = static_cast<double>(size);
    // Uses the last round's size for all rounds; they differ by little more than the edit number.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_AutosaveTickDue)->Arg(5)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Fnv1a(benchmark::State& state) {
    std::vector<std::byte> bytes(64 << 20);
    std::mt19937 random(7);
    // Each 32-bit draw is cut to its lowest byte. Filling the 64 MiB happens before the loop and
    // is not timed.
    for (auto& b : bytes)
        b = static_cast<std::byte>(random());
    for (auto _ : state)
        benchmark::DoNotOptimize(app::recovery::fnv1a(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Fnv1a)->Unit(benchmark::kMillisecond);

// Every free-text field at its limit, full of things to scrub.
void BM_SanitizedMaximumReport(benchmark::State& state) {
    // The limits come from the default settings, so the row follows them when they change.
    const core::config::CrashSettings settings = core::config::Settings::defaults().crash;
    const std::string line = "/home/dilnoza/src/app(_ZN4core5crash5scrubEv+0x1f) token=abc Bearer xyz.def "
                             "aziz@example.uz eyJhbGciOiJIUzI1.eyJzdWIiOiIx.sig Салом дунё\n";
    std::string long_text;
    // Whole lines are added, so the text passes the backtrace limit by less than one line.
    while (long_text.size() < settings.backtrace_limit)
        long_text += line;
    core::crash::CrashReport report;
    report.message = long_text.substr(0, settings.message_limit);
    report.location = report.message;
    report.thread = report.message;
    report.screen = report.message;
    report.backtrace = long_text;
    report.log_tail = long_text;
    // The same folder that opens each line above, so the home path occurs all through the report.
    const std::optional<std::filesystem::path> home = std::filesystem::path("/home/dilnoza");
    for (auto _ : state)
        benchmark::DoNotOptimize(report.sanitized(settings, home));
}
BENCHMARK(BM_SanitizedMaximumReport)->Unit(benchmark::kMillisecond);

} // namespace
