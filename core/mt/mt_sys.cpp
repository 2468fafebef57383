/*
 * Wraps the C translation engine in a C++ interface: strings and paths are checked and copied,
 * lent to the engine as raw char pointers for one call, and engine failures come back as error
 * results. Loading yields a Model that owns the engine handle, and its other methods pass that
 * handle back to the engine. Text arriving from the engine goes through lossy_utf8 before callers
 * see it.
 */
#include "core/mt/mt_sys.hpp"

#include "core/text/utf8.hpp"

#include "mt.h"

namespace core::mt_sys {
namespace {

CoreError engine_error(std::string text) { return CoreError::convert(std::move(text)); }

std::unexpected<CoreError> engine_failure() { return fail(engine_error(last_error())); }

// Maps a null engine string to an empty one, so callers can't tell the two apart.
std::string text_of(const char* text) { return text ? lossy_utf8(text) : std::string(); }

Result<std::vector<std::string>> path_texts(const std::vector<std::filesystem::path>& paths) {
    std::vector<std::string> texts;
    texts.reserve(paths.size());
    for (const auto& path : paths)
        texts.push_back(lossy_utf8(path.native()));
    return to_cstrings(texts);
}

// Rejects an embedded NUL because c_str() would end there: "en\0x" would reach the engine as "en".
// The returned copy also supplies the terminator a string_view may lack.
Result<std::string> checked_code(std::string_view code, const char* message) {
    if (code.find('\0') != std::string_view::npos)
        return fail(engine_error(message));
    return std::string(code);
}

} // namespace

void Model::Free::operator()(mt_model* handle) const noexcept { mt_free(handle); }

Result<Model> Model::load(const std::vector<std::filesystem::path>& paths, Backend backend) {
    const auto texts = TRY(path_texts(paths));
    const auto ptrs = as_ptrs(texts);
    mt_load_params params;
    mt_load_default_params(&params);
    // The enum's numeric values must match the backend numbers the engine expects.
    params.backend = static_cast<std::int32_t>(backend);
    params.n_threads = 0;
    mt_model* handle = mt_load(ptrs.data(), ptrs.size(), &params);
    if (!handle)
        return engine_failure();
    return Model(handle);
}

Result<void> Model::add_files(const std::vector<std::filesystem::path>& paths) {
    const auto texts = TRY(path_texts(paths));
    const auto ptrs = as_ptrs(texts);
    if (mt_add_files(m_handle.get(), ptrs.data(), ptrs.size()) != MT_OK)
        return engine_failure();
    return {};
}

Result<std::vector<std::string>> Model::translate(const std::vector<std::string>& texts, std::string_view source,
                                                  std::string_view target, std::int32_t beam_size,
                                                  std::int32_t batch_size, const CancelToken* abandon) {
    // Returns before the language codes are checked, so an empty batch succeeds even with a
    // malformed source or target.
    if (texts.empty())
        return std::vector<std::string>{};
    const auto copies = TRY(to_cstrings(texts));
    const auto ptrs = as_ptrs(copies);
    const std::string from = TRY(checked_code(source, "source contains NUL"));
    const std::string to = TRY(checked_code(target, "target contains NUL"));
    mt_translate_params params;
    mt_translate_default_params(&params);
    params.beam_size = beam_size;
    params.batch = batch_size;
    if (abandon) {
        // Without captures the lambda converts to a plain function pointer; the token travels
        // through abort_user_data instead. It is only read, despite the const_cast, and must
        // outlive the mt_translate call.
        params.abort_callback = [](void* token) -> std::int32_t {
            return static_cast<const CancelToken*>(token)->is_cancelled() ? 1 : 0;
        };
        params.abort_user_data = const_cast<CancelToken*>(abandon);
    }
    mt_translations out{};
    if (const auto status = mt_translate(m_handle.get(), ptrs.data(), ptrs.size(), from.c_str(), to.c_str(), &params, &out);
        status != MT_OK) {
        // The message is copied before out is freed, so that a further engine call can't replace
        // it. An abort becomes a cancellation, not an engine error.
        auto error = status == MT_ABORTED ? CoreError::cancelled() : engine_error(last_error());
        mt_translations_free(&out);
        return fail(std::move(error));
    }
    std::vector<std::string> translations;
    translations.reserve(out.count);
    for (std::uint64_t i = 0; i < out.count; ++i)
        translations.push_back(text_of(out.texts[i]));
    mt_translations_free(&out);
    return translations;
}

// Indexes with a null code are skipped, so the result can be shorter than the engine's count.
std::vector<std::string> Model::languages() const {
    std::vector<std::string> codes;
    const std::uint64_t count = mt_language_count(m_handle.get());
    for (std::uint64_t i = 0; i < count; ++i)
        if (const char* code = mt_language_code(m_handle.get(), i))
            codes.push_back(lossy_utf8(code));
    return codes;
}

bool Model::has_language(std::string_view code) const {
    if (code.find('\0') != std::string_view::npos)
        return false;
    return mt_has_language(m_handle.get(), std::string(code).c_str()) != 0;
}

std::string Model::core_id() const { return text_of(mt_core_id(m_handle.get())); }

std::string Model::backend_name() const { return text_of(mt_backend_name(m_handle.get())); }

// Fails the whole list on the first string holding a NUL, otherwise returns a copy.
Result<std::vector<std::string>> to_cstrings(const std::vector<std::string>& texts) {
    for (const auto& text : texts)
        if (text.find('\0') != std::string::npos)
            return fail(engine_error("string contains NUL"));
    return texts;
}

// The pointers borrow from texts, which must stay alive and unmodified while they are used; a
// temporary argument would leave them dangling.
std::vector<const char*> as_ptrs(const std::vector<std::string>& texts) {
    std::vector<const char*> ptrs;
    ptrs.reserve(texts.size());
    for (const auto& text : texts)
        ptrs.push_back(text.c_str());
    return ptrs;
}

// A null or empty engine message is replaced by fixed text, so an error is not left blank.
std::string last_error() {
    const char* text = mt_last_error();
    if (!text || !*text)
        return "unknown mt-engine error";
    return lossy_utf8(text);
}

void silence_logs() { mt_log_set(nullptr, nullptr); }

std::string lossy_utf8(std::string_view bytes) { return text::utf8::sanitize_runs(bytes); }

} // namespace core::mt_sys
