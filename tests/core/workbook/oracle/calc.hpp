// Test-only: what the Calc oracle tests share: a LibreOffice profile that
// recalculates every formula on load, and the Debian python3 that carries
// openpyxl for writing and reading the workbooks.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace core::workbook::oracle {

// Always recalculate on load: otherwise Calc keeps what the file caches.
inline constexpr const char* registry = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
</oor:items>
)";

inline void write(const std::filesystem::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Another python3 may come first on PATH.
inline const std::string python = "/usr/bin/python3";

inline std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// A folder with the recalculating profile in `dir`/profile.
inline void prepare_profile(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir / "profile" / "user");
    write(dir / "profile" / "user" / "registrymodifications.xcu", registry);
}

} // namespace core::workbook::oracle
