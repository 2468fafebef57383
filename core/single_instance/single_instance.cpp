/*
 * Decides whether this process becomes the primary or passes its paths to the one that is. The
 * lock alone settles that: its holder opens a listener, publishes port and token in the endpoint
 * file and gets an Instance, while any other process rereads that file and sends its batches until
 * all are acknowledged or the time is up. The file only tells where the primary can be reached, so
 * it may be absent or left by an earlier holder for a moment, which the retries cover.
 */
#include "core/single_instance/single_instance.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <unistd.h>

#include "core/account/random_token.hpp"
#include "core/platform/platform.hpp"
#include "core/single_instance/loopback.hpp"
#include "core/single_instance/wire.hpp"

namespace core::single_instance {
namespace {

using namespace std::chrono_literals;
using platform::UniqueFd;

// Limits the steps of a single attempt. The overall timeout is looked at only between attempts, so
// a hand-over can end somewhat later than that timeout.
constexpr auto connection_limit = 2s;
constexpr auto retry_pause = 50ms;

// The text goes to a temporary file in the same directory, which is then renamed over the target:
// a reader finds the old endpoint or the new one, never half of one.
Result<void> write_endpoint(const path& dir, const Endpoint& endpoint) {
    std::string temp = (dir / "instance.endpoint.XXXXXX").string();
    UniqueFd fd(::mkstemp(temp.data()));
    if (!fd)
        return fail(CoreError::io_errno(dir));
    const std::string text = endpoint_json(endpoint);
    std::size_t done = 0;
    while (done < text.size()) {
        // write() may take fewer bytes than offered: if 50 of 80 are written, the next call starts
        // at offset 50 with 30 left.
        const ssize_t wrote = ::write(fd.get(), text.data() + done, text.size() - done);
        if (wrote <= 0) {
            // Built before unlink(), which may overwrite errno.
            CoreError error = CoreError::io_errno(temp);
            ::unlink(temp.c_str());
            return fail(std::move(error));
        }
        done += static_cast<std::size_t>(wrote);
    }
    fd.reset();
    const path target = dir / "instance.endpoint";
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        CoreError error = CoreError::io_errno(target);
        ::unlink(temp.c_str());
        return fail(std::move(error));
    }
    return {};
}

// dump() throws on text that is not UTF-8, and a file name may hold such bytes, so a trial run
// finds out.
bool writable_as_json(const std::string& text) {
    try {
        static_cast<void>(nlohmann::json(text).dump());
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

// Batches of at most 64, so the primary's cap never drops a path after "ok".
std::vector<std::vector<std::string>> batches_of(std::span<const path> paths) {
    // Starts with one empty batch, so a claim without paths still sends a message and needs the
    // primary's "ok". 130 paths give batches of 64, 64 and 2.
    std::vector<std::vector<std::string>> batches(1);
    for (const path& item : paths) {
        std::string text = item.string();
        if (!writable_as_json(text))
            continue;
        if (batches.back().size() == max_paths)
            batches.emplace_back();
        batches.back().push_back(std::move(text));
    }
    return batches;
}

Result<void> send_batch(const Endpoint& endpoint, std::vector<std::string> batch) {
    UniqueFd connection = TRY(loopback::connect(endpoint.port, connection_limit));
    TRY(loopback::set_timeouts(connection.get(), connection_limit));
    // The shutdown that follows marks the end of the message. The primary reads until then, so
    // without it both sides would wait for each other until a timeout.
    TRY(loopback::write_all(connection.get(), message_json({endpoint.token, std::move(batch)})));
    ::shutdown(connection.get(), SHUT_WR);
    const std::string reply = TRY(loopback::read_to_end(connection.get(), 2));
    if (reply != "ok")
        return fail(handover_failure());
    return {};
}

// An unreadable or malformed file counts as no endpoint yet, because the primary takes the lock
// before it writes the file.
std::optional<Endpoint> read_endpoint(const path& dir) {
    std::ifstream in(dir / "instance.endpoint", std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    auto endpoint = parse_endpoint(text);
    if (!endpoint)
        return std::nullopt;
    return *endpoint;
}

Result<Claim> hand_over(const path& dir, std::chrono::milliseconds timeout, std::span<const path> paths) {
    const auto start = std::chrono::steady_clock::now();
    const auto batches = batches_of(paths);
    // Kept across attempts, so acknowledged batches are not sent again: if the first succeeds and
    // the second fails, the retry starts with the second.
    std::size_t next = 0;
    while (true) {
        // Read anew in each round, since a new primary publishes another port and token.
        if (auto endpoint = read_endpoint(dir)) {
            while (next < batches.size() && send_batch(*endpoint, batches[next]))
                ++next;
            if (next == batches.size())
                return Claim(Forwarded{});
        }
        // Tested after the attempt, so even a zero timeout allows one try.
        if (std::chrono::steady_clock::now() - start >= timeout)
            return fail(handover_failure());
        std::this_thread::sleep_for(retry_pause);
    }
}

} // namespace

CoreError handover_failure() { return CoreError::service("the running instance did not accept the request"); }

bool is_handover_failure(const CoreError& error) { return error == handover_failure(); }

namespace {
// is_claimed_failure knows these errors by this prefix, so both functions must keep using the same
// constant.
constexpr std::string_view claimed_prefix = "the single-instance service could not start: ";
}

CoreError claimed_failure(const CoreError& cause) { return CoreError::service(std::string(claimed_prefix) + cause.text()); }

bool is_claimed_failure(const CoreError& error) {
    return error.kind() == ErrorKind::Service && error.as_text() && error.as_text()->starts_with(claimed_prefix);
}

Result<Claim> SingleInstance::claim(std::span<const path> paths) const {
    if (auto made = platform::create_private_dirs(dir); !made)
        return fail(CoreError::io(dir, made.error().source().value_or(std::error_code())));
    const path lock_path = dir / "instance.lock";
    UniqueFd lock(::open(lock_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    if (!lock)
        return fail(CoreError::io_errno(lock_path));
    std::error_code lock_error;
    // Errors up to and including a failed lock attempt are returned plain; those after the lock is
    // taken go through claimed_failure, which is how callers tell them apart.
    switch (platform::try_lock_exclusive(lock.get(), lock_error)) {
    case platform::LockOutcome::HeldElsewhere:
        return hand_over(dir, timeout, paths);
    case platform::LockOutcome::Failed:
        return fail(CoreError::io(lock_path, lock_error));
    case platform::LockOutcome::Taken:
        break;
    }
    // The listener comes first because the endpoint file needs its port. An early return from here
    // on destroys `lock`, which lets another process become primary.
    auto listener = loopback::listen_any_port();
    if (!listener)
        return fail(claimed_failure(listener.error()));
    std::string token = account::random_token(32);
    if (auto written = write_endpoint(dir, {listener->port, token}); !written)
        return fail(claimed_failure(written.error()));
    return Claim(Instance(std::move(lock), std::move(listener->fd), listener->port, std::move(token)));
}

} // namespace core::single_instance
