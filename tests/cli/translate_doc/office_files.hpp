// Office files made here with LibreOffice from flat OpenDocument sources,
// and what the translated copies are checked with: the entries of two
// packages, the markup of a part without its text, and LibreOffice's own
// text and CSV exports.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/core/doc_translate/office_fixture.hpp"
#include "tests/support/cli.hpp"
#include "tests/support/office_package.hpp"

namespace translate_doc_test {

using core::doc_translate::testing_fixture::read_file;
using core::doc_translate::testing_fixture::TempDir;

// LibreOffice in a private profile that recalculates every formula on load,
// so a sheet reference that no longer resolves shows in the results.
class Office {
public:
    explicit Office(const TempDir& dir);
    // `input` converted into `folder` (created); the result's path, or none.
    std::optional<std::filesystem::path> convert(const std::filesystem::path& input, std::string_view filter,
                                                 std::string_view extension,
                                                 const std::optional<std::filesystem::path>& folder = {}) const;
    // Text of a word-processing file ("txt") or of a presentation (through PDF).
    std::string text_of(const std::filesystem::path& file) const;
    // The numbers of each sheet's CSV export, by sheet name.
    std::map<std::string, std::vector<std::string>> sheet_numbers(const std::filesystem::path& workbook) const;

private:
    std::filesystem::path m_dir;
};

// `ravilo-cli translate-doc FILE --from uz_latin --to uz_cyrillic`.
test_support::CliRun to_cyrillic(const std::filesystem::path& file);

std::string entry(const std::filesystem::path& package, std::string_view name);

// The names whose data differ; both packages must list the same entries in
// the same order and every other entry must be a raw copy, its local header
// and data byte for byte.
std::set<std::string> changed_entries(const std::filesystem::path& source, const std::filesystem::path& copy);

// The part's tags in order, without text and without xml:space marks.
std::string markup_of(std::string_view xml);
// The character data between tags, entities left as written.
std::vector<std::string> texts_of(std::string_view xml);

// Flat OpenDocument sources in Uzbek Latin.
extern const std::string_view report_fodt; // bold, italic, table, header, footnote, comment
extern const std::string_view deck_fodp;   // two slides, notes on the first, a bold run
extern const std::string_view book_fods;   // sheets "Savdo", "Oylik hisobot" referring to each other

// Writes `content` as `name` in `dir`.
std::filesystem::path write_file(const TempDir& dir, std::string_view name, std::string_view content);

} // namespace translate_doc_test
