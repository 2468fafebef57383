// Files a process is in the middle of writing, which an interruption must
// not leave behind: a temporary beside a target, a download's ".part", a
// folder made for them. A program that catches SIGINT and SIGTERM removes
// them before it ends (remove_pending_on_signals).
#pragma once

#include <filesystem>

namespace core::platform {

// Registers the path for the lifetime of the object; destruction only
// forgets it (the writer has renamed or removed the file by then). A folder
// is removed only when empty. With every slot taken the path goes
// unregistered: cleaning up is a courtesy, never a reason to fail a write.
class Pending {
public:
    explicit Pending(const std::filesystem::path& path, bool folder = false);
    ~Pending();
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;

private:
    int m_slot = -1;
};

// Removes every registered path; async-signal-safe.
void remove_pending() noexcept;

// SIGINT and SIGTERM remove the pending paths, then end the process by the
// same signal, as it would have ended without the handler; but see
// SignalsHeld.
void remove_pending_on_signals();

// A step the signals must not cut in two: a temporary created and registered,
// an output put in place. A SIGINT or SIGTERM that comes meanwhile (on any
// thread) takes effect at the step's end. Once a step has put an output in
// place, the work it stood for is done: a signal no longer ends the process,
// which ends with its own status, unless it goes on to start another write
// (a Pending), which the signal then stops before it begins; a second signal
// ends it at once.
class SignalsHeld {
public:
    SignalsHeld() noexcept;
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

    // Called once the output is in place.
    void output_in_place() noexcept;
};

} // namespace core::platform
