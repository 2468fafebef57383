/*
 * Exercises the list of the account's computers against the loopback service: fetching it,
 * removing a computer, and what becomes of replies that fail or come too late. Calls start jobs on
 * the runner; polling puts a fetched list in devices and returns events for removals and failures.
 * The fixture fetches the list again when it sees a removal. Calls need a signed-in centre, and a
 * reply counts only for the sign-in it was sent under.
 */
#include "app/membership/membership.hpp"

#include <gtest/gtest.h>

#include "tests/app/account/account_service.hpp"

using namespace std::chrono_literals;
using app::membership::Membership;
using app::membership::MembershipEvent;
using test_support::Answer;

namespace {

struct Devices : test_support::CentreParts {
    Membership membership{"pc-2"};
    // Hides the base's events, which CentreParts::poll() goes on filling with the centre's own.
    std::vector<MembershipEvent> events;

    Devices() {
        sign_in_with(service.session(4'000'000'000));
        settle();
    }
    void load() { membership.load_devices(centre, runner, settings); }
    // Polls as the context does; a removal fetches the list again.
    bool run_until_idle() {
        // load() is called before busy() is read, so after a removal the loop goes on until the
        // new list is in too. The event is looked at before it is moved from.
        return poll_until([&] {
            for (MembershipEvent& event : membership.poll(centre)) {
                if (std::holds_alternative<MembershipEvent::DeviceRemoved>(event.value))
                    load();
                events.push_back(std::move(event));
            }
            return !membership.busy();
        });
    }
    std::vector<std::string> bodies(const std::string& method) const {
        std::vector<std::string> out;
        for (const auto& received : service.fake.received())
            if (received.path == test_support::billing + method)
                out.push_back(received.body);
        return out;
    }
    // Needs a loaded list, as devices is read unchecked. The current computer gets a star.
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const auto& device : membership.devices->devices)
            out.push_back(device.device_id + (device.current ? "*" : ""));
        return out;
    }
};

TEST(Membership, ListsWithThisComputerAndFetchesAgainAfterARemoval) {
    Devices f;
    f.load();
    ASSERT_TRUE(f.run_until_idle());
    ASSERT_TRUE(f.membership.devices);
    EXPECT_EQ(f.ids(), (std::vector<std::string>{"pc-1", "pc-2*", "pc-3"}));
    EXPECT_EQ(f.bodies("ListDevices"), std::vector<std::string>{R"({"currentDeviceId":"pc-2"})"});

    f.membership.remove_device(f.centre, f.runner, f.settings, "pc-1");
    ASSERT_TRUE(f.run_until_idle());
    EXPECT_EQ(f.bodies("RemoveDevice"), std::vector<std::string>{R"({"deviceId":"pc-1"})"});
    // A fetched list raises no event, so the removal's is the only one.
    ASSERT_EQ(f.events.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<MembershipEvent::DeviceRemoved>(f.events[0].value));
    EXPECT_EQ(f.ids(), (std::vector<std::string>{"pc-2*", "pc-3"}));
    EXPECT_EQ(f.bodies("ListDevices").size(), 2u);
}

TEST(Membership, AnUnknownIdIsSentEmptyAndNothingIsMarked) {
    Devices f;
    f.membership.device_id.clear();
    f.load();
    ASSERT_TRUE(f.run_until_idle());
    EXPECT_EQ(f.bodies("ListDevices"), std::vector<std::string>{R"({"currentDeviceId":""})"});
    EXPECT_EQ(f.ids(), (std::vector<std::string>{"pc-1", "pc-2", "pc-3"}));
}

TEST(Membership, FailuresAreReportedAndLeaveTheHeldList) {
    for (Answer answer : {Answer::DuplicateKey, Answer::Unavailable, Answer::Cut, Answer::Unreadable}) {
        Devices f;
        // Loaded while the service still answers Ok, so there is a list to keep when the later
        // calls fail.
        f.load();
        ASSERT_TRUE(f.run_until_idle());
        f.service.set("ListDevices", answer);
        // An acknowledgement reads any object, so a doubled member fails only the list.
        f.service.set("RemoveDevice", answer == Answer::DuplicateKey ? Answer::Unavailable : answer);
        f.load();
        ASSERT_TRUE(f.run_until_idle());
        f.membership.remove_device(f.centre, f.runner, f.settings, "pc-1");
        ASSERT_TRUE(f.run_until_idle());
        // One for the list and one for the removal. A failed removal isn't DeviceRemoved, so it
        // starts no further fetch.
        ASSERT_EQ(f.events.size(), 2u) << static_cast<int>(answer);
        for (const MembershipEvent& event : f.events)
            EXPECT_TRUE(std::holds_alternative<MembershipEvent::Failed>(event.value)) << static_cast<int>(answer);
        EXPECT_EQ(f.ids().size(), 3u) << static_cast<int>(answer);
    }
}

TEST(Membership, SignedOutNothingStarts) {
    Devices f;
    ASSERT_TRUE(f.centre.sign_out());
    f.load();
    f.membership.remove_device(f.centre, f.runner, f.settings, "pc-1");
    EXPECT_FALSE(f.membership.busy());
    EXPECT_EQ(f.service.fake.count(test_support::billing + "ListDevices"), 0u);
}

TEST(LateResults, ADeviceResultAfterSignOutOrAnotherSignInIsDropped) {
    for (bool other_sign_in : {false, true}) {
        Devices f;
        f.service.set("ListDevices", Answer::Delay);
        f.service.set("RemoveDevice", Answer::Delay);
        f.service.delay = 300ms;
        f.load();
        f.membership.remove_device(f.centre, f.runner, f.settings, "pc-1");
        // Both calls are pending now, and each branch below ends the sign-in they were sent under.
        ASSERT_TRUE(f.membership.busy());
        if (other_sign_in) {
            // Another sign-in of the same user starts a new epoch; the jobs' account is gone.
            core::account::Session again = f.service.session(4'000'000'000);
            again.refresh_token = "refresh-again";
            ASSERT_TRUE(f.centre.epoch()->sign_in(*f.store, again, f.centre.epoch()->current().epoch, core::CancelToken{}));
            f.centre.signed_in(again);
            ASSERT_TRUE(f.centre.session());
        } else {
            // reset() is called here and not in the branch above, where the new epoch alone has to
            // make the results void.
            f.membership.reset();
            ASSERT_TRUE(f.centre.sign_out());
        }
        ASSERT_TRUE(f.run_until_idle());
        std::this_thread::sleep_for(400ms); // the service answers meanwhile
        // The 400 ms outlast the 300 ms delay, so this poll gives a late reply its chance to show
        // up.
        ASSERT_TRUE(f.run_until_idle());
        EXPECT_FALSE(f.membership.devices) << other_sign_in;
        EXPECT_TRUE(f.events.empty()) << other_sign_in;
    }
}

} // namespace
