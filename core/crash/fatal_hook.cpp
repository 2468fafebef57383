/*
 * Turns a fatal signal, an uncaught exception or a failed check into one stored crash report.
 * Terminate and check failures build a Panic and save it through CrashStore, which may allocate;
 * signals write the same JSON by hand from fixed buffers into a folder opened beforehand. The
 * paths share the global `hook`, whose `reported` flag lets only the first of them write.
 * SharedContext serves both: a locked value for the allocating paths and pre-rendered JSON pieces
 * for the signal path. install_fatal_hook fills the hook before the handlers go in, and a later
 * call only replaces its data.
 */
#include "core/crash/fatal_hook.hpp"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/error/fatal_check.hpp"

namespace core::crash {

namespace {

// The position of a signal here is also its index in Hook::previous.
constexpr int fatal_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr std::size_t signal_count = sizeof(fatal_signals) / sizeof(fatal_signals[0]);
// The handlers need a stack of their own because a stack overflow leaves no room on the normal
// one. SignalWriter alone takes over 8 KiB of it.
constexpr std::size_t alt_stack_size = 256 * 1024;
// Given back to the heap at the start of a terminate or check report, so that one caused by
// exhausted memory has 1 MiB to work with.
constexpr std::size_t reserve_size = 1 << 20;

// Everything the fatal paths reach. Made once and never freed, so a failing
// thread never meets it half torn down.
struct Hook {
    // For the terminate and check paths, which may allocate.
    std::mutex replace_lock;
    // Owns the object that `signal_context` points to and so keeps it alive for the signal path.
    std::shared_ptr<SharedContext> context;
    std::optional<CrashStore> store;
    std::optional<applog::AppLog> log;
    config::CrashSettings settings;
    std::terminate_handler previous_terminate = nullptr;
    char* reserve = nullptr;

    // For the signal path: plain data set before the handlers go in.
    std::atomic<SharedContext*> signal_context{nullptr};
    // The signal path creates its file relative to this descriptor and need not build a full path;
    // -1 means there is no folder.
    std::atomic<int> folder{-1};
    int frames_file = -1;
    char home[4096] = {};
    // Zero turns off the replacement of the home path in put_escaped.
    std::size_t home_length = 0;
    struct sigaction previous[signal_count] = {};
    std::atomic<bool> reported{false};
};

// Set by the first install before any handler is registered, so the handlers use it without a null
// check.
Hook* hook = nullptr;

// ---- the signal path: fixed buffers, write(2), no allocation ----

struct SignalWriter {
    int fd;
    char buffer[8192];
    std::size_t length = 0;

    void flush() {
        std::size_t done = 0;
        while (done < length) {
            const ssize_t n = ::write(fd, buffer + done, length - done);
            if (n < 0 && errno == EINTR)
                continue;
            // On an error the rest of the buffer is dropped and the report goes on, since the
            // handler has nowhere to report a failure.
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        length = 0;
    }
    void put(const char* text, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            if (length == sizeof(buffer))
                flush();
            buffer[length++] = text[i];
        }
    }
    void put(const char* text) { put(text, std::strlen(text)); }
    void put_unsigned(std::uint64_t value, unsigned base = 10) {
        // Digits come out lowest first and are then put in reverse: 305 is stored as 5, 0, 3. The
        // longest case, a 64-bit value in base 10, needs 20 places, and the do loop makes zero
        // print as "0".
        char digits[24];
        std::size_t n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value != 0);
        while (n > 0)
            put(&digits[--n], 1);
    }
    // A JSON string body; the home path becomes "~".
    void put_escaped(const char* text, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            // The size check keeps memcmp inside the text. With the home "/home/u", "/home/u/app"
            // becomes "~/app": `i` moves on by 6 and the loop adds the seventh.
            if (hook->home_length > 1 && size - i >= hook->home_length &&
                std::memcmp(text + i, hook->home, hook->home_length) == 0) {
                put("~", 1);
                i += hook->home_length - 1;
                continue;
            }
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c == '"' || c == '\\') {
                put("\\", 1);
                put(text + i, 1);
            } else if (c == '\n') {
                put("\\n", 2);
            } else if (c < 0x20) {
                put("\\u00", 4);
                put(&"0123456789abcdef"[c >> 4], 1);
                put(&"0123456789abcdef"[c & 15], 1);
            } else {
                put(text + i, 1);
            }
        }
    }
};

const char* signal_name(int signal) {
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

// Static to spare the signal stack. Each call of `symbolise` overwrites it, so a result has to be
// written out before the next call.
char frames_text[65536];

// The symbol lines of `frames`, through the memory file opened at install.
std::size_t symbolise(void* const* frames, int count) {
    // backtrace_symbols would allocate, while the _fd variant writes to a descriptor. A memory
    // file lets the text be read back and escaped for JSON, and truncating it first removes the
    // lines of an earlier call.
    const int fd = hook->frames_file;
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
        return 0;
    ::backtrace_symbols_fd(frames, count, fd);
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return 0;
    std::size_t total = 0;
    while (total < sizeof(frames_text)) {
        const ssize_t n = ::read(fd, frames_text + total, sizeof(frames_text) - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += static_cast<std::size_t>(n);
    }
    // Each symbol line ends in a newline; without this trim a one-frame location would end in an
    // escaped one.
    while (total > 0 && frames_text[total - 1] == '\n')
        --total;
    return total;
}

// Follows the naming of report_file_name without fmt, so that CrashStore finds and sorts these
// files like its own. Returns -1 on failure.
int create_report_file(int folder, char* name, std::size_t name_capacity) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::uint64_t nanos = now.tv_sec < 0 ? 0
                                               : static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
                                                     static_cast<std::uint64_t>(now.tv_nsec);
    for (unsigned attempt = 1; attempt < 1000; ++attempt) {
        // The descriptor -1 is never written to: the name is far shorter than the buffer, so no
        // flush happens and the bytes are copied from it below.
        SignalWriter composer{-1};
        composer.put_unsigned(nanos);
        composer.put("-");
        composer.put_unsigned(static_cast<std::uint64_t>(::getpid()));
        if (attempt > 1) {
            composer.put("-");
            composer.put_unsigned(attempt);
        }
        composer.put(".json");
        if (composer.length >= name_capacity)
            return -1;
        std::memcpy(name, composer.buffer, composer.length);
        name[composer.length] = '\0';
        const int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // Only a taken name is worth another attempt; other errors end the search at once.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

char context_head[SharedContext::rendered_capacity];
char context_tail[SharedContext::rendered_capacity];
// Used when no context could be copied. The head ends in a comma because "kind" follows it, and
// the tail has none because it closes the object.
constexpr char empty_head[] =
    R"("deviceId":"","version":"","os":"","osVersion":"","arch":"","locale":"",)";
constexpr char empty_tail[] = R"("screen":"","offlineMode":false)";

// Writes the keys by hand in the order of CrashReport::to_json, and CrashReport::from_json must be
// able to read the result. The log tail stays empty on this path.
void write_signal_report(int signal, const siginfo_t* info, void* ucontext) {
    char name[96];
    const int fd = create_report_file(hook->folder.load(), name, sizeof(name));
    if (fd < 0)
        return;
    SignalWriter out{fd};
    std::size_t head_length = 0, tail_length = 0;
    const SharedContext* context = hook->signal_context.load();
    const bool copied = context && context->copy_rendered(context_head, head_length, context_tail, tail_length,
                                                          SharedContext::rendered_capacity);
    out.put("{");
    if (copied)
        out.put(context_head, head_length);
    else
        out.put(empty_head);
    out.put(R"("kind":"panic","message":"fatal signal )");
    out.put(signal_name(signal));
    // SIGABRT is raised by software and carries no fault address, so the address is left out for
    // it.
    if (info && signal != SIGABRT) {
        out.put(" at address 0x");
        out.put_unsigned(reinterpret_cast<std::uintptr_t>(info->si_addr), 16);
    }
    out.put(R"(","location":")");
#if defined(__x86_64__)
    if (ucontext) {
        // This is the interrupted instruction itself, not a return address, so it is looked up
        // without subtracting one.
        void* pc[1] = {reinterpret_cast<void*>(static_cast<ucontext_t*>(ucontext)->uc_mcontext.gregs[REG_RIP])};
        out.put_escaped(frames_text, symbolise(pc, 1));
    }
#else
    (void)ucontext;
#endif
    out.put(R"(","backtrace":")");
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    // Return addresses point past their call (a call that never returns ends
    // its function there); the first frame is this handler's own.
    for (int i = 1; i < count; ++i)
        frames[i] = static_cast<char*>(frames[i]) - 1;
    if (count > 1)
        out.put_escaped(frames_text, symbolise(frames + 1, count - 1));
    out.put(R"(","logTail":"","thread":")");
    char thread[17] = {};
    if (::prctl(PR_GET_NAME, thread, 0, 0, 0) != 0 || thread[0] == '\0')
        out.put("unnamed");
    else
        out.put_escaped(thread, std::strlen(thread));
    out.put(R"(","occurredAt":)");
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    out.put_unsigned(now.tv_sec < 0 ? 0 : static_cast<std::uint64_t>(now.tv_sec));
    out.put(",");
    if (copied)
        out.put(context_tail, tail_length);
    else
        out.put(empty_tail);
    out.put("}");
    // Whatever is still in the buffer, often the end of the object, reaches the file only here.
    out.flush();
    ::close(fd);
}

std::size_t signal_index(int signal) {
    for (std::size_t i = 0; i < signal_count; ++i)
        if (fatal_signals[i] == signal)
            return i;
    return signal_count;
}

void on_signal(int signal, siginfo_t* info, void* ucontext) {
    const int saved_errno = errno;
    // The first failure wins. A std::abort at the end of on_terminate also lands here as SIGABRT,
    // finds the flag set and writes no second report.
    if (!hook->reported.exchange(true))
        write_signal_report(signal, info, ucontext);
    const std::size_t index = signal_index(signal);
    if (index < signal_count) {
        // The earlier action is put back before it is called, so that a handler installed before
        // this one still sees the signal under its own settings.
        const struct sigaction& previous = hook->previous[index];
        ::sigaction(signal, &previous, nullptr);
        if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction)
            previous.sa_sigaction(signal, info, ucontext);
        else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler)
            previous.sa_handler(signal);
    }
    // Whatever the previous handler did, the process ends by this signal.
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    // The signal is blocked while its handler runs, so the raise below stays pending and takes the
    // default action once this function returns.
    errno = saved_errno;
    ::raise(signal);
}

// ---- the terminate and check paths: on a normal stack, may allocate ----

void write_panic(Panic panic) {
    // Keeps a concurrent install_fatal_hook from replacing the store, log or context during the
    // save.
    std::lock_guard lock(hook->replace_lock);
    if (!hook->store || !hook->log)
        return;
    // The failing thread may itself hold the context's mutex, and waiting for it would hang the
    // process; an empty context is used when the lock is not free.
    const CrashContext context = hook->context ? hook->context->try_snapshot().value_or(CrashContext{}) : CrashContext{};
    (void)hook->store->save(panic_report(context, panic, *hook->log, hook->settings));
}

std::string exception_text(std::exception_ptr payload) {
    if (!payload)
        return {};
    // Rethrowing is the way to reach the type of an exception_ptr. A payload that is neither a
    // std::exception nor a string gives an empty message.
    try {
        std::rethrow_exception(payload);
    } catch (const std::exception& e) {
        return e.what();
    } catch (const std::string& text) {
        return text;
    } catch (const char* text) {
        return text ? text : "";
    } catch (...) {
    }
    return {};
}

// The frame that threw: the one after the runtime's throw routine.
std::string throw_site(const std::string& backtrace) {
    // For the lines "lib(__cxa_throw+0x1)", "app(f()+0x2)" and "app(main+0x3)" the result is the
    // second. Without a throw in the stack, as in a direct std::terminate call, it is empty.
    std::size_t at = backtrace.find("__cxa_throw");
    if (at == std::string::npos)
        return {};
    at = backtrace.find('\n', at);
    if (at == std::string::npos)
        return {};
    const std::size_t end = backtrace.find('\n', at + 1);
    return backtrace.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

[[noreturn]] void on_terminate() noexcept {
    // Comes first so that the report below can allocate even when memory ran out; the exchange
    // leaves null behind, so the block is not freed twice.
    delete[] std::exchange(hook->reserve, nullptr);
    if (!hook->reported.exchange(true)) {
        try {
            Panic panic;
            panic.message = exception_text(std::current_exception());
            panic.thread = thread_name();
            // Leaves out the frame of this handler. It has to precede throw_site, which searches
            // this text.
            panic.backtrace = capture_backtrace(1);
            panic.location = throw_site(panic.backtrace);
            write_panic(std::move(panic));
        } catch (...) {
        }
    }
    // This handler may end the process itself; if it returns or there is none, the abort below
    // does.
    if (hook->previous_terminate)
        hook->previous_terminate();
    std::abort();
}

void on_check_failed(std::string_view message, const std::source_location& where) noexcept {
    // The flag stays set, so an abort or a signal that follows this failure adds no second report.
    if (hook->reported.exchange(true))
        return;
    delete[] std::exchange(hook->reserve, nullptr);
    try {
        Panic panic;
        panic.message = std::string(message);
        panic.location = fmt::format("{}:{}", where.file_name(), where.line());
        panic.thread = thread_name();
        // Leaves out this handler and the frame that called it.
        panic.backtrace = capture_backtrace(2);
        write_panic(std::move(panic));
    } catch (...) {
    }
}

void install_signal_handlers() {
    stack_t stack{};
    void* memory = ::mmap(nullptr, alt_stack_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // Without the mapping the handlers still go in and run on the normal stack.
    if (memory != MAP_FAILED) {
        stack.ss_sp = memory;
        stack.ss_size = alt_stack_size;
        ::sigaltstack(&stack, nullptr);
    }
    for (std::size_t i = 0; i < signal_count; ++i) {
        struct sigaction action{};
        action.sa_sigaction = on_signal;
        // SA_SIGINFO passes the fault address and registers to the handler; SA_ONSTACK selects the
        // alternate stack.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        ::sigemptyset(&action.sa_mask);
        ::sigaction(fatal_signals[i], &action, &hook->previous[i]);
    }
}

// JSON members `"key":value,` of `json`, in its order.
std::string members(const nlohmann::ordered_json& json) {
    std::string out = json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // Drops the outer braces, so {"a":1} becomes "a":1 and can be joined with other members.
    return out.substr(1, out.size() - 2);
}

} // namespace

// Rendering at once gives the signal path its text before the first change of context.
SharedContext::SharedContext(CrashContext initial) : m_value(std::move(initial)) { render(); }

CrashContext SharedContext::snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_value;
}

std::optional<CrashContext> SharedContext::try_snapshot() const {
    // Never waits, since the calling thread may be the one that holds the mutex.
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return std::nullopt;
    return m_value;
}

void SharedContext::render() {
    nlohmann::ordered_json head;
    head["deviceId"] = m_value.device_id;
    head["version"] = m_value.version;
    head["os"] = m_value.os;
    head["osVersion"] = m_value.os_version;
    head["arch"] = m_value.arch;
    head["locale"] = m_value.locale;
    nlohmann::ordered_json tail;
    tail["screen"] = m_value.screen;
    tail["offlineMode"] = m_value.offline_mode;
    const std::string head_text = members(head) + ",";
    const std::string tail_text = members(tail);
    // The counter is odd while the buffers change, going for example from 4 to 5 here and to 6 at
    // the end, which tells copy_rendered to keep off. Two renders at once would break this, so
    // they must not overlap.
    m_render_count.fetch_add(1);
    const bool fits = head_text.size() <= rendered_capacity && tail_text.size() <= rendered_capacity;
    // Text that does not fit is dropped whole, as a cut piece would break the JSON; the zero
    // length makes copy_rendered return false.
    m_head_length = fits ? head_text.size() : 0;
    m_tail_length = fits ? tail_text.size() : 0;
    if (fits) {
        std::memcpy(m_head, head_text.data(), head_text.size());
        std::memcpy(m_tail, tail_text.data(), tail_text.size());
    }
    m_render_count.fetch_add(1);
}

bool SharedContext::copy_rendered(char* head, std::size_t& head_length, char* tail, std::size_t& tail_length,
                                  std::size_t capacity) const noexcept {
    const unsigned before = m_render_count.load();
    // An odd count means a render is under way, perhaps in the very thread the signal interrupted,
    // so this gives up instead of waiting.
    if (before % 2 != 0 || m_head_length == 0 || m_head_length > capacity || m_tail_length > capacity)
        return false;
    head_length = m_head_length;
    tail_length = m_tail_length;
    std::memcpy(head, m_head, head_length);
    std::memcpy(tail, m_tail, tail_length);
    // A changed count means a render ran during the copy. The output holds usable text only when
    // true is returned.
    return m_render_count.load() == before;
}

void install_fatal_hook(std::shared_ptr<SharedContext> context, CrashStore store, applog::AppLog log,
                        config::CrashSettings settings) {
    const bool first = hook == nullptr;
    if (first)
        hook = new Hook();
    std::error_code ignored;
    // The folder has to exist before it can be opened as a directory below.
    std::filesystem::create_directories(store.folder(), ignored);
    {
        std::lock_guard lock(hook->replace_lock);
        const std::string home = store.home() ? store.home()->string() : std::string();
        // A home of "/" would turn every slash into "~", and a path too long for the buffer cannot
        // be compared, so both switch the replacement off.
        hook->home_length = home.size() < sizeof(hook->home) && home != "/" ? home.size() : 0;
        std::memcpy(hook->home, home.data(), hook->home_length);
        const int folder = ::open(store.folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // The new descriptor is in place before the old one is closed, so the signal path does not
        // pick up a closed one from `hook`.
        if (const int old = hook->folder.exchange(folder); old >= 0)
            ::close(old);
        // Has to come before the move below, which empties `context` and may destroy the object
        // the old pointer refers to.
        hook->signal_context.store(context.get());
        hook->context = std::move(context);
        hook->store.emplace(std::move(store));
        hook->log.emplace(std::move(log));
        hook->settings = settings;
        if (!hook->reserve)
            hook->reserve = new char[reserve_size];
    }
    // Registering twice would record this code's own handlers as the previous ones, and they would
    // then call themselves.
    if (!first)
        return;
    hook->frames_file = ::memfd_create("crash-frames", MFD_CLOEXEC);
    // The unwinder is loaded now, not first inside a handler.
    void* warm[4];
    (void)::backtrace(warm, 4);
    install_signal_handlers();
    hook->previous_terminate = std::set_terminate(on_terminate);
    (void)set_fatal_handler(on_check_failed);
}

} // namespace core::crash
