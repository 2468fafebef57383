// Presentations of 1,000 to 100,000 slides, written by a Python script (a
// title a slide, one layout, one master): opened in process, and dumped by
// "ravilo-cli pptx dump" under GNU time. The argument is the slide count;
// ms_per_slide staying flat from row to row shows opening is linear.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/timed_run.hpp"
#include "core/presentation/presentation.hpp"

namespace {

namespace fs = std::filesystem;
namespace presentation = core::document::presentation;
using bench::quoted;

constexpr const char* make_deck = R"py(import sys, zipfile
A = "http://schemas.openxmlformats.org/drawingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
P = "http://schemas.openxmlformats.org/presentationml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
CT = "application/vnd.openxmlformats-officedocument.presentationml."
NS = f'xmlns:a="{A}" xmlns:r="{R}" xmlns:p="{P}"'
def rels(items):
    body = "".join(f'<Relationship Id="{i}" Type="{REL}{k}" Target="{t}"/>' for i, k, t in items)
    return f'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">{body}</Relationships>'
def tree(shapes):
    return ('<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>'
            f'<p:grpSpPr/>{shapes}</p:spTree></p:cSld>')
def title(text):
    return ('<p:sp><p:nvSpPr><p:cNvPr id="2" name="Title"/><p:cNvSpPr/><p:nvPr><p:ph type="title"/></p:nvPr>'
            '</p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang="uz-Latn-UZ"/>'
            f'<a:t>{text}</a:t></a:r></a:p></p:txBody></p:sp>')
slides = int(sys.argv[2])
out = zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED)
types = ('<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/>'
         f'<Override PartName="/ppt/presentation.xml" ContentType="{CT}presentation.main+xml"/>'
         f'<Override PartName="/ppt/slideMasters/slideMaster1.xml" ContentType="{CT}slideMaster+xml"/>'
         f'<Override PartName="/ppt/slideLayouts/slideLayout1.xml" ContentType="{CT}slideLayout+xml"/>'
         + "".join(f'<Override PartName="/ppt/slides/slide{n}.xml" ContentType="{CT}slide+xml"/>'
                   for n in range(1, slides + 1)) + "</Types>")
out.writestr("[Content_Types].xml", types)
out.writestr("_rels/.rels", rels([("rId1", "officeDocument", "ppt/presentation.xml")]))
out.writestr("ppt/presentation.xml",
             f'<p:presentation {NS}><p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="rId1"/></p:sldMasterIdLst>'
             '<p:sldIdLst>' + "".join(f'<p:sldId id="{255 + n}" r:id="rId{n + 1}"/>' for n in range(1, slides + 1))
             + '</p:sldIdLst><p:sldSz cx="12192000" cy="6858000"/><p:notesSz cx="6858000" cy="9144000"/></p:presentation>')
out.writestr("ppt/_rels/presentation.xml.rels",
             rels([("rId1", "slideMaster", "slideMasters/slideMaster1.xml")]
                  + [(f"rId{n + 1}", "slide", f"slides/slide{n}.xml") for n in range(1, slides + 1)]))
out.writestr("ppt/slideMasters/slideMaster1.xml",
             f'<p:sldMaster {NS}>' + tree(title("")) +
             '<p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" accent3="accent3" '
             'accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"/>'
             '<p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/></p:sldLayoutIdLst></p:sldMaster>')
out.writestr("ppt/slideMasters/_rels/slideMaster1.xml.rels",
             rels([("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml")]))
out.writestr("ppt/slideLayouts/slideLayout1.xml",
             f'<p:sldLayout {NS} type="titleOnly"><p:cSld name="Title Only"><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/>'
             '<p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/></p:spTree></p:cSld></p:sldLayout>')
out.writestr("ppt/slideLayouts/_rels/slideLayout1.xml.rels",
             rels([("rId1", "slideMaster", "../slideMasters/slideMaster1.xml")]))
for n in range(1, slides + 1):
    out.writestr(f"ppt/slides/slide{n}.xml", f'<p:sld {NS}>' + tree(title(f"Slide {n}")) + "</p:sld>")
    out.writestr(f"ppt/slides/_rels/slide{n}.xml.rels",
                 rels([("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml")]))
out.close()
)py";

const fs::path& folder() {
    static const fs::path made = [] {
        auto path = fs::temp_directory_path() / ("ravilo-bench-slides-" + std::to_string(::getpid()));
        fs::create_directories(path);
        std::ofstream(path / "make.py") << make_deck;
        return path;
    }();
    return made;
}

fs::path deck(std::int64_t slides) {
    auto path = folder() / ("deck-" + std::to_string(slides) + ".pptx");
    if (!fs::exists(path)) {
        auto command = "/usr/bin/python3 " + quoted(folder() / "make.py") + " " + quoted(path) + " " + std::to_string(slides);
        if (std::system(command.c_str()) != 0)
            return {};
    }
    return path;
}

void open_deck(benchmark::State& state) {
    const auto path = deck(state.range(0));
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto opened = presentation::Presentation::open(path);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took);
        seconds += took;
        if (!opened || opened->views.size() != static_cast<std::size_t>(state.range(0))) {
            state.SkipWithError("the deck did not load");
            return;
        }
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["ms_per_slide"] = 1000 * seconds / double(state.iterations()) / double(state.range(0));
    state.counters["peak_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

void ravilo_cli_dump(benchmark::State& state) {
    const auto path = deck(state.range(0));
    const auto cli = fs::canonical("/proc/self/exe").parent_path().parent_path() / "cli" / "ravilo-cli";
    const auto name = "dump_" + std::to_string(state.range(0));
    bench::program(state, name, quoted(cli) + " pptx dump " + quoted(path), folder() / "time.txt");
    state.counters["ms_per_slide"] = 1000 * bench::medians()[name].wall / double(state.range(0));
}

void clean_up(benchmark::State& state) {
    for (auto _ : state)
        state.SetIterationTime(0);
    std::error_code ignored;
    fs::remove_all(folder(), ignored);
}

} // namespace

// peak_MiB is the process's, so the rows run from the smallest deck up.
BENCHMARK(open_deck)->Arg(1000)->Arg(8000)->Arg(100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ravilo_cli_dump)->Arg(1000)->Arg(8000)->Arg(100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(clean_up)->UseManualTime()->Iterations(1);
