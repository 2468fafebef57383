#include "core/ai/templates.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fmt/format.h>
#include <toml++/toml.h>

#include "core/disk/replace_file.hpp"
#include "core/text/utf8.hpp"

namespace core::ai {
namespace {

std::string crlf_to_lf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

CoreError bad_template(const fs::path& path, std::string_view why) {
    return CoreError::config(fmt::format("{}: {}", path.string(), why));
}

Result<std::string> required_text(const toml::table& table, std::string_view key, const fs::path& path) {
    const toml::node* node = table.get(key);
    if (!node)
        return fail(bad_template(path, fmt::format("missing key `{}`", key)));
    if (!node->is_string())
        return fail(bad_template(path, fmt::format("key `{}` must be a string", key)));
    return std::string(*node->as_string());
}

Result<TemplateField> field_of(const toml::node& node, const fs::path& path) {
    const toml::table* table = node.as_table();
    if (!table)
        return fail(bad_template(path, "each of `fields` must be a table"));
    TemplateField field;
    field.key = TRY(required_text(*table, "key", path));
    field.label = TRY(required_text(*table, "label", path));
    const toml::node* multiline = table->get("multiline");
    if (!multiline)
        return fail(bad_template(path, "missing key `multiline`"));
    if (!multiline->is_boolean())
        return fail(bad_template(path, "key `multiline` must be a boolean"));
    field.multiline = multiline->as_boolean()->get();
    if (const toml::node* value = table->get("default")) {
        if (!value->is_string())
            return fail(bad_template(path, "key `default` must be a string"));
        field.default_value = std::string(*value->as_string());
    }
    if (const toml::node* options = table->get("options")) {
        const toml::array* list = options->as_array();
        if (!list)
            return fail(bad_template(path, "key `options` must be a list of strings"));
        for (const toml::node& option : *list) {
            if (!option.is_string())
                return fail(bad_template(path, "key `options` must be a list of strings"));
            field.options.emplace_back(*option.as_string());
        }
    }
    return field;
}

bool name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::optional<PromptTemplate> builtin_with(std::string_view id, Builtins builtins, const BuiltinTemplate** which) {
    for (const BuiltinTemplate& builtin : builtins) {
        auto parsed = parse_template_text(builtin.text(), builtin.file);
        if (parsed && parsed->id == id) {
            *which = &builtin;
            return std::move(*parsed);
        }
    }
    return std::nullopt;
}

} // namespace

Result<std::vector<fs::path>> template_files(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return fail(CoreError::io(folder, error));
    std::vector<fs::path> found;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            return fail(CoreError::io(folder, error));
        const fs::path& path = it->path();
        std::error_code kind_error;
        if (path.extension().native() == ".toml" && fs::is_regular_file(path, kind_error))
            found.push_back(path);
    }
    if (error)
        return fail(CoreError::io(folder, error));
    std::ranges::sort(found, [](const fs::path& a, const fs::path& b) {
        return a.filename().native() < b.filename().native();
    });
    return found;
}

Result<PromptTemplate> parse_template_text(std::string_view raw, const fs::path& path) {
    const std::string text = crlf_to_lf(raw);
    toml::table root;
    try {
        root = toml::parse(text, path.string());
    } catch (const toml::parse_error& failure) {
        return fail(bad_template(path, fmt::format("{} at line {}, column {}", failure.description(),
                                                   failure.source().begin.line, failure.source().begin.column)));
    }
    PromptTemplate prompt;
    prompt.id = TRY(required_text(root, "id", path));
    prompt.title = TRY(required_text(root, "title", path));
    prompt.system = TRY(required_text(root, "system", path));
    prompt.user = TRY(required_text(root, "user", path));
    if (const toml::node* fields = root.get("fields")) {
        const toml::array* list = fields->as_array();
        if (!list)
            return fail(bad_template(path, "key `fields` must be a list of tables"));
        for (const toml::node& node : *list)
            prompt.fields.push_back(TRY(field_of(node, path)));
    }
    if (const toml::node* cap = root.get("max_document_chars")) {
        const toml::value<std::int64_t>* number = cap->as_integer();
        if (!number || number->get() < 0)
            return fail(bad_template(path, "key `max_document_chars` must be a count"));
        prompt.max_document_chars = static_cast<std::uint64_t>(number->get());
    }
    return prompt;
}

Result<PromptTemplate> parse_template(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail(CoreError::io_errno(path));
    std::string text{std::istreambuf_iterator<char>(in), {}};
    if (in.bad())
        return fail(CoreError::io_errno(path));
    if (!text::utf8::is_valid(text))
        return fail(CoreError::io(path, std::make_error_code(std::errc::illegal_byte_sequence)));
    return parse_template_text(text, path);
}

bool is_internal(const fs::path& path) {
    const std::string name = path.filename().native();
    return text::utf8::is_valid(name) && name.starts_with('_');
}

Result<void> write_default(const fs::path& folder, std::string_view file, std::string_view text) {
    return disk::replace_file(folder / file, std::as_bytes(std::span(text.data(), text.size())));
}

Result<void> ensure_seeded(const fs::path& folder, Builtins builtins) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        return fail(CoreError::io(folder, error));
    if (!TRY(template_files(folder)).empty())
        return {};
    for (const BuiltinTemplate& builtin : builtins)
        TRY(write_default(folder, builtin.file, builtin.text()));
    return {};
}

Result<Listing> load_templates(const fs::path& folder, Builtins builtins) {
    TRY(ensure_seeded(folder, builtins));
    Listing listing;
    for (const fs::path& path : TRY(template_files(folder))) {
        if (is_internal(path))
            continue;
        auto parsed = parse_template(path);
        if (parsed)
            listing.templates.push_back(std::move(*parsed));
        else
            listing.skipped.emplace_back(path, std::move(parsed).error());
    }
    std::ranges::stable_sort(listing.templates, [](const PromptTemplate& a, const PromptTemplate& b) {
        return a.title < b.title;
    });
    return listing;
}

Result<PromptTemplate> load_template(const fs::path& folder, std::string_view id, Builtins builtins) {
    TRY(ensure_seeded(folder, builtins));
    for (const fs::path& path : TRY(template_files(folder))) {
        // One broken file of the user's must not take another template with it.
        auto parsed = parse_template(path);
        if (parsed && parsed->id == id)
            return std::move(*parsed);
    }
    const BuiltinTemplate* which = nullptr;
    std::optional<PromptTemplate> builtin = builtin_with(id, builtins, &which);
    if (!builtin)
        return fail(CoreError::config(fmt::format("prompt template {} not found in {}", id, folder.string())));
    std::error_code error;
    if (!fs::exists(folder / which->file, error))
        TRY(write_default(folder, which->file, which->text()));
    return std::move(*builtin);
}

Result<std::string> fill_placeholders(std::string_view id, std::string_view text,
                                      const std::map<std::string, std::string, std::less<>>& values) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find('{', pos);
        if (open == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, open - pos));
        std::size_t end = open + 1;
        while (end < text.size() && name_char(text[end]))
            ++end;
        if (end > open + 1 && end < text.size() && text[end] == '}') {
            const std::string_view name = text.substr(open + 1, end - open - 1);
            auto found = values.find(name);
            if (found == values.end())
                return fail(CoreError::config(fmt::format("template {}: no value for placeholder {{{}}}", id, name)));
            out.append(found->second);
            pos = end + 1;
        } else {
            out += '{';
            pos = open + 1;
        }
    }
    return out;
}

std::string_view truncate_chars(std::string_view text, std::optional<std::uint64_t> limit) {
    if (!limit)
        return text;
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(*limit, text.size()));
    return text.substr(0, text::utf8::advance(text, 0, count));
}

Result<std::vector<Message>> PromptTemplate::render(const Values& values) const {
    std::map<std::string, std::string, std::less<>> map;
    for (const TemplateField& field : fields)
        if (field.default_value)
            map.insert_or_assign(field.key, *field.default_value);
    for (const auto& [key, value] : values)
        map.insert_or_assign(key, value);
    const std::string filled_system = TRY(fill_placeholders(id, system, map));
    const std::string filled_user = TRY(fill_placeholders(id, user, map));
    std::vector<Message> messages;
    if (auto trimmed = text::utf8::trim_white_space(filled_system); !trimmed.empty())
        messages.push_back({Role::System, std::string(trimmed)});
    messages.push_back({Role::User, std::string(text::utf8::trim_white_space(filled_user))});
    return messages;
}

runtime::Task<Result<std::string>> generate_with(const ChatProvider& provider, const PromptTemplate& prompt,
                                                 Values values, const CancelToken* cancel) {
    auto messages = prompt.render(values);
    if (!messages)
        co_return fail(std::move(messages).error());
    co_return co_await provider.complete(std::move(*messages), cancel);
}

runtime::Task<Result<std::string>> ask_with(const ChatProvider& provider, const PromptTemplate& prompt,
                                            std::string_view document, std::string question,
                                            const CancelToken* cancel) {
    Values values;
    values.emplace_back("document", std::string(truncate_chars(document, prompt.max_document_chars)));
    values.emplace_back("question", std::move(question));
    co_return co_await generate_with(provider, prompt, std::move(values), cancel);
}

runtime::Task<Result<std::string>> ask_about_document(const ChatProvider& provider, fs::path folder,
                                                      Builtins builtins, std::string_view document,
                                                      std::string question, const CancelToken* cancel) {
    auto prompt = load_template(folder, "document_qa", builtins);
    if (!prompt)
        co_return fail(std::move(prompt).error());
    co_return co_await ask_with(provider, *prompt, document, std::move(question), cancel);
}

} // namespace core::ai
