// A 200-slide PPTX with 100 MB of pictures (one 500 KB PNG of noise per
// slide, so nothing compresses), written by a Python script: opened, one
// title rewritten and saved in process; resaved by "ravilo-cli pptx resave";
// and converted to PPTX by LibreOffice, the last two under GNU time. The
// ratios row gives wall_vs_soffice and peak_vs_soffice (ravilo-cli over
// LibreOffice) and checks that every picture of our saved file kept its
// compressed bytes, CRC and method.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/timed_run.hpp"
#include "core/presentation/presentation.hpp"
#include "core/presentation/runs.hpp"

namespace {

namespace fs = std::filesystem;
namespace presentation = core::document::presentation;
using bench::quoted;

struct Files {
    fs::path folder;
    fs::path deck;
    fs::path cli;
};

constexpr const char* make_deck = R"py(import os, random, struct, sys, zipfile, zlib
A = "http://schemas.openxmlformats.org/drawingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
P = "http://schemas.openxmlformats.org/presentationml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
CT = "application/vnd.openxmlformats-officedocument.presentationml."
NS = f'xmlns:a="{A}" xmlns:r="{R}" xmlns:p="{P}"'
random.seed(7)

def rels(items):
    body = "".join(f'<Relationship Id="{i}" Type="{REL}{k}" Target="{t}"/>' for i, k, t in items)
    return f'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">{body}</Relationships>'

def png(width, height):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + random.randbytes(width * 3) for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 1)) + chunk(b"IEND", b""))

def tree(shapes):
    return ('<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>'
            f'<p:grpSpPr/>{shapes}</p:spTree></p:cSld>')

def title(text):
    return ('<p:sp><p:nvSpPr><p:cNvPr id="2" name="Title"/><p:cNvSpPr/><p:nvPr><p:ph type="title"/></p:nvPr>'
            '</p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang="uz-Latn-UZ"/>'
            f'<a:t>{text}</a:t></a:r></a:p></p:txBody></p:sp>')

slides = 200
out = zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED)
types = ('<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/>'
         f'<Override PartName="/ppt/presentation.xml" ContentType="{CT}presentation.main+xml"/>'
         f'<Override PartName="/ppt/slideMasters/slideMaster1.xml" ContentType="{CT}slideMaster+xml"/>'
         f'<Override PartName="/ppt/slideLayouts/slideLayout1.xml" ContentType="{CT}slideLayout+xml"/>'
         '<Override PartName="/ppt/theme/theme1.xml" ContentType="application/vnd.openxmlformats-officedocument.theme+xml"/>'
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
scheme = "".join(f'<a:{k}><a:srgbClr val="{v}"/></a:{k}>' for k, v in
                 [("dk1", "000000"), ("lt1", "FFFFFF"), ("dk2", "44546A"), ("lt2", "E7E6E6"), ("accent1", "4472C4"),
                  ("accent2", "ED7D31"), ("accent3", "A5A5A5"), ("accent4", "FFC000"), ("accent5", "5B9BD5"),
                  ("accent6", "70AD47"), ("hlink", "0563C1"), ("folHlink", "954F72")])
out.writestr("ppt/theme/theme1.xml",
             f'<a:theme xmlns:a="{A}" name="Bench"><a:themeElements><a:clrScheme name="Bench">{scheme}</a:clrScheme>'
             '<a:fontScheme name="Bench"><a:majorFont><a:latin typeface="DejaVu Sans"/><a:ea typeface=""/><a:cs typeface=""/>'
             '</a:majorFont><a:minorFont><a:latin typeface="DejaVu Sans"/><a:ea typeface=""/><a:cs typeface=""/></a:minorFont>'
             '</a:fontScheme><a:fmtScheme name="Bench"><a:fillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill>'
             '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill>'
             '</a:fillStyleLst><a:lnStyleLst><a:ln w="6350"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln>'
             '<a:ln w="12700"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln><a:ln w="19050"><a:solidFill>'
             '<a:schemeClr val="phClr"/></a:solidFill></a:ln></a:lnStyleLst><a:effectStyleLst><a:effectStyle><a:effectLst/>'
             '</a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle>'
             '</a:effectStyleLst><a:bgFillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill>'
             '<a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:bgFillStyleLst>'
             '</a:fmtScheme></a:themeElements></a:theme>')
out.writestr("ppt/slideMasters/slideMaster1.xml",
             f'<p:sldMaster {NS}>' + tree(title("")) +
             '<p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" accent3="accent3" '
             'accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"/>'
             '<p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/></p:sldLayoutIdLst>'
             '<p:txStyles><p:titleStyle><a:lvl1pPr><a:defRPr sz="4000"/></a:lvl1pPr></p:titleStyle><p:bodyStyle/>'
             '<p:otherStyle/></p:txStyles></p:sldMaster>')
out.writestr("ppt/slideMasters/_rels/slideMaster1.xml.rels",
             rels([("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"), ("rId2", "theme", "../theme/theme1.xml")]))
out.writestr("ppt/slideLayouts/slideLayout1.xml",
             f'<p:sldLayout {NS} type="titleOnly"><p:cSld name="Title Only"><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/>'
             '<p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/></p:spTree></p:cSld></p:sldLayout>')
out.writestr("ppt/slideLayouts/_rels/slideLayout1.xml.rels",
             rels([("rId1", "slideMaster", "../slideMasters/slideMaster1.xml")]))
for n in range(1, slides + 1):
    picture = ('<p:pic><p:nvPicPr><p:cNvPr id="3" name="Picture"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr>'
               '<p:blipFill><a:blip r:embed="rId2"/><a:stretch><a:fillRect/></a:stretch></p:blipFill>'
               '<p:spPr><a:xfrm><a:off x="1524000" y="1524000"/><a:ext cx="4064000" cy="4064000"/></a:xfrm>'
               '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr></p:pic>')
    out.writestr(f"ppt/slides/slide{n}.xml", f'<p:sld {NS}>' + tree(title(f"Slide {n} of the harvest") + picture) + "</p:sld>")
    out.writestr(f"ppt/slides/_rels/slide{n}.xml.rels",
                 rels([("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"), ("rId2", "image", f"../media/image{n}.png")]))
    out.writestr(zipfile.ZipInfo(f"ppt/media/image{n}.png"), png(408, 408), zipfile.ZIP_DEFLATED)
out.close()
)py";

// Every picture of the second file has the method, CRC and compressed size of
// the first one's.
constexpr const char* compare_pictures = R"py(import sys, zipfile
a, b = (zipfile.ZipFile(p) for p in sys.argv[1:3])
pictures = [i for i in a.infolist() if i.filename.startswith("ppt/media/")]
other = {i.filename: i for i in b.infolist()}
same = all(i.filename in other and (i.compress_type, i.CRC, i.compress_size) ==
           (other[i.filename].compress_type, other[i.filename].CRC, other[i.filename].compress_size) for i in pictures)
sys.exit(0 if pictures and same else 1)
)py";

const Files& files() {
    static const Files made = [] {
        Files f;
        f.folder = fs::temp_directory_path() / ("ravilo-bench-pptx-" + std::to_string(::getpid()));
        fs::create_directories(f.folder);
        f.cli = fs::canonical("/proc/self/exe").parent_path().parent_path() / "cli" / "ravilo-cli";
        f.deck = f.folder / "harvest.pptx";
        std::ofstream(f.folder / "make.py") << make_deck;
        std::ofstream(f.folder / "compare.py") << compare_pictures;
        auto command = "/usr/bin/python3 " + quoted(f.folder / "make.py") + " " + quoted(f.deck);
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "cannot make the deck\n");
        return f;
    }();
    return made;
}

double peak_mib() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A 200,000-line paste into a new slide, saved, then pasted over with its
// first and last lines changed and saved again; first, so that the peak is
// the paste's alone.
void paste_and_save(benchmark::State& state) {
    std::string lines;
    for (int i = 0; i < 200'000; ++i) lines += "line number " + std::to_string(i) + " of the paste\n";
    const std::string changed = "changed first\n" + lines + "last";
    const auto folder = fs::temp_directory_path() / ("ravilo-bench-paste-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const presentation::edit::TextTarget body{presentation::edit::TextTarget::Shape{1}};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto deck = presentation::Presentation::blank();
        if (!deck || !deck->add_slide(std::nullopt, 1) || !deck->set_text(0, body, lines) ||
            !deck->save(folder / "paste.pptx") || !deck->set_text(0, body, changed) || !deck->save(folder / "paste.pptx")) {
            state.SkipWithError("the paste did not save");
            break;
        }
        state.SetIterationTime(seconds_since(start));
    }
    state.counters["paste_MiB"] = double(changed.size()) / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = peak_mib();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

void open_deck(benchmark::State& state) {
    const auto& f = files();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto deck = presentation::Presentation::open(f.deck);
        state.SetIterationTime(seconds_since(start));
        if (!deck || deck->views.size() != 200) {
            state.SkipWithError("the deck did not load");
            return;
        }
    }
    state.counters["input_MiB"] = double(fs::file_size(f.deck)) / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = peak_mib();
}

void open_edit_save(benchmark::State& state) {
    const auto& f = files();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto deck = presentation::Presentation::open(f.deck);
        if (!deck) {
            state.SkipWithError("the deck did not load");
            return;
        }
        presentation::runs::write_paragraph(*deck->slides[0].root.find("p"), "Slide 1 of the grain harvest");
        deck->touch(0);
        if (!deck->save(f.folder / "edited.pptx")) {
            state.SkipWithError("the deck did not save");
            return;
        }
        state.SetIterationTime(seconds_since(start));
    }
    state.counters["peak_MiB"] = peak_mib();
}

void ravilo_cli_resave(benchmark::State& state) {
    const auto& f = files();
    bench::program(state, "ravilo",
                   quoted(f.cli) + " pptx resave " + quoted(f.deck) + " " + quoted(f.folder / "resaved.pptx"),
                   f.folder / "time.txt");
}

void soffice_warm_up(benchmark::State& state) { bench::soffice_warm_up(state, files().folder / "profile"); }

void soffice_convert_to_pptx(benchmark::State& state) {
    const auto& f = files();
    bench::program(state, "soffice",
                   "soffice -env:UserInstallation=file://" + (f.folder / "profile").string() +
                       " --headless --convert-to pptx --outdir " + quoted(f.folder / "soffice") + " " + quoted(f.deck),
                   f.folder / "time.txt");
}

void ratios(benchmark::State& state) {
    const auto& f = files();
    for (auto _ : state)
        state.SetIterationTime(0);
    auto compare = [&](const fs::path& saved) {
        auto command = "/usr/bin/python3 " + quoted(f.folder / "compare.py") + " " + quoted(f.deck) + " " + quoted(saved);
        return std::system(command.c_str()) == 0 ? 1.0 : 0.0;
    };
    state.counters["raw_pictures_edited"] = compare(f.folder / "edited.pptx");
    state.counters["raw_pictures_resaved"] = compare(f.folder / "resaved.pptx");
    auto& m = bench::medians();
    if (m.contains("ravilo") && m.contains("soffice")) {
        state.counters["wall_vs_soffice"] = m["ravilo"].wall / m["soffice"].wall;
        state.counters["peak_vs_soffice"] = m["ravilo"].peak_mib / m["soffice"].peak_mib;
    } else {
        state.SkipWithError("a program row failed");
    }
    std::error_code ignored;
    fs::remove_all(f.folder, ignored);
}

BENCHMARK(paste_and_save)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(open_deck)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(open_edit_save)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ravilo_cli_resave)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(soffice_warm_up)->UseManualTime()->Iterations(1);
BENCHMARK(soffice_convert_to_pptx)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(ratios)->UseManualTime()->Iterations(1);

} // namespace
