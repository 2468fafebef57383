/*
 * Turns "2024-05-17T08:30" into "17.05.2024" and returns text of any other shape unchanged.
 */
#include "app/widgets/dates.hpp"

#include <array>

namespace app::widgets {
namespace {

bool continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

} // namespace

std::string format_date(std::string_view timestamp) {
    constexpr std::size_t date_length = 10;
    std::string_view date = timestamp;
    // Cuts off the time only at a character boundary, so a multi-byte character is never split.
    if (timestamp.size() > date_length && !continuation(timestamp[date_length]))
        date = timestamp.substr(0, date_length);
    std::array<std::string_view, 3> pieces;
    std::size_t count = 0;
    for (std::size_t start = 0;;) {
        const std::size_t dash = date.find('-', start);
        // A fourth piece means that this is no plain date. The pieces are only counted, not
        // checked for digits.
        if (count == pieces.size())
            return std::string(timestamp);
        pieces[count++] = date.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start);
        if (dash == std::string_view::npos)
            break;
        start = dash + 1;
    }
    if (count != pieces.size())
        return std::string(timestamp);
    std::string out;
    out.reserve(date.size());
    out.append(pieces[2]).append(".").append(pieces[1]).append(".").append(pieces[0]);
    return out;
}

} // namespace app::widgets
