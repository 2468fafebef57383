/*
 * Turns a filled order form into the JSON the service takes, and reads the service's replies back
 * into plain structs. Each from_wire hands read_fields a table of keys and readers that write
 * straight into the fields of the result. A second step, outcome or state, then folds the raw
 * fields into what a caller acts on; for a task, that includes decoding a JSON text carried inside
 * the reply. Downloads run through DownloadAssembler, which keeps the meta, the blocks and the
 * running size between messages until finish moves them out.
 */
#include "core/papers/papers.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "core/text/base64.hpp"
#include "core/text/utf8.hpp"
#include "core/wire/record.hpp"

namespace core::papers {

using namespace core::wire;

namespace {

// Indexed by the enumerator's value, so the order must follow PaperKind: Slides is 1 and gives
// "slide". A new kind needs its word at the same position.
constexpr std::array<std::string_view, 4> document_types = {"referat", "slide", "business_plan", "dissertation"};
// In the order of PaperFormat, whose value is the index: Pdf is 1 and gives "pdf".
constexpr std::array<std::string_view, 3> format_names = {"docx", "pdf", "pptx"};

std::string_view trimmed(std::string_view text) { return text::utf8::trim_white_space(text); }

// Measures the trimmed text, the form body() sends, so blanks around a field don't count against
// its limit. A length equal to the limit passes.
bool longer(std::string_view text, std::size_t limit) { return text::utf8::length(trimmed(text)) > limit; }

// The reader holds a reference to `out`, which must outlive it. The wire value may carry a number
// as a signed, an unsigned or a floating alternative, so each is tried; null clears `out` instead
// of failing.
MemberReader number(std::optional<double>& out) {
    return [&out](const Value& value) -> Result<void> {
        const Value::Data& data = value.data();
        if (value.is_null())
            out.reset();
        else if (const auto* i = std::get_if<std::int64_t>(&data))
            out = static_cast<double>(*i);
        else if (const auto* u = std::get_if<std::uint64_t>(&data))
            out = static_cast<double>(*u);
        else if (const auto* f = std::get_if<Float>(&data))
            out = f->value;
        else
            return expect(value, "a number", false);
        return {};
    };
}

struct TaskResult {
    std::string title;
    std::size_t slides = 0;
    static Result<TaskResult> from_wire(const Value& value) {
        TaskResult result;
        // Only the number of slides is kept; the elements themselves are not looked at, so their
        // shape cannot make the reading fail.
        MemberReader slides = [&result](const Value& member) -> Result<void> {
            const Array* array = member.as_array();
            TRY(expect(member, "a sequence", array != nullptr));
            result.slides = array->size();
            return {};
        };
        TRY(read_fields(value, "struct TaskResult", {{"title", wire::text(result.title)}, {"slides", slides}}));
        return result;
    }
};

struct TaskData {
    std::string status;
    std::optional<double> progress;
    // Kept as a raw value because it may be a string or something structured; TaskResponse::state
    // turns either into text.
    Value error;
    std::optional<TaskResult> result;
    static Result<TaskData> from_wire(const Value& value) {
        TaskData data;
        TRY(read_fields(value, "struct TaskData",
                        {{"status", wire::text(data.status)},
                         {"progress", number(data.progress)},
                         {"error", any(data.error)},
                         {"result", nullable(data.result)}}));
        return data;
    }
};

struct DownloadMetaWire {
    DownloadMeta meta;
    static Result<DownloadMetaWire> from_wire(const Value& value) {
        DownloadMetaWire wire;
        TRY(read_fields(value, "struct DownloadMeta",
                        {{"fileName", wire::text(wire.meta.file_name)},
                         {"contentType", wire::text(wire.meta.content_type)}}));
        return wire;
    }
};

struct DownloadMessage {
    std::optional<DownloadMetaWire> meta;
    std::optional<std::string> chunk;
    static Result<DownloadMessage> from_wire(const Value& value) {
        DownloadMessage message;
        // Null is taken like a missing chunk, so a message that carries only meta may still name
        // the key. Anything else but a string fails the message.
        MemberReader chunk = [&message](const Value& member) -> Result<void> {
            if (member.is_null()) {
                message.chunk.reset();
                return {};
            }
            const std::string* text = member.as_string();
            TRY(expect(member, "a string", text != nullptr));
            message.chunk = *text;
            return {};
        };
        TRY(read_fields(value, "struct DownloadMessage", {{"meta", nullable(message.meta)}, {"chunk", chunk}}));
        return message;
    }
};

} // namespace

std::string_view document_type(PaperKind kind) { return document_types[static_cast<std::size_t>(kind)]; }

// Searches through document_type, so the table above stays the one source of the words. The match
// is exact: "slide" is found, "slides" gives nullopt.
std::optional<PaperKind> kind_from_document_type(std::string_view type) {
    for (PaperKind kind : all_kinds)
        if (document_type(kind) == type)
            return kind;
    return std::nullopt;
}

// The result refers into `settings` and must not outlive it. Dissertation leaves the switch for
// the final return, which gives every path a result.
const config::PageRange& page_range(const config::PapersSettings& settings, PaperKind kind) {
    switch (kind) {
    case PaperKind::Referat:
        return settings.referat;
    case PaperKind::Slides:
        return settings.slides;
    case PaperKind::BusinessPlan:
        return settings.business_plan;
    case PaperKind::Dissertation:
        break;
    }
    return settings.dissertation;
}

PaperRequest PaperRequest::create(PaperKind kind, const config::PapersSettings& settings, std::string_view preferred) {
    PaperRequest request;
    request.kind = kind;
    const auto& languages = settings.languages;
    // A preferred language counts only when the settings offer it; otherwise the first one offered
    // is taken. With no languages at all the field stays empty, and issue() then reports Language.
    if (std::find(languages.begin(), languages.end(), preferred) != languages.end())
        request.language = std::string(preferred);
    else if (!languages.empty())
        request.language = languages.front();
    request.pages = page_range(settings, kind).default_count;
    return request;
}

// Reports the first problem only, in the order of the checks, so a form with an empty topic and a
// bad page count gives TopicEmpty until the topic is filled in.
std::optional<PaperIssue> PaperRequest::issue(const config::PapersSettings& settings) const {
    if (trimmed(topic).empty())
        return PaperIssue::TopicEmpty;
    if (longer(topic, settings.topic_max_chars))
        return PaperIssue::TopicLong;
    if (longer(instructions, settings.instructions_max_chars))
        return PaperIssue::InstructionsLong;
    // A slide deck skips these fields because body() leaves them out for that kind: an overlong
    // author left from another kind must not block the order.
    if (kind != PaperKind::Slides)
        for (const std::string* field : {&institution, &faculty, &author})
            if (longer(*field, settings.title_page_max_chars))
                return PaperIssue::TitlePageLong;
    if (!page_range(settings, kind).contains(pages))
        return PaperIssue::Pages;
    // Looked up again here since the form's language may have been changed, or left empty, after
    // create().
    const auto& languages = settings.languages;
    if (std::find(languages.begin(), languages.end(), language) == languages.end())
        return PaperIssue::Language;
    return std::nullopt;
}

nlohmann::json PaperRequest::body() const {
    // Every inner pair starts with a string, which makes nlohmann read the braces as an object,
    // not an array.
    nlohmann::json body = {{"topic", std::string(trimmed(topic))},
                           {"documentType", std::string(document_type(kind))},
                           {"language", language},
                           {"slideCount", pages}};
    // A blank field leaves its key out altogether instead of sending an empty string.
    auto optional = [&body](const char* key, const std::string& field) {
        if (const std::string_view value = trimmed(field); !value.empty())
            body[key] = std::string(value);
    };
    optional("instructions", instructions);
    if (kind != PaperKind::Slides) {
        optional("institution", institution);
        optional("faculty", faculty);
        optional("author", author);
    }
    return body;
}

Result<LimitInfo> LimitInfo::from_wire(const Value& value) {
    LimitInfo info;
    TRY(read_fields(value, "struct LimitInfo",
                    {{"error", wire::text(info.error)},
                     {"message", wire::text(info.message)},
                     {"limit", lenient_int64(info.limit)},
                     {"used", lenient_int64(info.used)}}));
    return info;
}

Result<GenerateResponse> GenerateResponse::from_wire(const Value& value) {
    GenerateResponse reply;
    TRY(read_fields(value, "struct GenerateResponse",
                    {{"success", flag(reply.success)},
                     {"taskId", wire::text(reply.task_id)},
                     {"limitInfo", nullable(reply.limit_info)}}));
    return reply;
}

Result<GenerateOutcome> GenerateResponse::outcome() && {
    // Limit info alone does not mean refusal: it counts when the call failed or when its error is
    // "limit_exceeded", even beside success. With success true and another error word, the reply
    // goes on to the task id below.
    if (limit_info && (!success || limit_info->error == "limit_exceeded"))
        return GenerateOutcome{GenerateOutcome::LimitReached{std::move(*limit_info)}};
    // Success without a task id is a failure too, as there would be no task to ask about.
    if (!success || task_id.empty())
        return fail(CoreError::service("the server did not start a generation task"));
    return GenerateOutcome{GenerateOutcome::Started{std::move(task_id)}};
}

// Words are compared exactly, case included: "Completed" falls through to Pending. Callers that
// must tell such a word from a real "pending" ask known_task_status.
TaskStatus parse_task_status(std::string_view word) {
    if (word == "processing")
        return TaskStatus::Processing;
    if (word == "completed")
        return TaskStatus::Completed;
    if (word == "failed" || word == "error" || word == "cancelled")
        return TaskStatus::Failed;
    return TaskStatus::Pending;
}

bool known_task_status(std::string_view word) {
    // Pending is also parse_task_status's answer to an unknown word, so the empty word and
    // "pending" have to be named here; for the rest, any other status proves the word known.
    return word.empty() || word == "pending" || parse_task_status(word) != TaskStatus::Pending;
}

Result<TaskResponse> TaskResponse::from_wire(const Value& value) {
    TaskResponse reply;
    TRY(read_fields(value, "struct TaskResponse",
                    {{"status", wire::text(reply.status)}, {"dataJson", wire::text(reply.data_json)}}));
    return reply;
}

TaskState TaskResponse::state() && {
    TaskData data;
    // Data that cannot be decoded is not an error: `data` keeps its defaults, and the state then
    // rests on the outer status alone.
    if (Result<TaskData> read = wire::decode<TaskData>(data_json))
        data = std::move(*read);
    TaskState state;
    state.status = parse_task_status(status);
    // The inner status is asked only when the outer one reads as Pending, which includes empty and
    // unknown words. Outer "" with inner "completed" gives Completed; outer "processing" stays
    // Processing whatever the inner word says.
    if (state.status == TaskStatus::Pending && !data.status.empty())
        state.status = parse_task_status(data.status);
    // Both words are checked, even when the inner one did not decide the status: outer "completed"
    // with an unknown inner word gives Completed with recognised false.
    state.recognised = known_task_status(status) && known_task_status(data.status);
    if (data.result) {
        state.title = std::move(data.result->title);
        state.slide_count = data.result->slides;
    }
    // The service counts in percent: 45 becomes 0.45, while 120 is held to 1 and -5 to 0. Without
    // a number, progress stays unset, which differs from 0.
    if (data.progress)
        state.progress = static_cast<float>(std::clamp(*data.progress / 100.0, 0.0, 1.0));
    // A string is taken as it is; any other value but null is written out as text, so its details
    // still reach the caller.
    if (const std::string* text = data.error.as_string())
        state.error = *text;
    else if (!data.error.is_null())
        state.error = wire::to_text(data.error);
    return state;
}

Result<HistoryItem> HistoryItem::from_wire(const Value& value) {
    HistoryItem item;
    // The entries are gathered in a local map and moved over only once each file has read as text;
    // one bad entry fails the whole item.
    MemberReader files = [&item](const Value& member) -> Result<void> {
        const Object* object = member.as_object();
        TRY(expect(member, "a map", object != nullptr));
        std::map<std::string, std::string> read;
        for (const auto& [key, file] : *object) {
            std::string text;
            TRY(wire::text(text)(file));
            read.insert_or_assign(key, std::move(text));
        }
        item.files = std::move(read);
        return {};
    };
    TRY(read_fields(value, "struct HistoryItem",
                    {{"id", lenient_int64(item.id)},
                     {"taskId", wire::text(item.task_id)},
                     {"documentType", wire::text(item.document_type)},
                     {"title", wire::text(item.title)},
                     {"topic", wire::text(item.topic)},
                     {"language", wire::text(item.language)},
                     {"files", std::move(files)},
                     {"slidesCount", plain_int64(item.slides_count)},
                     {"createdAt", wire::text(item.created_at)}}));
    return item;
}

// Returns a view into this item, so it must not outlive the item or a change to the field. Only
// the test is trimmed: a title of two blanks gives the topic, but " A " comes back with its
// blanks.
std::string_view HistoryItem::display_title() const { return trimmed(title).empty() ? topic : title; }

Result<Pagination> Pagination::from_wire(const Value& value) {
    Pagination page;
    TRY(read_fields(value, "struct Pagination",
                    {{"currentPage", plain_int64(page.current_page)},
                     {"lastPage", plain_int64(page.last_page)},
                     {"total", lenient_int64(page.total)}}));
    return page;
}

Result<History> History::from_wire(const Value& value) {
    History history;
    TRY(read_fields(value, "struct History",
                    {{"items", list(history.items)}, {"pagination", record(history.pagination)}}));
    return history;
}

nlohmann::json task_request(std::string_view task_id) { return {{"taskId", std::string(task_id)}}; }

nlohmann::json history_request(std::int64_t page, std::uint32_t per_page) {
    return {{"page", page}, {"perPage", per_page}};
}

// The id is sent as a JSON string, though HistoryItem holds it as a number: 42 goes out as "42".
nlohmann::json delete_request(std::int64_t id) { return {{"id", std::to_string(id)}}; }

std::string_view format_name(PaperFormat format) { return format_names[static_cast<std::size_t>(format)]; }

nlohmann::json download_request(std::string_view task_id, PaperFormat format) {
    return {{"format", std::string(format_name(format))}, {"taskId", std::string(task_id)}};
}

std::size_t PaperDownload::size() const {
    std::size_t size = 0;
    for (const std::vector<std::byte>& block : blocks)
        size += block.size();
    return size;
}

// The spans point into the blocks and copy nothing, so this download must stay alive and its
// blocks unchanged while they are used.
std::vector<std::span<const std::byte>> PaperDownload::pieces() const {
    return {blocks.begin(), blocks.end()};
}

Result<bool> DownloadAssembler::add_chunk(std::string_view base64) {
    const CoreError too_large = CoreError::service(fmt::format("the file is larger than {} bytes", m_max_bytes));
    // Four letters give at most three bytes: a text that cannot fit is refused
    // before anything is decoded.
    const std::size_t room = m_max_bytes - m_size;
    // Padding can make the estimate two bytes too high, hence the + 2. With room for 1 byte,
    // "QQ==" is estimated at 3 and passes, though it decodes to one; eight letters are estimated
    // at 6 and refused.
    if (base64.size() / 4 * 3 > room + 2)
        return fail(too_large);
    std::vector<std::byte> block;
    if (!text::base64::decode_append(base64, block))
        return false;
    // The exact check: the estimate above lets through texts that may still be a byte or two over.
    if (block.size() > room)
        return fail(too_large);
    // The size grows only after both checks, which keeps m_size at or below m_max_bytes; the
    // subtraction that gives `room` would wrap around otherwise.
    m_size += block.size();
    m_blocks.push_back(std::move(block));
    return true;
}

Result<void> DownloadAssembler::add(const Value& value) {
    DownloadMessage message = TRY(DownloadMessage::from_wire(value));
    // One message may carry both meta and a chunk, so this does not return early.
    if (message.meta)
        m_meta = std::move(message.meta->meta);
    // An empty chunk adds no block and is no error.
    if (!message.chunk || message.chunk->empty())
        return {};
    if (!TRY(add_chunk(*message.chunk)))
        return fail(CoreError::service("a file chunk is not valid base64"));
    return {};
}

Result<void> DownloadAssembler::add_text(std::string_view message) {
    // Base64 letters need no escape in a JSON string, so such a message reads
    // as exactly this chunk; anything else takes the reader's way.
    constexpr std::string_view head = R"({"chunk":")";
    constexpr std::string_view tail = R"("})";
    // The strict comparison keeps head and tail from sharing a quote: `{"chunk":"}` has 11
    // characters and matches both, but they need 12. An empty chunk also goes to the full reader,
    // which ignores it.
    if (message.size() > head.size() + tail.size() && message.starts_with(head) && message.ends_with(tail)) {
        const std::string_view base64 = message.substr(head.size(), message.size() - head.size() - tail.size());
        // False means nothing was added, so the full reader can take the same message without
        // doubling its bytes. A chunk over the limit returns its error at once and is not tried
        // again.
        if (TRY(add_chunk(base64)))
            return {};
    }
    return add(TRY(wire::parse(message)));
}

Result<PaperDownload> DownloadAssembler::finish() && {
    // Chunks without meta fail, as the file would have no name or type; meta without chunks gives
    // an empty file. The parts are moved out, so the assembler is spent afterwards.
    if (!m_meta)
        return fail(CoreError::service("the server sent no file"));
    return PaperDownload{std::move(*m_meta), std::move(m_blocks)};
}

Result<PaperDownload> download_from(std::span<const Value> messages) {
    DownloadAssembler assembler;
    for (const Value& message : messages)
        TRY(assembler.add(message));
    return std::move(assembler).finish();
}

} // namespace core::papers
