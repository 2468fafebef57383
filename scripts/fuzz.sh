#!/usr/bin/env bash
# A fuzzing campaign on one target: scripts/fuzz.sh TARGET SECONDS [JOBS].
# Builds the target under ASan and UBSan in build-fuzz/ (RAVILO_FUZZ_BUILD
# moves it), grows build-fuzz/fuzz-corpus/TARGET from the seeds, and keeps
# each crash, hang or sanitizer report in build-fuzz/fuzz-findings/TARGET/.
# With JOBS > 1, that many processes fuzz at once. Exits 1 when it found
# anything. TARGET "list" lists the targets.
set -euo pipefail
. "$(dirname "$0")/fuzz-common.sh"

target=${1:?usage: scripts/fuzz.sh TARGET|list SECONDS [JOBS]}
fuzz_build
if [ "$target" = list ]; then fuzz_targets; exit 0; fi
seconds=${2:?usage: scripts/fuzz.sh TARGET SECONDS [JOBS]}
jobs=${3:-1}
fuzz_targets | grep -qx "$target" || { echo "fuzz: no target $target (scripts/fuzz.sh list)" >&2; exit 2; }

fuzz_build "fuzz_$target" fuzz_seeds
fuzz_seeds
mapfile -t options < <(fuzz_options "$target")
corpus=$(fuzz_corpus "$target")
findings="$FUZZ_BUILD/fuzz-findings/$target"
before=$(find "$findings" -type f | wc -l)
# Fork mode keeps going after a finding, so a long run reports them all.
"$FUZZ_BUILD/fuzz/fuzz_$target" "${options[@]}" -max_total_time="$seconds" -fork="$jobs" \
    -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 "$corpus" "$FUZZ_BUILD/fuzz-seeds/$target" || true
after=$(find "$findings" -type f | wc -l)
echo "fuzz: $target ran ${seconds}s with $jobs job(s); $((after - before)) new finding(s) in $findings"
[ "$after" -eq "$before" ]
