/*
 * Rewrites namespace and relationship names in a package's markup by plain text substitution,
 * without parsing XML, then zips the entries again in the order they were listed.
 */
#include "tests/support/strict_package.hpp"

#include <regex>
#include <utility>

#include "tests/support/office_package.hpp"

namespace test_support {

std::string strict_names(std::string_view text) {
    // The year goes too: wordprocessingml/2006/main ends as wordprocessingml/main.
    static const std::regex transitional(
        R"(http://schemas\.openxmlformats\.org/(wordprocessingml|spreadsheetml|presentationml|drawingml|officeDocument)/2006/)");
    std::string out = std::regex_replace(std::string(text), transitional, "http://purl.oclc.org/ooxml/$1/");
    // These names start with the prefix the regex has just written, so this pass must come second.
    static const std::pair<std::string_view, std::string_view> renamed[] = {
        {"ooxml/officeDocument/extended-properties", "ooxml/officeDocument/extendedProperties"},
        {"ooxml/officeDocument/relationships/extended-properties", "ooxml/officeDocument/relationships/extendedProperties"},
        {"ooxml/officeDocument/custom-properties", "ooxml/officeDocument/customProperties"},
        {"ooxml/officeDocument/relationships/custom-properties", "ooxml/officeDocument/relationships/customProperties"},
    };
    // Each search restarts at the beginning of the text; the loop ends because no replacement
    // contains the hyphenated name it replaces.
    for (const auto& [from, to] : renamed)
        for (std::size_t at; (at = out.find(from)) != std::string::npos;)
            out.replace(at, from.size(), to);
    return out;
}

std::string strict_package(std::string_view zip_bytes) {
    const auto stored = stored_entries(zip_bytes);
    if (stored.empty())
        return {};
    Entries entries;
    for (const auto& entry : stored) {
        const bool markup = entry.name.ends_with(".xml") || entry.name.ends_with(".rels");
        // Entries with other extensions keep their bytes, since a text substitution could corrupt
        // binary data.
        entries.emplace_back(entry.name, markup ? strict_names(entry.data) : entry.data);
    }
    return zip_of(entries);
}

} // namespace test_support
