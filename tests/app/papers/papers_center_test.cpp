/*
 * Tests a client that orders papers from a documents service, follows the task to its end, and
 * delivers, lists and deletes the results. Orders and polls go over HTTP to a fake service with
 * scripted answers, while the time for scheduling is a plain value that moves only when a test
 * adds to it. A test fills the script, places an order, and lets settle_jobs poll until no job
 * runs, collecting the events on the way. The last tests check the helpers for quotas, file names,
 * target folders and time arithmetic with tables of values.
 */
#include "app/papers/papers_center.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "core/text/base64.hpp"
#include "tests/app/account/account_service.hpp"
#include "tests/support/temp_dir.hpp"

using namespace std::chrono_literals;
using namespace app::papers;
using core::papers::PaperRequest;
using test_support::connect_frame;

namespace {

// The common start of the method paths; a method name such as GetTask is appended to it.
const std::string documents = "ravilo.documents.v1.DocumentsService/";

// A documents service whose GetTask walks a script of answers, one per call.
struct Papers : test_support::CentreParts {
    PapersCenter papers;
    // Filled by a lambda called on the spot. The normal and the retry interval differ, 3000
    // against 5000 ms, so next_poll() shows which of them was used.
    core::config::PapersSettings papers_settings = [] {
        core::config::PapersSettings s;
        s.poll_ms = 3000;
        s.retry_poll_ms = 5000;
        s.history_per_page = 20;
        s.languages = {"uz", "ru"};
        s.referat = {4, 20, 12};
        s.slides = {10, 10, 10};
        s.topic_max_chars = 2000;
        return s;
    }();
    // The fake service answers on a thread of its own, so its handler takes this lock to read the
    // script and advance the counter. Tests fill the script before they place the order.
    std::mutex script_mutex;
    std::vector<std::pair<int, std::string>> task_script;
    std::size_t task_calls = 0;
    std::vector<PapersEvent> events;
    // Starts well away from the clock's zero and stands still between the steps a test makes.
    Instant now = Instant{} + 1000h;

    Papers() {
        sign_in_with(service.session(4'000'000'000));
        settle();
        service.fake.on(documents + "Generate", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"success":true,"taskId":"task-1"})", "application/json");
        });
        service.fake.on(documents + "GetTask", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard lock(script_mutex);
            // The last answer repeats once the script is used up: with three answers, calls 1 to 5
            // get answers 1, 2, 3, 3, 3. The script must not be empty, as at() would then throw.
            const auto& [status, body] = task_script.at(std::min(task_calls++, task_script.size() - 1));
            response.status = status;
            response.set_content(body, "application/json");
        });
        // The default answer, a single row with id 7. A test that needs another one registers its
        // own handler for the same path.
        service.fake.on(documents + "ListHistory", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"items":[{"id":7,"taskId":"task-1","documentType":"referat","title":"T"}]})",
                                 "application/json");
        });
    }
    PapersEnv env() { return {centre, runner, settings, papers_settings}; }
    // settle_jobs stops when this turns false, so a new kind of task has to be added here or the
    // wait would end while it still runs.
    bool busy() const {
        return papers.usage_task.running() || papers.history_task.running() || papers.generate_task.running() ||
               papers.poll_task.running() || papers.delivery_task.running() || papers.delete_task.running();
    }
    // Polls at the test's instant until every job has ended.
    void settle_jobs() {
        ASSERT_TRUE(poll_until([&] {
            // Polls before asking whether anything is busy, so a job that is due at this instant
            // is started and waited for in the same call.
            for (PapersEvent& event : papers.poll(env(), now))
                events.push_back(std::move(event));
            return !busy();
        }));
    }
    static std::string task(std::string_view status, std::string_view data = "") {
        // dataJson is a string that itself contains JSON. Passing the data as a string lets dump()
        // escape its quotes.
        return nlohmann::json{{"status", status}, {"dataJson", data}}.dump();
    }
    std::size_t calls(const std::string& method) const { return service.fake.count(documents + method); }
    void order() {
        PaperRequest request = PaperRequest::create(core::papers::PaperKind::Referat, papers_settings, "uz");
        // The spaces around the topic are there on purpose: the generation must show it trimmed,
        // as "Suv".
        request.topic = "  Suv  ";
        papers.generate(env(), request);
        settle_jobs();
    }
};

TEST(PapersCenter, PollsAGenerationThroughItsStatusesOnTheSchedule) {
    Papers f;
    f.task_script = {{200, Papers::task("pending")},
                     {200, Papers::task("processing", R"({"progress":40})")},
                     {200, Papers::task("completed", R"({"result":{"title":"Suv haqida","slides":[1,2]}})")}};
    f.order();
    ASSERT_TRUE(f.papers.generation);
    EXPECT_EQ(f.papers.generation->topic, "Suv");
    EXPECT_EQ(f.calls("GetTask"), 1u); // the first poll starts in the same poll as the answer
    EXPECT_EQ(f.papers.generation->status(), core::papers::TaskStatus::Pending);
    EXPECT_EQ(f.papers.next_poll(), f.now + 3000ms);
    // One millisecond before the poll is due nothing may be sent. The single millisecond added
    // next makes it due: 2999 + 1 = 3000.
    f.now += 2999ms;
    f.settle_jobs();
    EXPECT_EQ(f.calls("GetTask"), 1u);
    f.now += 1ms;
    f.settle_jobs();
    EXPECT_EQ(f.papers.generation->status(), core::papers::TaskStatus::Processing);
    // The service reports percent and the client keeps a fraction, so 40 becomes 0.4.
    EXPECT_FLOAT_EQ(*f.papers.generation->state->progress, 0.4f);
    f.now += 3000ms;
    f.settle_jobs();
    EXPECT_EQ(f.papers.generation->status(), core::papers::TaskStatus::Completed);
    EXPECT_EQ(f.papers.generation->title(), "Suv haqida");
    EXPECT_EQ(f.papers.next_poll(), std::nullopt);
    EXPECT_EQ(f.calls("ListHistory"), 1u); // the reload after completion
    EXPECT_EQ(f.papers.history().size(), 1u);
    // An hour is far beyond both intervals, so a finished task that was still being polled would
    // show up as a fourth call.
    f.now += 1h;
    f.settle_jobs();
    EXPECT_EQ(f.calls("GetTask"), 3u);
    EXPECT_TRUE(f.events.empty());
}

// A task the service has forgotten, refuses, or reports in a word this
// client does not know ends as Failed instead of being polled for ever.
TEST(PapersCenter, APermanentRefusalOrUnknownStatusEndsAsFailed) {
    const std::pair<int, std::string> answers[] = {
        {404, R"({"code":"not_found","message":"no such task"})"},
        {403, R"({"code":"permission_denied","message":"not yours"})"},
        {200, Papers::task("canceled")},
    };
    for (const auto& answer : answers) {
        // Built anew for each answer, as the script position and the generation would otherwise
        // carry over.
        Papers f;
        f.task_script = {answer};
        f.order();
        ASSERT_TRUE(f.papers.generation);
        EXPECT_EQ(f.papers.generation->status(), core::papers::TaskStatus::Failed) << answer.second;
        EXPECT_FALSE(f.papers.generation->state->error.empty());
        EXPECT_EQ(f.papers.next_poll(), std::nullopt);
        // A failed generation stays visible until it is dismissed.
        f.papers.dismiss();
        EXPECT_FALSE(f.papers.generation);
    }
}

TEST(PapersCenter, AFailingTaskPollIsRetriedLaterWithoutAnEvent) {
    Papers f;
    // The second answer is not reached, because the clock does not move and the retry is due only
    // 5000 ms later.
    f.task_script = {{503, R"({"code":"unavailable","message":"busy"})"}, {200, Papers::task("processing")}};
    f.order();
    // A 503 counts as passing trouble: the task keeps its state, and just the next poll moves to
    // the longer interval.
    EXPECT_EQ(f.papers.generation->status(), core::papers::TaskStatus::Pending);
    EXPECT_EQ(f.papers.next_poll(), f.now + 5000ms);
    EXPECT_TRUE(f.events.empty());
}

// A reload after completion that keeps failing is asked for once per
// retry_poll_ms, and reported once.
TEST(PapersCenter, AFailingHistoryReloadBacksOffAndReportsOnce) {
    Papers f;
    f.task_script = {{200, Papers::task("completed")}};
    // Replaces the handler from the constructor, so the reload after completion keeps failing.
    f.service.fake.on(documents + "ListHistory", [](const httplib::Request&, httplib::Response& response) {
        response.status = 500;
        response.set_content(R"({"code":"internal","message":"down"})", "application/json");
    });
    f.order();
    // The order has already asked once. In each turn the first settle falls within the waiting
    // time and asks nothing, and the second, 5000 ms later, asks once: 1 + 9 = 10 requests.
    for (int i = 0; i < 9; ++i) {
        f.settle_jobs();
        f.now += 5000ms;
        f.settle_jobs();
    }
    EXPECT_EQ(f.calls("ListHistory"), 10u);
    std::size_t errors = 0;
    for (const PapersEvent& event : f.events)
        errors += std::holds_alternative<PapersEvent::Error>(event.value);
    EXPECT_EQ(errors, 1u);
}

TEST(PapersCenter, DeliveryWritesTheServedBytesAndDeleteDropsTheRow) {
    Papers f;
    test_support::TempDir dir;
    // Filled with a pattern that runs through all 256 byte values, zero included, so a text
    // conversion or a stop at a zero byte would change the result.
    std::string file(70000, '\0');
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<char>(i * 13 + 1);
    const std::string chunk = core::text::base64::encode(core::connect_stream::as_bytes(file));
    // The bytes travel as base64 inside a JSON message, followed by a message without data. The
    // frame with flag 2 ends the stream in the Connect protocol.
    f.service.fake.reply(documents + "Download", 200,
                         connect_frame(0, R"({"chunk":")" + chunk + R"("})") + connect_frame(0, R"({"meta":{}})") +
                             connect_frame(2, "{}"),
                         "application/connect+json");
    const auto target = open_target(dir.path(), "task-1", "Suv.docx");
    ASSERT_TRUE(target);
    f.papers.deliver(f.env(), "task-1", PaperFormat::Docx, false, *target);
    f.settle_jobs();
    ASSERT_EQ(f.events.size(), 1u);
    EXPECT_EQ(std::get<PapersEvent::OpenPath>(f.events[0].value).path, *target);
    std::ifstream in(*target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), file);

    f.service.fake.reply(documents + "DeleteHistoryItem", 200, "{}");
    // Loads the history first, so there is a row to delete.
    f.papers.refresh(f.env());
    f.settle_jobs();
    ASSERT_EQ(f.papers.history().size(), 1u);
    // Takes the row's id, 7, not the task's id. The fake service would still list the row, so the
    // empty history shows that it was dropped locally.
    f.papers.remove(f.env(), 7);
    f.settle_jobs();
    EXPECT_TRUE(f.papers.history().empty());
    EXPECT_TRUE(std::holds_alternative<PapersEvent::Deleted>(f.events.back().value));
}

TEST(PapersCenter, ResultsAfterSignOutAreDropped) {
    Papers f;
    // The answer takes 300 ms, so the sign-out below happens while the request is under way.
    f.service.set("GetUsage", test_support::Answer::Delay);
    f.service.delay = 300ms;
    f.papers.refresh(f.env());
    ASSERT_TRUE(f.centre.sign_out());
    // Longer than the delay, so the old answer has arrived before the new sign-in. It must not
    // appear under the new session, even though someone is signed in again.
    std::this_thread::sleep_for(500ms);
    f.sign_in_with(f.service.session(4'000'000'000));
    f.settle_jobs();
    EXPECT_FALSE(f.papers.usage);
}

TEST(Quota, Of) {
    core::account::Usage usage;
    // The first number is the limit and the third what remains, so {5, 2, 3} gives a quota of 3
    // out of 5. A limit of -1 is passed on as -1 for both, and an overdrawn remainder of -3 is
    // raised to 0.
    usage.usage["referat"] = {5, 2, 3};
    usage.usage["slide"] = {-1, 4, 0};
    usage.usage["business_plan"] = {10, 13, -3};
    usage.usage["dissertation"] = {0, 0, 0};
    EXPECT_EQ(Quota::of(std::nullopt, PaperKind::Referat), std::nullopt);
    EXPECT_EQ(Quota::of(usage, PaperKind::Referat), (Quota{3, 5}));
    EXPECT_EQ(Quota::of(usage, PaperKind::Slides), (Quota{-1, -1}));
    EXPECT_EQ(Quota::of(usage, PaperKind::BusinessPlan), (Quota{0, 10}));
    EXPECT_EQ(Quota::of(usage, PaperKind::Dissertation), (Quota{0, 0}));
    // A kind without an entry has no quota at all, which differs from the quota of 0 out of 0
    // above.
    usage.usage.erase("referat");
    EXPECT_EQ(Quota::of(usage, PaperKind::Referat), std::nullopt);
}

TEST(FileStem, Table) {
    std::string hundred, cyrillic;
    // 100 characters. A cut after 80 leaves a space at the end, which is trimmed too, hence 79 in
    // the table.
    for (int i = 0; i < 25; ++i)
        hundred += "abc ";
    // 90 letters of two bytes each. The expected 160 bytes are 80 letters, so the limit counts
    // characters and does not split one.
    for (int i = 0; i < 90; ++i)
        cyrillic += "ж";
    // A blank title gets the fallback, but one made only of forbidden characters or dots ends up
    // empty. A reserved device name gets an underscore after the part before the dot, so con.txt
    // becomes con_.txt.
    const std::pair<std::string, std::string> cases[] = {
        {"", "document"},
        {"   ", "document"},
        {"a:b/c<d>\"e\"", "a b c d e"},
        {"What?", "What"},
        {"tab\there\nline", "tab here line"},
        {"????", ""},
        {"CON", "CON_"},
        {"con.txt", "con_.txt"},
        {"LPT1", "LPT1_"},
        {"COM0", "COM0"},
        {"..", ""},
        {"Report. ", "Report"},
        {std::string("a\0b", 3), "a b"},
        {"x\x7f\xc2\x85y", "x y"},
        {hundred, hundred.substr(0, 79)},
        {cyrillic, cyrillic.substr(0, 160)},
    };
    for (const auto& [title, stem] : cases)
        EXPECT_EQ(file_stem(title, "document"), stem) << title;
    // Follows from the empty stem above: only the extension is left, and the fallback is not used.
    EXPECT_EQ(file_name("????", "document", PaperFormat::Docx), ".docx");
}

TEST(OpenTarget, OnlyPlainTaskIdsNameAFolder) {
    // The id becomes a folder name, so separators, dot names, a colon, whitespace and a trailing
    // dot are refused, as is an id of 129 characters.
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "c:", "a b", "a\nb", "ab."})
        EXPECT_FALSE(open_target("/cache", bad, "x.docx")) << bad;
    EXPECT_FALSE(open_target("/cache", std::string(129, 'a'), "x.docx"));
    EXPECT_EQ(open_target("/cache", "Task_1-a", "x.docx"), std::filesystem::path("/cache/papers/Task_1-a/x.docx"));
}

TEST(Later, Saturates) {
    const Instant now = Instant{} + 10s;
    EXPECT_EQ(later(now, 3000), now + 3000ms);
    // Adding this many milliseconds would overflow the clock's range, so the result stays at the
    // latest instant instead of wrapping into the past.
    EXPECT_EQ(later(now, UINT64_MAX), Instant::max());
}

} // namespace
