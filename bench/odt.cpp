// Reading and saving a long OpenDocument text: about 300 pages of text with
// 200 pictures and 50 tables, made by our own writer. peak_rss_mb is the
// process peak, so run one benchmark at a time (--benchmark_filter) to read
// it. LibreOffice converting the same file gives the outside yardstick.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/odt/odt.hpp"

namespace {

using namespace core::document;

// Linux reports ru_maxrss in KiB, so dividing by 1024 gives MiB. The figure is a high-water mark
// that never falls during the process, so it also covers building the test document and whatever
// ran before.
double peak_rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Appends one PNG chunk: data length, four-letter type, data, then checksum, with both numbers
// big-endian. A length of 13 comes out as the bytes 00 00 00 0D.
void chunk(std::string& out, std::string_view type, std::string_view data) {
    auto be32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out += static_cast<char>((v >> shift) & 0xFF);
    };
    be32(static_cast<std::uint32_t>(data.size()));
    // The checksum covers type and data but not the length, so those two are joined first and the
    // length is written separately.
    std::string body = std::string(type) + std::string(data);
    out += body;
    be32(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// A 32 x 32 grey picture whose shade tells the copies apart.
Bytes picture(unsigned shade) {
    std::string raw;
    for (int y = 0; y < 32; ++y) {
        // Each PNG row starts with a filter byte, 0 meaning unfiltered, so the raw data is 32 rows
        // of 33 bytes, 1056 in all.
        raw += '\0';
        raw.append(32, static_cast<char>(shade & 0xFF));
    }
    // size goes in as the worst-case capacity and comes back as the number of bytes used; the
    // resize below cuts off the unused tail.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
    packed.resize(size);
    std::string png = "\x89PNG\r\n\x1a\n";
    // The explicit length 13 is needed because the header holds zero bytes, at which a plain C
    // string would end. 0x20 is 32 for width and height, followed by depth 8 and colour type 0,
    // grey.
    chunk(png, "IHDR", std::string_view("\0\0\0\x20\0\0\0\x20\x08\x00\0\0\0", 13));
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    Bytes bytes(png.size());
    std::memcpy(bytes.data(), png.data(), png.size());
    return bytes;
}

// Built on the first call and then shared, so every benchmark here works on the same bytes. The
// callers fetch it before their timed loops, which keeps the building out of the measured time.
const std::string& long_document() {
    static const std::string bytes = [] {
        Document document;
        for (unsigned i = 0; i < 200; ++i)
            document.images.push_back(Image::from_data(picture(i), "png"));
        RunStyle bold;
        bold.bold = true;
        std::size_t pictures = 0, tables = 0;
        // The 5000 steps give 50 headings (i = 0, 100, ...), 200 pictures (i = 10, 35, ...) and 50
        // tables (i = 50, 150, ...), so the limits on pictures and tables are reached exactly.
        for (std::size_t i = 0; i < 5000; ++i) {
            if (i % 100 == 0) {
                auto heading = Paragraph::plain("Chapter " + std::to_string(i / 100 + 1));
                heading.format.role = Role::heading(1);
                document.blocks.emplace_back(std::move(heading));
            }
            auto paragraph = Paragraph::plain("O\u02BBzbekiston paragraph " + std::to_string(i)
                                              + " with enough words to fill a line or two of a printed page, and then some more. ");
            paragraph.runs.push_back(Run::plain("Bold words", bold));
            // Every seventh paragraph is a list item, alternating in kind: 3 is a bullet, 10 is
            // numbered, 17 is a bullet again.
            if (i % 7 == 3) {
                paragraph.format.list = ListItem{i % 2 ? ListKind::Bullet : ListKind::Numbered, 0};
            }
            if (i % 25 == 10 && pictures < 200)
                paragraph.runs.push_back(Run::image_atom(pictures++));
            document.blocks.emplace_back(std::move(paragraph));
            if (i % 100 == 50 && tables < 50) {
                ++tables;
                document.blocks.emplace_back(Table::grid(5, 4));
            }
        }
        auto written = odt::write(document).value();
        return std::string(reinterpret_cast<const char*>(written.data()), written.size());
    }();
    return bytes;
}

// The span only views the string, so the text must outlive it; the static document does.
std::span<const std::byte> as_bytes(const std::string& text) {
    return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

void ReadLongOdt(benchmark::State& state) {
    const auto& bytes = long_document();
    for (auto _ : state)
        benchmark::DoNotOptimize(odt::read(as_bytes(bytes)));
    // Throughput counts the size of the finished .odt file, not of the XML unpacked from it.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["peak_rss_mb"] = peak_rss_mb();
}
BENCHMARK(ReadLongOdt)->Unit(benchmark::kMillisecond);

void SaveLongOdtUnedited(benchmark::State& state) {
    // Read once outside the loop and left as it came, with source and origin still set, unlike in
    // the fresh save below.
    auto document = odt::read(as_bytes(long_document())).value();
    for (auto _ : state)
        benchmark::DoNotOptimize(odt::write(document));
    state.counters["peak_rss_mb"] = peak_rss_mb();
}
BENCHMARK(SaveLongOdtUnedited)->Unit(benchmark::kMillisecond);

void SaveLongOdtFresh(benchmark::State& state) {
    auto document = odt::read(as_bytes(long_document())).value();
    // Without source and origin the writer has only the document model itself to work from.
    document.source.reset();
    document.origin.reset();
    for (auto _ : state)
        benchmark::DoNotOptimize(odt::write(document));
    state.counters["peak_rss_mb"] = peak_rss_mb();
}
BENCHMARK(SaveLongOdtFresh)->Unit(benchmark::kMillisecond);

// One LibreOffice conversion of the same file (profile start included).
void LibreOfficeConvertsLongOdt(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / "ravilo-bench-odt";
    std::filesystem::create_directories(dir / "out");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // soffice opens it.
    std::ofstream(dir / "long.odt", std::ios::binary) << long_document();
    // The profile lies inside the benchmark's own folder, so the user's is left alone, and the
    // second iteration finds the one the first created. The result goes to "out" because it has
    // the same name as the input.
    auto command = "soffice -env:UserInstallation=file://" + dir.string() + "/profile --headless --norestore --convert-to odt --outdir "
                 + (dir / "out").string() + " " + (dir / "long.odt").string() + " >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("soffice failed");
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(LibreOfficeConvertsLongOdt)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
