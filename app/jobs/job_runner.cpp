/*
 * Holds the non-template parts of running jobs: starting a detached thread, turning a caught
 * exception into text, and creating a runner whose std::system_error comes back as an I/O result.
 */
#include "app/jobs/job_runner.hpp"

#include <system_error>
#include <thread>

namespace app::jobs {

void start_detached_thread(std::move_only_function<void()> main) { std::thread(std::move(main)).detach(); }

std::string panic_message(std::exception_ptr payload) {
    try {
        std::rethrow_exception(std::move(payload));
    } catch (const std::exception& e) {
        return e.what();
    } catch (const char* text) {
        // A null pointer can be thrown as a C string, and std::string must not be built from one.
        return text ? text : "";
    } catch (const std::string& text) {
        return text;
    } catch (...) {
    }
    return {};
}

core::Result<JobRunner> JobRunner::create(std::function<void()> repaint) {
    try {
        return JobRunner(std::move(repaint), start_detached_thread, core::runtime::Runtime::shared());
    } catch (const std::system_error& e) {
        return core::fail(core::CoreError::io("async runtime", e.code()));
    }
}

} // namespace app::jobs
