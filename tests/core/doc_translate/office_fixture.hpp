// DOCX files made by LibreOffice from small HTML, in a private profile so
// parallel tests never share its state.
#pragma once

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/files.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/temp_dir.hpp"

namespace core::doc_translate::testing_fixture {

using test_support::read_file;
using test_support::TempDir;

// Converts `dir/name` with LibreOffice into `dir`: the path of the result
// with `extension`, or none when LibreOffice failed.
inline std::optional<std::filesystem::path> soffice_to(const TempDir& dir, std::string_view name,
                                                       std::string_view filter, std::string_view extension) {
    return test_support::soffice_convert(dir.path(), dir / name, filter, extension);
}

// The path of "in.docx" in `dir`, or none when LibreOffice failed.
inline std::optional<std::filesystem::path> docx_from_html(const TempDir& dir, std::string_view html) {
    std::ofstream(dir.path() / "in.html") << html;
    return soffice_to(dir, "in.html", "docx:MS Word 2007 XML", "docx");
}

} // namespace core::doc_translate::testing_fixture
