// The documents service as the client sees it: paper kinds, the order form
// and its checks, request bodies, and the readings of the Generate, GetTask,
// ListHistory and Download replies. Plain data and pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/config/papers_settings.hpp"
#include "core/connect_stream/connect_stream.hpp"
#include "core/error/core_error.hpp"
#include "core/wire/value.hpp"

namespace core::papers {

enum class PaperKind : std::uint8_t { Referat, Slides, BusinessPlan, Dissertation };
inline constexpr PaperKind all_kinds[] = {PaperKind::Referat, PaperKind::Slides, PaperKind::BusinessPlan,
                                          PaperKind::Dissertation};

// "referat", "slide", "business_plan", "dissertation".
std::string_view document_type(PaperKind kind);
std::optional<PaperKind> kind_from_document_type(std::string_view type);
const config::PageRange& page_range(const config::PapersSettings& settings, PaperKind kind);

enum class PaperIssue : std::uint8_t { TopicEmpty, TopicLong, InstructionsLong, TitlePageLong, Pages, Language };

struct PaperRequest {
    PaperKind kind = PaperKind::Referat;
    std::string topic;
    std::string language;
    std::uint32_t pages = 0; // pages, or slides of a deck; "slideCount" on the wire
    std::string instructions;
    std::string institution;
    std::string faculty;
    std::string author;

    static PaperRequest create(PaperKind kind, const config::PapersSettings& settings, std::string_view preferred);
    std::optional<PaperIssue> issue(const config::PapersSettings& settings) const;
    nlohmann::json body() const;
};

struct LimitInfo {
    std::string error; // "limit_exceeded" when the quota is used up
    std::string message;
    std::int64_t limit = 0;
    std::int64_t used = 0;
    static Result<LimitInfo> from_wire(const wire::Value& value);
    friend bool operator==(const LimitInfo&, const LimitInfo&) = default;
};

struct GenerateOutcome {
    struct Started {
        std::string task_id;
    };
    struct LimitReached {
        LimitInfo info;
    };
    std::variant<Started, LimitReached> value;
};

struct GenerateResponse {
    bool success = false;
    std::string task_id;
    std::optional<LimitInfo> limit_info;
    static Result<GenerateResponse> from_wire(const wire::Value& value);
    Result<GenerateOutcome> outcome() &&;
};

// In this order: a status below Completed is still running.
enum class TaskStatus : std::uint8_t { Pending, Processing, Completed, Failed };
// Never fails: an unknown word is Pending.
TaskStatus parse_task_status(std::string_view word);
// True for the words parse_task_status names, the empty one and "pending" included.
bool known_task_status(std::string_view word);

struct TaskState {
    TaskStatus status = TaskStatus::Pending;
    std::optional<float> progress; // 0 to 1
    std::string title;
    std::size_t slide_count = 0;
    std::string error;
    // False when a status word was none of the known ones: the service speaks
    // a word this client cannot follow, so polling on would never end.
    bool recognised = true;
    friend bool operator==(const TaskState&, const TaskState&) = default;
};

struct TaskResponse {
    std::string status;
    std::string data_json;
    static Result<TaskResponse> from_wire(const wire::Value& value);
    TaskState state() &&;
};

struct HistoryItem {
    std::int64_t id = 0;
    std::string task_id;
    std::string document_type;
    std::string title;
    std::string topic;
    std::string language;
    std::map<std::string, std::string> files;
    std::int64_t slides_count = 0;
    std::string created_at;
    static Result<HistoryItem> from_wire(const wire::Value& value);
    // The title, or the topic when the title is blank.
    std::string_view display_title() const;
    std::optional<PaperKind> kind() const { return kind_from_document_type(document_type); }
};

struct Pagination {
    std::int64_t current_page = 0;
    std::int64_t last_page = 0;
    std::int64_t total = 0;
    static Result<Pagination> from_wire(const wire::Value& value);
};

struct History {
    std::vector<HistoryItem> items;
    Pagination pagination;
    static Result<History> from_wire(const wire::Value& value);
};

// Request bodies of the other procedures.
nlohmann::json task_request(std::string_view task_id);
nlohmann::json history_request(std::int64_t page, std::uint32_t per_page);
nlohmann::json delete_request(std::int64_t id);

enum class PaperFormat : std::uint8_t { Docx, Pdf, Pptx };
// "docx", "pdf", "pptx": wire name and file extension.
std::string_view format_name(PaperFormat format);
nlohmann::json download_request(std::string_view task_id, PaperFormat format);

struct DownloadMeta {
    std::string file_name;
    std::string content_type;
    friend bool operator==(const DownloadMeta&, const DownloadMeta&) = default;
};

struct PaperDownload {
    DownloadMeta meta;
    // The file in arrival order, one block per chunk: a large file is never
    // moved or copied to join it.
    std::vector<std::vector<std::byte>> blocks;

    std::size_t size() const;
    std::vector<std::span<const std::byte>> pieces() const;
};

// The longest file a download takes.
inline constexpr std::size_t max_download_bytes = std::size_t{512} << 20;

// Joins a Download stream's messages as they arrive: the last meta wins,
// chunks are joined in arrival order; at most `max_bytes` decoded bytes.
class DownloadAssembler {
public:
    explicit DownloadAssembler(std::size_t max_bytes = max_download_bytes) : m_max_bytes(max_bytes) {}
    Result<void> add(const wire::Value& message);
    // A message's JSON text. A bare `{"chunk":"…"}` whose text is valid base64
    // is decoded where it lies, without a tree; any other is read whole.
    Result<void> add_text(std::string_view message);
    // Fails when no meta came.
    Result<PaperDownload> finish() &&;

private:
    // False when the text is not valid base64; nothing is added then.
    Result<bool> add_chunk(std::string_view base64);

    std::optional<DownloadMeta> m_meta;
    std::vector<std::vector<std::byte>> m_blocks;
    std::size_t m_size = 0;
    std::size_t m_max_bytes;
};

Result<PaperDownload> download_from(std::span<const wire::Value> messages);

} // namespace core::papers
