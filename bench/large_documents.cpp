// Markdown, HTML and RTF documents of 1 to 50 MB converted to DOCX by
// "ravilo-cli doc convert", beside pandoc converting the same Markdown, each
// under GNU time. The argument is the size in MB. s_per_MB staying flat from
// row to row shows the conversion is linear; peak_per_input is the peak
// resident size over the input's size. The ratios row sets our Markdown
// conversions beside pandoc's. The links rows convert Markdown of one link a
// paragraph to DOCX and to ODT: each link is a relationship of the DOCX's
// document part and none of the ODT's, so a docx_vs_odt that stays flat as the
// links grow shows the DOCX writer is linear in them.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/timed_run.hpp"

namespace {

namespace fs = std::filesystem;
using bench::cli;
using bench::quoted;

// The folder is made on the first call and the same path is returned for the rest of the process.
// The generated inputs, the converted outputs and time.txt go into it, and ratios deletes it at
// the end.
const fs::path& folder() {
    static const fs::path made = bench::scratch_folder("large");
    return made;
}

// Words drawn by a fixed linear congruential sequence, so every run writes the same files.
class Words {
public:
    // Needs a count of at least 1, because the first letter is rewritten in place. Only the second
    // and third words can be marked up, each with a chance of 3 in 10. The draw for markup happens
    // even when the markers are empty, so a 12-word sentence takes 14 numbers from the sequence
    // whatever the format.
    std::string sentence(int count, std::string_view bold_open, std::string_view bold_close, std::string_view italic_open,
                         std::string_view italic_close) {
        std::string out;
        for (int i = 0; i < count; ++i) {
            std::string word(words[next() % std::size(words)]);
            if (i == 1 && next() % 10 < 3)
                word = std::string(bold_open) + word + std::string(bold_close);
            else if (i == 2 && next() % 10 < 3)
                word = std::string(italic_open) + word + std::string(italic_close);
            out += (i == 0 ? "" : " ") + word;
        }
        // Works by ASCII offset and so relies on the word list being lower case: "grain" becomes
        // "Grain".
        out[0] = static_cast<char>(out[0] - 'a' + 'A'); // the first word is never marked up
        return out + ".";
    }

private:
    static constexpr std::string_view words[] = {"harvest", "grain",   "river",  "field", "tractor", "autumn", "village",
                                                 "market",  "bread",   "cotton", "water", "sun",     "wind",   "road"};
    // The unsigned product wraps at 64 bits, which is well defined and acts as the generator's
    // modulus. The low bits of such a sequence repeat after short cycles (the lowest just
    // alternates), so the shift keeps the upper 31 bits for callers that take a small remainder.
    std::uint64_t next() {
        m_state = m_state * 6364136223846793005u + 1442695040888963407u;
        return m_state >> 33;
    }
    // Each generator function builds its own Words and so starts from this same state. A smaller
    // Markdown file is therefore an exact prefix of a larger one, and rows differ in length, not
    // in kind of content.
    std::uint64_t m_state = 7;
};

// Sections of a heading, a paragraph, a bulleted and a numbered list with a
// nested item, a quotation, and now and then code and a table.
std::string markdown(std::size_t size) {
    Words w;
    std::string out;
    // The size is tested only between sections, so the result passes it by less than one section
    // and never ends inside a list or table.
    for (int i = 1; out.size() < size; ++i) {
        out += "## Section " + std::to_string(i) + "\n\n";
        for (int k = 0; k < 4; ++k)
            out += w.sentence(12, "**", "**", "*", "*") + (k < 3 ? " " : "\n\n");
        for (int k = 0; k < 3; ++k)
            out += "- " + w.sentence(6, "**", "**", "*", "*") + "\n";
        out += "\n";
        for (int k = 1; k <= 3; ++k) {
            out += std::to_string(k) + ". " + w.sentence(5, "**", "**", "*", "*") + "\n";
            // Three spaces match the width of "2. ", which makes this bullet a child of the second
            // item and not a new list.
            if (k == 2)
                out += "   - " + w.sentence(5, "**", "**", "*", "*") + "\n";
        }
        out += "\n> " + w.sentence(10, "**", "**", "*", "*") + "\n\n";
        // Code comes with sections 3, 6, 9 and a table with 5, 10, 15, so section 15 has both.
        if (i % 3 == 0)
            out += "```\ncode line one\ncode line two\n```\n\n";
        if (i % 5 == 0)
            out += "| a | b |\n|---|---|\n| " + w.sentence(5, "", "", "", "") + " | " + w.sentence(5, "", "", "", "") + " |\n\n";
    }
    return out;
}

// Follows the Markdown layout without the nested item and the code blocks; the closing tags are
// added after the size test.
std::string html(std::size_t size) {
    Words w;
    std::string out = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Large</title></head><body>\n";
    for (int i = 1; out.size() < size; ++i) {
        out += "<h2>Section " + std::to_string(i) + "</h2>\n<p>";
        for (int k = 0; k < 4; ++k)
            out += w.sentence(12, "<b>", "</b>", "<i>", "</i>") + " ";
        out += "</p>\n<ul>";
        for (int k = 0; k < 3; ++k)
            out += "<li>" + w.sentence(6, "<b>", "</b>", "<i>", "</i>") + "</li>";
        out += "</ul>\n<ol>";
        for (int k = 0; k < 3; ++k)
            out += "<li>" + w.sentence(5, "<b>", "</b>", "<i>", "</i>") + "</li>";
        out += "</ol>\n<blockquote><p>" + w.sentence(10, "<b>", "</b>", "<i>", "</i>") + "</p></blockquote>\n";
        if (i % 5 == 0)
            out += "<table><tr><th>a</th><th>b</th></tr><tr><td>" + w.sentence(5, "", "", "", "") + "</td><td>" +
                   w.sentence(5, "", "", "", "") + "</td></tr></table>\n";
    }
    return out + "</body></html>\n";
}

std::string rtf(std::size_t size) {
    Words w;
    std::string out = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}"
                      "{\\colortbl;\\red0\\green0\\blue0;\\red160\\green48\\blue48;}\n";
    for (int i = 1; out.size() < size; ++i) {
        // \pard and \plain reset paragraph and character formatting. Without them the heading's
        // bold and size, or a list item's indent, would run on into the text that follows.
        out += "\\pard\\plain\\b\\fs32 Section " + std::to_string(i) + "\\par\n\\pard\\plain\\fs24 ";
        for (int k = 0; k < 4; ++k)
            out += w.sentence(12, "{\\b ", "}", "{\\i ", "}") + " ";
        out += "\\par\n";
        for (int k = 0; k < 3; ++k)
            out += "\\pard\\plain\\li720\\fi-360 \\bullet\\tab " + w.sentence(6, "{\\b ", "}", "{\\i ", "}") + "\\par\n";
        // The two \cellx values set the right edges of the cells. The \pard that opens the next
        // section takes its text out of the table again.
        if (i % 5 == 0)
            out += "\\trowd\\cellx3000\\cellx6000\\pard\\intbl " + w.sentence(5, "", "", "", "") + "\\cell " +
                   w.sentence(5, "", "", "", "") + "\\cell\\row\n";
    }
    return out + "}\n";
}

// The number is part of each address, so no two links share a target and a writer cannot fold them
// into one relationship.
std::string linked_markdown(std::int64_t links) {
    std::string out = "# Links\n\n";
    for (std::int64_t i = 0; i < links; ++i)
        out += "Item " + std::to_string(i) + " is at [page " + std::to_string(i) + "](https://example.org/page/" +
               std::to_string(i) + ") today.\n\n";
    return out;
}

// The input of `megabytes` MB in the format, written once per run.
fs::path input(std::string_view extension, std::int64_t megabytes) {
    auto path = folder() / ("large-" + std::to_string(megabytes) + "." + std::string(extension));
    // The file name carries size and format, so the pandoc row at 8 MB reads the same large-8.md
    // as ours.
    if (!fs::exists(path)) {
        const auto size = static_cast<std::size_t>(megabytes) * 1'000'000;
        // Any extension other than md and html gets RTF. The temporary stream is closed at the end
        // of this statement, so the file is complete before a converter opens it.
        std::ofstream(path, std::ios::binary) << (extension == "md" ? markdown(size) : extension == "html" ? html(size) : rtf(size));
    }
    return path;
}

// Call it after bench::program with the same name, since the figures are looked up by it. It
// divides by the real file size, which takes in the overshoot of the last section. A peak of 400
// MiB on an 8 MB input gives about 52.
void per_megabyte(benchmark::State& state, const fs::path& in, const std::string& name) {
    const auto& kept = bench::medians()[name];
    const double megabytes = double(fs::file_size(in)) / 1e6;
    state.counters["input_MB"] = megabytes;
    state.counters["s_per_MB"] = kept.wall / megabytes;
    state.counters["peak_per_input"] = kept.peak_mib * 1024 * 1024 / double(fs::file_size(in));
}

void ours(benchmark::State& state, std::string_view extension) {
    const auto in = input(extension, state.range(0));
    // ratios builds these names again, as in "ravilo_md_8", so a change of pattern must be made in
    // both places.
    const auto name = "ravilo_" + std::string(extension) + "_" + std::to_string(state.range(0));
    bench::program(state, name, quoted(cli()) + " doc convert " + quoted(in) + " " + quoted(folder() / "out.docx"),
                   folder() / "time.txt");
    per_megabyte(state, in, name);
}

void ravilo_markdown_to_docx(benchmark::State& state) { ours(state, "md"); }
void ravilo_html_to_docx(benchmark::State& state) { ours(state, "html"); }
void ravilo_rtf_to_docx(benchmark::State& state) { ours(state, "rtf"); }

void pandoc_markdown_to_docx(benchmark::State& state) {
    const auto in = input("md", state.range(0));
    const auto name = "pandoc_md_" + std::to_string(state.range(0));
    bench::program(state, name, "pandoc -f markdown -t docx -o " + quoted(folder() / "pandoc.docx") + " " + quoted(in),
                   folder() / "time.txt");
    per_megabyte(state, in, name);
}

void links_to(benchmark::State& state, std::string_view extension) {
    const auto in = folder() / ("links-" + std::to_string(state.range(0)) + ".md");
    if (!fs::exists(in))
        std::ofstream(in, std::ios::binary) << linked_markdown(state.range(0));
    const auto name = "links_" + std::string(extension) + "_" + std::to_string(state.range(0));
    bench::program(state, name,
                   quoted(cli()) + " doc convert " + quoted(in) + " " + quoted(folder() / ("links." + std::string(extension))),
                   folder() / "time.txt");
    // Wall time covers the whole process, start-up included: 2 s for 10,000 links is 200
    // microseconds each.
    state.counters["us_per_link"] = bench::medians()[name].wall * 1e6 / double(state.range(0));
}

void links_to_docx(benchmark::State& state) { links_to(state, "docx"); }
void links_to_odt(benchmark::State& state) { links_to(state, "odt"); }

void links_ratios(benchmark::State& state) {
    // Nothing is timed here, but the library still expects the loop to run and, with manual time,
    // an iteration time to be set.
    for (auto _ : state)
        state.SetIterationTime(0);
    auto& m = bench::medians();
    bool any = false;
    // These must match the arguments the two links rows are registered with.
    for (const char* count : {"2500", "10000", "20000"}) {
        const auto docx = "links_docx_" + std::string(count), odt = "links_odt_" + std::string(count);
        // A filter can leave a row out, so both names are checked before either is read. If docx
        // took 3 s and odt 2 s, the counter is 1.5.
        if (!m.contains(docx) || !m.contains(odt))
            continue;
        state.counters["docx_vs_odt_" + std::string(count)] = m[docx].wall / m[odt].wall;
        any = true;
    }
    if (!any)
        state.SkipWithError("no count ran both rows");
}

// Ours over pandoc's at each size both rows ran; pandoc at 50 MB needs minutes and gigabytes.
void ratios(benchmark::State& state) {
    for (auto _ : state)
        state.SetIterationTime(0);
    auto& m = bench::medians();
    bool any = false;
    // Only the sizes pandoc is registered with; our rows at 4 and 17 MB have no partner.
    for (const char* size : {"1", "8", "50"}) {
        const auto ours = "ravilo_md_" + std::string(size), theirs = "pandoc_md_" + std::string(size);
        if (!m.contains(ours) || !m.contains(theirs))
            continue;
        // Below 1 means ours took less: 2 s against 8 s gives 0.25.
        state.counters["wall_vs_pandoc_" + std::string(size)] = m[ours].wall / m[theirs].wall;
        state.counters["peak_vs_pandoc_" + std::string(size)] = m[ours].peak_mib / m[theirs].peak_mib;
        any = true;
    }
    if (!any)
        state.SkipWithError("no size ran both rows");
    std::error_code ignored;
    // After this the inputs are gone while folder() still returns the old path, so no row that
    // needs them may run later. The error code keeps a failed removal from throwing.
    fs::remove_all(folder(), ignored);
}

} // namespace

// One iteration is one run of an external program, so the library must not choose the count
// itself.
BENCHMARK(ravilo_markdown_to_docx)->Arg(1)->Arg(4)->Arg(8)->Arg(17)->Arg(50)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(pandoc_markdown_to_docx)->Arg(1)->Arg(8)->Arg(50)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(ravilo_html_to_docx)->Arg(1)->Arg(10)->Arg(50)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(ravilo_rtf_to_docx)->Arg(1)->Arg(10)->Arg(50)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(links_to_docx)->Arg(2500)->Arg(10000)->Arg(20000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(links_to_odt)->Arg(2500)->Arg(10000)->Arg(20000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
// Rows run in the order they are registered, so this has to come after both links rows.
BENCHMARK(links_ratios)->UseManualTime()->Iterations(1);
// Must stay last, as it reads the medians of the rows above and then deletes the folder.
BENCHMARK(ratios)->UseManualTime()->Iterations(1);
