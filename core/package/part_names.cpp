/*
 * Turns OPC part names and relationship targets into one another by text alone, with no look at a
 * package. Most of the work rests on finding the last '/', while the two target functions split
 * paths into segments and join them again. resolve_target() leads from a directory and a target to
 * a part name, and relative_target() goes the other way. Functions that return a string_view hand
 * back a piece of their argument, so the caller's text must outlive the result.
 */
#include "core/package/part_names.hpp"

#include <vector>

namespace core::document::opc {
namespace {

std::vector<std::string_view> segments(std::string_view path) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // The bound includes path.size(), and the last round sets start one past it, which ends the
    // loop. Empty segments are skipped, so "a//b/" gives "a" and "b".
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            out.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string join(const std::vector<std::string_view>& parts) {
    std::string out;
    for (auto part : parts) {
        if (!out.empty())
            out += '/';
        out += part;
    }
    return out;
}

} // namespace

std::string relationships_path(std::string_view part) {
    if (part.empty())
        return "_rels/.rels";
    auto slash = part.rfind('/');
    if (slash == std::string_view::npos)
        return "_rels/" + std::string(part) + ".rels";
    return std::string(part.substr(0, slash)) + "/_rels/" + std::string(part.substr(slash + 1)) + ".rels";
}

std::optional<std::string> source_of_relationships(std::string_view rels_part) {
    auto slash = rels_part.rfind('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    auto folder = rels_part.substr(0, slash);
    auto file = rels_part.substr(slash + 1);
    if (!file.ends_with(".rels"))
        return std::nullopt;
    // 5 is the length of ".rels". "word/_rels/document.xml.rels" leaves the stem "document.xml"
    // and, below, the parent "word"; "_rels/.rels" leaves an empty stem, the package root.
    auto stem = file.substr(0, file.size() - 5);
    if (folder == "_rels")
        return std::string(stem);
    if (!folder.ends_with("/_rels"))
        return std::nullopt;
    auto parent = folder.substr(0, folder.size() - 6);
    if (parent.empty())
        return std::string(stem);
    return std::string(parent) + "/" + std::string(stem);
}

std::string_view directory(std::string_view part) {
    auto slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : part.substr(0, slash);
}

std::string_view kind_of(std::string_view type) {
    auto slash = type.rfind('/');
    return slash == std::string_view::npos ? type : type.substr(slash + 1);
}

std::string resolve_target(std::string_view dir, std::string_view target) {
    std::string joined;
    if (target.starts_with('/'))
        joined = target.substr(1);
    else if (!dir.empty())
        joined = std::string(dir) + "/" + std::string(target);
    else
        joined = target;
    std::vector<std::string_view> kept;
    for (auto segment : segments(joined)) {
        if (segment == ".")
            continue;
        if (segment == "..") {
            if (!kept.empty())
                kept.pop_back();
            continue;
        }
        kept.push_back(segment);
    }
    // The kept views point into `joined`, which must stay unchanged until join() has copied them.
    return join(kept);
}

std::string relative_target(std::string_view from_dir, std::string_view part) {
    auto from = segments(from_dir);
    auto to = segments(part);
    std::size_t common = 0;
    while (common < from.size() && common < to.size() && from[common] == to[common])
        ++common;
    // One ".." for each directory left after the shared start: from "ppt/slides" to
    // "ppt/media/a.png" shares "ppt", so one ".." precedes "media/a.png".
    std::vector<std::string_view> out(from.size() - common, "..");
    out.insert(out.end(), to.begin() + static_cast<std::ptrdiff_t>(common), to.end());
    return join(out);
}

std::string_view relative_to(std::string_view prefix, std::string_view name) {
    // The '/' check keeps the prefix "word" from matching "words/a.xml".
    if (name.size() > prefix.size() && name.starts_with(prefix) && name[prefix.size()] == '/')
        return name.substr(prefix.size() + 1);
    return name;
}

} // namespace core::document::opc
