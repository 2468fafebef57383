#!/usr/bin/env bash
# A fuzzing campaign on one target: scripts/fuzz.sh TARGET SECONDS [JOBS].
# Builds the target under ASan and UBSan in build-fuzz/ (RAVILO_FUZZ_BUILD
# moves it), grows build-fuzz/fuzz-corpus/TARGET from the seeds, and keeps
# each crash, hang or sanitizer report in build-fuzz/fuzz-findings/TARGET/.
# JOBS processes fuzz at once, sharing the corpus; their logs are in
# build-fuzz/fuzz-campaign/TARGET/. Exits 1 when it found anything. TARGET
# "list" lists the targets.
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
mapfile -t seeds < <(fuzz_seed_dirs "$target")
corpus=$(fuzz_corpus "$target")
findings="$FUZZ_BUILD/fuzz-findings/$target"
logs="$FUZZ_BUILD/fuzz-campaign/$target"
mkdir -p "$logs"
before=$(find "$findings" -type f | wc -l)
deadline=$((SECONDS + seconds))

# libFuzzer's fork mode restarts its processes every few seconds early on
# and replays part of the corpus each time, which left ten-minute runs at a
# tenth of the speed. Each worker is one plain process instead, started
# again after a finding until the time is up.
worker() { # number
    local log="$logs/worker-$1.log" remaining started status
    : >"$log"
    while remaining=$((deadline - SECONDS)) && [ "$remaining" -gt 0 ]; do
        started=$SECONDS
        status=0
        fuzz_scratch "worker-$1" "$FUZZ_BUILD/fuzz/fuzz_$target" "${options[@]}" -max_total_time="$remaining" \
            "$corpus" "${seeds[@]}" >>"$log" 2>&1 || status=$?
        # 72: interrupted.
        [ "$status" -eq 72 ] && break
        if [ "$status" -ne 0 ] && [ $((SECONDS - started)) -lt 10 ]; then
            echo "fuzz: worker $1 stopped: an input of the corpus itself fails (see $log)" >&2
            break
        fi
    done
}
for n in $(seq 1 "$jobs"); do worker "$n" & done
wait

runs=$(grep -h '^stat::number_of_executed_units' "$logs"/worker-*.log | awk '{n += $2} END {print n + 0}')
after=$(find "$findings" -type f | wc -l)
echo "fuzz: $target ran ${seconds}s with $jobs job(s), $runs runs; $((after - before)) new finding(s) in $findings"
[ "$after" -eq "$before" ]
