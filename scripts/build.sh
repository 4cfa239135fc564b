#!/usr/bin/env bash
# Configures and builds one preset (default: "default", into build/).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
preset="${1:-default}"
bash "$root/scripts/setup.sh"
cd "$root"
# RUNNER_UNITY=ON compiles each target's sources in batches of 8 (CMake's unity build): about a
# third less CPU for a cold build, and slower rebuilds after a one-file change. CI sets it; it is
# stated here every time so that a tree once built that way goes back to one file at a time.
# RUNNER_LINE_TABLES=ON gives the default preset line tables only (-g1, as the sanitizer preset
# has): backtraces and profiles still name file and line, and a cold build costs about a quarter
# less; without it the default preset keeps full debug information for the debugger.
debug_info=()
if [ "$preset" = default ]; then
  flags="-O2 -g"
  [ "${RUNNER_LINE_TABLES:-OFF}" = ON ] && flags="-O2 -g1"
  debug_info=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags -DNDEBUG")
fi
cmake --preset "$preset" -DCMAKE_UNITY_BUILD="${RUNNER_UNITY:-OFF}" -DCMAKE_UNITY_BUILD_BATCH_SIZE=8 \
  "${debug_info[@]}" >/dev/null
cmake --build --preset "$preset"
