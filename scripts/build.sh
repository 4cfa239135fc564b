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
cmake --preset "$preset" -DCMAKE_UNITY_BUILD="${RUNNER_UNITY:-OFF}" -DCMAKE_UNITY_BUILD_BATCH_SIZE=8 \
  >/dev/null
cmake --build --preset "$preset"
