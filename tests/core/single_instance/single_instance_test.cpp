/*
 * Tests the claim that makes a process either the primary instance or a sender that hands its
 * paths to the primary. A claim that gets the lock in the data folder yields an Instance, which
 * writes its port and token to instance.endpoint and then serves a loopback socket. A later claim
 * finds the lock held, reads that file and sends its paths with the token. Several tests play one
 * side by hand, holding the lock, writing the endpoint file or talking to the socket with raw
 * bytes. Lists arrive on the listener's thread and reach the test through a locked queue.
 */
#include "core/single_instance/single_instance.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>

#include <gtest/gtest.h>

#include "core/single_instance/wire.hpp"
#include "tests/support/temp_dir.hpp"

using namespace core;
using namespace core::single_instance;
using namespace std::chrono_literals;
using test_support::TempDir;

namespace {

// What the primary's listener thread delivers, collected for the test.
class Inbox {
public:
    std::function<void(std::vector<path>)> sink() {
        // The function holds a plain pointer to this Inbox, which therefore has to outlive the
        // last delivery.
        return [this](std::vector<path> paths) {
            std::lock_guard lock(m_mutex);
            m_lists.push_back(std::move(paths));
            m_ready.notify_all();
        };
    }
    std::optional<std::vector<path>> next(std::chrono::milliseconds limit = 5s) {
        std::unique_lock lock(m_mutex);
        // The condition is tested before waiting, so a list that came in earlier is returned at
        // once. An empty optional means nothing arrived in time; an empty list is a real delivery.
        if (!m_ready.wait_for(lock, limit, [this] { return !m_lists.empty(); }))
            return std::nullopt;
        auto first = std::move(m_lists.front());
        m_lists.pop_front();
        return first;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::vector<path>> m_lists;
};

std::string slurp(const path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sends raw bytes as a later instance would and returns whatever comes back.
std::string talk(std::uint16_t port, const std::string& bytes) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Makes recv give up after five seconds, so a listener that keeps the connection open without
    // answering cannot hang the test.
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    for (std::size_t done = 0; done < bytes.size();) {
        // send may take just part of the data, hence the loop. The listener may also close early,
        // and MSG_NOSIGNAL then gives an error return where SIGPIPE would end the whole test
        // program.
        const ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0)
            break;
        done += static_cast<std::size_t>(sent);
    }
    ::shutdown(fd, SHUT_WR);
    // Our sending side is shut by now, which tells the listener that the message is complete; the
    // reply can still come in. An empty result means no answer was received.
    std::string reply;
    char buffer[64];
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return reply;
}

struct SingleInstanceTest : testing::Test {
    TempDir temp;
    // Uses the path of temp, so it has to be declared after it.
    SingleInstance request{temp.path() / "data", 3s};
    Inbox inbox;

    // The primary, already serving; returns its port and token.
    Endpoint start_primary() {
        auto claim = request.claim({});
        EXPECT_TRUE(claim.has_value());
        Instance& instance = std::get<Instance>(*claim);
        // Port and token are copied out first, because serve takes the instance by move on the
        // next line.
        Endpoint endpoint{instance.port(), instance.token()};
        EXPECT_TRUE(Instance::serve(std::move(instance), inbox.sink()).has_value());
        return endpoint;
    }
};

TEST_F(SingleInstanceTest, FirstClaimIsPrimaryAndWritesTheEndpoint) {
    auto claim = request.claim({});
    ASSERT_TRUE(claim.has_value());
    ASSERT_TRUE(std::holds_alternative<Instance>(*claim));
    const Instance& instance = std::get<Instance>(*claim);
    EXPECT_TRUE(std::filesystem::exists(request.dir / "instance.lock"));
    EXPECT_EQ(instance.token().size(), 43u);
    // Compared as exact text: port before token, no spaces and no line end.
    EXPECT_EQ(slurp(request.dir / "instance.endpoint"),
              R"({"port":)" + std::to_string(instance.port()) + R"(,"token":")" + instance.token() + R"("})");
}

TEST_F(SingleInstanceTest, SecondClaimHandsItsPathsOver) {
    start_primary();
    // Not in alphabetical order and with one non-ASCII name, so sorting or mangling on the way
    // would show.
    const std::vector<path> paths = {"/docs/b.pdf", "/docs/a.djvu", "/docs/\xd0\xb6 c.docx"};
    auto second = request.claim(paths);
    ASSERT_TRUE(second.has_value()) << second.error().text();
    EXPECT_TRUE(std::holds_alternative<Forwarded>(*second));
    EXPECT_EQ(inbox.next(), paths);
}

TEST_F(SingleInstanceTest, ManyPathsGoInBatchesSoNoneIsDropped) {
    start_primary();
    std::vector<path> paths;
    for (int i = 0; i < 70; ++i)
        paths.push_back("/docs/" + std::to_string(i) + ".pdf");
    // The 71st path. JSON text has to be UTF-8, so this one is left out and the other 70 go as 64
    // and 6.
    paths.push_back("/docs/not-utf8-\xff.pdf");
    ASSERT_TRUE(std::holds_alternative<Forwarded>(request.claim(paths).value()));
    auto first = inbox.next();
    auto rest = inbox.next();
    ASSERT_TRUE(first && rest);
    EXPECT_EQ(first->size(), 64u);
    EXPECT_EQ(rest->size(), 6u);
    EXPECT_EQ(rest->back(), path("/docs/69.pdf"));
}

TEST_F(SingleInstanceTest, RawProtocol) {
    const Endpoint endpoint = start_primary();
    const auto message = [&](std::vector<std::string> paths, std::string token) {
        return message_json({std::move(token), std::move(paths)});
    };
    // Relative paths are dropped, but the sender is still answered.
    EXPECT_EQ(talk(endpoint.port, message({"relative.pdf", "/abs.pdf", "../up.pdf"}, endpoint.token)), "ok");
    EXPECT_EQ(inbox.next(), (std::vector<path>{"/abs.pdf"}));
    EXPECT_EQ(talk(endpoint.port, message({"only/relative.pdf"}, endpoint.token)), "ok");
    // A message without a usable path still delivers an empty list, so the primary learns that
    // someone called.
    EXPECT_EQ(inbox.next(), std::vector<path>{});

    std::vector<std::string> seventy;
    for (int i = 0; i < 70; ++i)
        seventy.push_back("/f" + std::to_string(i));
    EXPECT_EQ(talk(endpoint.port, message(seventy, endpoint.token)), "ok");
    auto capped = inbox.next();
    ASSERT_TRUE(capped);
    // The receiver keeps the first 64 of one message, /f0 to /f63, and still answers "ok". A
    // sender has to split longer lists itself or lose the rest without notice.
    EXPECT_EQ(capped->size(), 64u);
    EXPECT_EQ(capped->back(), path("/f63"));

    std::string wrong = endpoint.token;
    // Picks whichever of A and B is not there already, so the token surely differs while its
    // length stays the same.
    wrong[10] = wrong[10] == 'A' ? 'B' : 'A';
    EXPECT_EQ(talk(endpoint.port, message({"/x"}, wrong)), "");
    EXPECT_EQ(talk(endpoint.port, message({"/x"}, endpoint.token + "A")), "");
    EXPECT_EQ(talk(endpoint.port, R"({"token":")" + endpoint.token + R"(","paths":[)"), "");
    // The long path is relative, which alone would still be answered with "ok" as above. The
    // missing reply comes from the size.
    const std::string huge = message({std::string(300'000, 'x')}, endpoint.token);
    EXPECT_EQ(talk(endpoint.port, huge), "");
    // The array form is read too.
    EXPECT_EQ(talk(endpoint.port, "[\"" + endpoint.token + "\",[\"/arr\"]]"), "ok");
    EXPECT_EQ(inbox.next(), (std::vector<path>{"/arr"}));
    // Each accepted message has been taken out by now, so an empty queue shows that none of the
    // refused ones reached the sink.
    EXPECT_EQ(inbox.next(100ms), std::nullopt);
}

TEST_F(SingleInstanceTest, WrongTokenInTheEndpointFailsAfterTheLimit) {
    const Endpoint endpoint = start_primary();
    // The port stays right and the primary still holds the lock, so the request reaches a live
    // listener that refuses the token.
    std::ofstream(request.dir / "instance.endpoint") << endpoint_json({endpoint.port, "stale"});
    SingleInstance quick{request.dir, 300ms};
    const path one[] = {"/a.pdf"};
    auto claim = quick.claim(one);
    ASSERT_FALSE(claim.has_value());
    EXPECT_EQ(claim.error().text(), "the running instance did not accept the request");
    EXPECT_TRUE(is_handover_failure(claim.error()));
}

TEST_F(SingleInstanceTest, HeldLockWithoutEndpointFailsEvenWithZeroLimit) {
    std::filesystem::create_directories(request.dir);
    const int holder = ::open((request.dir / "instance.lock").c_str(), O_WRONLY | O_CREAT, 0600);
    // flock belongs to the open file, not to the process, so this descriptor blocks the claim
    // below just as another program would.
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    SingleInstance zero{request.dir, 0ms};
    auto claim = zero.claim({});
    ASSERT_FALSE(claim.has_value());
    EXPECT_TRUE(is_handover_failure(claim.error()));
    ::close(holder);
    // Closing the holder freed the lock. A limit of zero bounds the handover to another instance
    // and does not stop a claim from taking a free lock.
    auto next = zero.claim({});
    ASSERT_TRUE(next.has_value());
    EXPECT_TRUE(std::holds_alternative<Instance>(*next));
}

TEST_F(SingleInstanceTest, SilentListenerTimesOut) {
    std::filesystem::create_directories(request.dir);
    const int holder = ::open((request.dir / "instance.lock").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    // Accepts connections (the backlog does) but never answers.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 here, which lets the system choose a free one; getsockname reads it back
    // below.
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
    // The socket address keeps the port in network byte order, while the file holds it as an
    // ordinary number.
    std::ofstream(request.dir / "instance.endpoint") << endpoint_json({ntohs(address.sin_port), "t"});
    SingleInstance quick{request.dir, 100ms};
    auto claim = quick.claim({});
    ASSERT_FALSE(claim.has_value());
    EXPECT_TRUE(is_handover_failure(claim.error()));
    ::close(silent);
    ::close(holder);
}

TEST_F(SingleInstanceTest, DroppedInstanceReleasesTheLock) {
    {
        // Never served, just held. Leaving the block destroys the Instance, and that alone has to
        // free the lock for the next claim.
        auto first = request.claim({});
        ASSERT_TRUE(std::holds_alternative<Instance>(first.value()));
    }
    auto second = request.claim({});
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(std::holds_alternative<Instance>(*second));
}

TEST_F(SingleInstanceTest, UnusableDirectoryIsAnIoError) {
    // A regular file stands where a parent folder is needed, so creating "data" under it fails
    // whatever rights the user has.
    std::ofstream(temp.path() / "file") << "x";
    SingleInstance broken{temp.path() / "file" / "data", 1s};
    auto claim = broken.claim({});
    ASSERT_FALSE(claim.has_value());
    ASSERT_NE(claim.error().as_io(), nullptr);
    EXPECT_EQ(claim.error().as_io()->path, broken.dir);
}

// A failure after the lock was taken must not read like one before it: the
// caller may not then go on as a full instance.
TEST_F(SingleInstanceTest, AFailureAfterTheLockIsDistinct) {
    // A folder with something in it takes the endpoint's name, so the file can neither be written
    // nor renamed into place. The lock can still be taken, which puts the failure after it.
    std::filesystem::create_directories(request.dir / "instance.endpoint" / "blocked");
    auto claim = request.claim({});
    ASSERT_FALSE(claim.has_value());
    EXPECT_TRUE(is_claimed_failure(claim.error())) << claim.error().text();
    EXPECT_FALSE(is_handover_failure(claim.error()));

    std::ofstream(temp.path() / "file") << "x";
    // Fails while making the folder, before there is a lock to take, so it must not count as
    // claimed.
    auto before = SingleInstance{temp.path() / "file" / "data", 1s}.claim({});
    ASSERT_FALSE(before.has_value());
    EXPECT_FALSE(is_claimed_failure(before.error()));
}

TEST(AcceptedPaths, KeepsAbsolutePathsUpTo64) {
    std::vector<path> paths = {"rel", "/a"};
    for (int i = 0; i < 70; ++i)
        paths.push_back("/p" + std::to_string(i));
    auto kept = accepted_paths(paths);
    ASSERT_EQ(kept.size(), 64u);
    EXPECT_EQ(kept.front(), path("/a"));
    // "rel" is dropped before counting, so /a and the 63 paths from /p0 to /p62 make up the 64.
    EXPECT_EQ(kept.back(), path("/p62"));
}

} // namespace
