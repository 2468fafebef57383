/*
 * Recognises the pages of an input on several threads: one renders, while the workers take
 * rendered pages from a shared Run, recognise them and hand the results to a callback. Run limits
 * how many pages are in flight and keeps the first failure, which makes the other threads leave
 * their loops. recognize_each joins the threads before it reads that failure. recognize_all and
 * searchable_pdf_all supply callbacks that restore page order, each under a lock of its own
 * because callbacks run at the same time.
 */
#include "core/ocr/parallel_recognition.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "core/ocr/searchable_pdf.hpp"
#include "core/platform/platform.hpp"

namespace core::ocr {
namespace {

struct RenderedPage {
    std::uint32_t page = 0;
    pdf::RgbaImage image; // converted by the worker that takes it, off the render thread
};

// What the render thread and the workers share, all under `lock`.
class Run {
public:
    Run(std::uint32_t count, unsigned workers) : m_count(count), m_workers(workers), m_finished(count, false) {}

    void fail_with(CoreError error) {
        std::lock_guard guard(m_lock);
        // The first failure wins; what other threads report while stopping is dropped. The
        // notification wakes the render thread as well as idle workers, since both wait on
        // m_changed.
        if (!m_failure)
            m_failure = std::move(error);
        m_changed.notify_all();
    }
    // Takes no lock, so call it only after the threads using the run have been joined.
    std::optional<CoreError> take_failure() { return std::move(m_failure); }

    // The render thread waits here for room before rendering `page`: at most
    // one page waits beside those being recognised, and no page runs further
    // ahead of the first unfinished one than an ordered consumer can buffer.
    bool wait_for_room(std::uint32_t page) {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [&] {
            // With 2 workers and nothing finished, a third page may be rendered while two are
            // held, and page 4 has to wait until page 0 is finished, even if pages 1 to 3 are
            // done.
            return m_failure || (m_held <= m_workers && page < m_first_unfinished + 2 * m_workers);
        });
        return !m_failure;
    }
    void push(RenderedPage rendered) {
        std::lock_guard guard(m_lock);
        // A page counts as held from here until finish, not just until pop, so one being
        // recognised still takes up room. Only the render thread pushes, so the room it found in
        // wait_for_room cannot be taken by another.
        ++m_held;
        m_ready.push_back(std::move(rendered));
        m_changed.notify_all();
    }
    void close() {
        std::lock_guard guard(m_lock);
        m_closed = true;
        m_changed.notify_all();
    }
    // The next rendered page, or none once every page is taken or the run failed.
    std::optional<RenderedPage> pop() {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [&] { return m_failure || !m_ready.empty() || m_closed; });
        // After close the queue is still drained, and an empty queue then means the end. After a
        // failure the queued pages are left untaken.
        if (m_failure || m_ready.empty())
            return std::nullopt;
        auto rendered = std::move(m_ready.front());
        m_ready.pop_front();
        return rendered;
    }
    // Returns how many pages are done.
    std::uint32_t finish(std::uint32_t page) {
        std::lock_guard guard(m_lock);
        --m_held;
        m_finished[page] = true;
        // Pages finish in any order, so the mark may stand still and then jump: with 1 and 2
        // finished and 0 open it stays at 0, and finishing 0 moves it to 3.
        while (m_first_unfinished < m_count && m_finished[m_first_unfinished])
            ++m_first_unfinished;
        m_changed.notify_all();
        // Counted under the lock, so no two workers report the same number.
        return ++m_done;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    const std::uint32_t m_count;
    const unsigned m_workers;
    std::optional<CoreError> m_failure;
    std::deque<RenderedPage> m_ready;
    bool m_closed = false;
    unsigned m_held = 0; // rendered and not finished
    std::vector<bool> m_finished;
    std::uint32_t m_first_unfinished = 0;
    std::uint32_t m_done = 0;
};

void render_pages(const OcrEngine& renderer, pdf::PdfEngine& engine, const OcrInput& input, const JobContext& context,
                  Run& run) {
    for (std::uint32_t page = 0; page < input.page_count(); ++page) {
        if (!run.wait_for_room(page))
            return;
        // The page just finished has freed its images on a worker's own heap.
        core::platform::release_free_memory();
        if (context.cancel.is_cancelled())
            return run.fail_with(CoreError::cancelled());
        auto image = renderer.page_image(engine, input, page);
        if (!image)
            return run.fail_with(std::move(image).error());
        run.push({page, std::move(*image)});
    }
    // Reached only when every page was pushed. The early returns need no close, because the
    // recorded failure already wakes the workers.
    run.close();
}

void recognise_pages(const OcrEngine& ocr, const JobContext& context, const RecognisedPage& on_page, Run& run,
                     std::uint32_t count) {
    // Loading the language data takes a while: every worker does it at once,
    // while the first pages render.
    if (auto started = ocr.start(); !started)
        return run.fail_with(std::move(started).error());
    while (auto rendered = run.pop()) {
        if (context.cancel.is_cancelled())
            return run.fail_with(CoreError::cancelled());
        auto page = rendered->page;
        auto pixels = PagePixels::from(rendered->image);
        // Frees the RGBA image before recognition, so the worker holds only the smaller PagePixels
        // meanwhile. The page number was copied out above because this destroys it too.
        rendered.reset();
        auto result = ocr.recognize(pixels);
        if (!result)
            return run.fail_with(std::move(result).error());
        // The callback runs before finish, so its page still counts as held and unfinished. That
        // is what bounds the pages an ordered consumer has to buffer.
        if (auto taken = on_page(page, pixels, std::move(*result)); !taken)
            return run.fail_with(std::move(taken).error());
        pixels = {}; // its pixels go before another page may be rendered
        auto done = run.finish(page);
        context.report(done, count, fmt::format("{}/{}", done, count));
    }
}

} // namespace

Result<void> recognize_each(const OcrOptions& options, pdf::PdfEngine& engine, const OcrInput& input, unsigned workers,
                            const JobContext& context, const RecognisedPage& on_page) {
    auto count = input.page_count();
    if (workers == 0)
        workers = std::max(1u, std::thread::hardware_concurrency());
    // The inner max keeps the upper bound at 1 for an input without pages; std::clamp needs its
    // bounds in order.
    workers = std::clamp(workers, 1u, std::max(count, 1u));
    std::vector<OcrEngine> engines;
    // All engines exist before any thread starts, since the threads keep references into this
    // vector and growing it would move the elements.
    for (unsigned i = 0; i < workers; ++i)
        engines.push_back(TRY(OcrEngine::create(options)));
    Run run(count, workers);
    context.report(0, count, fmt::format("0/{}", count));
    {
        // The jthreads join when this block ends, so run and engines outlive them and the failure
        // is read with no thread left running.
        std::vector<std::jthread> threads;
        threads.emplace_back([&] { render_pages(engines.front(), engine, input, context, run); });
        for (auto& ocr : engines)
            threads.emplace_back([&] { recognise_pages(ocr, context, on_page, run, count); });
    }
    if (auto failure = run.take_failure())
        return fail(std::move(*failure));
    return {};
}

Result<std::vector<OcrPage>> recognize_all(const OcrOptions& options, pdf::PdfEngine& engine, const OcrInput& input,
                                           unsigned workers, const JobContext& context) {
    std::vector<std::optional<OcrPage>> found(input.page_count());
    std::mutex lock;
    TRY(recognize_each(options, engine, input, workers, context,
                       [&](std::uint32_t page, const PagePixels&, OcrPage recognised) -> Result<void> {
                           std::lock_guard guard(lock);
                           found[page] = std::move(recognised);
                           return {};
                       }));
    std::vector<OcrPage> pages;
    pages.reserve(found.size());
    // Dereferencing is valid because success above means the callback ran for every page and
    // filled its slot.
    for (auto& page : found)
        pages.push_back(std::move(*page));
    return pages;
}

Result<void> searchable_pdf_all(const OcrOptions& options, pdf::PdfEngine& engine, const OcrInput& input,
                                unsigned workers, const std::filesystem::path& output, const JobContext& context) {
    // Pixels per PDF point, of which an inch has 72: 300 dpi gives about 4.17.
    const float scale = static_cast<float>(options.dpi) / 72.0f;
    return write_searchable_file(output, input.page_count(), [&](SearchablePdfFile& file) -> Result<void> {
        // Pages finished ahead of their turn wait here, already encoded.
        std::mutex lock;
        std::map<std::uint32_t, PdfPage> waiting;
        std::uint32_t next = 0;
        // Object numbers follow from the page index, so pages can be built in any order. The page
        // tree is object 1 and the font takes 2 to 7, so first is 8 and page 2 gets objects 14, 15
        // and 16.
        const auto first = file.next_object();
        return recognize_each(options, engine, input, workers, context,
                              [&](std::uint32_t page, const PagePixels& pixels, OcrPage recognised) -> Result<void> {
                                  // Built before taking the lock, so workers encode their JPEGs in
                                  // parallel and only the writing is serialised.
                                  auto built = TRY(pdf_page(pixels, recognised.words, scale, first + 3 * page, file.font()));
                                  std::lock_guard guard(lock);
                                  waiting.emplace(page, std::move(built));
                                  // Writes every page whose turn has come: if 1 and 2 are waiting,
                                  // the arrival of 0 writes all three and leaves next at 3. If
                                  // page 0 is missing, nothing is written.
                                  for (auto found = waiting.find(next); found != waiting.end();
                                       found = waiting.find(next)) {
                                      TRY(file.write(found->second));
                                      waiting.erase(found);
                                      ++next;
                                  }
                                  return {};
                              });
    });
}

} // namespace core::ocr
