// Test-only: LibreOffice run headless with a private profile inside a test's
// own folder, so that parallel tests never share its state, converting the
// files a test wrote into the office files it checks.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace test_support {

// The command line before its arguments: soffice, the profile under
// `folder`/profile, headless and without restoring earlier sessions.
std::string soffice(const std::filesystem::path& folder);

// `input` converted with `filter` ("docx:MS Word 2007 XML", "pdf", …) into
// `out` (created; the input's folder when empty), the profile under `folder`:
// the result's path with `extension`, or none when LibreOffice failed.
std::optional<std::filesystem::path> soffice_convert(const std::filesystem::path& folder,
                                                     const std::filesystem::path& input, std::string_view filter,
                                                     std::string_view extension,
                                                     const std::filesystem::path& out = {});

} // namespace test_support
