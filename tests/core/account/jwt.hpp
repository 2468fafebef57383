// Unsigned test tokens: only the payload matters to the client.
#pragma once

#include <string>
#include <string_view>

namespace test_support {

inline std::string base64url(std::string_view bytes, std::string_view alphabet =
                                 "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") {
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (unsigned char c : bytes) {
        // Older bits fall off the top of the unsigned value, which does no harm: only the lowest
        // `count` bits, at most 13, are still to be written.
        bits = (bits << 8) | c;
        count += 8;
        while (count >= 6) {
            count -= 6;
            out += alphabet[(bits >> count) & 0x3F];
        }
    }
    // One to five bits left over are filled with zeros on the right, and no "=" is added: "A"
    // (0x41) gives "QQ".
    if (count > 0)
        out += alphabet[(bits << (6 - count)) & 0x3F];
    return out;
}

inline std::string token_with(std::string_view payload) { return "eyJhbGciOiJub25lIn0." + base64url(payload) + ".sig"; }

inline std::string token_expiring(unsigned long long exp) { return token_with("{\"exp\":" + std::to_string(exp) + "}"); }

} // namespace test_support
