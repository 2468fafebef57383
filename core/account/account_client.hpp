// The one client of the service: Connect-protocol remote procedures with JSON
// bodies, signed-in calls that refresh the tokens when due, and server streams.
// Requests that carry a password, a code or a token go only over https (http
// to a loopback host is allowed) and never follow a redirect to another origin.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/account/refresh_gate.hpp"
#include "core/assist/assist.hpp"
#include "core/account/replies.hpp"
#include "core/account/session.hpp"
#include "core/config/account_settings.hpp"
#include "core/connect_stream/connect_stream.hpp"
#include "core/error/core_error.hpp"
#include "core/http/http_client.hpp"
#include "core/job/job_context.hpp"
#include "core/papers/papers.hpp"
#include "core/runtime/runtime.hpp"
#include "core/wire/record.hpp"

namespace core::account {

using runtime::Task;
// A request message; objects go out compact, keys in ascending byte order.
using Message = nlohmann::json;

// Reply caps, checked as the bytes arrive: a unary reply (sign-in, profile,
// devices, papers, the assistant's status) past 4 MiB is refused, a reply of
// the fire-and-forget calls (GetAd, TrackImpression, ReportAd, ReportCrash)
// or a refused stream's error body past 64 KiB, and a stream read whole by
// stream() or the writing assistant's stream past 16 MiB. Each fails with
// http::body_cap_error.
inline constexpr std::size_t max_unary_reply = std::size_t{4} << 20;
inline constexpr std::size_t max_service_reply = std::size_t{64} << 10;
inline constexpr std::size_t max_stream_reply = std::size_t{16} << 20;

// The service's error code and message as CoreError, the message quoted as
// http::quoted_reply cuts it.
CoreError rpc_error(std::string_view code, std::string message);
// `address` with every "{locale}" replaced by `locale`.
std::string locale_url(std::string_view address, std::string_view locale);
// Seconds since 1970 by the system clock; 0 for a clock set before 1970.
std::uint64_t unix_now();
// True when the session's expiry is known and more than an hour after `now`.
bool token_fresh(const Session& session, std::uint64_t now);

// What a stream reader does after a chunk.
enum class Flow : std::uint8_t { Continue, Stop };
// Gets each chunk of an open stream's body, on the HTTP client's thread.
using ChunkSink = std::function<Result<Flow>(std::span<const std::byte> chunk)>;

struct StreamOpened {
    std::uint16_t status = 0;
    // Set when the service refused the stream (a status outside 2xx); its
    // message is "HTTP <status>" when the body gave none.
    std::optional<connect_stream::ConnectError> refusal;
};

struct Profile {
    Details details;
    Usage usage;
};

class AccountClient {
public:
    // Trailing "/" of the base URL are dropped; `timeout` covers each whole
    // request. Calls of this client (and its copies) share `gate`, or a gate
    // of their own when none is given.
    static Result<AccountClient> create(std::string_view api_base_url, std::chrono::seconds timeout,
                                        std::shared_ptr<RefreshGate> gate = nullptr);

    // From the [account] settings: api_base_url and timeout_secs.
    static Result<AccountClient> from_settings(const config::AccountSettings& settings,
                                               std::shared_ptr<RefreshGate> gate = nullptr);

    const std::string& base_url() const { return m_base_url; }

    // One request, one reply: the 2xx body as a JSON tree, or the service's
    // error mapped by rpc_error(), or CoreError::Network.
    Task<Result<wire::Value>> call_value(std::string path, Message request, std::optional<std::string> bearer) const;
    template <wire::Record T>
    Task<Result<T>> call(std::string path, Message request, std::optional<std::string> bearer = std::nullopt) const;

    // The refresh procedure; `session` is not changed.
    Task<Result<Session>> refresh(const Session& session) const;

    // Runs `operation(access_token)` (returning Task<Result<T>>) for the
    // signed-in user: refreshes first unless the token is fresh, and refreshes
    // and tries once more when the service answers "unauthenticated".
    // `session` holds the newest tokens afterwards, whatever the result.
    template <typename T, typename Operation>
    Task<Result<T>> with_session(Session& session, std::uint64_t now, Operation operation) const;
    template <wire::Record T>
    Task<Result<T>> authorized(Session& session, std::string path, Message request, std::uint64_t now) const;

    // Sends a stream request; a 2xx body goes to `sink` chunk by chunk until
    // it ends or the sink says Stop, and the call returns after that. A stream
    // has no overall deadline: the client's timeout limits connecting and each
    // silence between bytes. A set `cancel` stops the transfer (Cancelled).
    Task<Result<StreamOpened>> open_stream(std::string path, std::string token, Message request, ChunkSink sink,
                                           const CancelToken* cancel = nullptr) const;
    // The stream's messages up to its end-of-stream message.
    Task<Result<std::vector<wire::Value>>> stream(std::string path, std::string token, Message request) const;
    Task<Result<std::vector<wire::Value>>> authorized_stream(Session& session, std::string path, Message request,
                                                             std::uint64_t now) const;

    // Operations of the catalogue.
    Task<Result<Profile>> profile(Session& session, std::uint64_t now) const;
    // The request names this computer ("currentDeviceId", sent also when empty).
    Task<Result<DeviceList>> devices(Session& session, std::string current_device_id, std::uint64_t now) const;
    Task<Result<Ack>> remove_device(Session& session, std::string device_id, std::uint64_t now) const;
    // An empty password sends an empty object.
    Task<Result<DeletionOutcome>> delete_account(Session& session, std::string password, std::uint64_t now) const;
    Task<Result<Usage>> paper_usage(Session& session, std::uint64_t now) const;
    Task<Result<bool>> report_crash(Message request, std::optional<std::string> bearer) const;
    Task<Result<std::string>> report_ad(Message request) const;
    // GetAd and TrackImpression, never with a token; an ad reply past 64 KiB
    // is refused, so no creative can bring megabytes of text.
    Task<Result<AdInfo>> get_ad(Message request) const;
    Task<Result<Ack>> track_impression(Message request) const;
    // The writing assistant's status for the signed-in user.
    Task<Result<assist::Status>> assist_status(Session& session, std::uint64_t now) const;
    // One signed-in write: refreshes when due, and once more when the service
    // rejects the session before it started. `callback` gets the events as
    // they arrive, on a thread of the HTTP client.
    Task<Result<assist::WriteOutcome>> assist_write(Session& session, assist::WriteRequest request,
                                                    CancelToken cancel, assist::WriteCallback callback) const;
    // One attempt with the session as it is.
    Task<Result<assist::Attempt>> write_once(const Session& session, const assist::WriteRequest& request,
                                             const CancelToken& cancel, const assist::WriteCallback& callback) const;

    // The documents service.
    Task<Result<papers::GenerateOutcome>> generate_paper(Session& session, papers::PaperRequest request,
                                                         std::uint64_t now) const;
    Task<Result<papers::TaskState>> paper_task(Session& session, std::string task_id, std::uint64_t now) const;
    Task<Result<papers::History>> paper_history(Session& session, std::int64_t page, std::uint32_t per_page,
                                                std::uint64_t now) const;
    // The id that was deleted; the reply must be JSON, whatever it says.
    Task<Result<std::int64_t>> delete_paper(Session& session, std::int64_t id, std::uint64_t now) const;
    // Decoded as it arrives; at most papers::max_download_bytes.
    Task<Result<papers::PaperDownload>> download_paper(Session& session, std::string task_id,
                                                       papers::PaperFormat format, std::uint64_t now) const;
    // A picture by a plain GET, without a token: the body's bytes, at most
    // `max_bytes` of them (a longer body fails with CoreError::Service). Only
    // https, or http to a loopback host, on every hop; up to 10 redirects, to
    // any host.
    Task<Result<std::string>> avatar(std::string url, std::size_t max_bytes) const;
    // The same fetch for pictures whose address need not be private (an ad's
    // creative): http or https on every hop, `held` chooses the avatar's rule.
    Task<Result<std::string>> picture(std::string url, std::size_t max_bytes, http::Secret held) const;

    // call_value with the reply's body refused past `max_reply` bytes
    // (CoreError::Service), for replies whose size the service does not bound.
    Task<Result<wire::Value>> capped_call(std::string path, Message request, std::optional<std::string> bearer,
                                          std::size_t max_reply) const;

private:
    AccountClient(http::Client http, std::string base_url, std::shared_ptr<RefreshGate> gate, http::Duration timeout)
        : m_http(std::move(http)), m_base_url(std::move(base_url)), m_gate(std::move(gate)), m_timeout(timeout) {}

    Task<Result<void>> refresh_in_place(Session& session) const;

    http::Client m_http;
    std::string m_base_url;
    std::shared_ptr<RefreshGate> m_gate;
    http::Duration m_timeout;
};

template <wire::Record T>
Task<Result<T>> AccountClient::call(std::string path, Message request, std::optional<std::string> bearer) const {
    Result<wire::Value> reply = co_await call_value(std::move(path), std::move(request), std::move(bearer));
    if (!reply)
        co_return fail(std::move(reply).error());
    co_return T::from_wire(*reply);
}

template <typename T, typename Operation>
Task<Result<T>> AccountClient::with_session(Session& session, std::uint64_t now, Operation operation) const {
    if (!token_fresh(session, now)) {
        Result<void> refreshed = co_await refresh_in_place(session);
        if (!refreshed)
            co_return fail(std::move(refreshed).error());
    }
    Result<T> first = co_await operation(std::string(session.token));
    if (first || !first.error().is(ErrorKind::Unauthenticated))
        co_return std::move(first);
    Result<void> refreshed = co_await refresh_in_place(session);
    if (!refreshed)
        co_return fail(std::move(refreshed).error());
    Result<T> second = co_await operation(std::string(session.token));
    co_return std::move(second);
}

template <wire::Record T>
Task<Result<T>> AccountClient::authorized(Session& session, std::string path, Message request,
                                          std::uint64_t now) const {
    auto attempt = [this, &path, &request](std::string token) { return call<T>(path, request, std::move(token)); };
    Result<T> result = co_await with_session<T>(session, now, attempt);
    co_return std::move(result);
}

} // namespace core::account
