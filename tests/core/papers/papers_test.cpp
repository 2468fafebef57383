/*
 * Checks the life of a paper request: building and validating it, writing its JSON body, reading
 * the server's replies and joining the downloaded file. Requests start from the built-in settings
 * and are altered one field at a time. Replies enter as raw JSON, so the tests cover decoding
 * together with the rules applied afterwards. Downloads are fed either as a list of parsed
 * messages or one by one to an assembler, whose parsed and raw text routes must agree.
 */
#include "core/papers/papers.hpp"

#include <gtest/gtest.h>

#include "core/config/settings.hpp"
#include "core/wire/record.hpp"

using namespace core;
using namespace core::papers;

namespace {

// Built on first use and kept for the whole run, so the reference stays valid; a test that needs
// other settings changes a copy.
const config::PapersSettings& defaults() {
    static const config::PapersSettings settings = config::Settings::defaults().papers;
    return settings;
}

// Gives a request that is valid but for the topic passed in: "ru" is an offered language and the
// page count is the kind's default.
PaperRequest form(PaperKind kind, std::string topic) {
    PaperRequest request = PaperRequest::create(kind, defaults(), "ru");
    request.topic = std::move(topic);
    return request;
}

// An empty issue means the request must pass. The label becomes part of the test name, so it must
// be unique and hold only letters, digits and underscores.
struct IssueCase {
    const char* label;
    PaperRequest request;
    std::optional<PaperIssue> issue;
};

std::vector<IssueCase> issue_cases() {
    // Takes the request by value and hands back the changed copy, so each row can be written as
    // one expression.
    auto with = [](PaperRequest request, auto change) {
        change(request);
        return request;
    };
    // Two rows break two rules at once to fix the order: a topic that is blank or too long is
    // reported before 99 pages. The blank topic includes U+3000, so trimming covers more than
    // ASCII spaces. Page limits for a referat are inclusive, 4 and 20 passing where 3 and 21 fail.
    return {
        {"ok", form(PaperKind::Referat, "Topic"), std::nullopt},
        {"blank_topic", with(form(PaperKind::Referat, " \n\u3000"), [](auto& r) { r.pages = 99; }),
         PaperIssue::TopicEmpty},
        {"topic_2000_cyrillic", form(PaperKind::Referat, "  " + [] {
             std::string s;
             // The letter takes two bytes in UTF-8, so 2000 of them make 4000 bytes and still
             // pass: the limit counts characters, and the spaces around them are not counted.
             for (int i = 0; i < 2000; ++i)
                 s += "ж";
             return s;
         }() + " "),
         std::nullopt},
        {"topic_2001_before_pages", with(form(PaperKind::Referat, std::string(2001, 'a')), [](auto& r) { r.pages = 99; }),
         PaperIssue::TopicLong},
        {"instructions_long",
         with(form(PaperKind::Referat, "t"), [](auto& r) { r.instructions = std::string(501, 'i'); }),
         PaperIssue::InstructionsLong},
        {"author_long", with(form(PaperKind::Referat, "t"), [](auto& r) { r.author = std::string(201, 'a'); }),
         PaperIssue::TitlePageLong},
        {"slides_author_ignored", with(form(PaperKind::Slides, "t"), [](auto& r) { r.author = std::string(500, 'a'); }),
         std::nullopt},
        {"slides_11", with(form(PaperKind::Slides, "t"), [](auto& r) { r.pages = 11; }), PaperIssue::Pages},
        {"referat_4", with(form(PaperKind::Referat, "t"), [](auto& r) { r.pages = 4; }), std::nullopt},
        {"referat_20", with(form(PaperKind::Referat, "t"), [](auto& r) { r.pages = 20; }), std::nullopt},
        {"referat_3", with(form(PaperKind::Referat, "t"), [](auto& r) { r.pages = 3; }), PaperIssue::Pages},
        {"referat_21", with(form(PaperKind::Referat, "t"), [](auto& r) { r.pages = 21; }), PaperIssue::Pages},
        {"language_trailing_space", with(form(PaperKind::Referat, "t"), [](auto& r) { r.language = "ru "; }),
         PaperIssue::Language},
    };
}

class Issues : public testing::TestWithParam<IssueCase> {};

TEST_P(Issues, FirstCheckThatFails) { EXPECT_EQ(GetParam().request.issue(defaults()), GetParam().issue); }

INSTANTIATE_TEST_SUITE_P(PaperRequest, Issues, testing::ValuesIn(issue_cases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(PaperRequest, CreateTakesThePreferredOrFirstLanguageAndTheDefaultPages) {
    EXPECT_EQ(PaperRequest::create(PaperKind::Referat, defaults(), "ru").language, "ru");
    // "de" is not among the offered languages, so the first one on the list is taken.
    EXPECT_EQ(PaperRequest::create(PaperKind::Referat, defaults(), "de").language, "uz");
    EXPECT_EQ(PaperRequest::create(PaperKind::Dissertation, defaults(), "de").pages, 100u);
    config::PapersSettings none = defaults();
    // With no languages to choose from, create still returns a request with an empty language, and
    // it is issue that refuses it.
    none.languages.clear();
    const PaperRequest empty = PaperRequest::create(PaperKind::Referat, none, "uz");
    EXPECT_EQ(empty.language, "");
    PaperRequest topic = empty;
    topic.topic = "t";
    EXPECT_EQ(topic.issue(none), PaperIssue::Language);
    // The language is still empty here, yet the page issue is reported, so pages are checked
    // before language.
    none.referat = {5, 4, 4};
    topic.pages = 4;
    EXPECT_EQ(topic.issue(none), PaperIssue::Pages);
}

// Keys come out in alphabetical order, and the page count travels as slideCount for a referat too.
// Blank instructions are dropped rather than sent empty, and a slides request leaves out the
// author even when one is set.
TEST(PaperRequest, BodyTrimsAndLeavesOutTitlePageOfSlides) {
    PaperRequest referat = form(PaperKind::Referat, "  Suv  ");
    referat.instructions = " \n";
    referat.author = " Ali ";
    EXPECT_EQ(referat.body().dump(),
              R"({"author":"Ali","documentType":"referat","language":"ru","slideCount":12,"topic":"Suv"})");
    PaperRequest slides = form(PaperKind::Slides, "S");
    slides.author = "Ali";
    slides.instructions = " more ";
    EXPECT_EQ(slides.body().dump(),
              R"({"documentType":"slide","instructions":"more","language":"ru","slideCount":10,"topic":"S"})");
}

// The wire word is matched by exact spelling and case, and for slides it is the singular "slide".
TEST(PaperKind, DocumentTypesAreExact) {
    EXPECT_EQ(kind_from_document_type("slide"), PaperKind::Slides);
    EXPECT_EQ(kind_from_document_type("slides"), std::nullopt);
    EXPECT_EQ(kind_from_document_type("Referat"), std::nullopt);
    EXPECT_EQ(document_type(PaperKind::BusinessPlan), "business_plan");
}

// Folds the possible results into one variant, so a single comparison tells a task id, a reached
// limit and an error apart. A decoding failure and a refused outcome both come back as CoreError.
std::variant<std::string, LimitInfo, CoreError> outcome_of(std::string_view json) {
    auto reply = wire::decode<GenerateResponse>(json);
    if (!reply)
        return reply.error();
    auto outcome = std::move(*reply).outcome();
    if (!outcome)
        return outcome.error();
    if (auto* started = std::get_if<GenerateOutcome::Started>(&outcome->value))
        return started->task_id;
    return std::get<GenerateOutcome::LimitReached>(outcome->value).info;
}

TEST(GenerateResponse, Outcomes) {
    const CoreError none = CoreError::service("the server did not start a generation task");
    // The expected value is converted to the variant type because std::variant compares only with
    // its own type; the call inside decltype is never run.
    EXPECT_EQ(outcome_of(R"({"success":true,"taskId":"t-1"})"), (decltype(outcome_of("")))(std::string("t-1")));
    EXPECT_EQ(outcome_of(R"({"success":true})"), (decltype(outcome_of("")))(none));
    EXPECT_EQ(outcome_of(R"({"success":false,"limitInfo":null})"), (decltype(outcome_of("")))(none));
    // The limit arrives as the string "5" and the used count as a number, and both read as 5.
    const LimitInfo info{"other", "m", 5, 5};
    EXPECT_EQ(outcome_of(R"({"success":false,"limitInfo":{"error":"other","message":"m","limit":"5","used":5}})"),
              (decltype(outcome_of("")))(info));
    // The "limit_exceeded" error wins over success and a task id, and fields left out become empty
    // or 0. With another error word, as in the next check, the task counts as started.
    EXPECT_EQ(outcome_of(R"({"success":true,"taskId":"t","limitInfo":{"error":"limit_exceeded"}})"),
              (decltype(outcome_of("")))(LimitInfo{"limit_exceeded", "", 0, 0}));
    EXPECT_EQ(outcome_of(R"({"success":true,"taskId":"t","limitInfo":{"error":"warn"}})"),
              (decltype(outcome_of("")))(std::string("t")));
    // A repeated key makes the whole reply an error instead of letting one of the values win.
    EXPECT_TRUE(std::holds_alternative<CoreError>(outcome_of(R"({"success":true,"success":true,"taskId":"t"})")));
}

TEST(TaskStatus, ParseIsExact) {
    // Unknown words fall back to Pending, including the one-l "canceled" and the capitalised
    // "Completed", while "cancelled" and "error" count as failed.
    const std::pair<const char*, TaskStatus> cases[] = {
        {"processing", TaskStatus::Processing}, {"completed", TaskStatus::Completed}, {"failed", TaskStatus::Failed},
        {"error", TaskStatus::Failed},          {"cancelled", TaskStatus::Failed},    {"canceled", TaskStatus::Pending},
        {"pending", TaskStatus::Pending},       {"", TaskStatus::Pending},            {"Completed", TaskStatus::Pending}};
    for (const auto& [word, status] : cases)
        EXPECT_EQ(parse_task_status(word), status) << word;
}

// The data is passed as text that itself holds JSON, so it is parsed in a second step inside
// state().
TaskState state_of(std::string_view status, std::string_view data) {
    TaskResponse reply{std::string(status), std::string(data)};
    return std::move(reply).state();
}

TEST(TaskResponse, StateFromTheOuterAndInnerStatusAndTheData) {
    // An outer "processing" stands against the inner status, whereas an outer "pending" or unknown
    // word gives way to it, as the next two checks show.
    EXPECT_EQ(state_of("processing", R"({"status":"completed"})").status, TaskStatus::Processing);
    EXPECT_EQ(state_of("pending", R"({"status":"completed"})").status, TaskStatus::Completed);
    EXPECT_EQ(state_of("weird", R"({"status":"failed"})").status, TaskStatus::Failed);
    // Data that is not JSON does not undo a completed outer status; the other fields just keep
    // their defaults.
    EXPECT_EQ(state_of("completed", "not json"), (TaskState{TaskStatus::Completed, std::nullopt, "", 0, "", true}));
    // Progress arrives as a percentage and is kept as a fraction held within 0 and 1: 150 becomes
    // 1.0, -5 becomes 0.0 and 42 becomes 0.42.
    EXPECT_EQ(state_of("", R"({"progress":150})").progress, 1.0f);
    EXPECT_EQ(state_of("", R"({"progress":-5})").progress, 0.0f);
    EXPECT_FLOAT_EQ(*state_of("", R"({"progress":42})").progress, 0.42f);
    // An error that is not a string is kept as its JSON text, so its details are not lost.
    EXPECT_EQ(state_of("", R"({"error":{"b":1}})").error, R"({"b":1})");
    EXPECT_EQ(state_of("", R"({"error":"quota"})").error, "quota");
    EXPECT_EQ(state_of("", R"({"error":null,"progress":null})"), TaskState{});
    const TaskState done = state_of("completed", R"({"result":{"title":"T","slides":[1,{},"x"]}})");
    EXPECT_EQ(done.title, "T");
    // Slides are counted by array length whatever the elements are, so a number, an object and a
    // string make 3.
    EXPECT_EQ(done.slide_count, 3u);
    // The repeated key makes the data unreadable, so its "completed" is not taken and the status
    // stays Pending.
    EXPECT_EQ(state_of("", R"({"status":"completed","status":"completed"})").status, TaskStatus::Pending);
    EXPECT_TRUE(state_of("pending", R"({"status":"processing"})").recognised);
    // Pending alone cannot tell a waiting task from an unknown word; this flag does, and it covers
    // the inner status as well.
    EXPECT_FALSE(state_of("canceled", "").recognised);
    EXPECT_FALSE(state_of("", R"({"status":"Completed"})").recognised);
}

TEST(History, ItemsLenientIdsStrictCounts) {
    const auto history = wire::decode<History>(
        R"({"items":[{"id":42,"taskId":"a","documentType":"slides","title":" ","topic":"Top","files":{"docx":"u"}},)"
        R"({"id":"42"},{"id":"4x2"}],"pagination":{"currentPage":1,"lastPage":3,"total":"41"}})");
    ASSERT_TRUE(history) << history.error().text();
    ASSERT_EQ(history->items.size(), 3u);
    // A title of spaces counts as missing, so the topic is shown instead.
    EXPECT_EQ(history->items[0].display_title(), "Top");
    EXPECT_EQ(history->items[0].kind(), std::nullopt);
    EXPECT_EQ(history->items[0].files.at("docx"), "u");
    EXPECT_EQ(history->items[1].id, 42);
    // An id may be a number or a numeric string, and one that is neither becomes 0 without
    // spoiling the list. A string slidesCount or a null title below fails the whole decode.
    EXPECT_EQ(history->items[2].id, 0);
    EXPECT_EQ(history->pagination.total, 41);
    EXPECT_FALSE(wire::decode<History>(R"({"items":[{"slidesCount":"3"}]})"));
    EXPECT_FALSE(wire::decode<History>(R"({"items":[{"title":null}]})"));
}

TEST(Requests, BodiesOfTheOtherProcedures) {
    // The id is sent as a string, unlike the page numbers of the history request.
    EXPECT_EQ(delete_request(-7).dump(), R"({"id":"-7"})");
    EXPECT_EQ(history_request(1, 20).dump(), R"({"page":1,"perPage":20})");
    EXPECT_EQ(download_request("t", PaperFormat::Pptx).dump(), R"({"format":"pptx","taskId":"t"})");
}

Result<PaperDownload> download_of(std::initializer_list<const char*> messages) {
    std::vector<wire::Value> values;
    for (const char* message : messages)
        values.push_back(wire::parse(message).value());
    return download_from(values);
}

std::string text_of(const PaperDownload& download) {
    std::string text;
    for (std::span<const std::byte> piece : download.pieces())
        text.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    return text;
}

// "SGVs" decodes to "Hel" and "bG8=" to "lo". Chunks keep their order of arrival, while the meta
// may come before or after them.
TEST(DownloadFrom, MetaAndChunksInAnyOrder) {
    const auto first = download_of({R"({"meta":{"fileName":"a"}})", R"({"chunk":"SGVs"})", R"({"chunk":"bG8="})"});
    ASSERT_TRUE(first);
    EXPECT_EQ(text_of(*first), "Hello");
    // Two metas arrive here and the file name comes from the later one; the unknown key is ignored
    // and the empty chunk adds nothing.
    const auto last = download_of({R"({"chunk":"SGVs"})", R"({"chunk":"bG8=","x":1})", R"({"meta":{}})",
                                   R"({"meta":{"fileName":"b"},"chunk":""})"});
    ASSERT_TRUE(last);
    EXPECT_EQ(text_of(*last), "Hello");
    EXPECT_EQ(last->meta.file_name, "b");
    // A meta with a null chunk is a valid download of zero bytes, so only a missing or null meta
    // means that no file was sent.
    const auto empty = download_of({R"({"meta":{},"chunk":null})"});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 0u);
}

TEST(DownloadFrom, Refusals) {
    const CoreError no_file = CoreError::service("the server sent no file");
    EXPECT_EQ(download_of({R"({"chunk":"SGVs"})"}).error(), no_file);
    EXPECT_EQ(download_of({R"({"meta":null})"}).error(), no_file);
    EXPECT_EQ(download_of({}).error(), no_file);
    // These break base64 by a missing pad, a URL-style '-' and a line break, then use wrong types
    // for chunk and meta, then repeat a key.
    for (const char* bad : {R"({"meta":{},"chunk":"SGV"})", R"({"meta":{},"chunk":"SG-s"})",
                            R"({"meta":{},"chunk":"SGVs\nbG8="})", R"({"meta":{},"chunk":5})", R"({"meta":"x"})",
                            R"({"meta":{},"meta":{}})"})
        EXPECT_EQ(download_of({bad}).error().kind(), ErrorKind::Service) << bad;
}

TEST(DownloadAssembler, RefusesPastItsCap) {
    DownloadAssembler small(4);
    // Three decoded bytes fit the cap of 4; the next chunk would bring the total to 5 and is
    // refused.
    ASSERT_TRUE(small.add(wire::parse(R"({"meta":{},"chunk":"SGVs"})").value()));
    EXPECT_FALSE(small.add(wire::parse(R"({"chunk":"bG8="})").value()));
}

// The download reads a bare chunk from its text; every message must come out
// as its tree does, escapes and strangers included.
TEST(DownloadAssembler, AMessageTextReadsAsItsTree) {
    const char* cases[] = {
        R"({"chunk":"SGVsbG8="})",
        R"({"chunk":"SGVs\u0062G8="})",     // an escape: only the tree sees the letter
        R"({"chunk":"SGVs","x":"bG8="})", // ends like a bare chunk
        R"({"chunk":"SGVsbG8="} )",
        R"({"chunk":"SGV"})",
        R"({"chunk":"SG\"s"})",
        R"({"chunk":""})",
        R"({"chunk":"SGVs"}{"chunk":"bG8="})",
    };
    for (const char* text : cases) {
        DownloadAssembler from_text;
        DownloadAssembler from_tree;
        // Both assemblers get a meta first, because finish below needs one to yield a file.
        ASSERT_TRUE(from_text.add(wire::parse(R"({"meta":{}})").value()));
        ASSERT_TRUE(from_tree.add(wire::parse(R"({"meta":{}})").value()));
        const Result<void> by_text = from_text.add_text(text);
        // TRY returns from the function around it on failure, so the lambda turns a parse error
        // into a result that can be compared with by_text.
        Result<void> by_tree = [&]() -> Result<void> { return from_tree.add(TRY(wire::parse(text))); }();
        EXPECT_EQ(by_text, by_tree) << text;
        // The contents are compared after refused messages too, so both routes must leave the same
        // bytes behind when they fail.
        EXPECT_EQ(text_of(std::move(from_text).finish().value()), text_of(std::move(from_tree).finish().value()))
            << text;
    }
    // The cap holds on the text route as well, with the same count of 3 and then 5 bytes.
    DownloadAssembler small(4);
    EXPECT_TRUE(small.add_text(R"({"chunk":"SGVs"})"));
    EXPECT_FALSE(small.add_text(R"({"chunk":"bG8="})"));
}

} // namespace
