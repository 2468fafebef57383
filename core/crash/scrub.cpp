// The scrubbing patterns, compiled once for the process and shared read-only.
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include <re2/re2.h>

#include "core/crash/crash_report.hpp"

namespace core::crash {

namespace {

struct Patterns {
    RE2 email;
    RE2 bearer;
    RE2 secret;
    RE2 jwt;
    RE2 opaque;

    Patterns()
        : email(R"([A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,})"),
          bearer(R"((?i)\bbearer\s+[A-Za-z0-9._~+/=-]+)"),
          // A key word alone, after "_" or "-" in a longer name, or capitalised
          // after a lower-case word (access_token, client-secret, refreshToken);
          // an optional quote after the key, and a value that may be quoted.
          secret(R"(\b((?:[A-Za-z0-9]+[_-])*(?:[a-z0-9]+(?:Token|Key|Secret|Password|Passwd|ApiKey|Authorization))"
                 R"(|(?i:token|key|secret|password|passwd|api[_-]?key|authorization))["']?)(\s*[=:]\s*))"
                 R"(("(?:[^"\\]|\\.)*"|'[^']*'|[^\s&,;]+))"),
          jwt(R"(\beyJ[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]*)"),
          opaque(R"(([A-Za-z0-9_-]{32,}))") {
        check(email, "email pattern");
        check(bearer, "bearer pattern");
        check(secret, "secret pattern");
        check(jwt, "jwt pattern");
        check(opaque, "opaque pattern");
    }

    static void check(const RE2& pattern, const char* what) {
        if (pattern.ok())
            return;
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
};

const Patterns& patterns() {
    static const Patterns compiled;
    return compiled;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty())
        return;
    std::string out;
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
        out.append(text, start, at - start);
        out.append(to);
        start = at + from.size();
    }
    out.append(text, start);
    text = std::move(out);
}

// A run of letters, digits, "_" and "-" with at least two of lower case,
// upper case and digits reads as a token; mangled symbol names ("_Z…") stay.
bool looks_opaque(std::string_view run) {
    if (run.starts_with("_Z"))
        return false;
    bool lower = false, upper = false, digit = false;
    for (char c : run) {
        lower |= c >= 'a' && c <= 'z';
        upper |= c >= 'A' && c <= 'Z';
        digit |= c >= '0' && c <= '9';
    }
    return int(lower) + int(upper) + int(digit) >= 2;
}

void redact_opaque(std::string& text, const RE2& pattern) {
    std::string out;
    re2::StringPiece rest(text);
    re2::StringPiece run;
    const char* copied = text.data();
    const char* end = text.data() + text.size();
    while (RE2::FindAndConsume(&rest, pattern, &run)) {
        const bool word_before = run.data() > text.data() && (std::isalnum(static_cast<unsigned char>(run.data()[-1])) ||
                                                               run.data()[-1] == '_' || run.data()[-1] == '-');
        if (word_before || !looks_opaque(std::string_view(run.data(), run.size())))
            continue;
        out.append(copied, static_cast<std::size_t>(run.data() - copied));
        out.append("[redacted]");
        copied = run.data() + run.size();
    }
    out.append(copied, static_cast<std::size_t>(end - copied));
    text = std::move(out);
}

} // namespace

std::string scrub(std::string_view input, const std::optional<std::filesystem::path>& home) {
    std::string text(input);
    if (home) {
        const std::string path = home->string();
        if (!path.empty() && path != "/") {
            replace_all(text, path, "~");
            std::string other = path;
            for (char& c : other)
                c = c == '/' ? '\\' : c == '\\' ? '/' : c;
            replace_all(text, other, "~");
        }
    }
    const Patterns& p = patterns();
    RE2::GlobalReplace(&text, p.bearer, "[redacted]");
    RE2::GlobalReplace(&text, p.jwt, "[redacted]");
    RE2::GlobalReplace(&text, p.secret, "\\1\\2[redacted]");
    redact_opaque(text, p.opaque);
    RE2::GlobalReplace(&text, p.email, "[email]");
    return text;
}

} // namespace core::crash
