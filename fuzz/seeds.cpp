// Writes the seeds that come from the program itself into OUT/<target>/:
// the settings defaults and an edited copy, the built-in OCR catalog, Connect
// bodies of the service's replies, tiny generated translation models and
// small spelling dictionaries.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/config/settings.hpp"
#include "core/connect_stream/connect_stream.hpp"
#include "core/tessdata/catalog.hpp"
#include "mt_testkit.hpp"

namespace {

// Parent folders are made on demand, so each target's folder appears with its first seed. An
// existing file is replaced, and binary mode keeps the CRLF and non-UTF-8 seeds byte for byte.
void write(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// One chunk-size byte, then the frames.
std::string connect_body(const std::vector<nlohmann::json>& messages, bool end_stream) {
    std::string body(1, '\x07');
    for (const auto& message : messages) {
        const auto frame = core::connect_stream::envelope(message);
        body.append(reinterpret_cast<const char*>(frame.data()), frame.size());
    }
    // The closing frame is built by hand: flag byte 2 marks the end of a Connect stream, then
    // comes a four-byte length, then the JSON.
    if (end_stream) {
        const std::string end = R"({"error":{"code":"unavailable","message":"try later"}})";
        body += '\x02';
        // The length goes out high byte first: the 54 bytes of this JSON give 00 00 00 36.
        for (int shift = 24; shift >= 0; shift -= 8)
            body += static_cast<char>((end.size() >> shift) & 0xff);
        body += end;
    }
    return body;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds OUT\n");
        return 2;
    }
    // Failures thrown while building or writing seeds end in exit code 1; a wrong argument count
    // has already returned 2.
    try {
        const std::filesystem::path out = argv[1];
        write(out / "settings/defaults.toml", core::config::defaults_text());
        // The second settings seed is the default record as to_toml() prints it, with no value
        // changed.
        auto settings = core::config::Settings::defaults();
        write(out / "settings/written.toml", settings.to_toml());
        write(out / "ocr_catalog/builtin.toml", core::tessdata::builtin_catalog_text());
        write(out / "connect/usage", connect_body({{{"usage", {{"used", 12}, {"limit", 1000}, {"resetsAt", "2026-01-01T00:00:00Z"}}}},
                                                   {{"devices", nlohmann::json::array({{{"id", "d1"}, {"name", "laptop"}}})}, {"limit", 3}}},
                                                  true));
        write(out / "connect/auth", connect_body({{{"accessToken", "a.b.c"}, {"refreshToken", "r"}, {"expiresIn", "3600"},
                                                   {"user", {{"id", "u1"}, {"email", "a@example.org"}}}}},
                                                 false));
        // An error reply as bare JSON, without frames: only the leading chunk-size byte is shared
        // with connect_body().
        write(out / "connect/error", std::string(1, '\x20') + R"({"code":"permission_denied","message":"no","details":[{"type":"t","value":"dg=="}]})");
        // Laid out as fuzz/spell.cpp splits it: affix text, a "====" line, then the word list,
        // whose first line is its word count. Flag L allows the suffix "lar" and R the prefix
        // "qayta", so a word marked /LR takes both.
        write(out / "spell/uzbek_latin", "SET UTF-8\nTRY aeiou\nSFX L Y 1\nSFX L 0 lar .\nPFX R N 1\nPFX R 0 qayta .\n"
                                         "\n====\n3\no\u02BBzbek/L\nma\u02BCno/LR\ntog\u02BB\n");
        // A byte order mark, CRLF line ends and single-byte words under a SET line that is not
        // UTF-8. The separator itself keeps bare LFs, because the target searches for exactly
        // "\n====\n".
        write(out / "spell/cp1251", "\xEF\xBB\xBFSET microsoft-cp1251\r\nTRY \xE0\xE1\r\n\n====\n2\r\n\xEC\xE8\xF0\r\n\xF1\xEB\xEE\xE2\xEE\r\n");
        // The model writers are handed this folder directly and do not go through write(), so it
        // is made first.
        std::filesystem::create_directories(out / "mt");
        mt_testkit::write_modular(out / "mt", mt_testkit::TinySpec{});
        mt_testkit::write_m2m100(out / "mt", mt_testkit::TinySpec{});
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
