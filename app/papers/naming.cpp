/*
 * Turns paper titles into file names and task ids into paths below a base folder. The stem is
 * built in one pass over the UTF-8 text, then trimmed and checked against device names, and the
 * file name adds the format's extension to it. A path is built only once the task id has passed
 * the folder name check. Nothing here touches the disk or keeps state.
 */
#include "app/papers/naming.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/text/utf8.hpp"

namespace app::papers {

namespace utf8 = core::text::utf8;

namespace {

bool replaced(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == '"' || c == '*' || c == '/' || c == ':' || c == '<' ||
           c == '>' || c == '?' || c == '\\' || c == '|';
}

// Only the part before the first dot counts, compared in upper case: "con.txt" matches through
// "CON", while "COM10" does not, being five characters long.
bool device_name(std::string_view stem) {
    const std::string_view base = stem.substr(0, stem.find('.'));
    std::string upper(base);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static constexpr std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
    if (std::find(plain.begin(), plain.end(), upper) != plain.end())
        return true;
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
           upper[3] <= '9';
}

} // namespace

std::string file_stem(std::string_view title, std::string_view fallback) {
    const std::string_view source = utf8::trim_white_space(title).empty() ? fallback : title;
    std::string joined;
    bool gap = false;
    std::size_t chars = 0;
    for (std::size_t at = 0; at < source.size() && chars < 80;) {
        char32_t c = utf8::next(source, at);
        if (replaced(c))
            c = ' ';
        if (utf8::is_white_space(c)) {
            // The gap is only noted here and written once another character follows, so leading
            // white space vanishes and a run becomes one space.
            gap = !joined.empty();
            continue;
        }
        if (gap) {
            joined += ' ';
            gap = false;
            // The space counts too: after 79 characters it is the 80th, and the trim below takes
            // it off again.
            if (++chars == 80)
                break;
        }
        utf8::append(joined, c);
        ++chars;
    }
    while (!joined.empty() && (joined.back() == ' ' || joined.back() == '.'))
        joined.pop_back();
    // Without a dot, find gives npos and min picks the end: "CON" becomes "CON_", "aux.v2" becomes
    // "aux_.v2".
    if (device_name(joined))
        joined.insert(std::min(joined.find('.'), joined.size()), "_");
    return joined;
}

std::string file_name(std::string_view title, std::string_view fallback, core::papers::PaperFormat format) {
    return file_stem(title, fallback) + "." + std::string(core::papers::format_name(format));
}

bool is_folder_name(std::string_view task_id) {
    return !task_id.empty() && task_id.size() <= 128 && std::all_of(task_id.begin(), task_id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
}

std::optional<std::filesystem::path> open_target(const std::filesystem::path& base, std::string_view task_id,
                                                 std::string_view name) {
    if (!is_folder_name(task_id))
        return std::nullopt;
    return base / "papers" / std::string(task_id) / std::string(name);
}

} // namespace app::papers
