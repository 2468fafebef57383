// Real files: samples written by iconv into the legacy and UTF-16 encodings
// must decode to their encoding and text, and write back byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/text/decode.hpp"
#include "core/text/encode.hpp"
#include "tests/support/shell.hpp"

namespace core::text {
namespace {

namespace fs = std::filesystem;

// The text has to be UTF-8 with LF breaks, because the test hands it to iconv as UTF-8 and
// compares it with the decoded text. The label becomes part of a test name.
struct Sample {
    const char* label;
    const char* text;
};

// Long enough for a detector to judge, each with the letters that set it apart.
const Sample samples[] = {
    {"uzbek_latin",
     "O\u2018zbekiston Respublikasining poytaxti Toshkent shahri. G\u2018alaba bayrami har yili nishonlanadi.\n"
     "Bu kitob o\u2018quvchilar uchun yozilgan, unda ko\u2018plab qiziqarli hikoyalar bor.\n"},
    {"uzbek_cyrillic",
     "\u040E\u0437\u0431\u0435\u043A\u0438\u0441\u0442\u043E\u043D \u0420\u0435\u0441\u043F\u0443\u0431\u043B\u0438"
     "\u043A\u0430\u0441\u0438\u043D\u0438\u043D\u0433 \u043F\u043E\u0439\u0442\u0430\u0445\u0442\u0438 \u0422\u043E"
     "\u0448\u043A\u0435\u043D\u0442 \u0448\u0430\u04B3\u0440\u0438. \u049A\u0438\u0448 \u0444\u0430\u0441\u043B"
     "\u0438 \u0441\u043E\u0432\u0443\u049B, \u0442\u043E\u0493\u043B\u0430\u0440 \u0431\u0430\u043B\u0430\u043D"
     "\u0434, \u045E\u0440\u043C\u043E\u043D\u043B\u0430\u0440 \u045E\u0441\u0430\u0434\u0438.\n"},
    {"russian",
     "\u041C\u043E\u0441\u043A\u0432\u0430 - \u0441\u0442\u043E\u043B\u0438\u0446\u0430 \u0420\u043E\u0441"
     "\u0441\u0438\u0438. \u0412 \u044D\u0442\u043E\u043C \u0433\u043E\u0440\u043E\u0434\u0435 \u0436\u0438\u0432"
     "\u0451\u0442 \u043C\u043D\u043E\u0433\u043E \u043B\u044E\u0434\u0435\u0439, \u0438 \u0432\u0441\u0435 "
     "\u043E\u043D\u0438 \u043B\u044E\u0431\u044F\u0442 \u0441\u0432\u043E\u0439 \u0433\u043E\u0440\u043E\u0434.\n"
     "\u0417\u0438\u043C\u043E\u0439 \u0437\u0434\u0435\u0441\u044C \u0445\u043E\u043B\u043E\u0434\u043D\u043E, "
     "\u0430 \u043B\u0435\u0442\u043E\u043C \u0436\u0430\u0440\u043A\u043E.\n"},
    {"english",
     "The caf\u00E9 on the corner serves a na\u00EFve cr\u00E8me br\u00FBl\u00E9e; its r\u00E9sum\u00E9 of "
     "desserts is short.\nEveryone agrees the fa\u00E7ade looks better than before.\n"},
};

// One output form for a sample. The iconv name drives the conversion and the encoding is what
// decode should report; the two may differ when the bytes fit more than one code page.
struct Target {
    const char* label;
    const char* iconv;     // iconv's name
    const char* encoding;  // what decode must say
    bool bom;
};

const Target windows_1251{"windows_1251", "WINDOWS-1251", "windows-1251", false};
const Target koi8_r{"koi8_r", "KOI8-R", "KOI8-R", false};
const Target ibm866{"ibm866", "IBM866", "IBM866", false};
const Target windows_1252{"windows_1252", "WINDOWS-1252", "windows-1252", false};
// Plain Latin text with U+2018 has the same bytes in windows-1251 and
// windows-1252; the detector guesses windows-1250, so the tie goes to the
// first fixed candidate.
const Target latin_as_1251{"windows_1252", "WINDOWS-1252", "windows-1251", false};
// iconv writes no byte order mark when the name states the byte order, so the test itself puts the
// mark in front for the last two rows.
const Target utf16[] = {
    {"utf16le", "UTF-16LE", "UTF-16LE", false},
    {"utf16be", "UTF-16BE", "UTF-16BE", false},
    {"utf16le_bom", "UTF-16LE", "UTF-16LE", true},
    {"utf16be_bom", "UTF-16BE", "UTF-16BE", true},
};

// Copying a Case copies pointers to string literals, so it stays valid after the list that built
// it is gone.
struct Case {
    Sample sample;
    Target target;
};

// Builds 22 cases: six legacy pairs, then four samples times four UTF-16 forms. The Cyrillic Uzbek
// sample appears in UTF-16 only, since windows-1251 lacks some of its letters, such as U+049B.
std::vector<Case> all_cases() {
    // The indices follow the order of the samples table, so a row inserted there must be matched
    // here.
    const Sample& uzbek_latin = samples[0];
    const Sample& uzbek_cyrillic = samples[1];
    const Sample& russian = samples[2];
    const Sample& english = samples[3];
    std::vector<Case> cases = {
        {uzbek_latin, windows_1251}, {uzbek_latin, latin_as_1251}, {russian, windows_1251},
        {russian, koi8_r},           {russian, ibm866},            {english, windows_1252},
    };
    for (const Sample& sample : {uzbek_latin, uzbek_cyrillic, russian, english})
        for (const Target& target : utf16)
            cases.push_back({sample, target});
    return cases;
}

// A temporary directory that lives as long as the object. It is removed even when an ASSERT leaves
// the test early, because the destructor runs on that return too.
class Scratch {
public:
    Scratch() {
        std::random_device device;
        // Two random numbers in the name keep tests that run at the same time in separate
        // directories.
        m_path = fs::temp_directory_path() / ("ravilo-text-" + std::to_string(device()) + std::to_string(device()));
        fs::create_directories(m_path);
    }
    ~Scratch() {
        std::error_code ec;
        // The error_code overload reports a failed removal without throwing, which matters in a
        // destructor.
        fs::remove_all(m_path, ec);
    }
    fs::path operator/(const std::string& name) const { return m_path / name; }

private:
    fs::path m_path;
};

// Binary mode keeps CR LF and zero bytes as they are on disk. A file that cannot be opened reads
// as an empty string.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, std::string_view bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are on file before
    // iconv opens it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::span<const std::byte> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

bool iconv_into(const fs::path& from, const fs::path& to, const char* encoding) {
    // Starts as a failure, so a status that is never filled in does not count as success.
    int status = -1;
    test_support::shell("iconv -f UTF-8 -t " + std::string(encoding) + " '" + from.string() + "' > '" + to.string() + "'",
                        &status);
    return status == 0;
}

class IconvSamples : public testing::TestWithParam<std::tuple<Case, bool>> {};

// Writes the sample as UTF-8, lets iconv convert it, decodes the result and encodes that again.
// The second parameter stores the file with CR LF breaks.
TEST_P(IconvSamples, DecodeToTheirEncodingAndWriteBackUnchanged) {
    auto [which, crlf] = GetParam();
    const auto& [sample, target] = which;
    std::string text = sample.text;
    // Two forms are kept: stored goes to disk and may have CR LF, while text keeps LF and is what
    // decode must return in both runs.
    std::string stored = text;
    if (crlf) {
        stored.clear();
        for (char c : text)
            stored += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    Scratch scratch;
    write_file(scratch / "utf8.txt", stored);
    ASSERT_TRUE(iconv_into(scratch / "utf8.txt", scratch / "out.txt", target.iconv));
    std::string bytes = read_file(scratch / "out.txt");
    // The mark is added in memory only; out.txt stays without it. Later use of that file is
    // limited to encodings other than UTF-16, where bytes and file are the same.
    if (target.bom)
        bytes = (std::string(target.iconv) == "UTF-16LE" ? std::string("\xFF\xFE") : std::string("\xFE\xFF")) + bytes;

    Decoded decoded = decode(bytes_of(bytes));
    EXPECT_EQ(decoded.encoding.name(), target.encoding);
    EXPECT_EQ(decoded.text, text);
    EXPECT_EQ(decoded.bom, target.bom);
    EXPECT_EQ(decoded.line_ending, crlf ? LineEnding::CrLf : LineEnding::Lf);
    // The encoding, mark and line ending all come from the decoded result, so an error in one of
    // them shows up as a byte difference.
    Bytes again = encode(decoded.text, decoded.file_encoding());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.data()), again.size()), bytes);

    // The detector's own command names the same encoding for the legacy files.
    if (!decoded.encoding.is_utf16()) {
        std::string named = test_support::shell("uchardet '" + (scratch / "out.txt").string() + "'");
        // The command ends its output with a line break, which is not part of the label.
        while (!named.empty() && (named.back() == '\n' || named.back() == '\r'))
            named.pop_back();
        auto agreed = Encoding::for_label(named);
        // Stops here when the name is unknown, because the optional is dereferenced below.
        ASSERT_TRUE(agreed) << named;
        // The detector calls plain Latin with U+2018 windows-1250, which our candidates outrank.
        if (std::string(sample.label) != "uzbek_latin") {
            EXPECT_EQ(*agreed, decoded.encoding) << named;
        }
    }
}

// Combining 22 cases with both line endings gives 44 tests.
INSTANTIATE_TEST_SUITE_P(Decode, IconvSamples,
                         testing::Combine(testing::ValuesIn(all_cases()), testing::Bool()), [](const auto& info) {
                             const Case& c = std::get<0>(info.param);
                             // Yields names such as russian_koi8_r_crlf. They must be unique and
                             // made of letters, digits and underscores, or GoogleTest rejects
                             // them.
                             return std::string(c.sample.label) + "_" + c.target.label +
                                    (std::get<1>(info.param) ? "_crlf" : "_lf");
                         });

} // namespace
} // namespace core::text
