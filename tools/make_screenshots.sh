#!/usr/bin/env bash
# Writes the README's pictures, docs/screenshots/, from the shipped level 1: the demo mode playing a
# healthy run, the scripted polluted run, and the scripted winning run at its green finale.
# Needs build/bin/runner (scripts/build.sh); deterministic, so run again after changing a look.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runner="$root/build/bin/runner"
out="$root/docs/screenshots"
"$runner" screenshot --scene Level1 --autoplay --at 14 --out "$out/healthy.png"
"$runner" screenshot --scene Level1 --input "$root/content/inputs/Level1Red.json" --at 14 \
  --out "$out/polluted.png"
"$runner" screenshot --scene Level1 --input "$root/content/inputs/Level1Run.json" --at 38 \
  --out "$out/finale.png"
