#!/usr/bin/env bash
# Builds one preset (default: "default") and runs every test of it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
preset="${1:-default}"
bash "$root/scripts/build.sh" "$preset"
cd "$root"
ctest --preset "$preset"
