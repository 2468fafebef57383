/* Local neural machine translation over GGUF models: load a core model with
 * optional language modules, translate batches of texts, score sequences.
 * Every function catches its own failures: a negative code (or a null handle)
 * means failure, and mt_last_error() holds the calling thread's text. */
#ifndef MT_H
#define MT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct mt_model mt_model;

/* Returned by every function that returns a code. */
enum {
    MT_OK = 0,
    MT_ERROR = -1,
    /* A language module was exported for another core. */
    MT_CORE_MISMATCH = -2,
    /* The abort callback asked the run to stop. */
    MT_ABORTED = -3,
};

/* Asked before each search batch; nonzero stops the run with MT_ABORTED. */
typedef int32_t (*mt_abort_callback)(void* user_data);

typedef struct mt_load_params {
    int32_t backend;    /* 0 automatic (first usable GPU, else CPU), 1 CPU only */
    int32_t gpu_index;  /* among GPU-class devices, automatic mode only */
    int32_t n_threads;  /* > 0 sets the CPU thread count, else the backend default */
    int32_t flash_attn; /* 0 automatic (on off the CPU), 2 on, anything else off */
    int32_t use_mmap;   /* nonzero maps weights from the files where the device allows */
} mt_load_params;

typedef struct mt_translate_params {
    int32_t beam_size;    /* below 2: greedy search */
    float length_penalty; /* exponent of the beam length normalisation */
    float max_len_ratio;  /* output limit = floor(source ids * ratio) + extra */
    int32_t max_len_extra;
    int32_t max_len;      /* upper bound of every output limit */
    int32_t batch;        /* sentences per search batch */
    mt_abort_callback abort_callback; /* may be null */
    void* abort_user_data;
} mt_translate_params;

/* Filled by mt_translate; texts and the array come from malloc/calloc and are
 * released by mt_translations_free. */
typedef struct mt_translations {
    char** texts;
    uint64_t count;
    uint64_t source_tokens;
    uint64_t target_tokens;
    double encode_ms;
    double decode_ms;
} mt_translations;

/* Receives ggml's log lines; the level is ggml's log level. Set it before any
 * load or run starts; it may be called from any thread. Null silences ggml. */
typedef void (*mt_log_callback)(int level, const char* text, void* user_data);
void mt_log_set(mt_log_callback callback, void* user_data);

mt_load_params* mt_load_default_params(mt_load_params* params);
mt_translate_params* mt_translate_default_params(mt_translate_params* params);

/* This thread's text of its last failure; "" before any. Never null. */
const char* mt_last_error(void);
int32_t mt_last_error_code(void);

/* Core file(s) and any language-module files, in any order; params may be null. */
mt_model* mt_load(const char* const* paths, uint64_t count, const mt_load_params* params);
void mt_free(mt_model* model);

int32_t mt_add_files(mt_model* model, const char* const* paths, uint64_t count);
int32_t mt_remove_language(mt_model* model, const char* code);

/* Accessors: a null handle gives the neutral value and leaves the error state. */
const char* mt_backend_name(const mt_model* model);
int32_t mt_is_modular(const mt_model* model);
const char* mt_core_id(const mt_model* model);
uint64_t mt_warning_count(const mt_model* model);
int32_t mt_warning_code(const mt_model* model, uint64_t index);
const char* mt_warning_message(const mt_model* model, uint64_t index);
uint64_t mt_language_count(const mt_model* model);
const char* mt_language_code(const mt_model* model, uint64_t index);
int32_t mt_has_language(const mt_model* model, const char* code);
uint64_t mt_vocab_size(const mt_model* model);
uint64_t mt_language_vocab_size(const mt_model* model, const char* code);

/* texts entries may be null (the empty text); params may be null. */
int32_t mt_translate(mt_model* model, const char* const* texts, uint64_t count, const char* source,
                     const char* target, const mt_translate_params* params, mt_translations* out);
void mt_translations_free(mt_translations* translations);

/* count_out (may be null) receives the id count even when the buffer is too small. */
int32_t mt_tokenize(const mt_model* model, const char* text, const char* code, int32_t* ids,
                    uint64_t capacity, uint64_t* count_out);
/* length_out (may be null) receives the length without the NUL, also when too small. */
int32_t mt_detokenize(const mt_model* model, const int32_t* ids, uint64_t count, char* text,
                      uint64_t capacity, uint64_t* length_out);
int32_t mt_detokenize_lang(const mt_model* model, const char* code, const int32_t* ids, uint64_t count,
                           char* text, uint64_t capacity, uint64_t* length_out);

/* Decoder scores for a core with its own language table: target_count rows of
 * mt_vocab_size floats; capacity counts floats. */
int32_t mt_forward_logits(mt_model* model, const int32_t* source_ids, uint64_t source_count,
                          const int32_t* target_ids, uint64_t target_count, float* logits, uint64_t capacity);
/* Decoder scores for a language pair, the engine adding the decoder prefix:
 * target_count + 1 rows of the target vocabulary; capacity counts floats. */
int32_t mt_forward_logits_lang(mt_model* model, const char* source, const char* target, const int32_t* source_ids,
                               uint64_t source_count, const int32_t* target_ids, uint64_t target_count,
                               float* logits, uint64_t capacity);

#ifdef __cplusplus
}
#endif

#endif /* MT_H */
