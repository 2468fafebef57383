#include "core/ocr/parallel_recognition.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include <fmt/format.h>

namespace core::ocr {
namespace {

struct SharedRun {
    std::atomic<std::uint32_t> next{0};
    std::atomic<std::uint32_t> done{0};
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::optional<CoreError> failure;
    std::vector<std::optional<OcrPage>> pages;

    void fail_with(CoreError error) {
        std::lock_guard guard(lock);
        if (!failure)
            failure = std::move(error);
        stop = true;
    }
};

void work(const OcrEngine& ocr, pdf::PdfEngine& engine, const OcrInput& input, const JobContext& context,
          SharedRun& run) {
    auto count = static_cast<std::uint32_t>(run.pages.size());
    while (!run.stop) {
        if (context.cancel.is_cancelled())
            return run.fail_with(CoreError::cancelled());
        auto page = run.next.fetch_add(1);
        if (page >= count)
            return;
        auto result = ocr.recognize_page(engine, input, page);
        if (!result)
            return run.fail_with(result.error());
        run.pages[page] = std::move(*result);
        auto done = run.done.fetch_add(1) + 1;
        context.report(done, count, fmt::format("{}/{}", done, count));
    }
}

} // namespace

Result<std::vector<OcrPage>> recognize_all(const OcrOptions& options, pdf::PdfEngine& engine, const OcrInput& input,
                                           unsigned workers, const JobContext& context) {
    auto count = input.page_count();
    if (workers == 0)
        workers = std::max(1u, std::thread::hardware_concurrency());
    workers = std::clamp(workers, 1u, std::max(count, 1u));
    std::vector<OcrEngine> engines;
    for (unsigned i = 0; i < workers; ++i)
        engines.push_back(TRY(OcrEngine::create(options)));
    SharedRun run;
    run.pages.resize(count);
    context.report(0, count, fmt::format("0/{}", count));
    {
        std::vector<std::jthread> threads;
        for (auto& ocr : engines)
            threads.emplace_back([&ocr, &engine, &input, &context, &run] { work(ocr, engine, input, context, run); });
    }
    if (run.failure)
        return fail(std::move(*run.failure));
    std::vector<OcrPage> pages;
    for (auto& page : run.pages)
        pages.push_back(std::move(*page));
    return pages;
}

} // namespace core::ocr
