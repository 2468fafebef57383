/* Drives the engine through its C header only: load, add modules, translate
 * ten texts in batches, free, and read per-thread error texts from two
 * threads. Arguments: core file, then module files. Exit code 0 on success. */
#include <pthread.h>
#include <stdio.h>
#include <string.h>

#include "mt.h"

/* Reads the error text of the calling thread, so it has to run on the thread whose call failed and
   before another failure replaces the text. It returns 1 so that main can return its result
   directly. */
static int fail(const char* what) {
    fprintf(stderr, "%s: %s\n", what, mt_last_error());
    return 1;
}

/* Each thread gets its own record. The thread writes ok and main reads it after joining, so no
   lock is needed. */
struct thread_case {
    const char* path;
    int ok;
};

static void* failing_load(void* arg) {
    struct thread_case* c = (struct thread_case*)arg;
    const char* paths[1] = {c->path};
    int i;
    /* Repeating the load gives the two threads time to overlap. If they shared one error text, a
       thread would sooner or later find the other's path in it. */
    for (i = 0; i < 20; ++i) {
        mt_model* model = mt_load(paths, 1, NULL);
        if (model || mt_last_error_code() != MT_ERROR || !strstr(mt_last_error(), c->path)) {
            c->ok = 0;
            return NULL;
        }
    }
    c->ok = 1;
    return NULL;
}

int main(int argc, char** argv) {
    /* The NULL entry at index 6 must still produce a non-null translation, as the loop over the
       results checks. */
    static const char* texts[10] = {"salom", "salom dunyo", "kitob o'qish yaxshi", "bugun", "maktab katta",
                                    "yangi uy", NULL, "suv non", "do'st shahar eski kichik", "g'alaba"};
    mt_load_params load;
    mt_translate_params params;
    mt_translations out;
    mt_model* model;
    pthread_t threads[2];
    struct thread_case cases[2] = {{"/nonexistent/first.gguf", 0}, {"/nonexistent/second.gguf", 0}};
    unsigned i;

    /* Needs the program name, a core and at least two modules. Exit code 2 sets wrong usage apart
       from a failed check, which gives 1. */
    if (argc < 4)
        return 2;
    mt_log_set(NULL, NULL);
    mt_load_default_params(&load);
    load.backend = 1;
    load.n_threads = 2;
    model = mt_load((const char* const*)&argv[1], 1, &load);
    if (!model)
        return fail("mt_load");
    if (mt_add_files(model, (const char* const*)&argv[2], (uint64_t)(argc - 2)) != MT_OK)
        return fail("mt_add_files");
    if (mt_language_count(model) != 2 || !mt_has_language(model, "uz"))
        return fail("languages");

    mt_translate_default_params(&params);
    /* Less than the ten texts, so the run takes more than one batch. */
    params.batch = 4;
    params.beam_size = 2;
    memset(&out, 0, sizeof out);
    if (mt_translate(model, texts, 10, "uz", "kaa", &params, &out) != MT_OK)
        return fail("mt_translate");
    if (out.count != 10 || !out.texts || out.source_tokens == 0)
        return fail("result record");
    for (i = 0; i < out.count; ++i) {
        if (!out.texts[i])
            return fail("null translation");
        printf("%u\t%s\n", i, out.texts[i]);
    }
    mt_translations_free(&out);
    /* Freeing twice must do no harm: the first call resets the record, so the second finds nothing
       to release. */
    mt_translations_free(&out);
    if (out.texts || out.count)
        return fail("free");
    mt_free(model);

    /* Started after the calls above succeeded, so main has no failure of its own when its error
       state is read at the end. */
    for (i = 0; i < 2; ++i)
        pthread_create(&threads[i], NULL, failing_load, &cases[i]);
    for (i = 0; i < 2; ++i)
        pthread_join(threads[i], NULL);
    if (!cases[0].ok || !cases[1].ok)
        return fail("per-thread errors");
    /* This thread never failed: its text stays empty. */
    if (mt_last_error()[0] != '\0' || mt_last_error_code() != 0)
        return fail("main thread error state");
    return 0;
}
