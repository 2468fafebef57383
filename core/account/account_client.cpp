/*
 * Sends JSON requests to the account service over HTTP and turns its replies into typed results or
 * CoreErrors. Unary requests are posted by capped_call, which puts a size cap on the reply, and
 * read_unary_reply sorts a success from a service error. Streamed requests go through open_stream,
 * whose callbacks and awaiting coroutine share one StreamState: the head sets the status, and that
 * status decides whether the body bytes reach the caller's sink or are kept as a refusal. Methods
 * that take a Session by reference may have it renewed through the client's refresh gate. Pictures
 * are fetched separately, as plain bytes with their own cap.
 */
#include "core/account/account_client.hpp"

#include <limits>

#include <fmt/format.h>

namespace core::account {
namespace {

constexpr std::string_view refresh_path = "ravilo.auth.v1.AuthService/Refresh";
constexpr std::string_view auth_service = "ravilo.auth.v1.AuthService/";

// Indent -1 puts the JSON on one line. The replace handler swaps invalid UTF-8 for the replacement
// character, where the default handler would throw.
std::string compact(const Message& message) {
    return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Both ends count: 200 and 299 succeed, 199 and 300 do not. A status of 0, the value held before a
// response head arrives, counts as a failure.
bool is_success(std::uint16_t status) { return status >= 200 && status <= 299; }

std::string status_text(std::uint16_t status) { return fmt::format("HTTP {}", status); }

// Sign-in procedures carry passwords, codes and refresh tokens in their body.
http::Secret secrecy(std::string_view path, const std::optional<std::string>& bearer) {
    // A refresh is sent without a bearer, so the path test is what marks it secret; any call with
    // a bearer is secret whatever its path.
    return bearer || path.starts_with(auth_service) ? http::Secret::Yes : http::Secret::No;
}

// A body that is no valid ErrorBody, such as a proxy's HTML page, is not a failure of its own: the
// error keeps its defaults and the message falls back to the status. An empty reply with status
// 502 thus reads "HTTP 502".
Result<wire::Value> read_unary_reply(const http::Response& response) {
    const std::string body = wire::valid_utf8(response.body);
    if (is_success(response.status))
        return wire::parse(body);
    ErrorBody error;
    if (auto parsed = wire::decode<ErrorBody>(body))
        error = std::move(*parsed);
    if (error.message.empty())
        error.message = status_text(response.status);
    return fail(rpc_error(error.code, std::move(error.message)));
}

// Works like read_unary_reply but keeps the refusal as a ConnectError, so the caller of
// open_stream can inspect it before it becomes a CoreError. The fallback text is filled in before
// quoting, so both kinds of message pass through http::quoted_reply.
connect_stream::ConnectError read_refusal(std::uint16_t status, std::string_view body) {
    connect_stream::ConnectError refusal;
    if (auto parsed = wire::decode<connect_stream::ConnectError>(wire::valid_utf8(body)))
        refusal = std::move(*parsed);
    if (refusal.message.empty())
        refusal.message = status_text(status);
    refusal.message = http::quoted_reply(refusal.message);
    return refusal;
}

// What an open stream's callbacks share with the call that awaits them.
struct StreamState {
    ChunkSink sink;
    // Set by on_head and read by on_body and, after the transfer, by open_stream.
    std::uint16_t status = 0;
    // Filled only under a non-success status; successful chunks go to the sink.
    std::string refusal_body;
    // Tells a transfer ended by the sink's own request from one that failed, since both come back
    // from the HTTP client as an error.
    bool stopped = false;
};

// Both callbacks hold the shared state by value, so it lives as long as the request does, even if
// the awaiting coroutine is gone.
http::Request stream_request(const std::string& url, const std::string& token, const Message& request,
                             const std::shared_ptr<StreamState>& state) {
    http::Request http_request;
    http_request.method = "POST";
    http_request.url = url;
    http_request.headers = {{"Connect-Protocol-Version", "1"},
                            {"Content-Type", "application/connect+json"},
                            {"Authorization", "Bearer " + token}};
    const std::vector<std::byte> frame = connect_stream::envelope(request);
    // The frame is binary and can contain zero bytes, so its length is passed explicitly.
    http_request.body.assign(reinterpret_cast<const char*>(frame.data()), frame.size());
    http_request.secret = http::Secret::Yes;
    // Streamed to the sink, which bounds what it keeps; a refusal's body is
    // held to max_service_reply here.
    http_request.on_head = [state](std::uint16_t status, const std::vector<http::Header>&) -> Result<void> {
        state->status = status;
        return {};
    };
    http_request.on_body = [state](std::span<const std::byte> chunk) -> Result<void> {
        if (!is_success(state->status)) {
            // The kept body never exceeds the cap, so the subtraction cannot wrap. A chunk that
            // exactly fills the remaining room is still accepted.
            if (chunk.size() > max_service_reply - state->refusal_body.size())
                return fail(http::body_cap_error(max_service_reply));
            state->refusal_body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
            return {};
        }
        // An error from the sink leaves here with `stopped` still false, so open_stream reports
        // it, unlike a Flow::Stop.
        const Flow flow = TRY(state->sink(chunk));
        if (flow == Flow::Stop) {
            // Must be set before the failure is returned, because open_stream checks it to decide
            // whether the error is real.
            state->stopped = true;
            return fail(CoreError::cancelled()); // stops the transfer; not reported
        }
        return {};
    };
    return http_request;
}

} // namespace

// The message is text from the service, so it is passed through http::quoted_reply before it
// enters a CoreError.
CoreError rpc_error(std::string_view code, std::string message) {
    return CoreError::from_service_code(code, http::quoted_reply(message));
}

// Replaces each "{locale}" in the address; without one, the address comes back unchanged. With
// "a/{locale}/b" and "hu", the first pass appends "a/" and "hu" and moves `at` to 10, and the
// second finds nothing and appends "/b".
std::string locale_url(std::string_view address, std::string_view locale) {
    constexpr std::string_view placeholder = "{locale}";
    std::string out;
    for (std::size_t at = 0;;) {
        const std::size_t next = address.find(placeholder, at);
        // When nothing more is found, `next` is npos and the length is huge; substr cuts it to
        // what is left, which gives the tail.
        out.append(address.substr(at, next - at));
        if (next == std::string_view::npos)
            return out;
        out.append(locale);
        at = next + placeholder.size();
    }
}

std::uint64_t unix_now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    // A clock set before 1970 gives a negative count, which would become an enormous number if
    // cast; it is reported as 0.
    return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

// A token counts as fresh only if it outlives the next hour. With now = 1000 the limit is 4600, so
// an expiry of 4600 is stale and 4601 is fresh. A session with no expiry is never fresh.
bool token_fresh(const Session& session, std::uint64_t now) {
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // Clamped because now + 3600 would wrap to a small number near the top of the range and make
    // an old token look fresh.
    const std::uint64_t limit = now > max - 3600 ? max : now + 3600;
    return session.expires_at && *session.expires_at > limit;
}

Result<AccountClient> AccountClient::create(std::string_view api_base_url, std::chrono::seconds timeout,
                                            std::shared_ptr<RefreshGate> gate) {
    auto http = http::builder(http::RedirectPolicy::limited(10))
                    .timeout(std::chrono::duration_cast<http::Duration>(timeout))
                    .build();
    if (!http)
        return fail(std::move(http).error());
    // Paths are joined with a "/" of their own, so "host/api//" is cut to "host/api" to avoid
    // doubled slashes.
    while (api_base_url.ends_with('/'))
        api_base_url.remove_suffix(1);
    // refresh_in_place dereferences the gate without a check, so a client must have one. Clients
    // given the same gate share it; a null argument gets a private one.
    if (!gate)
        gate = std::make_shared<RefreshGate>();
    return AccountClient(std::move(*http), std::string(api_base_url), std::move(gate),
                         std::chrono::duration_cast<http::Duration>(timeout));
}

Result<AccountClient> AccountClient::from_settings(const config::AccountSettings& settings,
                                                   std::shared_ptr<RefreshGate> gate) {
    // The setting is unsigned and may exceed what http::Duration can hold. Capping it at the
    // longest whole number of seconds keeps both the signed cast here and the conversion in
    // create() in range.
    const std::uint64_t longest = std::chrono::duration_cast<std::chrono::seconds>(http::Duration::max()).count();
    const auto timeout = std::chrono::seconds(static_cast<std::int64_t>(std::min(settings.timeout_secs, longest)));
    return create(settings.api_base_url, timeout, std::move(gate));
}

Task<Result<wire::Value>> AccountClient::call_value(std::string path, Message request,
                                                    std::optional<std::string> bearer) const {
    co_return co_await capped_call(std::move(path), std::move(request), std::move(bearer), max_unary_reply);
}

// Arguments are taken by value because the coroutine suspends while sending, and references to a
// caller's temporaries could dangle by then. Transport failures are passed on unchanged; a
// non-success status becomes a service error in read_unary_reply.
Task<Result<wire::Value>> AccountClient::capped_call(std::string path, Message request, std::optional<std::string> bearer,
                                                     std::size_t max_reply) const {
    http::Request http_request;
    http_request.method = "POST";
    http_request.url = m_base_url + "/" + path;
    http_request.headers = {{"Connect-Protocol-Version", "1"}, {"Content-Type", "application/json"}};
    if (bearer)
        http_request.headers.push_back({"Authorization", "Bearer " + *bearer});
    http_request.body = compact(request);
    http_request.secret = secrecy(path, bearer);
    http_request.max_body = max_reply;
    request = nullptr; // the request is not kept while waiting
    Result<http::Response> response = co_await m_http.send_async(std::move(http_request));
    if (!response)
        co_return fail(std::move(response).error());
    co_return read_unary_reply(*response);
}

// Leaves the given session untouched and builds a new one from it and the reply. The request
// carries the refresh token in its body and no bearer.
Task<Result<Session>> AccountClient::refresh(const Session& session) const {
    Message request = {{"refreshToken", session.refresh_token}};
    Result<RefreshResponse> reply = co_await call<RefreshResponse>(std::string(refresh_path), std::move(request));
    if (!reply)
        co_return fail(std::move(reply).error());
    co_return Session::refreshed(session, std::move(*reply));
}

Task<Result<void>> AccountClient::refresh_in_place(Session& session) const {
    // Goes through the gate instead of calling refresh() directly, so clients that share a gate
    // renew their sessions by way of the same object.
    Result<void> refreshed = co_await m_gate->refresh(*this, session);
    co_return refreshed;
}

// Fails only when the transfer itself fails. A service refusal is a successful result with
// `refusal` set, and a stop asked for by the sink is a normal end.
Task<Result<StreamOpened>> AccountClient::open_stream(std::string path, std::string token, Message request,
                                                      ChunkSink sink, const CancelToken* cancel) const {
    auto state = std::make_shared<StreamState>();
    state->sink = std::move(sink);
    http::Request http_request = stream_request(m_base_url + "/" + path, token, request, state);
    http_request.idle_timeout = m_timeout;
    // The token is borrowed, not owned, so it must stay alive until this call has finished.
    http_request.cancel = cancel;
    request = nullptr;
    Result<http::Response> response = co_await m_http.send_async(std::move(http_request));
    if (!response && !state->stopped)
        co_return fail(std::move(response).error());
    // The status comes from the shared state, not from `response`, which holds an error when the
    // sink stopped the transfer.
    StreamOpened opened{state->status, std::nullopt};
    if (!is_success(state->status))
        opened.refusal = read_refusal(state->status, state->refusal_body);
    co_return opened;
}

// Collects the whole stream in memory, up to max_stream_reply, and splits it into frames only
// after it has ended. A refusal, which open_stream returns as a value, becomes an error here.
Task<Result<std::vector<wire::Value>>> AccountClient::stream(std::string path, std::string token,
                                                             Message request) const {
    // Shared because the sink is moved into the stream's state while this coroutine still needs
    // the bytes afterwards.
    auto body = std::make_shared<std::vector<std::byte>>();
    ChunkSink collect = [body](std::span<const std::byte> chunk) -> Result<Flow> {
        // The buffer stays within the cap, so the subtraction cannot wrap.
        if (chunk.size() > max_stream_reply - body->size())
            return fail(http::body_cap_error(max_stream_reply));
        body->insert(body->end(), chunk.begin(), chunk.end());
        return Flow::Continue;
    };
    Result<StreamOpened> opened =
        co_await open_stream(std::move(path), std::move(token), std::move(request), std::move(collect));
    if (!opened)
        co_return fail(std::move(opened).error());
    if (opened->refusal)
        co_return fail(std::move(*opened->refusal).into_core());
    co_return connect_stream::frames(*body);
}

Task<Result<std::vector<wire::Value>>> AccountClient::authorized_stream(Session& session, std::string path,
                                                                        Message request, std::uint64_t now) const {
    // `path` and `request` are copied into each attempt, not moved, so that the lambda can be
    // called again with another token. The references stay valid because this frame waits for
    // with_session to finish.
    auto attempt = [this, &path, &request](std::string token) { return stream(path, std::move(token), request); };
    Result<std::vector<wire::Value>> result = co_await with_session<std::vector<wire::Value>>(session, now, attempt);
    co_return result;
}

// The two calls run one after the other on the same mutable session. Both must succeed; if the
// usage call fails, the details already fetched are dropped.
Task<Result<Profile>> AccountClient::profile(Session& session, std::uint64_t now) const {
    Result<Details> details = co_await authorized<Details>(session, "ravilo.auth.v1.AuthService/GetDetails",
                                                           Message::object(), now);
    if (!details)
        co_return fail(std::move(details).error());
    Result<Usage> usage = co_await paper_usage(session, now);
    if (!usage)
        co_return fail(std::move(usage).error());
    co_return Profile{std::move(*details), std::move(*usage)};
}

Task<Result<DeviceList>> AccountClient::devices(Session& session, std::string current_device_id,
                                                std::uint64_t now) const {
    Message request = {{"currentDeviceId", std::move(current_device_id)}};
    Result<DeviceList> list =
        co_await authorized<DeviceList>(session, "ravilo.billing.v1.BillingService/ListDevices", std::move(request), now);
    co_return list;
}

Task<Result<Ack>> AccountClient::remove_device(Session& session, std::string device_id, std::uint64_t now) const {
    Message request = {{"deviceId", std::move(device_id)}};
    Result<Ack> ack =
        co_await authorized<Ack>(session, "ravilo.billing.v1.BillingService/RemoveDevice", std::move(request), now);
    co_return ack;
}

Task<Result<DeletionOutcome>> AccountClient::delete_account(Session& session, std::string password,
                                                            std::uint64_t now) const {
    Message request = Message::object();
    // An empty password leaves the field out, so the request is {} and not {"password": ""}.
    if (!password.empty())
        request["password"] = std::move(password);
    Result<wire::Value> reply = co_await authorized<wire::Value>(session, "ravilo.auth.v1.AuthService/DeleteAccount",
                                                                 std::move(request), now);
    // The reply is handed over even when it is a failure, so classify_deletion decides what an
    // error means for the outcome.
    co_return classify_deletion(std::move(reply));
}

Task<Result<Usage>> AccountClient::paper_usage(Session& session, std::uint64_t now) const {
    Result<Usage> usage =
        co_await authorized<Usage>(session, "ravilo.documents.v1.DocumentsService/GetUsage", Message::object(), now);
    co_return usage;
}

// A false result means the service answered but did not accept the report; a failed call or an
// unreadable reply is an error instead. The bearer is optional, and giving one makes the request
// secret.
Task<Result<bool>> AccountClient::report_crash(Message request, std::optional<std::string> bearer) const {
    Result<wire::Value> value = co_await capped_call("ravilo.rovidiz.v1.RovidizService/ReportCrash",
                                                     std::move(request), std::move(bearer), max_service_reply);
    if (!value)
        co_return fail(std::move(value).error());
    Result<Accepted> reply = Accepted::from_wire(*value);
    if (!reply)
        co_return fail(std::move(reply).error());
    co_return reply->accepted;
}

// Sent with no bearer and outside the auth service, so secrecy() does not mark it secret. The same
// holds for get_ad and track_impression.
Task<Result<std::string>> AccountClient::report_ad(Message request) const {
    Result<wire::Value> value = co_await capped_call("ravilo.rovidiz.v1.RovidizService/ReportAd", std::move(request),
                                                     std::nullopt, max_service_reply);
    if (!value)
        co_return fail(std::move(value).error());
    Result<Reported> reply = Reported::from_wire(*value);
    if (!reply)
        co_return fail(std::move(reply).error());
    co_return std::move(reply->status);
}

Task<Result<AdInfo>> AccountClient::get_ad(Message request) const {
    Result<wire::Value> value = co_await capped_call("ravilo.rovidiz.v1.RovidizService/GetAd", std::move(request),
                                                     std::nullopt, max_service_reply);
    if (!value)
        co_return fail(std::move(value).error());
    co_return AdInfo::from_wire(*value);
}

Task<Result<Ack>> AccountClient::track_impression(Message request) const {
    Result<wire::Value> value = co_await capped_call("ravilo.rovidiz.v1.RovidizService/TrackImpression",
                                                     std::move(request), std::nullopt, max_service_reply);
    if (!value)
        co_return fail(std::move(value).error());
    co_return Ack::from_wire(*value);
}

Task<Result<std::string>> AccountClient::avatar(std::string url, std::size_t max_bytes) const {
    // It carries no token, so it may be served from anywhere, over https.
    Result<std::string> bytes = co_await picture(std::move(url), max_bytes, http::Secret::Address);
    co_return std::move(bytes);
}

Task<Result<std::string>> AccountClient::picture(std::string url, std::size_t max_bytes, http::Secret held) const {
    // Body and status are shared with the callbacks, which the request owns once it has been moved
    // into the client.
    auto body = std::make_shared<std::string>();
    auto status = std::make_shared<std::uint16_t>(0);
    http::Request http_request;
    http_request.url = std::move(url);
    // An avatar's address is held to the rules of a secret: it is the service's to choose.
    http_request.secret = held;
    // The status must be recorded before any body chunk comes, since on_body drops chunks while it
    // is still 0.
    http_request.on_head = [status](std::uint16_t code, const std::vector<http::Header>&) -> Result<void> {
        *status = code;
        return {};
    };
    // Held to `max_bytes` as it arrives; an error page is read past, not kept.
    http_request.on_body = [body, status, max_bytes](std::span<const std::byte> chunk) -> Result<void> {
        if (!is_success(*status))
            return {}; // an error page is not kept
        // With max_bytes = 100 and 80 bytes held, a chunk of 20 fits and one of 21 ends the
        // transfer with an error. The held size never passes the limit, so the subtraction cannot
        // wrap.
        if (chunk.size() > max_bytes - body->size())
            return fail(CoreError::service(fmt::format("the picture is larger than {} bytes", max_bytes)));
        body->append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
        return {};
    };
    Result<http::Response> response = co_await m_http.send_async(std::move(http_request));
    if (!response)
        co_return fail(std::move(response).error());
    // An error page ends as a normal transfer with its bytes dropped, so the status is checked
    // here; otherwise a 404 would come back as an empty picture.
    if (!is_success(response->status))
        co_return fail(CoreError::service(status_text(response->status)));
    co_return std::move(*body);
}

} // namespace core::account
