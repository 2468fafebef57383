#!/usr/bin/env bash
# The short campaign CI runs after the tests: every fuzz target for
# RAVILO_FUZZ_SECONDS (30) on its seeds under ASan and UBSan, six at a time.
# Fails on any crash, hang (10 s) or sanitizer report, printing its log.
set -euo pipefail
. "$(dirname "$0")/fuzz-common.sh"

seconds=${RAVILO_FUZZ_SECONDS:-30}
# A fixed seed keeps the gate repeatable; campaigns (scripts/fuzz.sh) vary it.
seed=${RAVILO_FUZZ_SEED:-1}
parallel=${RAVILO_FUZZ_PARALLEL:-6}
fuzz_build ravilo-fuzz
fuzz_seeds
logs="$FUZZ_BUILD/fuzz-logs"
rm -rf "$logs"
mkdir -p "$logs"

run_one() { # target
    local target=$1 options corpus seeds
    mapfile -t options < <(fuzz_options "$target")
    mapfile -t seeds < <(fuzz_seed_dirs "$target")
    corpus=$(fuzz_corpus "$target")
    if fuzz_scratch "$target" "$FUZZ_BUILD/fuzz/fuzz_$target" "${options[@]}" -max_total_time="$seconds" \
        -seed="$seed" "$corpus" "${seeds[@]}" >"$logs/$target.log" 2>&1; then
        echo "fuzz: $target ok"
    else
        echo "fuzz: $target FAILED"
        touch "$logs/$target.failed"
    fi
}
export -f run_one fuzz_options fuzz_dict fuzz_corpus fuzz_seed_dirs fuzz_scratch
export FUZZ_ROOT FUZZ_BUILD FUZZ_TMP FUZZ_SHARED_CORPUS seconds seed logs
fuzz_targets | xargs -P "$parallel" -I{} bash -c 'run_one {}'

failed=0
for marker in "$logs"/*.failed; do
    [ -e "$marker" ] || continue
    target=$(basename "$marker" .failed)
    echo "==== fuzz_$target" >&2
    tail -n 60 "$logs/$target.log" >&2
    failed=1
done
exit $failed
