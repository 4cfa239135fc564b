#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang under ASan and UBSan, then runs every one from
# corpus/ for FUZZ_SECONDS (default 60), all at once: the stage takes that long on any number of
# cores, fewer cores only run fewer inputs. Any finding fails the stage; the input that found it is
# kept as FUZZ_BUILD/findings/TARGET-crash-... to be fixed and added to corpus/.
# A target name as argument runs that target only. Inputs may reach 64 KiB: enough for the corpus's
# 20,000-deep nesting, the depth at which a recursive reader or printer used to overflow the stack.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${FUZZ_SECONDS:-60}"
build="${FUZZ_BUILD:-$root/build-fuzz}"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(scene level settings timeline)

bash "$root/scripts/setup.sh"
# Line tables only (-g1), as in the sanitizer preset: enough for the reports' file:line frames.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DCMAKE_CXX_COMPILER=clang++ -DRUNNER_FUZZ=ON -DRUNNER_SANITIZE=ON \
  -DRUNNER_WINDOW=OFF -DRUNNER_TESTS=OFF -DRUNNER_BENCH=OFF \
  -DCMAKE_UNITY_BUILD="${RUNNER_UNITY:-OFF}" -DCMAKE_UNITY_BUILD_BATCH_SIZE=8 >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$build/findings"
pids=()
for t in "${targets[@]}"; do
  # New inputs go to a scratch folder; corpus/ stays as committed.
  work="$build/work/$t"
  rm -rf "$work"
  mkdir -p "$work/tmp"
  # The targets' scratch copies of the content go under the build tree: a fuzzer stopped by its
  # time limit leaves its copy behind, and the machine's /tmp is shared with other runs.
  TMPDIR="$work/tmp" "$build/bin/fuzz_$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$t-" "$work" "$root/corpus" \
    >"$build/fuzz_$t.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then
    runs="$(grep -a -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz_$t.log" | grep -o '[0-9]*$' || true)"
    echo "fuzz_$t: no finding in ${seconds} s (${runs:-?} inputs)"
  else
    failed=1
    echo "fuzz_$t: FINDING; log $build/fuzz_$t.log:"
    grep -a -E 'ERROR|SUMMARY|runtime error|Test unit written|deadly' "$build/fuzz_$t.log" | head -20
  fi
done
for t in "${targets[@]}"; do rm -rf "$build/work/$t/tmp"; done
exit "$failed"
