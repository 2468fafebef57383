// Document translation of a 300-page DOCX: what the pipeline itself costs
// (extraction, then writing the translations back into a copy) beside the
// script engine's own time for the same units, so the two can be compared.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <random>

#include "core/doc_translate/apply.hpp"
#include "core/package/zip_package.hpp"
#include "core/translate/translate_settings.hpp"

namespace {

namespace doc = core::doc_translate;

// Each page holds 12 body paragraphs, 3 table cells and one paragraph with only a page break, so
// the document has 300 * 15 = 4,500 paragraphs with text.
constexpr std::size_t pages = 300;
constexpr std::size_t paragraphs_per_page = 12;

// The words go into the XML unescaped, so a new one must not contain < or &.
const char* const words[] = {"kitob", "maktab", "o'quvchi", "shahar", "yangi", "bugun", "ertaga", "tarix",
                             "ilm",   "daryo",  "tog'",     "bahor",  "xalq",  "so'z",  "chiroyli", "uy"};

// The generator is taken by reference so that each call moves it on; a copy would give the same
// words every time. A length of 0 returns an empty string.
std::string sentence(std::mt19937& random, std::size_t length) {
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        out += i == 0 ? "" : " ";
        out += words[random() % std::size(words)];
    }
    return out;
}

// About 250 characters a paragraph with a bold stretch, a table of three
// cells and a page break each page.
std::string document_xml() {
    // The fixed seed gives every run of a build the same text, which keeps timings comparable from
    // one run to the next.
    std::mt19937 random(3);
    std::string body;
    for (std::size_t page = 0; page < pages; ++page) {
        // A paragraph is split into three runs of 18, 3 and 14 words. The spaces between runs sit
        // at the end of the first and the start of the third, and xml:space="preserve" keeps them
        // from being trimmed, which would join the words around the bold stretch.
        for (std::size_t p = 0; p < paragraphs_per_page; ++p)
            body += fmt::format(R"(<w:p><w:pPr><w:spacing w:after="120"/></w:pPr><w:r><w:t xml:space="preserve">{} </w:t></w:r>)"
                                R"(<w:r><w:rPr><w:b/></w:rPr><w:t>{}</w:t></w:r><w:r><w:t xml:space="preserve"> {}.</w:t></w:r></w:p>)",
                                sentence(random, 18), sentence(random, 3), sentence(random, 14));
        body += "<w:tbl><w:tr>";
        for (int cell = 0; cell < 3; ++cell)
            body += fmt::format("<w:tc><w:p><w:r><w:t>{}</w:t></w:r></w:p></w:tc>", sentence(random, 4));
        // This paragraph carries a break and no text, so it gives nothing to translate.
        body += R"(</w:tr></w:tbl><w:p><w:r><w:br w:type="page"/></w:r></w:p>)";
    }
    return R"(<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" +
           body + "</w:body></w:document>";
}

// With 4 MiB of incompressible pictures, which a write-back copies raw.
const std::string& docx() {
    // Built on the first call and shared by every benchmark here. Each one calls docx() before its
    // loop, so making the package is never timed.
    static const std::string bytes = [] {
        std::mt19937 random(7);
        core::document::package::Package package;
        package.put("_rels/.rels",
                    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)");
        package.put("word/document.xml", document_xml());
        // 4 pictures of 2^20 random bytes each. They only give the package bulk: no relationship
        // points to them, and their content is not a real PNG.
        for (int i = 0; i < 4; ++i) {
            std::string picture(std::size_t{1} << 20, '\0');
            for (auto& c : picture)
                c = static_cast<char>(random());
            package.put(fmt::format("word/media/image{}.png", i), std::move(picture));
        }
        return *std::move(package).finish();
    }();
    return bytes;
}

// Takes the id of each segment, so the translations cover the whole document.
doc::Selection everything(const doc::Extraction& extraction) {
    doc::Selection all;
    for (const auto& segment : extraction.segments)
        all.insert(segment.id);
    return all;
}

// One client serves the whole program, so repeated translations don't pay for setting it up again.
const core::translate::TranslateClient& script_client() {
    static const auto client = core::translate::TranslateClient::script_only(core::translate::default_translate_settings());
    return client;
}

// Blocks until the translation ends, which also keeps the local translator and ctx alive for as
// long as the task uses them.
doc::Translations script_translations(const doc::Extraction& extraction, const doc::Selection& selection) {
    const auto translator = doc::engine::ClientTranslator::translation(script_client(), "uz_latin", "uz_cyrillic");
    const auto ctx = core::JobContext::silent();
    return *core::runtime::Runtime::shared().block_on(doc::translate_selected(extraction, selection, translator, ctx));
}

// Call it after the timing loop, when iterations() has its final count. The byte rate is based on
// the size of the packed DOCX, pictures included, and not on the amount of text: 10 iterations
// count as more than 40 MiB.
void set_counters(benchmark::State& state, const doc::Extraction& extraction) {
    state.counters["units"] = static_cast<double>(extraction.segments.size());
    state.counters["pages"] = static_cast<double>(pages);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * docx().size()));
}

// The translations are made once, before the loop, and applied to a fresh extraction in each
// iteration. This works because the same bytes are extracted each time, so the segment ids have to
// come out the same.
void extract_and_write_back(benchmark::State& state) {
    const auto& bytes = docx();
    const auto extraction = *doc::extract(bytes, doc::format::DocFormat::Word);
    const auto translations = script_translations(extraction, everything(extraction));
    for (auto _ : state) {
        auto extracted = doc::extract(bytes, doc::format::DocFormat::Word);
        benchmark::DoNotOptimize(doc::apply(bytes, *extracted, translations));
    }
    set_counters(state, extraction);
}
BENCHMARK(extract_and_write_back)->Unit(benchmark::kMillisecond);

// The loop throws its extractions away, so one more is made after it, untimed, for the unit count.
void extract_only(benchmark::State& state) {
    const auto& bytes = docx();
    for (auto _ : state)
        benchmark::DoNotOptimize(doc::extract(bytes, doc::format::DocFormat::Word));
    set_counters(state, *doc::extract(bytes, doc::format::DocFormat::Word));
}
BENCHMARK(extract_only)->Unit(benchmark::kMillisecond);

// Reuses one extraction for all iterations, leaving only the cost of apply. Together with
// extract_only it shows how the round trip above divides.
void write_back_only(benchmark::State& state) {
    const auto& bytes = docx();
    const auto extraction = *doc::extract(bytes, doc::format::DocFormat::Word);
    const auto translations = script_translations(extraction, everything(extraction));
    for (auto _ : state)
        benchmark::DoNotOptimize(doc::apply(bytes, extraction, translations));
    set_counters(state, extraction);
}
BENCHMARK(write_back_only)->Unit(benchmark::kMillisecond);

// A write-back that reads and scans the parts again, as one without its extraction does.
void write_back_reading_again(benchmark::State& state) {
    const auto& bytes = docx();
    const auto extraction = *doc::extract(bytes, doc::format::DocFormat::Word);
    const auto translations = script_translations(extraction, everything(extraction));
    // Passing the format in place of an extraction selects the other apply overload. The
    // extraction above is still needed to make the translations and the counters.
    for (auto _ : state)
        benchmark::DoNotOptimize(doc::apply(bytes, doc::format::DocFormat::Word, translations));
    set_counters(state, extraction);
}
BENCHMARK(write_back_reading_again)->Unit(benchmark::kMillisecond);

// The engine's share: translate_selected over the same units, script tables only.
void script_engine(benchmark::State& state) {
    const auto& bytes = docx();
    const auto extraction = *doc::extract(bytes, doc::format::DocFormat::Word);
    // The selection is made outside the loop; the translator and the job context are made inside
    // it, by script_translations, and count towards the time.
    const auto selection = everything(extraction);
    for (auto _ : state)
        benchmark::DoNotOptimize(script_translations(extraction, selection));
    set_counters(state, extraction);
}
BENCHMARK(script_engine)->Unit(benchmark::kMillisecond);

} // namespace
