// What a long operation receives: a progress sink and a cooperative cancel flag.
// Nothing is interrupted from outside; work polls check() between units.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/error/core_error.hpp"

namespace core {

enum class ProgressKind : std::uint8_t { Step = 0, Download = 1 };

struct Progress {
    std::string label;
    std::uint64_t done = 0;
    std::uint64_t total = 0; // 0: unknown
    ProgressKind kind = ProgressKind::Step;
    friend bool operator==(const Progress&, const Progress&) = default;
};

// Copies share one flag; once set it stays set.
class CancelToken {
public:
    CancelToken() : m_flag(std::make_shared<std::atomic<bool>>(false)) {}

    void cancel() const { m_flag->store(true, std::memory_order_relaxed); }
    bool is_cancelled() const { return m_flag->load(std::memory_order_relaxed); }
    Result<void> check() const {
        if (is_cancelled())
            return fail(CoreError::cancelled());
        return {};
    }

private:
    std::shared_ptr<std::atomic<bool>> m_flag;
};

// Callable from any thread.
using ProgressReporter = std::shared_ptr<const std::function<void(Progress)>>;

struct JobContext {
    CancelToken cancel;
    ProgressReporter reporter;

    explicit JobContext(std::function<void(Progress)> report)
        : reporter(std::make_shared<const std::function<void(Progress)>>(std::move(report))) {}
    static JobContext silent() { return JobContext([](Progress) {}); }

    void emit(std::uint64_t done, std::uint64_t total, std::string label, ProgressKind kind) const {
        (*reporter)(Progress{std::move(label), done, total, kind});
    }
    void report(std::uint64_t done, std::uint64_t total, std::string label) const {
        emit(done, total, std::move(label), ProgressKind::Step);
    }
    void report_download(std::uint64_t done, std::uint64_t total, std::string_view label) const {
        emit(done, total, std::string(label), ProgressKind::Download);
    }
};

} // namespace core
