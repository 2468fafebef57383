// Dense scans for the OCR benchmarks: A4 pages at 300 dpi, 45 numbered lines
// of Uzbek Latin each, grey, drawn by ImageMagick in DejaVu Sans into PNG
// files and made into one PDF by "ravilo-cli pdf images".
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/timed_run.hpp"

namespace bench {

struct Scan {
    std::filesystem::path folder;
    std::filesystem::path pdf;
    std::filesystem::path cli;
    std::vector<std::filesystem::path> pages; // one image per page
};

// `count` pages in a new folder under the temporary directory; only the first
// `distinct` are drawn, later pages repeat them in turn.
inline Scan make_scan(const std::string& name, int count, int distinct) {
    namespace fs = std::filesystem;
    Scan s;
    s.folder = fs::temp_directory_path() / ("ravilo-bench-" + name + "-" + std::to_string(::getpid()));
    fs::create_directories(s.folder);
    s.cli = fs::canonical("/proc/self/exe").parent_path().parent_path() / "cli" / "ravilo-cli";
    const char* sentences[] = {
        "O‘zbekiston Respublikasi Markaziy Osiyoning qoq markazida joylashgan davlat.",
        "Mamlakat poytaxti Toshkent shahri, aholisi yildan-yilga ko‘paymoqda.",
        "Yangi maktablar, shifoxonalar va kutubxonalar qurilmoqda, yo‘llar ta’mirlanmoqda.",
        "Yoshlar chet tillarini o‘rganib, ilm-fan va hunarmandchilik bilan shug‘ullanmoqda.",
        "Samarqand, Buxoro va Xiva qadimiy shaharlari sayyohlarni o‘ziga jalb etadi.",
    };
    std::string list;
    for (int page = 0; page < count; ++page) {
        if (page < distinct) {
            auto image = s.folder / ("page" + std::to_string(page) + ".png");
            std::string command = "convert -size 2480x3508 xc:white -font DejaVu-Sans -pointsize 10 -density 300 "
                                  "-units PixelsPerInch -fill black";
            for (int line = 0; line < 45; ++line)
                command += " -annotate +180+" + std::to_string(220 + line * 70) + " '" +
                           std::to_string(page * 45 + line + 1) + ". " + sentences[(page + line) % 5] + "'";
            command += " -colorspace Gray -alpha off -depth 8 " + quoted(image) + " >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0)
                std::fprintf(stderr, "cannot make %s (is imagemagick installed?)\n", image.c_str());
            s.pages.push_back(image);
        } else {
            s.pages.push_back(s.pages[static_cast<std::size_t>(page % distinct)]);
        }
        list += " " + quoted(s.pages.back());
    }
    s.pdf = s.folder / "scan.pdf";
    auto pdf = quoted(s.cli) + " pdf images " + quoted(s.pdf) + list + " >/dev/null 2>&1";
    if (std::system(pdf.c_str()) != 0)
        std::fprintf(stderr, "cannot make the scan PDF\n");
    return s;
}

} // namespace bench
