#!/usr/bin/env bash
# Builds the game and starts it. Extra arguments go to `runner play`.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh" default
args=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  args+=(--headless)
fi
exec "$root/build/bin/runner" play "${args[@]}" "$@"
