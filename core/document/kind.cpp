/*
 * Decides what a file is from its first bytes, with the extension as second witness.
 * DocumentKind::detect() settles directories and non-regular files itself, looks the extension up
 * as a Verdict, reads a sample of the head and hands both to classify(), which tries signatures in
 * a fixed order. Zip files go on to package_kind(), which opens the path again to look inside, and
 * files without a known signature go to text_kind(). Where the content is not conclusive,
 * fallback() or office_or() settles how far the extension is believed.
 */
#include "core/document/kind.hpp"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>

#include "core/disk/files.hpp"
#include "core/document/call_free.hpp"
#include "core/document/sniff.hpp"
#include "core/text/utf8.hpp"

namespace core::document {
namespace {

using K = DocumentKind;
using LW = LegacyWordKind;
using OF = OfficeFamily;

struct ExtensionRow {
    std::string_view extension;
    DocumentKind kind;
};

// Extensions are compared exactly, so rows must be lower-case and without the dot. The first match
// wins, and open_extensions() hands the rows out in this order.
constexpr ExtensionRow extension_table[] = {
    {"pdf", K::pdf()},
    {"djvu", K::djvu()}, {"djv", K::djvu()},
    {"png", K::image()}, {"jpg", K::image()}, {"jpeg", K::image()}, {"tif", K::image()},
    {"tiff", K::image()}, {"bmp", K::image()}, {"webp", K::image()},
    {"docx", K::word(DocFormat::Docx)}, {"docm", K::word(DocFormat::Docx)},
    {"dotx", K::word(DocFormat::Docx)}, {"dotm", K::word(DocFormat::Docx)},
    {"odt", K::word(DocFormat::Odt)}, {"ott", K::word(DocFormat::Odt)}, {"fodt", K::word(DocFormat::Odt)},
    {"rtf", K::word(DocFormat::Rtf)},
    {"rtfd", K::word(DocFormat::Rtfd)},
    {"html", K::word(DocFormat::Html)}, {"htm", K::word(DocFormat::Html)}, {"xhtml", K::word(DocFormat::Html)},
    {"md", K::word(DocFormat::Markdown)}, {"markdown", K::word(DocFormat::Markdown)},
    {"doc", K::legacy_word(LW::Doc)}, {"dot", K::legacy_word(LW::Doc)},
    {"wps", K::legacy_word(LW::Works)},
    {"wpd", K::legacy_word(LW::WordPerfect)},
    {"pages", K::legacy_word(LW::Pages)},
    {"abw", K::legacy_word(LW::AbiWord)}, {"zabw", K::legacy_word(LW::AbiWord)},
    {"sxw", K::legacy_word(LW::StarWriter)},
    {"xlsx", K::workbook(OF::Ooxml)}, {"xlsm", K::workbook(OF::Ooxml)}, {"xltx", K::workbook(OF::Ooxml)},
    {"xls", K::workbook(OF::Binary)}, {"xlt", K::workbook(OF::Binary)},
    {"ods", K::workbook(OF::Odf)}, {"fods", K::workbook(OF::Odf)},
    {"sxc", K::workbook(OF::StarOffice)},
    {"numbers", K::workbook(OF::Iwork)},
    {"pptx", K::presentation(OF::Ooxml)}, {"pptm", K::presentation(OF::Ooxml)},
    {"ppsx", K::presentation(OF::Ooxml)}, {"potx", K::presentation(OF::Ooxml)},
    {"ppt", K::presentation(OF::Binary)}, {"pps", K::presentation(OF::Binary)}, {"pot", K::presentation(OF::Binary)},
    {"odp", K::presentation(OF::Odf)}, {"fodp", K::presentation(OF::Odf)},
    {"sxi", K::presentation(OF::StarOffice)},
    {"key", K::presentation(OF::Iwork)},
    {"txt", K::text()}, {"text", K::text()}, {"log", K::text()}, {"csv", K::text()}, {"tsv", K::text()},
    {"json", K::text()}, {"xml", K::text()}, {"yaml", K::text()}, {"yml", K::text()}, {"ini", K::text()},
    {"cfg", K::text()}, {"conf", K::text()}, {"toml", K::text()}, {"rst", K::text()}, {"tex", K::text()},
    {"srt", K::text()}, {"vtt", K::text()}, {"sub", K::text()}, {"properties", K::text()}, {"env", K::text()},
    {"sql", K::text()}, {"py", K::text()}, {"js", K::text()}, {"ts", K::text()}, {"jsx", K::text()},
    {"tsx", K::text()}, {"rs", K::text()}, {"go", K::text()}, {"java", K::text()}, {"kt", K::text()},
    {"swift", K::text()}, {"c", K::text()}, {"cpp", K::text()}, {"cc", K::text()}, {"h", K::text()},
    {"hpp", K::text()}, {"cs", K::text()}, {"rb", K::text()}, {"php", K::text()}, {"lua", K::text()},
    {"css", K::text()}, {"scss", K::text()}, {"sh", K::text()}, {"bat", K::text()}, {"cmd", K::text()},
    {"ps1", K::text()}, {"diff", K::text()}, {"patch", K::text()}, {"nfo", K::text()},
};
// Adding or removing a row means changing this count, and the one stated in kind.hpp with it.
static_assert(std::size(extension_table) == 101);

struct MimetypeRow {
    std::string_view prefix;
    DocumentKind kind;
};

// Matched by prefix, so "application/vnd.oasis.opendocument.text-template" finds the text row. No
// prefix here begins another one, so the order of the rows does not matter.
constexpr MimetypeRow mimetype_table[] = {
    {"application/vnd.oasis.opendocument.text", K::word(DocFormat::Odt)},
    {"application/vnd.oasis.opendocument.spreadsheet", K::workbook(OF::Odf)},
    {"application/vnd.oasis.opendocument.presentation", K::presentation(OF::Odf)},
    {"application/vnd.sun.xml.writer", K::legacy_word(LW::StarWriter)},
    {"application/vnd.sun.xml.calc", K::workbook(OF::StarOffice)},
    {"application/vnd.sun.xml.impress", K::presentation(OF::StarOffice)},
};

constexpr std::size_t sample_size = 8192;
constexpr std::size_t pdf_window = 1024;
// A longer mimetype entry is judged by its first 256 bytes, which is ample for prefixes of at most
// 47.
constexpr std::size_t mimetype_cap = 256;

using ZipReader = std::unique_ptr<zip_t, CallFree<zip_discard>>;
using ZipEntry = std::unique_ptr<zip_file_t, CallFree<zip_fclose>>;

using Verdict = std::optional<DocumentKind>;

// The kinds whose extension is believed even when the content does not confirm it. Word is not
// among them: a file named .docx has to prove itself by its content.
bool is_office(const Verdict& verdict) {
    if (!verdict)
        return false;
    auto k = verdict->kind();
    return k == K::Kind::LegacyWord || k == K::Kind::Workbook || k == K::Kind::Presentation;
}

// Changes A to Z only and keeps the length, so the bytes of multi-byte UTF-8 characters pass
// through untouched.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// "Report.DOCX" gives ".DOCX" and is looked up as "docx". A name ending in a bare dot gives an
// empty extension, which no row matches.
Verdict extension_verdict(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    if (extension.empty() || !text::utf8::is_valid(extension))
        return std::nullopt;
    return extension_kind(ascii_lower(std::string_view(extension).substr(1)));
}

// Holds up to 8192 bytes, fewer for a shorter file. A failed open or read gives an empty sample,
// which classify() then treats like an empty file.
std::vector<std::byte> read_sample(const std::filesystem::path& path) {
    // Only the head is read, so any size will do; a pipe is never waited on.
    auto file = disk::InputFile::open(path, std::numeric_limits<std::uintmax_t>::max());
    if (!file)
        return {};
    std::vector<std::byte> sample(sample_size);
    auto got = file->fill(sample);
    sample.resize(got ? *got : 0);
    return sample;
}

// A view of the sample's bytes, which the caller must keep alive. at() checks the bounds itself,
// so a signature that would run past the end simply does not match.
class Sample {
public:
    explicit Sample(std::span<const std::byte> bytes) : m_bytes(bytes) {}
    std::size_t size() const { return m_bytes.size(); }
    bool at(std::size_t offset, std::string_view magic) const {
        return offset + magic.size() <= m_bytes.size() &&
               std::memcmp(m_bytes.data() + offset, magic.data(), magic.size()) == 0;
    }
    bool starts(std::string_view magic) const { return at(0, magic); }
    std::span<const std::byte> bytes() const { return m_bytes; }

private:
    std::span<const std::byte> m_bytes;
};

// The answer when no signature matched. An office extension stands, binary or not; text, HTML and
// Markdown names, or no known extension, stand only for content that is not binary. Every other
// extension claims a format whose signature should have been found, so the file is Unknown: an
// empty .xls is still a Workbook, an empty .txt is Text, an empty .pdf is Unknown.
DocumentKind fallback(const Verdict& verdict, bool binary) {
    if (is_office(verdict))
        return *verdict;
    if (!verdict || verdict->kind() == K::Kind::Text)
        return binary ? K::unknown() : K::text();
    auto format = verdict->word_format();
    if (format == DocFormat::Html || format == DocFormat::Markdown)
        return binary ? K::unknown() : *verdict;
    return K::unknown();
}

DocumentKind office_or(const Verdict& verdict, DocumentKind otherwise) { return is_office(verdict) ? *verdict : otherwise; }

// Reads the package's own statement of its type. None when the entry is missing, cannot be opened
// or names a type outside mimetype_table, and package_kind() then goes by the entry names.
std::optional<DocumentKind> zip_mimetype(zip_t* archive) {
    zip_int64_t index = zip_name_locate(archive, "mimetype", 0);
    if (index < 0)
        return std::nullopt;
    ZipEntry entry(zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
    if (!entry)
        return std::nullopt;
    std::array<char, mimetype_cap> buffer{};
    std::size_t total = 0;
    // One read may return less than was asked for, so reading goes on until the buffer is full,
    // the entry ends or an error comes. What arrived before an error is still used.
    while (total < buffer.size()) {
        zip_int64_t n = zip_fread(entry.get(), buffer.data() + total, buffer.size() - total);
        if (n <= 0)
            break;
        total += static_cast<std::size_t>(n);
    }
    std::string_view text(buffer.data(), total);
    // Emptied text matches no prefix, so an invalid entry ends as no verdict.
    if (!text::utf8::is_valid(text))
        text = {};
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return mimetype_kind(text);
}

DocumentKind package_kind(const std::filesystem::path& path, const Verdict& verdict) {
    int error = 0;
    // The owner closes the archive by zip_discard, which never writes anything back to the file.
    ZipReader archive(zip_open(path.c_str(), ZIP_RDONLY, &error));
    if (!archive)
        return office_or(verdict, K::unknown());
    // Comes before the entry names because a declared type is more exact than a guess from the
    // folders.
    if (auto kind = zip_mimetype(archive.get()))
        return *kind;
    // The views point at strings the archive owns, so they are valid only while it stays open.
    std::vector<std::string_view> names;
    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        if (const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0))
            names.emplace_back(name);
    }
    auto any = [&](auto&& test) { return std::ranges::any_of(names, test); };
    // Pages, Numbers and Keynote packages share these entries, so only the extension tells them
    // apart: "budget.numbers" stays a Workbook, and a name with no office extension is taken for
    // Pages.
    if (any([](std::string_view n) { return n == "Index/Document.iwa" || n == "Index.zip"; }))
        return office_or(verdict, K::legacy_word(LW::Pages));
    if (any([](std::string_view n) { return n.starts_with("word/"); }))
        return K::word(DocFormat::Docx);
    if (any([](std::string_view n) { return n.starts_with("xl/"); }))
        return K::workbook(OF::Ooxml);
    if (any([](std::string_view n) { return n.starts_with("ppt/"); }))
        return K::presentation(OF::Ooxml);
    return office_or(verdict, K::unknown());
}

std::string_view trim_leading_space(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r')))
        text.remove_prefix(1);
    return text;
}

// Skips declarations and comments that say nothing about the kind.
std::string_view skip_prolog(std::string_view head) {
    // Each turn drops one whole declaration or comment and the space after it, so `<?xml
    // version="1.0"?> <!-- x --> <html>` comes out as `<html>`. One that does not end within the
    // sample stops the loop and stays in front.
    while (head.size() >= 2) {
        std::string_view end_marker;
        if (head.starts_with("<?"))
            end_marker = "?>";
        else if (head.starts_with("<!--"))
            end_marker = "-->";
        else
            break;
        auto end = head.find(end_marker, 2);
        if (end == std::string_view::npos)
            break;
        head = trim_leading_space(head.substr(end + end_marker.size()));
    }
    return head;
}

// Looks for markup that names its own format before trusting the extension, so a page starting
// with `<html` is Word(Html) even when it is named .xls. The head is lowered once, which lets all
// the searches below use lower-case patterns.
DocumentKind text_kind(const Sample& sample, const Verdict& verdict) {
    // A stray zero byte in a file named as text (a log, a dump pasted into notes) leaves it text.
    if (sniff::is_binary(sample.bytes(), verdict && verdict->kind() == K::Kind::Text))
        return fallback(verdict, true);
    std::string decoded = sniff::decode_head(sample.bytes());
    std::string_view view = decoded;
    while (view.starts_with("\xEF\xBB\xBF"))
        view.remove_prefix(3);
    std::string head = ascii_lower(trim_leading_space(view));
    // Flat OpenDocument files are plain XML with no zip around them; their root element carries
    // the mimetype that a package keeps in an entry. A type not in the table, or an attribute cut
    // off by the end of the sample, falls through to the later tests.
    if (head.find("office:document") != std::string::npos) {
        constexpr std::string_view attribute = "office:mimetype=\"";
        if (auto at = head.find(attribute); at != std::string::npos) {
            auto start = at + attribute.size();
            auto end = head.find('"', start);
            if (end != std::string::npos) {
                if (auto kind = mimetype_kind(std::string_view(head).substr(start, end - start)))
                    return *kind;
            }
        }
    }
    if (head.find("<abiword") != std::string::npos)
        return K::legacy_word(LW::AbiWord);
    std::string_view rest = skip_prolog(head);
    if ((rest.size() >= 14 && rest.starts_with("<!doctype html")) || (rest.size() >= 5 && rest.starts_with("<html")))
        return K::word(DocFormat::Html);
    return fallback(verdict, false);
}

std::optional<DocumentKind> long_sample_magic(const Sample& s) {
    std::size_t window = std::min(s.size(), pdf_window);
    // The marker may start anywhere from offset 0 to 1019, as its five bytes must fit in the
    // window. This runs before the other signatures, so a marker found here wins over them.
    for (std::size_t i = 0; i + 5 <= window; ++i) {
        if (s.at(i, "%PDF-"))
            return K::pdf();
    }
    if (s.size() >= 16 && s.starts("AT&TFORM") && (s.at(12, "DJVU") || s.at(12, "DJVM") || s.at(12, "DJVI")))
        return K::djvu();
    if (s.size() >= 12 && s.starts("RIFF") && s.at(8, "WEBP"))
        return K::image();
    // Two letters alone could begin ordinary text, so the four zero bytes at offset 6 are asked
    // for as well.
    if (s.size() >= 10 && s.starts("BM") && s.at(6, std::string_view("\0\0\0\0", 4)))
        return K::image();
    return std::nullopt;
}

DocumentKind classify(const std::filesystem::path& path, const Sample& s, const Verdict& verdict) {
    std::size_t n = s.size();
    if (n == 0)
        return fallback(verdict, false);
    if (n >= 5) {
        if (auto kind = long_sample_magic(s))
            return *kind;
    }
    if (n >= 8 && s.starts("\x89PNG\r\n\x1a\n"))
        return K::image();
    if (n >= 3 && s.starts("\xFF\xD8\xFF"))
        return K::image();
    // These two hold a zero byte, so their length is given; a plain literal would end at it and
    // match less.
    if (n >= 4 && (s.starts(std::string_view("II*\0", 4)) || s.starts(std::string_view("MM\0*", 4))))
        return K::image();
    if (n >= 4 && s.starts("PK\x03\x04"))
        return package_kind(path, verdict);
    // Old Word, Excel and PowerPoint files share this container signature, so the extension picks
    // among them and Doc is the default.
    if (n >= 8 && s.starts("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return office_or(verdict, K::legacy_word(LW::Doc));
    if (n >= 5 && s.starts("{\\rtf"))
        return K::word(DocFormat::Rtf);
    if (n >= 4 && s.starts("\xFFWPC"))
        return K::legacy_word(LW::WordPerfect);
    return text_kind(s, verdict);
}

} // namespace

std::optional<DocumentKind> extension_kind(std::string_view extension) {
    for (const auto& row : extension_table) {
        if (row.extension == extension)
            return row.kind;
    }
    return std::nullopt;
}

std::optional<DocumentKind> mimetype_kind(std::string_view mimetype) {
    for (const auto& row : mimetype_table) {
        if (mimetype.starts_with(row.prefix))
            return row.kind;
    }
    return std::nullopt;
}

std::vector<std::string_view> open_extensions() {
    std::vector<std::string_view> out;
    out.reserve(std::size(extension_table));
    for (const auto& row : extension_table)
        out.push_back(row.extension);
    return out;
}

DocumentKind DocumentKind::detect(const std::filesystem::path& path) {
    std::error_code ec;
    // An RTFD document is a directory, known by the TXT.rtf inside it whatever the directory is
    // called. The error_code overloads turn a failed query into false instead of an exception.
    if (std::filesystem::is_directory(path, ec))
        return std::filesystem::is_regular_file(path / "TXT.rtf", ec) ? word(DocFormat::Rtfd) : unknown();
    // Keeps pipes and devices from being opened at all, and makes a missing path Unknown.
    if (!std::filesystem::is_regular_file(path, ec))
        return unknown();
    auto verdict = extension_verdict(path);
    auto sample = read_sample(path);
    return classify(path, Sample(sample), verdict);
}

std::optional<DocFormat> DocumentKind::word_format() const {
    if (m_kind != Kind::Word)
        return std::nullopt;
    return static_cast<DocFormat>(m_sub);
}

// The name lists are indexed by the stored numbers, so each must follow its enum's order, and a
// new enumerator needs its name here or the index runs past the end. Kind 6 with sub-kind 1 gives
// "Workbook(Odf)".
std::string DocumentKind::debug() const {
    static constexpr const char* kinds[] = {"Pdf",        "Djvu",     "Image",        "Word",   "Text",
                                            "LegacyWord", "Workbook", "Presentation", "Unknown"};
    static constexpr const char* legacy[] = {"Doc", "Works", "WordPerfect", "Pages", "AbiWord", "StarWriter"};
    static constexpr const char* families[] = {"Ooxml", "Odf", "Binary", "StarOffice", "Iwork"};
    static constexpr const char* formats[] = {"Docx", "Odt", "Rtf", "Rtfd", "Html", "Markdown", "Text"};
    std::string out = kinds[kind_number()];
    if (m_kind == Kind::Word)
        out += std::string("(") + formats[m_sub] + ")";
    else if (m_kind == Kind::LegacyWord)
        out += std::string("(") + legacy[m_sub] + ")";
    else if (m_kind == Kind::Workbook || m_kind == Kind::Presentation)
        out += std::string("(") + families[m_sub] + ")";
    return out;
}

} // namespace core::document
