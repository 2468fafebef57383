/*
 * Builds office files for the translate-doc tests and takes apart what comes back. An Office
 * object owns a profile below the test's temporary directory, and its conversions work under that
 * same directory. Text and CSV exports go through convert into folders named after the input's
 * stem, so a source and its translated copy do not mix. The free functions compare two packages
 * entry by entry, or split XML into tags and text with plain searches, without a parser. Most
 * failures come back as an empty result, which the calling test has to check.
 */
#include "office_files.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "tests/support/office_convert.hpp"

namespace translate_doc_test {
namespace {

namespace fs = std::filesystem;

// Both load settings are needed because the tests open OOXML and ODF workbooks. Without them an
// export could show results cached in the file and hide a broken reference.
constexpr std::string_view recalculate_on_load = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="ODFRecalcMode" oor:op="fuse"><value>0</value></prop></item>
</oor:items>
)";

// Accepts a field only when strtod consumes all of it: "7.5" passes, "Savdo!A1Olma" and "12 kg" do
// not. The copy supplies the terminating null that strtod needs and a string_view lacks.
bool is_number(std::string_view field) {
    if (field.empty())
        return false;
    char* end = nullptr;
    const std::string text(field);
    std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

// Cuts at commas and line ends and keeps the numeric fields as text. "Jami,49.5\r\n" gives just
// "49.5"; the empty fields around "\r\n" are dropped by is_number.
std::vector<std::string> numbers_in(std::string_view csv) {
    std::vector<std::string> numbers;
    std::size_t start = 0;
    // Running to i == size closes a last field that has no newline after it.
    for (std::size_t i = 0; i <= csv.size(); ++i) {
        if (i == csv.size() || csv[i] == ',' || csv[i] == '\n' || csv[i] == '\r') {
            if (is_number(csv.substr(start, i - start)))
                numbers.emplace_back(csv.substr(start, i - start));
            start = i + 1;
        }
    }
    return numbers;
}

} // namespace

Office::Office(const TempDir& dir) : m_dir(dir.path()) {
    fs::create_directories(m_dir / "profile" / "user");
    // The temporary stream is closed at the end of this statement, so the settings are on disk
    // before a conversion can start.
    std::ofstream(m_dir / "profile" / "user" / "registrymodifications.xcu") << recalculate_on_load;
}

std::optional<fs::path> Office::convert(const fs::path& input, std::string_view filter, std::string_view extension,
                                        const std::optional<fs::path>& folder) const {
    return test_support::soffice_convert(m_dir, input, filter, extension, folder.value_or(input.parent_path()));
}

std::string Office::text_of(const fs::path& file) const {
    const auto folder = m_dir / ("text-" + file.stem().string());
    // The text filter is tried first; a file it cannot export, such as a presentation, goes
    // through PDF and pdftotext instead.
    if (const auto txt = convert(file, "txt:Text (encoded):UTF8", "txt", folder))
        return read_file(*txt);
    const auto pdf = convert(file, "pdf", "pdf", folder);
    if (!pdf)
        return {};
    const auto text = folder / "pdf.txt";
    const auto command = fmt::format("pdftotext -enc UTF-8 '{}' '{}' >/dev/null 2>&1", pdf->string(), text.string());
    if (std::system(command.c_str()) != 0)
        return {};
    return read_file(text);
}

std::map<std::string, std::vector<std::string>> Office::sheet_numbers(const fs::path& workbook) const {
    // The last token asks for every sheet, each into "<stem>-<sheet>.csv".
    const auto folder = m_dir / ("csv-" + workbook.stem().string());
    convert(workbook, "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1", "csv", folder);
    std::map<std::string, std::vector<std::string>> sheets;
    const auto prefix = workbook.stem().string() + "-";
    std::error_code ec;
    // With the error code, a missing folder gives an empty loop instead of an exception, so a
    // failed export yields an empty map.
    for (const auto& file : fs::directory_iterator(folder, ec)) {
        const auto stem = file.path().stem().string();
        // "book-Savdo.csv" with prefix "book-" is stored under "Savdo".
        if (file.path().extension() == ".csv" && stem.starts_with(prefix))
            sheets[stem.substr(prefix.size())] = numbers_in(read_file(file.path()));
    }
    return sheets;
}

test_support::CliRun to_cyrillic(const fs::path& file) {
    return test_support::run_cli("translate-doc '" + file.string() + "' --from uz_latin --to uz_cyrillic");
}

std::string entry(const fs::path& package, std::string_view name) {
    return test_support::entry_data(read_file(package), name);
}

std::set<std::string> changed_entries(const fs::path& source, const fs::path& copy) {
    const auto before = test_support::stored_entries(read_file(source));
    const auto after = test_support::stored_entries(read_file(copy));
    auto records_before = test_support::local_records(source);
    auto records_after = test_support::local_records(copy);
    std::set<std::string> changed;
    EXPECT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
        EXPECT_EQ(before[i].name, after[i].name);
        // A changed entry has a new checksum and size by right, so only its name is recorded. For
        // equal data the checks below tell a raw copy from content that was packed again.
        if (before[i].data != after[i].data) {
            changed.insert(before[i].name);
            continue;
        }
        EXPECT_EQ(before[i].crc, after[i].crc) << before[i].name;
        EXPECT_EQ(before[i].compressed, after[i].compressed) << before[i].name;
        EXPECT_EQ(before[i].method, after[i].method) << before[i].name;
        EXPECT_EQ(records_before[before[i].name], records_after[after[i].name]) << "local record of " << before[i].name;
    }
    return changed;
}

std::string markup_of(std::string_view xml) {
    std::string out;
    for (std::size_t open = xml.find('<'); open != std::string_view::npos; open = xml.find('<', open + 1)) {
        const auto close = xml.find('>', open);
        if (close == std::string_view::npos)
            break;
        out.append(xml.substr(open, close - open + 1));
    }
    // A copy may add this mark to keep spaces at the edge of a text, so it must not count as a
    // markup change.
    for (const std::string_view mark : {" xml:space=\"preserve\""})
        for (auto at = out.find(mark); at != std::string::npos; at = out.find(mark, at))
            out.erase(at, mark.size());
    return out;
}

// "<p>Bu <b>qalin</b></p>" gives "Bu " and "qalin". Adjacent tags add nothing, while text made
// only of spaces is kept.
std::vector<std::string> texts_of(std::string_view xml) {
    std::vector<std::string> out;
    for (std::size_t close = xml.find('>'); close != std::string_view::npos; close = xml.find('>', close + 1)) {
        const auto open = xml.find('<', close);
        if (open == std::string_view::npos)
            break;
        if (open > close + 1)
            out.emplace_back(xml.substr(close + 1, open - close - 1));
    }
    return out;
}

fs::path write_file(const TempDir& dir, std::string_view name, std::string_view content) {
    const auto path = dir.path() / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

} // namespace translate_doc_test
