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
// same signal, as it would have ended without the handler.
void remove_pending_on_signals();

} // namespace core::platform
