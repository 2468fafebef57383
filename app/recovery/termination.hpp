// A termination signal (SIGTERM: logout, shutdown, a service manager) as a
// request the frame loop answers by writing the recovery copies of unsaved
// work before the program ends. The handler only notes the signal and wakes
// a watcher thread; a second signal ends the program at once.
#pragma once

#include <functional>

namespace app::recovery {

// Installs the handler once; `wake` runs on the watcher thread after the
// first signal (it asks the window for a frame).
void watch_termination(std::function<void()> wake);
// True once a termination signal arrived.
bool termination_requested();

} // namespace app::recovery
