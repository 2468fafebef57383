/*
 * Decides which document family a path belongs to and finds the parts of an opened package. Paths
 * go through extension_of and then a table lookup, with current and legacy extensions kept apart
 * so that a caller can tell them from each other. For packages, main_part follows the
 * relationships to the main part and can check its root element, while targets_of lists related
 * parts in numeric order.
 */
#include "core/doc_translate/format.hpp"

#include <algorithm>
#include <initializer_list>

#include <fmt/format.h>

#include "core/text/utf8.hpp"

namespace core::doc_translate::format {
namespace {

// Entries are lower case and have no leading dot, because lookups compare them with lowered,
// dotless text.
struct Extensions {
    DocFormat format;
    std::initializer_list<std::string_view> package;
    std::initializer_list<std::string_view> legacy;
};

// The Odf row has no legacy extensions, so from_legacy_path never returns Odf.
const Extensions extension_table[] = {
    {DocFormat::Word, {"docx", "docm", "dotx", "dotm"}, {"doc", "dot"}},
    {DocFormat::Presentation, {"pptx", "pptm", "potx", "potm", "ppsx", "ppsm"}, {"ppt", "pps", "pot"}},
    {DocFormat::Spreadsheet, {"xlsx", "xlsm", "xltx", "xltm"}, {"xls", "xlt"}},
    {DocFormat::Odf, {"odt", "odp", "ods", "ott", "otp", "ots"}, {}},
};

// Changes only the bytes A to Z, whatever the locale, so multi-byte UTF-8 characters pass through
// intact.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool contains(std::initializer_list<std::string_view> list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

std::optional<std::string> extension_of(const std::filesystem::path& path) {
    const auto extension = path.extension().string();
    // Covers both a name without an extension and one ending in a bare dot. Report.DOCX goes on
    // and comes out as docx.
    if (extension.size() < 2)
        return std::nullopt;
    const std::string_view text = std::string_view(extension).substr(1);
    // Text that sanitizing would alter is not valid UTF-8, and such an extension is treated as
    // none.
    if (text::utf8::sanitize(text) != text)
        return std::nullopt;
    return ascii_lower(text);
}

// Takes the extension without its dot, in any letter case; legacy extensions give no result.
std::optional<DocFormat> from_extension(std::string_view extension) {
    const auto lowered = ascii_lower(extension);
    for (const auto& row : extension_table)
        if (contains(row.package, lowered))
            return row.format;
    return std::nullopt;
}

std::optional<DocFormat> from_path(const std::filesystem::path& path) {
    const auto extension = extension_of(path);
    return extension ? from_extension(*extension) : std::nullopt;
}

std::optional<DocFormat> from_legacy_path(const std::filesystem::path& path) {
    const auto extension = extension_of(path);
    if (!extension)
        return std::nullopt;
    for (const auto& row : extension_table)
        if (contains(row.legacy, *extension))
            return row.format;
    return std::nullopt;
}

// Reads the digits just before the last dot: slides/slide12.xml gives 12. A name without such
// digits gives 0, and so does a number too large for 64 bits.
std::uint64_t part_number(std::string_view part) {
    const auto dot = part.rfind('.');
    const std::string_view stem = dot == std::string_view::npos ? part : part.substr(0, dot);
    std::size_t start = stem.size();
    while (start > 0 && stem[start - 1] >= '0' && stem[start - 1] <= '9')
        --start;
    std::uint64_t value = 0;
    for (std::size_t i = start; i < stem.size(); ++i) {
        const auto digit = static_cast<std::uint64_t>(stem[i] - '0');
        // Tested before multiplying, so the value never wraps. At 1844674407370955161 a next digit
        // of 5 still fits and gives the 64-bit maximum, while 6 returns 0.
        if (value > (UINT64_MAX - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}

std::vector<std::string> targets_of(const std::vector<package::Relationship>& relationships, std::string_view kind) {
    std::vector<std::string> targets;
    for (const auto& relationship : relationships)
        if (relationship.kind == kind)
            targets.push_back(relationship.target);
    // Numeric order puts slide2 before slide10, which plain text order would reverse. Equal
    // numbers fall back to the text, so identical targets end up side by side, as the unique call
    // below requires.
    std::sort(targets.begin(), targets.end(), [](const std::string& a, const std::string& b) {
        const auto na = part_number(a);
        const auto nb = part_number(b);
        return na != nb ? na < nb : a < b;
    });
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    return targets;
}

Result<std::string> main_part(const package::Package& package) {
    const auto relationships = TRY(package.relationships(""));
    // The first matching relationship wins.
    for (const auto& relationship : relationships)
        if (relationship.kind == "officeDocument")
            return relationship.target;
    return fail(CoreError::convert("document package has no main part"));
}

namespace {

// The local name of the first element, past the declaration, comments and a doctype.
std::string_view root_name(std::string_view xml) {
    std::size_t at = 0;
    while ((at = xml.find('<', at)) != std::string_view::npos) {
        // Comments are tested before the general declaration case because they may contain a
        // closing bracket, and only their own end marker may finish them.
        if (xml.substr(at, 4) == "<!--") {
            at = xml.find("-->", at);
        } else if (xml.substr(at, 2) == "<?" || xml.substr(at, 2) == "<!") {
            at = xml.find('>', at);
        } else {
            const auto begin = at + 1;
            const auto end = xml.find_first_of(" \t\r\n/>", begin);
            // The name ends at white space, a slash or a closing bracket, and the prefix is cut
            // off next, so w:document becomes document.
            auto name = xml.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
            if (const auto colon = name.find(':'); colon != std::string_view::npos)
                name.remove_prefix(colon + 1);
            return name;
        }
        // An unclosed comment or declaration ends the search, and the empty name returned then
        // matches no real root.
        if (at == std::string_view::npos)
            break;
    }
    return {};
}

} // namespace

// `missing_ok` excuses only a main part that cannot be found in the package, and its name is then
// returned unchecked. A package without a main relationship, or a part with another root element,
// still fails. `root` is a local name without prefix.
Result<std::string> main_part(const package::Package& package, std::string_view root, bool missing_ok) {
    auto main = TRY(main_part(package));
    const auto xml = TRY(package.read(main));
    if (!xml && missing_ok)
        return main;
    if (!xml)
        return fail(CoreError::convert(fmt::format("the package's main part {} is missing", main)));
    if (const auto found = root_name(*xml); found != root)
        return fail(CoreError::convert(fmt::format("not a {} package: its main part is <{}>", root, found)));
    return main;
}

// Takes the first cell of each row and passes over rows that are empty or have no value there, so
// positions in the result need not match row numbers.
std::vector<std::string> sheet_names(const std::vector<xml::Row>& rows) {
    std::vector<std::string> names;
    for (const auto& row : rows)
        if (!row.empty() && row[0])
            names.push_back(*row[0]);
    return names;
}

} // namespace core::doc_translate::format
