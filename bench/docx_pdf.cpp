// A 300-page DOCX made by python-docx (headings, paragraphs, a bulleted list
// and a table on every page of text) exported by "ravilo-cli doc pdf", beside
// LibreOffice converting the same DOCX, both in the same run under GNU time.
// The last row gives wall_vs_soffice and peak_vs_soffice, ours over
// LibreOffice's (medians of the iterations).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench/timed_run.hpp"

namespace {

namespace fs = std::filesystem;
using bench::quoted;

struct Files {
    fs::path folder;
    fs::path docx;
    fs::path cli;
};

// Each round (a heading, 14 long paragraphs, a list and a table) fills about
// one and a half A4 pages, so 200 rounds make 300 pages.
constexpr const char* make_docx = R"(import sys
from docx import Document
document = Document()
sentence = ("O\u2018zbekiston Respublikasi hisobot matni, \u040e\u0437\u0431\u0435\u043a\u0438\u0441\u0442\u043e\u043d "
            "\u0420\u0435\u0441\u043f\u0443\u0431\u043b\u0438\u043a\u0430\u0441\u0438 \u04b3\u0438\u0441\u043e\u0431\u043e\u0442 "
            "\u043c\u0430\u0442\u043d\u0438, the report of the work done this year.")
for page in range(200):
    document.add_heading(f"Bob {page + 1}", level=1)
    for line in range(14):
        document.add_paragraph(f"{page * 14 + line + 1}. {sentence} {sentence}")
    for item in range(3):
        document.add_paragraph(f"Band {item + 1}: {sentence}", style="List Bullet")
    table = document.add_table(rows=3, cols=3)
    table.style = "Table Grid"
    for row in range(3):
        for column in range(3):
            table.cell(row, column).text = f"{row + 1}.{column + 1} matn"
document.save(sys.argv[1])
)";

const Files& files() {
    static const Files made = [] {
        Files f;
        f.folder = fs::temp_directory_path() / ("ravilo-bench-docx-pdf-" + std::to_string(::getpid()));
        fs::create_directories(f.folder);
        f.cli = fs::canonical("/proc/self/exe").parent_path().parent_path() / "cli" / "ravilo-cli";
        f.docx = f.folder / "report.docx";
        auto script = f.folder / "make.py";
        std::ofstream(script) << make_docx;
        // The system Python, which has python-docx, whatever PATH puts first.
        auto command = "/usr/bin/python3 " + quoted(script) + " " + quoted(f.docx);
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "cannot make the DOCX (is python3-docx installed?)\n");
        return f;
    }();
    return made;
}

double pdf_pages(const fs::path& pdf) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> info(
        ::popen(("pdfinfo " + quoted(pdf) + " 2>/dev/null | sed -n 's/^Pages: *//p'").c_str(), "r"), ::pclose);
    int pages = 0;
    return info && std::fscanf(info.get(), "%d", &pages) == 1 ? pages : 0;
}

void ravilo_cli_doc_pdf(benchmark::State& state) {
    const auto& f = files();
    bench::program(state, "ravilo", quoted(f.cli) + " doc pdf " + quoted(f.docx) + " " + quoted(f.folder / "ravilo.pdf"),
                   f.folder / "time.txt");
    state.counters["pages"] = pdf_pages(f.folder / "ravilo.pdf");
}

void soffice_convert_to_pdf(benchmark::State& state) {
    const auto& f = files();
    auto out = f.folder / "soffice";
    bench::program(state, "soffice",
                   "soffice -env:UserInstallation=file://" + (f.folder / "profile").string() +
                       " --headless --convert-to pdf --outdir " + quoted(out) + " " + quoted(f.docx),
                   f.folder / "time.txt");
    state.counters["pages"] = pdf_pages(out / "report.pdf");
}

void ratios(benchmark::State& state) {
    for (auto _ : state)
        state.SetIterationTime(0);
    auto& m = bench::medians();
    if (!m.contains("ravilo") || !m.contains("soffice")) {
        state.SkipWithError("a program row failed");
        return;
    }
    state.counters["wall_vs_soffice"] = m["ravilo"].wall / m["soffice"].wall;
    state.counters["peak_vs_soffice"] = m["ravilo"].peak_mib / m["soffice"].peak_mib;
    std::error_code ignored;
    fs::remove_all(files().folder, ignored);
}

void soffice_warm_up(benchmark::State& state) { bench::soffice_warm_up(state, files().folder / "profile"); }

BENCHMARK(ravilo_cli_doc_pdf)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(soffice_warm_up)->UseManualTime()->Iterations(1);
BENCHMARK(soffice_convert_to_pdf)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(ratios)->UseManualTime()->Iterations(1);

} // namespace
