// The C border: every exception stops here and becomes a code plus this
// thread's error text.
#include "mt.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "session.hpp"
#include "translate.hpp"

// The handle behind the C functions. The languages and warnings lists are copies whose strings
// back the pointers given to callers, so refresh() makes pointers obtained earlier stale. The
// session is built from the model and has to be destroyed first, which the declaration order also
// ensures. The mutex serialises the calls that change the model or drive the session.
struct mt_model {
    std::unique_ptr<mt::Model> model;
    std::unique_ptr<mt::Session> session;
    std::vector<std::string> languages;
    std::vector<mt::ModuleWarning> warnings;
    std::mutex mutex;

    void refresh() {
        languages = model->languages();
        warnings = model->warnings();
    }
};

namespace {

// Thread-local, so a failure on one thread cannot replace the text another thread is about to
// read. The pointer from mt_last_error holds until the next failure recorded on the same thread.
thread_local std::string g_error;
thread_local std::int32_t g_status = 0;
// ggml may log from its worker threads.
std::atomic<mt_log_callback> g_log_callback{nullptr};
std::atomic<void*> g_log_user_data{nullptr};

void forward_log(ggml_log_level level, const char* text, void*) {
    // The callback is loaded once into a local, so a concurrent change to null cannot slip in
    // between the test and the call. Without a callback the text is dropped.
    if (const mt_log_callback callback = g_log_callback.load())
        callback(static_cast<int>(level), text, g_log_user_data.load());
}

void record(std::int32_t status, const char* text) {
    g_status = status;
    g_error = text;
}

// Runs one API body and turns its outcome into a status code. Success leaves the earlier error
// text and code in place, so they are meaningful only after a call that failed.
template <typename Body>
std::int32_t guarded(Body&& body) {
    try {
        body();
        return MT_OK;
    } catch (const mt::modular::CoreMismatch& error) {
        // Handlers are tried in order, so the two specific types come ahead of std::exception; a
        // general handler placed earlier would catch any type derived from it and lose the
        // distinct code.
        record(MT_CORE_MISMATCH, error.what());
    } catch (const mt::Aborted& error) {
        record(MT_ABORTED, error.what());
    } catch (const std::exception& error) {
        record(MT_ERROR, error.what());
    } catch (...) {
        record(MT_ERROR, "unknown error");
    }
    // Reached only through one of the handlers, each of which has just set g_status through
    // record().
    return g_status;
}

[[noreturn]] void raise(const char* text) { throw std::runtime_error(text); }

// Copies the strings, so the caller's array is not needed after the call. A null array is accepted
// only with count 0, and one null entry rejects the whole list.
std::vector<std::string> path_list(const char* const* paths, std::uint64_t count) {
    if (!paths && count > 0)
        raise("paths are null");
    std::vector<std::string> list;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!paths[i])
            raise("path is null");
        list.emplace_back(paths[i]);
    }
    return list;
}

void require_model(const mt_model* handle) {
    if (!handle || !handle->model)
        raise("model is null");
}

// A modular model has a tokenizer for each language, so code is required there. Otherwise the
// shared tokenizer is used and code is not looked at. The returned reference belongs to the model.
const mt::Tokenizer& require_tokenizer(const mt_model* handle, const char* code) {
    require_model(handle);
    if (handle->model->is_modular()) {
        if (!code)
            raise("language is null");
        return *handle->model->language(code).tokenizer;
    }
    if (!handle->model->tokenizer)
        raise("model has no tokenizer");
    return *handle->model->tokenizer;
}

// Creates the session on first use and reuses it afterwards. Call it with the handle's mutex held,
// or two threads could both find it empty and build one each.
mt::Session& session_of(mt_model* handle) {
    if (!handle->session)
        handle->session = std::make_unique<mt::Session>(*handle->model);
    return *handle->session;
}

void require_capacity(std::uint64_t needed, std::uint64_t capacity) {
    if (capacity < needed)
        raise("logit buffer too small");
}

// Copies the step scores of every Logits step into the caller's rows.
void copy_row(const mt::StepResult& step, std::int64_t vocab, float* logits, std::uint64_t row) {
    // The destination advances in floats while memcpy counts bytes: with a vocab of 1000, row 2
    // starts at float 2000 and takes 4000 bytes. The step must hold at least vocab values, and the
    // caller has already checked the buffer with require_capacity.
    std::memcpy(logits + row * static_cast<std::uint64_t>(vocab), step.values.data(),
                static_cast<std::size_t>(vocab) * sizeof(float));
}

std::vector<std::int32_t> id_list(const std::int32_t* ids, std::uint64_t count) {
    if (!ids && count > 0)
        raise("ids are null");
    // The empty case is split off so that a null pointer with count 0 never enters pointer
    // arithmetic.
    return count ? std::vector<std::int32_t>(ids, ids + count) : std::vector<std::int32_t>{};
}

} // namespace

extern "C" {

void mt_log_set(mt_log_callback callback, void* user_data) {
    g_log_callback.store(callback);
    g_log_user_data.store(user_data);
    ggml_log_set(forward_log, nullptr);
}

// The values are matched to fields by position, so their order must follow the struct in mt.h.
// Null is tolerated and simply returned.
mt_load_params* mt_load_default_params(mt_load_params* params) {
    if (params)
        *params = mt_load_params{0, 0, 4, 0, 1};
    return params;
}

mt_translate_params* mt_translate_default_params(mt_translate_params* params) {
    if (params)
        *params = mt_translate_params{4, 1.0f, 2.0f, 10, 512, 8, nullptr, nullptr};
    return params;
}

const char* mt_last_error(void) { return g_error.c_str(); }
int32_t mt_last_error_code(void) { return g_status; }

mt_model* mt_load(const char* const* paths, uint64_t count, const mt_load_params* params) {
    // Installed before the model is loaded, so ggml messages from loading already reach a callback
    // set earlier. If none is set, they are dropped instead of going to ggml's default output.
    ggml_log_set(forward_log, nullptr);
    mt_load_params chosen{};
    if (params)
        chosen = *params;
    else
        mt_load_default_params(&chosen);
    // Declared outside the body so that a throw midway leaves the partly built handle to
    // unique_ptr, which destroys it. Only a full success releases it to the caller, who ends it
    // with mt_free.
    std::unique_ptr<mt_model> handle;
    const std::int32_t status = guarded([&] {
        handle = std::make_unique<mt_model>();
        handle->model = std::make_unique<mt::Model>(path_list(paths, count), chosen);
        handle->refresh();
    });
    return status == MT_OK ? handle.release() : nullptr;
}

void mt_free(mt_model* model) {
    if (!model)
        return;
    model->warnings.clear();
    model->languages.clear();
    // The session goes before the model it was built from. No lock is taken here, so no other call
    // may still be using the handle.
    model->session.reset();
    model->model.reset();
    delete model;
}

int32_t mt_add_files(mt_model* model, const char* const* paths, uint64_t count) {
    return guarded([&] {
        // The list is checked and copied before the lock is taken, so a null path fails with the
        // model untouched.
        const auto list = path_list(paths, count);
        require_model(model);
        const std::lock_guard lock(model->mutex);
        model->model->add_languages(list);
        model->refresh();
    });
}

int32_t mt_remove_language(mt_model* model, const char* code) {
    return guarded([&] {
        require_model(model);
        if (!code)
            raise("language is null");
        const std::lock_guard lock(model->mutex);
        // Dropped before the model changes, so no session built from the earlier set of languages
        // survives the removal. The next call that needs one gets a new session from session_of.
        model->session.reset();
        try {
            model->model->remove_language(code);
        } catch (...) {
            // Even a failed removal rebuilds the cached lists, so they match whatever state the
            // model is left in. The rethrow then lets guarded() record the error.
            model->refresh();
            throw;
        }
        model->refresh();
    });
}

// Like the small getters below, this answers a null handle with a neutral value and records no
// error. The string belongs to the model, so the caller must not free it.
const char* mt_backend_name(const mt_model* model) {
    return model && model->model ? model->model->backends.name.c_str() : "";
}

int32_t mt_is_modular(const mt_model* model) { return model && model->model && model->model->is_modular() ? 1 : 0; }

const char* mt_core_id(const mt_model* model) { return model && model->model ? model->model->core_id.c_str() : ""; }

uint64_t mt_warning_count(const mt_model* model) { return model ? model->warnings.size() : 0; }

int32_t mt_warning_code(const mt_model* model, uint64_t index) {
    return model && index < model->warnings.size() ? model->warnings[index].code : 0;
}

// Null marks an index past the end, unlike the empty string used for the backend name. The pointer
// lasts until the next refresh() or mt_free.
const char* mt_warning_message(const mt_model* model, uint64_t index) {
    return model && index < model->warnings.size() ? model->warnings[index].message.c_str() : nullptr;
}

uint64_t mt_language_count(const mt_model* model) { return model ? model->languages.size() : 0; }

const char* mt_language_code(const mt_model* model, uint64_t index) {
    return model && index < model->languages.size() ? model->languages[index].c_str() : nullptr;
}

int32_t mt_has_language(const mt_model* model, const char* code) {
    return model && model->model && code && model->model->has_language(code) ? 1 : 0;
}

uint64_t mt_vocab_size(const mt_model* model) {
    if (!model || !model->model || !model->model->output)
        return 0;
    // ggml puts the row length in ne[0], so ne[1] is the number of rows, which is used here as the
    // vocabulary size.
    return static_cast<uint64_t>(model->model->output->ne[1]);
}

uint64_t mt_language_vocab_size(const mt_model* model, const char* code) {
    // This runs outside guarded(), so an unknown code is answered with 0 here before the lookup
    // with at(), which throws on a missing key.
    if (!model || !model->model || !code || !model->model->has_language(code))
        return 0;
    if (model->model->is_modular())
        return static_cast<uint64_t>(model->model->modules.at(code)->vocab_size);
    return mt_vocab_size(model);
}

int32_t mt_translate(mt_model* model, const char* const* texts, uint64_t count, const char* source,
                     const char* target, const mt_translate_params* params, mt_translations* out) {
    return guarded([&] {
        // Once known to be non-null, the output is zeroed ahead of the other checks, so after any
        // later error it can still be passed to mt_translations_free.
        if (!out)
            raise("output is null");
        *out = mt_translations{};
        require_model(model);
        if (!source || !target)
            raise("language is null");
        if (!texts && count > 0)
            raise("texts are null");
        mt_translate_params chosen{};
        if (params)
            chosen = *params;
        else
            mt_translate_default_params(&chosen);
        const std::lock_guard lock(model->mutex);
        const mt::Direction direction = mt::resolve(*model->model, source, target);
        mt::Session& session = session_of(model);
        // The session outlives single calls, so its timers are reset to make the reported figures
        // cover this call only.
        session.encode_ms = 0;
        session.decode_ms = 0;
        std::vector<std::string> inputs;
        inputs.reserve(count);
        // A null text becomes an empty one instead of being skipped, which keeps result i paired
        // with texts[i].
        for (uint64_t i = 0; i < count; ++i)
            inputs.emplace_back(texts[i] ? texts[i] : "");
        const mt::Translated result = mt::translate(*model->model, session, direction, inputs, chosen);
        // Zeroed memory leaves unfilled slots null, so freeing works after a failure halfway
        // through the copies. At least one slot is requested, because calloc may return null for
        // size 0 and that would look like a lack of memory.
        out->texts = static_cast<char**>(std::calloc(count ? count : 1, sizeof(char*)));
        if (!out->texts)
            throw std::bad_alloc();
        // Set before the strings are copied, so that mt_translations_free reaches the ones already
        // made if a later malloc fails.
        out->count = count;
        for (uint64_t i = 0; i < count; ++i) {
            const std::string& text = result.texts[i];
            out->texts[i] = static_cast<char*>(std::malloc(text.size() + 1));
            if (!out->texts[i])
                throw std::bad_alloc();
            std::memcpy(out->texts[i], text.c_str(), text.size() + 1);
        }
        out->source_tokens = result.source_tokens;
        out->target_tokens = result.target_tokens;
        out->encode_ms = session.encode_ms;
        out->decode_ms = session.decode_ms;
    });
}

void mt_translations_free(mt_translations* translations) {
    if (!translations || !translations->texts)
        return;
    for (uint64_t i = 0; i < translations->count; ++i)
        std::free(translations->texts[i]);
    // Clearing the struct afterwards makes a second call on it a no-op through the null test
    // above.
    std::free(static_cast<void*>(translations->texts));
    *translations = mt_translations{};
}

int32_t mt_tokenize(const mt_model* model, const char* text, const char* code, int32_t* ids, uint64_t capacity,
                    uint64_t* count_out) {
    return guarded([&] {
        const mt::Tokenizer& tokenizer = require_tokenizer(model, code);
        const std::string input = text ? text : "";
        // A modular tokenizer was already chosen by language, so it gets no code. The shared one
        // receives the code, with null passed on as an empty string.
        const auto encoded = model->model->is_modular() ? tokenizer.encode(input, std::nullopt)
                                                        : tokenizer.encode(input, std::string(code ? code : ""));
        // The count is written before the size checks, so a caller can ask first and allocate
        // later. For 7 tokens, a call with capacity 0 returns MT_ERROR but sets the count to 7; a
        // second call with room for 7 succeeds.
        if (count_out)
            *count_out = encoded.size();
        if (capacity < encoded.size())
            raise("token buffer too small");
        if (!encoded.empty() && !ids)
            raise("token buffer too small");
        std::copy(encoded.begin(), encoded.end(), ids);
    });
}

int32_t mt_detokenize_lang(const mt_model* model, const char* code, const int32_t* ids, uint64_t count, char* text,
                           uint64_t capacity, uint64_t* length_out) {
    return guarded([&] {
        const mt::Tokenizer& tokenizer = require_tokenizer(model, code);
        const std::string decoded = tokenizer.decode(id_list(ids, count));
        // The length leaves out the terminator while the capacity must include it: 5 decoded bytes
        // report 5 and need a buffer of 6. It is written even when the buffer turns out too small.
        if (length_out)
            *length_out = decoded.size();
        if (capacity < decoded.size() + 1 || !text)
            raise("text buffer too small");
        std::memcpy(text, decoded.c_str(), decoded.size() + 1);
    });
}

int32_t mt_detokenize(const mt_model* model, const int32_t* ids, uint64_t count, char* text, uint64_t capacity,
                      uint64_t* length_out) {
    // Passing no language suits a model with one shared tokenizer; a modular model fails here with
    // "language is null".
    return mt_detokenize_lang(model, nullptr, ids, count, text, capacity, length_out);
}

int32_t mt_forward_logits(mt_model* model, const int32_t* source_ids, uint64_t source_count,
                          const int32_t* target_ids, uint64_t target_count, float* logits, uint64_t capacity) {
    return guarded([&] {
        require_model(model);
        if (model->model->is_modular())
            raise("modular models need mt_forward_logits_lang");
        const auto source = id_list(source_ids, source_count);
        const auto targets = id_list(target_ids, target_count);
        const std::lock_guard lock(model->mutex);
        mt::Session& session = session_of(model);
        const mt::Route route = model->model->route("", "");
        const std::int64_t vocab = route.output->ne[1];
        // One row of vocab floats is needed for each target id, so 3 ids with a vocab of 1000 need
        // 3000 floats. Zero ids need none and return below without touching the session.
        require_capacity(target_count * static_cast<std::uint64_t>(vocab), capacity);
        if (target_count == 0)
            return;
        if (!logits)
            raise("logit buffer too small");
        session.encode(route, {source}, 1, static_cast<std::int32_t>(target_count));
        mt::StepResult step;
        for (std::uint64_t i = 0; i < target_count; ++i) {
            // Feeds the given ids instead of the model's own choices, so row i holds the scores
            // obtained after targets[0] through targets[i].
            session.step({targets[i]}, mt::StepOutput::Logits, 0, step);
            copy_row(step, vocab, logits, i);
        }
    });
}

int32_t mt_forward_logits_lang(mt_model* model, const char* source, const char* target, const int32_t* source_ids,
                               uint64_t source_count, const int32_t* target_ids, uint64_t target_count,
                               float* logits, uint64_t capacity) {
    return guarded([&] {
        require_model(model);
        if (!source || !target)
            raise("language is null");
        const auto source_list = id_list(source_ids, source_count);
        const auto targets = id_list(target_ids, target_count);
        const std::lock_guard lock(model->mutex);
        const mt::Direction direction = mt::resolve(*model->model, source, target);
        // Builds the full decoder input: the start token, the forced token if the direction has
        // one, then the caller's ids. The caller therefore passes only the ids that follow this
        // prefix.
        std::vector<std::int32_t> input{direction.search.decoder_start};
        if (direction.search.forced_token)
            input.push_back(*direction.search.forced_token);
        const std::size_t prefix = input.size();
        input.insert(input.end(), targets.begin(), targets.end());
        const std::int64_t vocab = direction.target_vocab();
        // One row more than the target ids, because the last prefix token is scored as well. Even
        // an empty target list needs room for one row.
        require_capacity((target_count + 1) * static_cast<std::uint64_t>(vocab), capacity);
        if (!logits)
            raise("logit buffer too small");
        mt::Session& session = session_of(model);
        session.encode(direction.route, {source_list}, 1, static_cast<std::int32_t>(input.size()));
        mt::StepResult step;
        std::uint64_t row = 0;
        for (std::size_t i = 0; i < input.size(); ++i) {
            // Scoring starts at the last prefix token. With a prefix of 2 and 3 targets the input
            // has 5 tokens, and steps 1 to 4 fill rows 0 to 3. Step 0 still runs, so the session
            // receives that token, but its scores are not requested.
            const bool scored = i + 1 >= prefix;
            session.step({input[i]}, scored ? mt::StepOutput::Logits : mt::StepOutput::None, 0, step);
            if (scored)
                copy_row(step, vocab, logits, row++);
        }
    });
}

} // extern "C"
