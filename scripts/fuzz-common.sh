# Shared by scripts/fuzz.sh and scripts/fuzz-ci.sh: the fuzz build (clang 16
# with libFuzzer, ASan and UBSan) in its own folder, so the main build keeps
# its compiler and flags, and the options each target runs with.
FUZZ_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
FUZZ_BUILD=${RAVILO_FUZZ_BUILD:-$FUZZ_ROOT/build-fuzz}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer || true)}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Other makers' documents, beside the checkout; seeds when there.
FUZZ_SHARED_CORPUS=${RAVILO_FUZZ_CORPUS:-$FUZZ_ROOT/../shared/corpus}

# What the targets and tools write to the temp folder stays in the fuzz
# build's own, one folder a script run (campaigns run side by side), and goes
# when the script ends, however its programs ended.
FUZZ_TMP="$FUZZ_BUILD/fuzz-tmp/$$"
mkdir -p "$FUZZ_TMP"
export TMPDIR="$FUZZ_TMP"
trap 'rm -rf "$FUZZ_TMP"' EXIT
# A run killed outright (SIGKILL) leaves its folder: a later run removes it.
for stale in "$FUZZ_BUILD"/fuzz-tmp/*; do
    [ -d "$stale" ] && ! kill -0 "${stale##*/}" 2>/dev/null && rm -rf "$stale"
done

# Runs a command with a temp folder of its own under the run's, removed after.
fuzz_scratch() { # name command...
    local scratch="$FUZZ_TMP/$1" status=0
    shift
    mkdir -p "$scratch"
    TMPDIR="$scratch" "$@" || status=$?
    rm -rf "$scratch"
    return $status
}

# Campaigns started side by side share the build folder: one builds or
# writes seeds at a time (ninja in one folder is not safe to run twice), the
# others wait.
fuzz_locked() { # command...
    mkdir -p "$FUZZ_BUILD"
    (
        flock 9
        "$@"
    ) 9>"$FUZZ_BUILD/.build-lock"
}

fuzz_build() { # targets...
    fuzz_locked fuzz_build_locked "$@"
}

fuzz_build_locked() { # targets...
    local launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    if [ ! -f "$FUZZ_BUILD/CMakeCache.txt" ]; then
        cmake -S "$FUZZ_ROOT" -B "$FUZZ_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 "${launcher[@]}" \
            -DRAVILO_FUZZ=ON -DRAVILO_BUILD_TESTS=OFF -DRAVILO_BUILD_BENCH=OFF >/dev/null
    else
        # Configures again when fuzz/ gained a target, so the list is current.
        cmake --build "$FUZZ_BUILD" --target build.ninja >/dev/null
    fi
    [ $# -eq 0 ] && return
    cmake --build "$FUZZ_BUILD" --target "$@"
}

# Written when the fuzz build is configured.
fuzz_targets() {
    cat "$FUZZ_BUILD/fuzz/targets.txt"
}

fuzz_seeds() {
    fuzz_locked fuzz_seeds_locked
}

fuzz_seeds_locked() {
    local done="$FUZZ_BUILD/fuzz-seeds/.done"
    # Written again when the scripts or the program that make them changed.
    [ "$done" -nt "$FUZZ_ROOT/fuzz/make-seeds.sh" ] && [ "$done" -nt "$FUZZ_BUILD/fuzz/fuzz_seeds" ] && return
    rm -rf "$FUZZ_BUILD/fuzz-seeds"
    "$FUZZ_ROOT/fuzz/make-seeds.sh" "$FUZZ_BUILD/fuzz-seeds"
    "$FUZZ_BUILD/fuzz/fuzz_seeds" "$FUZZ_BUILD/fuzz-seeds"
    touch "$done"
}

# The seed folders of a target: its own, and for a reader of other makers'
# files the shared corpus's folders of that format, when they are there
# (read only: what a run finds goes to its own corpus).
fuzz_seed_dirs() { # target
    local dir
    printf '%s\n' "$FUZZ_BUILD/fuzz-seeds/$1"
    case $1 in
        docx|odt|rtf|xlsx|pptx)
            for dir in "$FUZZ_SHARED_CORPUS/$1" "$FUZZ_SHARED_CORPUS/more/$1"; do
                [ -d "$dir" ] && printf '%s\n' "$dir"
            done
            ;;
    esac
    return 0
}

# The dictionaries of a target, joined into one file; prints its path.
fuzz_dict() { # target
    local dicts=()
    case $1 in
        xml) dicts=(xml) ;;
        odt) dicts=(xml ooxml odf) ;;
        package|docx|docx_pdf|translate_*|styles|xlsx|sheet) dicts=(xml ooxml) ;;
        settings|ocr_catalog) dicts=(toml) ;;
        connect|model_manifest) dicts=(json) ;;
        formula) dicts=(formula) ;;
        rtf) dicts=(rtf) ;;
    esac
    [ ${#dicts[@]} -eq 0 ] && return
    local joined="$FUZZ_BUILD/fuzz-dict/$1.dict"
    mkdir -p "$FUZZ_BUILD/fuzz-dict"
    : >"$joined"
    for d in "${dicts[@]}"; do cat "$FUZZ_ROOT/fuzz/dict/$d.dict" >>"$joined"; done
    printf '%s\n' "$joined"
}

# libFuzzer options common to every run of a target: a 10 s hang limit,
# room for office files, the dictionary, findings kept per target.
fuzz_options() { # target
    local dict; dict=$(fuzz_dict "$1")
    mkdir -p "$FUZZ_BUILD/fuzz-findings/$1"
    printf '%s\n' -timeout=10 -rss_limit_mb=2560 -max_len=1048576 -print_final_stats=1 \
        "-artifact_prefix=$FUZZ_BUILD/fuzz-findings/$1/"
    [ -n "$dict" ] && printf '%s\n' "-dict=$dict"
}

# The corpus a target grows, starting from its seeds.
fuzz_corpus() { # target
    local corpus="$FUZZ_BUILD/fuzz-corpus/$1"
    mkdir -p "$corpus"
    printf '%s\n' "$corpus"
}
