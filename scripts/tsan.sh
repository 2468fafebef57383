#!/usr/bin/env bash
# The desktop program's tests (unit and window, label `app`) and core's tests
# that run our code on several threads (label `threads`) under
# ThreadSanitizer: scripts/tsan.sh [CTEST_ARGS...]. RAVILO_TSAN_LABELS picks
# the suites ("app threads" unless set). Builds in build-tsan/
# (RAVILO_TSAN_BUILD moves it; the main build is untouched) only what those
# tests need, runs them with the suppressions of scripts/tsan.supp, and keeps
# each report in build-tsan/tsan-reports/. Exits 1 when any test failed or any
# report was written. Not part of CI: the instrumented build alone takes
# longer than CI's whole run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RAVILO_TSAN_BUILD:-$root/build-tsan}
jobs=${RAVILO_TSAN_JOBS:-5}
read -r -a labels <<<"${RAVILO_TSAN_LABELS:-app threads}"

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# Warnings are the main build's business: GCC's flow analysis sees the
# instrumented code differently and warns where the plain build does not.
cmake -S "$root" -B "$build" -G Ninja -DRAVILO_SANITIZE=thread -DRAVILO_WERROR=OFF -DRAVILO_BUILD_BENCH=OFF \
    "${launcher[@]}" >/dev/null
targets=()
for label in "${labels[@]}"; do
    case $label in
    app) mapfile -t -O "${#targets[@]}" targets < <(echo ravilo-desktop; echo ravilo-cli
         ninja -C "$build" -t targets all | sed -n 's/^\(test_app_[a-z_0-9]*\): .*/\1/p' | sort -u) ;;
    threads) targets+=(threaded_tests) ;;
    *) echo "tsan: no suite '$label'" >&2; exit 2 ;;
    esac
done
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

reports=$build/tsan-reports
rm -rf "$reports"
mkdir -p "$reports"
# Each process writes its reports to its own file, so the window tests'
# program, whose error output the tests do not keep, is checked too.
export TSAN_OPTIONS="suppressions=$root/scripts/tsan.supp log_path=$reports/report second_deadlock_stack=1 history_size=4 ${TSAN_OPTIONS:-}"
status=0
ctest --test-dir "$build" -L "^($(IFS='|'; echo "${labels[*]}"))\$" --output-on-failure -j"$jobs" --timeout 1800 "$@" || status=1
if compgen -G "$reports/report.*" >/dev/null; then
    echo "tsan: reports in $reports:"
    grep -h -A3 "^WARNING: ThreadSanitizer" "$reports"/report.* | head -100
    status=1
fi
exit $status
