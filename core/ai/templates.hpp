// Prompt templates: small TOML files in the prompts folder with a system
// text, a user text with {placeholders}, the form fields that fill them and
// an optional cap on the document value. The program's built-in texts are
// handed in by the caller; they seed an empty folder and stand in for a
// built-in id the folder lacks. Files whose names begin with "_" are internal:
// found by id, never listed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ai/provider.hpp"
#include "core/error/core_error.hpp"
#include "core/job/job_context.hpp"
#include "core/runtime/runtime.hpp"

namespace core::ai {

namespace fs = std::filesystem;

struct TemplateField {
    std::string key;
    std::string label;
    bool multiline = false;
    std::optional<std::string> default_value;
    std::vector<std::string> options;
    friend bool operator==(const TemplateField&, const TemplateField&) = default;
};

struct PromptTemplate {
    std::string id;
    std::string title;
    std::string system;
    std::string user;
    std::vector<TemplateField> fields;
    std::optional<std::uint64_t> max_document_chars;
    friend bool operator==(const PromptTemplate&, const PromptTemplate&) = default;

    // System message (when its filled text is not blank), then the user message.
    Result<std::vector<Message>> render(const std::vector<std::pair<std::string, std::string>>& values) const;
};

// One built-in file: its name and its bytes, linked into the program.
struct BuiltinTemplate {
    std::string_view file;
    const char* begin;
    const char* end;
    std::string_view text() const { return {begin, static_cast<std::size_t>(end - begin)}; }
};
using Builtins = std::span<const BuiltinTemplate>;

using Values = std::vector<std::pair<std::string, std::string>>;

// Regular files (links followed) named "*.toml", in byte order of their names.
Result<std::vector<fs::path>> template_files(const fs::path& folder);
// The text with CR LF turned into LF, then read as a template.
Result<PromptTemplate> parse_template(const fs::path& path);
Result<PromptTemplate> parse_template_text(std::string_view text, const fs::path& path);
bool is_internal(const fs::path& path);
Result<void> write_default(const fs::path& folder, std::string_view file, std::string_view text);
// Creates the folder; writes every built-in when it holds no template file.
Result<void> ensure_seeded(const fs::path& folder, Builtins builtins);

// The listed templates by title, and the listed files that could not be read.
struct Listing {
    std::vector<PromptTemplate> templates;
    std::vector<std::pair<fs::path, CoreError>> skipped;
};
Result<Listing> load_templates(const fs::path& folder, Builtins builtins);
// The first file (internal ones too) of that id, else the built-in, which is
// written back when no file of its name exists. Unreadable files are passed over.
Result<PromptTemplate> load_template(const fs::path& folder, std::string_view id, Builtins builtins);

// One left-to-right scan; values are never scanned again.
Result<std::string> fill_placeholders(std::string_view id, std::string_view text,
                                      const std::map<std::string, std::string, std::less<>>& values);
// At most `limit` characters, never cutting one.
std::string_view truncate_chars(std::string_view text, std::optional<std::uint64_t> limit);

runtime::Task<Result<std::string>> generate_with(const ChatProvider& provider, const PromptTemplate& prompt,
                                                 Values values, const CancelToken* cancel);
runtime::Task<Result<std::string>> ask_with(const ChatProvider& provider, const PromptTemplate& prompt,
                                            std::string_view document, std::string question,
                                            const CancelToken* cancel);
runtime::Task<Result<std::string>> ask_about_document(const ChatProvider& provider, fs::path folder,
                                                      Builtins builtins, std::string_view document,
                                                      std::string question, const CancelToken* cancel);

} // namespace core::ai
