// The account service on loopback for the centre's and the dialog's tests:
// the sign-in, refresh, details and usage procedures, each answering as the
// test sets it, a refresh that can rotate its tokens, and an avatar route.
#pragma once

#include <atomic>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/account/account_center.hpp"
#include "app/i18n/i18n.hpp"
#include "app/jobs/job_runner.hpp"
#include "core/config/account_settings.hpp"
#include "core/secrets/secret_store.hpp"
#include "tests/core/account/fake_service.hpp"
#include "tests/core/account/jwt.hpp"

namespace test_support {

// The prefixes end in a slash so that a method name completes them, while usage_path is already
// whole. Handlers are registered under these strings and tests compare received paths with them,
// as with auth + "DeleteAccount".
inline const std::string auth = "ravilo.auth.v1.AuthService/";
inline const std::string usage_path = "ravilo.documents.v1.DocumentsService/GetUsage";
inline const std::string billing = "ravilo.billing.v1.BillingService/";

// How a procedure answers.
enum class Answer {
    Ok,
    Unauthenticated,
    AlreadyExists,
    InvalidArgument,
    Unavailable,
    Unreadable,
    Delay,
    Cut,
    Huge,     // 3 MB, within the reply cap
    TooLarge, // 50 MB, past it
    PermissionDenied,
    AdminOnly,     // failed_precondition for another reason
    Reauthenticate, // failed_precondition, "reauthentication_required"
    DuplicateKey,   // a reply object with a member given twice
};

// Writes the one reply a handler gives. ok_body is used by Ok, Delay, Huge and TooLarge alone, and
// delay by Delay alone, so a caller can pass an empty body with an error kind.
inline void answer(httplib::Response& response, Answer kind, const std::string& ok_body,
                   std::chrono::milliseconds delay) {
    const auto error = [&](int status, const std::string& code) {
        response.status = status;
        response.set_content(R"({"code":")" + code + R"(","message":"the service's own words"})", "application/json");
    };
    switch (kind) {
    case Answer::Ok:
        response.set_content(ok_body, "application/json");
        return;
    case Answer::Unauthenticated:
        return error(401, "unauthenticated");
    case Answer::AlreadyExists:
        return error(409, "already_exists");
    case Answer::InvalidArgument:
        return error(400, "invalid_argument");
    case Answer::Unavailable:
        return error(503, "unavailable");
    case Answer::Unreadable:
        response.status = 500;
        response.set_content("<html>oops", "text/html");
        return;
    case Answer::Delay:
        std::this_thread::sleep_for(delay);
        response.set_content(ok_body, "application/json");
        return;
    case Answer::Cut:
        // Promises 1000 bytes but writes the 8 of {"data": and returns false, so the client gets a
        // body shorter than its Content-Length.
        response.set_content_provider(1000, "application/json", [](std::size_t, std::size_t, httplib::DataSink& sink) {
            sink.write("{\"data\":", 8);
            return false; // the connection drops mid-body
        });
        return;
    case Answer::Huge:
        // Leading spaces are legal JSON, so the padding changes the size and not the meaning: a
        // client that takes the whole body parses the same ok_body.
        response.set_content(std::string(3 * 1024 * 1024, ' ') + ok_body, "application/json");
        return;
    case Answer::TooLarge:
        response.set_content(std::string(50 * 1024 * 1024, ' ') + ok_body, "application/json");
        return;
    case Answer::PermissionDenied:
        return error(403, "permission_denied");
    case Answer::AdminOnly:
        response.status = 400;
        response.set_content(R"({"code":"failed_precondition","message":"admin accounts stay"})", "application/json");
        return;
    case Answer::Reauthenticate:
        response.status = 400;
        response.set_content(R"({"code":"failed_precondition","message":"reauthentication_required"})",
                             "application/json");
        return;
    case Answer::DuplicateKey:
        response.set_content(R"({"devices":[{"deviceId":"a","deviceId":"b"}],"limit":3})", "application/json");
        return;
    }
}

// The handlers run on the fake server's threads while the test runs on its own, so they use the
// answers, the avatar path, the devices and the refresh state under the mutex. Each looks up its
// Answer by bare method name and hands it to answer().
class AccountService {
public:
    static constexpr std::int64_t user_id = 42;

    AccountService() {
        for (const std::string method : {"ExchangeRovidizCode", "Login", "PasswordlessVerify", "Signup"})
            fake.on(auth + method, [this, method](const httplib::Request&, httplib::Response& response) {
                answer(response, answer_of(method), signed_in_body(), delay);
            });
        fake.on(auth + "PasswordlessSend", [this](const httplib::Request&, httplib::Response& response) {
            answer(response, answer_of("PasswordlessSend"), "{}", delay);
        });
        fake.on(auth + "Refresh", [this](const httplib::Request& request, httplib::Response& response) {
            ++refreshes;
            // Looked up before the lock below: answer_of takes the same mutex, and a std::mutex
            // can't be locked twice by one thread.
            const Answer kind = answer_of("Refresh");
            // Held until the reply is written, so refreshes are served one at a time; with
            // Answer::Delay the sleep falls inside the lock too.
            std::lock_guard lock(mutex);
            const std::string used = nlohmann::json::parse(request.body).value("refreshToken", "");
            // With rotating on, each refresh token works once: refresh-0 is accepted and noted in
            // spent, and a second refresh-0 gets a 401 whatever answer is set. With it off, insert
            // is not reached and old tokens keep working.
            if (rotating && !spent.insert(used).second)
                return answer(response, Answer::Unauthenticated, "", delay);
            // Raised before the reply is built, so the first refresh hands out refresh-1 with an
            // expiry of 4000000001 and the next one a different pair. It also rises when the set
            // answer is a failure.
            ++generation;
            answer(response, kind,
                   R"({"token":")" + access_token() + R"(","refreshToken":"refresh-)" + std::to_string(generation) +
                       R"(","userId":"42"})",
                   delay);
        });
        fake.on(auth + "GetDetails", [this](const httplib::Request&, httplib::Response& response) {
            answer(response, answer_of("GetDetails"),
                   R"({"user":{"id":"42","name":"Ali","surname":"Valiyev","avatar":")" + avatar_url() + R"("},"roles":""})",
                   delay);
        });
        fake.on(usage_path, [this](const httplib::Request&, httplib::Response& response) {
            answer(response, answer_of("GetUsage"), R"({"usage":{"slide":{"limit":"5","used":"2"}}})", delay);
        });
        fake.on(billing + "ListDevices", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string current = nlohmann::json::parse(request.body).value("currentDeviceId", "");
            answer(response, answer_of("ListDevices"), devices_body(current), delay);
        });
        fake.on(billing + "RemoveDevice", [this](const httplib::Request& request, httplib::Response& response) {
            const Answer kind = answer_of("RemoveDevice");
            // The list changes only when the reply will report success, and a delayed reply counts
            // as one. The device goes before the sleep, and the inner lock ends before answer(),
            // so the delay doesn't block other handlers.
            if (kind == Answer::Ok || kind == Answer::Delay) {
                const std::string id = nlohmann::json::parse(request.body).value("deviceId", "");
                std::lock_guard lock(mutex);
                std::erase(devices, id);
            }
            answer(response, kind, "{}", delay);
        });
        fake.on(auth + "DeleteAccount", [this](const httplib::Request&, httplib::Response& response) {
            answer(response, answer_of("DeleteAccount"), "{}", delay);
        });
    }

    // The account's computers, "pc-1" first; the one named current is marked so.
    std::string devices_body(const std::string& current) {
        std::lock_guard lock(mutex);
        nlohmann::json list = nlohmann::json::array();
        // pc-3 has an empty name. The id's text after "pc-" becomes the last digit of the day, 2
        // for pc-2, so ids have to keep that form with a single digit.
        for (const std::string& id : devices)
            list.push_back({{"deviceId", id},
                            {"name", id == "pc-3" ? "" : "Computer " + id},
                            {"os", "linux"},
                            {"lastSeenAt", "2026-12-2" + id.substr(3) + "T10:00:00Z"},
                            {"current", id == current}});
        return nlohmann::json{{"devices", list}, {"limit", 3}}.dump();
    }

    // method is the bare name, such as "Login", without the service prefix. The answer holds for
    // later requests until set again; a request that has already looked its answer up keeps it.
    void set(const std::string& method, Answer kind) {
        std::lock_guard lock(mutex);
        answers[method] = kind;
    }
    void set_avatar(std::string path) {
        std::lock_guard lock(mutex);
        avatar = std::move(path);
    }

    // Adding generation makes the token differ after each refresh, since the expiry is part of it.
    // Takes no lock, because the Refresh handler calls it with the mutex held.
    std::string access_token(std::uint64_t expires_at = 4'000'000'000) const {
        return token_expiring(expires_at + generation);
    }
    // Doesn't depend on generation: each sign-in yields the same token and refresh-0. userId is a
    // number here and a string in the Refresh reply.
    std::string signed_in_body() const {
        return R"({"data":{"token":")" + token_expiring(4'000'000'000) +
               R"(","refreshToken":"refresh-0","userId":42,"email":"ali@ravilo.uz","name":"Ali","surname":"Valiyev"}})";
    }
    // A session of the service's user whose token expires at `expires_at`.
    core::account::Session session(std::uint64_t expires_at) const {
        core::account::Session s;
        s.token = token_expiring(expires_at);
        s.refresh_token = "refresh-0";
        s.user_id = user_id;
        s.name = "Ali";
        s.expires_at = expires_at;
        return s;
    }

    FakeService fake;
    std::atomic<int> refreshes{0};
    // Handlers read delay and rotating without the lock, so set them before sending the request
    // they are meant for.
    std::chrono::milliseconds delay{1000};
    bool rotating = false;

private:
    // Takes the mutex itself, so it must be called without it. A method never set answers Ok.
    Answer answer_of(const std::string& method) {
        std::lock_guard lock(mutex);
        auto it = answers.find(method);
        return it == answers.end() ? Answer::Ok : it->second;
    }
    std::string avatar_url() {
        std::lock_guard lock(mutex);
        return avatar.empty() ? "" : fake.base_url() + avatar;
    }

    mutable std::mutex mutex;
    std::map<std::string, Answer> answers;
    std::set<std::string> spent;
    int generation = 0;
    std::string avatar;
    std::vector<std::string> devices{"pc-1", "pc-2", "pc-3"};
};

// The service, a store, a runner and the [account] settings that reach the service.
struct ServiceParts {
    AccountService service;
    std::shared_ptr<core::secrets::MemoryStore> store = core::secrets::MemoryStore::shared();
    app::jobs::JobRunner runner{[] {}};
    core::config::AccountSettings settings;

    ServiceParts() {
        settings.api_base_url = service.fake.base_url();
        settings.login_page = "https://ravilo.uz/{locale}/rovidiz-login";
        settings.login_timeout_secs = 30;
        settings.timeout_secs = 10;
    }
    bool stored() const { return store->get(core::account::session_key).value().has_value(); }
};

// A centre over the service, polled by the test.
struct CentreParts : ServiceParts {
    app::i18n::I18n i18n{"en"};
    app::account::AccountCenter centre{store};
    std::vector<app::account::AccountEvent> events;

    void poll() {
        if (auto event = centre.poll(runner, settings))
            events.push_back(*event);
    }
    // Checks done before the first poll and again after each 5 ms pause, so a condition that
    // already holds costs no poll. done runs once a round and may do work of its own, such as
    // polling a dialog. False means that the time ran out.
    template <typename Done>
    bool poll_until(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // Goes through the store: the session is saved, loaded from there and then awaited. A failing
    // ASSERT leaves this helper only, and the caller runs on.
    void sign_in_with(core::account::Session session) {
        ASSERT_TRUE(session.save(*store));
        centre.load(runner, store);
        ASSERT_TRUE(poll_until([&] { return centre.session().has_value(); }));
    }
    // Lets every job of the centre end.
    void settle() {
        poll_until([&] { return !centre.syncing() && !centre.fetching_avatar() && !centre.login(); });
    }
};

} // namespace test_support
