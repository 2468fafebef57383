#include "core/version/version.hpp"

#include <charconv>
#include <tuple>

#include "core/text/utf8.hpp"

namespace core {
namespace {

std::optional<std::uint64_t> number(std::string_view text) {
    std::uint64_t value = 0;
    // "07" is no number: a leading zero makes the piece an identifier.
    if (text.empty() || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool is_identifier(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'))
            return false;
    return true;
}

std::vector<std::string_view> split(std::string_view text, char at) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        std::size_t next = text.find(at, start);
        parts.push_back(text.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start));
        if (next == std::string_view::npos)
            return parts;
        start = next + 1;
    }
}

} // namespace

std::optional<Version> Version::parse(std::string_view text) {
    text = text::utf8::trim_white_space(text);
    if (text.starts_with('v'))
        text.remove_prefix(1);
    text = text.substr(0, text.find('+'));
    std::size_t dash = text.find('-');
    std::string_view core = text.substr(0, dash);
    auto numbers = split(core, '.');
    if (numbers.size() != 3)
        return std::nullopt;
    Version version;
    auto major = number(numbers[0]), minor = number(numbers[1]), patch = number(numbers[2]);
    if (!major || !minor || !patch)
        return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    if (dash != std::string_view::npos) {
        for (std::string_view id : split(text.substr(dash + 1), '.')) {
            if (!is_identifier(id))
                return std::nullopt;
            if (auto n = number(id))
                version.pre.emplace_back(*n);
            else
                version.pre.emplace_back(std::string(id));
        }
    }
    return version;
}

std::strong_ordering operator<=>(const Version& a, const Version& b) {
    if (auto c = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); c != 0)
        return c;
    if (a.pre.empty() || b.pre.empty())
        return a.pre.empty() <=> b.pre.empty(); // the release orders above
    for (std::size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
        const auto &x = a.pre[i], &y = b.pre[i];
        if (x.index() != y.index())
            return x.index() == 0 ? std::strong_ordering::less : std::strong_ordering::greater;
        auto c = x.index() == 0 ? std::get<0>(x) <=> std::get<0>(y) : std::get<1>(x).compare(std::get<1>(y)) <=> 0;
        if (c != 0)
            return c;
    }
    return a.pre.size() <=> b.pre.size();
}

} // namespace core
