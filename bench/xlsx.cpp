// XLSX loading and saving by patching: a 10,000 x 11 workbook written by
// python3-openpyxl with one SUM per row and no cached values (so loading
// evaluates every SUM), beside openpyxl's own load of the same file; a book
// of 500 small sheets; the book of bench/make_book.py as LibreOffice saves
// it, shared strings and all; one
// edited cell saved in a workbook of 1,000,000 cells, and the heap each of its
// cells takes; a workbook of 4,000,000 numeric cells edited in one cell and
// saved, and saved unchanged, through ravilo-cli beside openpyxl editing it;
// and a styles part of 1,000,000 cell formats loaded beside openpyxl loading it.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <fmt/format.h>

#include "bench/timed_run.hpp"
#include "core/xlsx/xlsx.hpp"

namespace {

using namespace core::workbook;

const std::filesystem::path& folder() {
    static const std::filesystem::path dir = [] {
        auto made = std::filesystem::temp_directory_path() / fmt::format("ravilo-bench-xlsx-{}", ::getpid());
        std::filesystem::create_directories(made);
        return made;
    }();
    // Removed when the program ends.
    static const struct Remove {
        std::filesystem::path dir;
        ~Remove() {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    } remove{dir};
    return dir;
}

// `name` in the folder, written by the Python script once.
std::filesystem::path made_by_python(const std::string& name, const std::string& script) {
    const auto path = folder() / name;
    if (!std::filesystem::exists(path)) {
        std::ofstream(folder() / (name + ".py")) << script;
        // Debian's python3 carries python3-openpyxl.
        const std::string command =
            fmt::format("/usr/bin/python3 '{}' '{}'", (folder() / (name + ".py")).string(), path.string());
        if (std::system(command.c_str()) != 0)
            std::abort();
    }
    return path;
}

std::filesystem::path sums_file() {
    return made_by_python("sums.xlsx", R"py(import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
for r in range(1, 10001):
    ws.append([r * c for c in range(1, 11)] + [f"=SUM(A{r}:J{r})"])
wb.save(sys.argv[1])
)py");
}

// The parts every generated package has; the script sets SHEET and STYLES.
constexpr std::string_view package_script = R"py(import sys, zipfile
M = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
T = 'application/vnd.openxmlformats-officedocument.spreadsheetml.'
types = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/>'
         f'<Override PartName="/xl/workbook.xml" ContentType="{T}sheet.main+xml"/>'
         f'<Override PartName="/xl/worksheets/sheet1.xml" ContentType="{T}worksheet+xml"/>'
         f'<Override PartName="/xl/styles.xml" ContentType="{T}styles+xml"/></Types>')
rels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        f'<Relationship Id="rId1" Type="{R}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
book = f'<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="{M}" xmlns:r="{R}"><sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>'
book_rels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
             f'<Relationship Id="rId1" Type="{R}/worksheet" Target="worksheets/sheet1.xml"/>'
             f'<Relationship Id="rId2" Type="{R}/styles" Target="styles.xml"/></Relationships>')
def styles(xfs):
    return (f'<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="{M}"><fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
            '<fills count="1"><fill><patternFill patternType="none"/></fill></fills><borders count="1"><border/></borders>'
            f'<cellStyleXfs count="1"><xf/></cellStyleXfs><cellXfs count="{len(xfs)}">{"".join(xfs)}</cellXfs></styleSheet>')
def write(sheet_data, style_part):
    with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', types)
        z.writestr('_rels/.rels', rels)
        z.writestr('xl/workbook.xml', book)
        z.writestr('xl/_rels/workbook.xml.rels', book_rels)
        z.writestr('xl/styles.xml', style_part)
        z.writestr('xl/worksheets/sheet1.xml', f'<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="{M}"><sheetData>{sheet_data}</sheetData></worksheet>')
)py";

// 400,000 rows of ten numbers with three decimals, one column styled.
std::filesystem::path four_million_cells() {
    return made_by_python("four-million.xlsx", std::string(package_script) + R"py(
import random
random.seed(1)
styled = ' s="1"'
rows = []
for r in range(1, 400001):
    rows.append(f'<row r="{r}">' + ''.join(
        f'<c r="{"ABCDEFGHIJ"[c]}{r}"{styled if c == 3 else ""}><v>{round(random.random() * 1e6, 3)}</v></c>'
        for c in range(10)) + '</row>')
write(''.join(rows), styles(['<xf numFmtId="0"/>', '<xf numFmtId="2" applyNumberFormat="1"/>']))
)py");
}

// 1,000,000 cell formats of 50 number formats, fonts, fills and borders alike.
std::filesystem::path million_formats() {
    return made_by_python("million-formats.xlsx", std::string(package_script) + R"py(
xfs = [f'<xf numFmtId="{i % 50}" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>' for i in range(1000000)]
write('<row r="1"><c r="A1" s="7"><v>1</v></c></row>', styles(xfs))
)py");
}

std::filesystem::path cli() {
    return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "cli" / "ravilo-cli";
}

std::vector<std::byte> read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* data = reinterpret_cast<const std::byte*>(text.data());
    return {data, data + text.size()};
}

double peak_megabytes(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void LoadTenThousandSums(benchmark::State& state) {
    const auto bytes = read_all(sums_file());
    for (auto _ : state) {
        auto book = Workbook::from_bytes(bytes);
        if (!book || book->sheets[0].computed.size() != 10000)
            state.SkipWithError("the SUMs were not evaluated");
        benchmark::DoNotOptimize(book);
    }
    state.counters["peak_MB"] = peak_megabytes(RUSAGE_SELF);
}
BENCHMARK(LoadTenThousandSums)->Unit(benchmark::kMillisecond);

// A book of many small sheets, as a monthly log grows: what a load does per
// sheet must not grow with the number of sheets.
void LoadFiveHundredSmallSheets(benchmark::State& state) {
    const auto bytes = read_all(made_by_python("sheets.xlsx", R"py(import sys, openpyxl
wb = openpyxl.Workbook()
for s in range(500):
    ws = wb.active if s == 0 else wb.create_sheet(f"S{s}")
    ws["A1"] = s
    ws["B1"] = "=A1*2"
wb.save(sys.argv[1])
)py"));
    for (auto _ : state) {
        auto book = Workbook::from_bytes(bytes);
        if (!book || book->sheets.size() != 500)
            state.SkipWithError("the sheets did not load");
        benchmark::DoNotOptimize(book);
    }
}
BENCHMARK(LoadFiveHundredSmallSheets)->Unit(benchmark::kMillisecond);

void OpenpyxlLoadsTheSameFile(benchmark::State& state) {
    // The child reports its own peak, so the program that made the file does not count.
    const std::string command = fmt::format(
        "/usr/bin/python3 -c \"import openpyxl, resource; openpyxl.load_workbook('{}'); "
        "print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)\"",
        sums_file().string());
    double peak = 0;
    for (auto _ : state) {
        std::FILE* pipe = ::popen(command.c_str(), "r");
        long kilobytes = 0;
        if (!pipe || std::fscanf(pipe, "%ld", &kilobytes) != 1)
            state.SkipWithError("openpyxl failed");
        if (pipe)
            ::pclose(pipe);
        peak = double(kilobytes) / 1024.0;
    }
    state.counters["peak_MB"] = peak;
}
BENCHMARK(OpenpyxlLoadsTheSameFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// The book of bench/make_book.py as LibreOffice saves it: cached values,
// every text a shared string, a cell format on every cell; 7 MB of sheet
// beside 1 MB of shared strings, which load at the same time.
std::filesystem::path libreoffice_book() {
    const auto path = folder() / "libreoffice" / "book.xlsx";
    if (!std::filesystem::exists(path)) {
        const auto source = folder() / "book.xlsx";
        const std::string command = fmt::format(
            "/usr/bin/python3 '{}' '{}' && soffice -env:UserInstallation=file://'{}' --headless --norestore "
            "--convert-to 'xlsx:Calc MS Excel 2007 XML' --outdir '{}' '{}' >/dev/null 2>&1",
            (std::filesystem::path(RAVILO_SOURCE_DIR) / "bench" / "make_book.py").string(), source.string(),
            (folder() / "profile").string(), (folder() / "libreoffice").string(), source.string());
        if (std::system(command.c_str()) != 0 || !std::filesystem::exists(path))
            return {};
    }
    return path;
}

void LoadALibreOfficeBookOfSharedStrings(benchmark::State& state) {
    const auto path = libreoffice_book();
    if (path.empty()) {
        state.SkipWithError("LibreOffice did not convert the book");
        return;
    }
    const auto bytes = read_all(path);
    for (auto _ : state) {
        auto book = Workbook::from_bytes(bytes);
        if (!book || book->sheets.empty() || book->sheets[0].cells.size() != 110000)
            state.SkipWithError("the book did not load whole");
        benchmark::DoNotOptimize(book);
    }
    state.counters["peak_MB"] = peak_megabytes(RUSAGE_SELF);
}
BENCHMARK(LoadALibreOfficeBookOfSharedStrings)->Unit(benchmark::kMillisecond);

Workbook million_cells() {
    std::string data;
    for (std::uint32_t r = 1; r <= 100000; ++r) {
        data += fmt::format("<row r=\"{}\">", r);
        for (std::uint32_t c = 0; c < 10; ++c)
            data += fmt::format("<c r=\"{}{}\"><v>{}</v></c>", CellRef::column_name(c), r, r * 10 + c);
        data += "</row>";
    }
    auto entries = template_parts::blank_entries();
    std::string& sheet = entries.back().second;
    sheet.replace(sheet.find("<sheetData/>"), 12, "<sheetData>" + data + "</sheetData>");
    return *Workbook::from_bytes(*package::build(entries));
}

void SaveOneEditInAMillionCells(benchmark::State& state) {
    Workbook book = million_cells();
    const CellRef at{50000, 5};
    book.sheets[0].cells[at].value = CellValue::number(42);
    book.sheets[0].edits[at] = Edit::Content;
    std::size_t written = 0;
    for (auto _ : state) {
        auto bytes = book.to_bytes();
        if (!bytes)
            state.SkipWithError("the save failed");
        written = bytes ? bytes->size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes_written"] = double(written);
}
BENCHMARK(SaveOneEditInAMillionCells)->Unit(benchmark::kMillisecond);

// The heap one numeric cell of a loaded sheet takes: the bytes in use (as the
// allocator counts them, headers included) that dropping the cells gives back.
void HeapPerNumericCell(benchmark::State& state) {
    for (auto _ : state) {
        Workbook book = million_cells();
        Sheet& sheet = book.sheets[0];
        const double cells = double(sheet.cells.size());
        const auto held = ::mallinfo2().uordblks;
        sheet.cells.clear();
        state.counters["bytes_per_cell"] = double(held - ::mallinfo2().uordblks) / cells;
    }
}
BENCHMARK(HeapPerNumericCell)->Unit(benchmark::kMillisecond)->Iterations(1);

// Each on a fresh copy, so every run edits the file as generated.
void EditOneCellOfFourMillion(benchmark::State& state) {
    const auto copy = folder() / "edited.xlsx";
    bench::program(state, "ours_edit_4m",
                   fmt::format("cp {} {} && {} xlsx set {} Data!C200000 42", bench::quoted(four_million_cells()),
                               bench::quoted(copy), bench::quoted(cli()), bench::quoted(copy)),
                   folder() / "time.txt");
}
BENCHMARK(EditOneCellOfFourMillion)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

void ResaveFourMillionUnchanged(benchmark::State& state) {
    bench::program(state, "ours_resave_4m",
                   fmt::format("{} xlsx resave {} {}", bench::quoted(cli()), bench::quoted(four_million_cells()),
                               bench::quoted(folder() / "resaved.xlsx")),
                   folder() / "time.txt");
}
BENCHMARK(ResaveFourMillionUnchanged)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

// A Python script in the folder, for commands that take no double quotes.
std::filesystem::path script(const std::string& name, const std::string& text) {
    const auto path = folder() / name;
    std::ofstream(path) << text;
    return path;
}

void OpenpyxlEditsOneCellOfFourMillion(benchmark::State& state) {
    const auto edit = script("edit.py", R"py(import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
book["Data"]["C200000"] = 42
book.save(sys.argv[2])
)py");
    bench::program(state, "openpyxl_edit_4m",
                   fmt::format("/usr/bin/python3 {} {} {}", bench::quoted(edit), bench::quoted(four_million_cells()),
                               bench::quoted(folder() / "openpyxl.xlsx")),
                   folder() / "time.txt");
}
BENCHMARK(OpenpyxlEditsOneCellOfFourMillion)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void LoadAMillionCellFormats(benchmark::State& state) {
    bench::program(state, "ours_formats_1m",
                   fmt::format("{} xlsx dump {}", bench::quoted(cli()), bench::quoted(million_formats())),
                   folder() / "time.txt");
}
BENCHMARK(LoadAMillionCellFormats)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

void OpenpyxlLoadsAMillionCellFormats(benchmark::State& state) {
    const auto load = script("load.py", "import sys, openpyxl\nopenpyxl.load_workbook(sys.argv[1])\n");
    bench::program(state, "openpyxl_formats_1m",
                   fmt::format("/usr/bin/python3 {} {}", bench::quoted(load), bench::quoted(million_formats())),
                   folder() / "time.txt");
}
BENCHMARK(OpenpyxlLoadsAMillionCellFormats)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
