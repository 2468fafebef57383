/*
 * Runs one HTTP exchange on a curl handle and turns the outcome into a Hop or an error.
 * perform_hop keeps a State on its stack, set_options gives curl its address, and the header, body
 * and progress callbacks fill it while curl_easy_perform runs. A callback that stops the transfer
 * leaves its reason in State::error, so perform_hop looks there before it looks at curl's code. A
 * redirect to follow is recognised when its headers end; its body is dropped and its target
 * address goes back to the caller.
 */
#include "core/http/transfer.hpp"

#include <algorithm>
#include <cstddef>
#include <span>

#include <fmt/format.h>

namespace core::http::detail {
namespace {

using Clock = std::chrono::steady_clock;

// Borrows the request and the options, so both must outlive the transfer.
struct State {
    const Request& request;
    const HopOptions& options;
    long status = 0;
    std::vector<Header> headers;
    bool head_done = false;
    // Decided when the headers end, before body bytes arrive, so on_body_bytes can rely on it.
    bool redirect_hop = false;
    std::string body;
    std::size_t body_bytes = 0; // of the final answer, kept or handed on
    std::optional<CoreError> error; // why a callback stopped the transfer
    // Starts at construction, so the wait before the first byte counts against read_timeout too.
    Clock::time_point last_activity = Clock::now();
    curl_off_t seen_down = 0;
    curl_off_t seen_up = 0;
};

// The result is a view into the argument's memory; on_header_line copies it because curl's buffer
// is valid only during the callback.
std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool has_header(const std::vector<Header>& headers, std::string_view name) {
    Response probe;
    probe.headers = headers;
    return probe.header(name).has_value();
}

// Starts afresh at each status line, so headers of an interim answer do not mix with those of the
// final one.
void start_block(State& state, std::string_view line) {
    state.headers.clear();
    state.head_done = false;
    state.status = 0;
    // "HTTP/1.1 200 OK" has its space at 8 and so needs 12 characters; the digits build 2, 20,
    // 200. A shorter line leaves the status at 0.
    if (auto space = line.find(' '); space != std::string_view::npos && line.size() >= space + 4) {
        long status = 0;
        for (char c : line.substr(space + 1, 3))
            status = status * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
        state.status = status;
    }
}

// Runs at the blank line after a header block; interim (1xx) blocks are skipped.
bool finish_block(State& state) {
    if (state.status >= 100 && state.status < 200)
        return true;
    state.head_done = true;
    // A redirect status without a Location header counts as the final answer, since there is no
    // address to go on to.
    state.redirect_hop = state.options.follow && is_redirect_status(state.status) &&
                         has_header(state.headers, "Location");
    if (state.redirect_hop || !state.request.on_head)
        return true;
    auto verdict = state.request.on_head(static_cast<std::uint16_t>(state.status), state.headers);
    if (!verdict) {
        state.error = std::move(verdict).error();
        return false;
    }
    return true;
}

size_t on_header_line(char* data, size_t size, size_t count, void* user) {
    auto& state = *static_cast<State*>(user);
    const size_t length = size * count;
    std::string_view line(data, length);
    state.last_activity = Clock::now();
    if (line.starts_with("HTTP/")) {
        start_block(state, line);
    } else if (trim(line).empty()) {
        // Returning a count other than the one delivered makes curl abort the transfer.
        if (!finish_block(state))
            return 0;
    } else if ((line.front() == ' ' || line.front() == '\t') && !state.headers.empty()) {
        // A folded line continues the value before it: "a" followed by a line " b" becomes "a b".
        state.headers.back().value += ' ';
        state.headers.back().value += trim(line);
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        state.headers.push_back({std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1)))});
    }
    return length;
}

size_t on_body_bytes(char* data, size_t size, size_t count, void* user) {
    auto& state = *static_cast<State*>(user);
    const size_t length = size * count;
    state.last_activity = Clock::now();
    // The full length is reported so that curl carries on; these bytes count towards no cap.
    if (state.redirect_hop)
        return length;
    // Checked before the bytes are kept, so a long body never sits in memory.
    const std::optional<std::size_t> cap =
        state.request.max_body || state.request.on_body ? state.request.max_body : default_max_body;
    // body_bytes never passes the cap, so the subtraction cannot wrap, while adding length to it
    // could. With a cap of 10 and 8 bytes taken, 2 more pass and 3 are refused.
    if (cap && length > *cap - state.body_bytes) {
        state.error = body_cap_error(*cap);
        return 0;
    }
    state.body_bytes += length;
    if (!state.request.on_body) {
        state.body.append(data, length);
        return length;
    }
    auto verdict = state.request.on_body(std::as_bytes(std::span(data, length)));
    if (!verdict) {
        state.error = std::move(verdict).error();
        return 0;
    }
    return length;
}

// curl calls this even while no data moves, which lets a cancel or read_timeout end a stalled
// transfer. A nonzero result aborts it.
int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    auto& state = *static_cast<State*>(user);
    if (state.request.cancel && state.request.cancel->is_cancelled()) {
        state.error = CoreError::cancelled();
        return 1;
    }
    const auto now = Clock::now();
    // Bytes sent count as activity too, so a long upload that keeps moving does not run into
    // read_timeout.
    if (down != state.seen_down || up != state.seen_up) {
        state.seen_down = down;
        state.seen_up = up;
        state.last_activity = now;
    }
    if (state.options.read_timeout && now - state.last_activity > *state.options.read_timeout) {
        state.error = CoreError::network(
            fmt::format("no data received for {} ms", state.options.read_timeout->count()));
        return 1;
    }
    return 0;
}

// The upper bound keeps the value within a long on platforms where that has 32 bits.
long millis(Duration duration) {
    // Zero would mean "no limit" to curl; a zero limit here means fail at once.
    return std::max<long>(1, static_cast<long>(std::min<Duration::rep>(duration.count(), 0x7fffffff)));
}

std::string header_line(const Header& header) {
    // "Name;" is curl's way of sending a header with an empty value.
    return header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
}

// The caller must keep the returned list until the transfer ends, because curl stores only the
// pointer. The same goes for state, error_text and the request's body.
Result<CurlList> set_options(CURL* curl, State& state, std::string& error_text) {
    const HopOptions& options = state.options;
    const Request& request = state.request;
    curl_easy_setopt(curl, CURLOPT_URL, options.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text.data());
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &on_header_line);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &on_body_bytes);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    // curl leaves the progress callback uncalled unless this is switched off.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
    if (options.timeout)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, millis(*options.timeout));
    if (options.connect_timeout)
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, millis(*options.connect_timeout));

    if (options.method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (options.method == "GET" && request.body.empty()) {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        // POSTFIELDS alone would make the request a POST; CUSTOMREQUEST replaces just the verb. A
        // GET with a body takes this path too.
        if (options.method != "POST")
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, options.method.c_str());
        if (options.method == "POST" || !request.body.empty()) {
            // With the size given, curl does not measure the body as a C string, so zero bytes in
            // it are sent as well.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        }
    }

    CurlList list;
    const auto append = [&list](const std::string& line) {
        curl_slist* grown = curl_slist_append(list.get(), line.c_str());
        if (grown == nullptr)
            return false;
        // Appending to a non-empty list returns the same head, so ownership is let go first; reset
        // alone would free the list just grown. When appending fails, the old list is still owned
        // and gets freed.
        static_cast<void>(list.release());
        list.reset(grown);
        return true;
    };
    bool ok = true;
    for (const Header& header : *options.headers)
        ok = ok && append(header_line(header));
    // Otherwise curl waits for "100 Continue" before sending a larger body.
    if (!has_header(*options.headers, "Expect"))
        ok = ok && append("Expect:");
    if (!ok)
        return fail(CoreError::network("out of memory"));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list.get());
    return list;
}

} // namespace

bool is_redirect_status(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

Result<Hop> perform_hop(CURL* curl, const Request& request, const HopOptions& options) {
    State state{request, options};
    std::string error_text(CURL_ERROR_SIZE + 1, '\0');
    CurlList headers = TRY(set_options(curl, state, error_text));
    const CURLcode code = curl_easy_perform(curl);
    // error_text ends with this function while the handle lives on, so curl must not keep its
    // address.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    // After a callback's stop, curl's own code would only say that writing failed or a callback
    // aborted.
    if (state.error)
        return fail(std::move(*state.error));
    if (code != CURLE_OK) {
        std::string detail(error_text.c_str());
        std::string text = curl_easy_strerror(code);
        if (!detail.empty() && detail != text)
            text += ": " + detail;
        return fail(network_error(text));
    }

    Hop hop;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    hop.response.status = static_cast<std::uint16_t>(status);
    hop.response.headers = std::move(state.headers);
    hop.response.body = std::move(state.body);
    hop.response.url = options.url;
    if (state.redirect_hop) {
        char* target = nullptr;
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &target);
        if (target != nullptr)
            hop.location = target;
        else
            return fail(CoreError::network("the redirect target is not a valid URL"));
    }
    return hop;
}

} // namespace core::http::detail
