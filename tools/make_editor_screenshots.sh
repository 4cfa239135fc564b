#!/usr/bin/env bash
# Writes the editor's pictures in docs/screenshots/ (shown in docs/editor.md): a layout of ten roads
# in road mode, the same framed whole (F), build mode with items placed and the preview under the
# pointer, and the F1 help. Each is a scripted session in the design scene, pictured by
# `runner screenshot`. Needs build/bin/runner (scripts/build.sh); deterministic, so run again after
# changing the editor's look.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runner="$root/build/bin/runner"
out="$root/docs/screenshots"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Key presses at 0.1 s apart from `start`, then the extra events given.
session() {
  local start=$1 keys=$2 extra=${3:-}
  python3 - "$start" "$keys" "$extra" <<'PY'
import json, sys
t, keys, extra = float(sys.argv[1]), sys.argv[2].split(), sys.argv[3]
events = []
for k in keys:
    name, _, hold = k.partition(":")  # "up:0.5" holds the key half a second
    events += [{"t": round(t, 3), "key": name, "action": "down"},
               {"t": round(t + (float(hold) if hold else 0.05), 3), "key": name, "action": "up"}]
    t += (float(hold) if hold else 0.05) + 0.1
events += json.loads("[" + extra + "]") if extra else []
print(json.dumps({"screen": [1280, 720], "events": events}))
PY
}

# Ten roads with turns and rises: the height held up, Space to build on from the raised end.
roads="d w up:0.8 space w a a up:0.5 space w w d d"
shot() {
  "$runner" screenshot --scene "$root/content/scenes/Editor.json" --input "$1" --size 1280x720 \
    --at "$2" --out "$out/$3"
}
session 0.2 "$roads" >"$work/road.json"
shot "$work/road.json" 4 editor-road.png
session 0.2 "$roads f" >"$work/frame.json"
shot "$work/frame.json" 4 editor-frame.png

# Build mode over the latest road, which runs right along the screen's middle (its lanes at rows
# 395, 414 and 433, a tile every 51 pixels from 253): items of each kind placed along it, then the
# pointer resting on a free tile with the floating item selected.
clicks=$(python3 - <<'PY'
events, t = [], 4.0
rows = [395, 414, 433]
for k in range(9):
    x, y = 253 + 51 * k, rows[k % 3]
    events += [{"t": round(t, 3), "pointer": "down", "x": x, "y": y},
               {"t": round(t + 0.03, 3), "pointer": "up"}]
    t += 0.1
    if k % 2 == 1:
        events.append({"t": round(t, 3), "scroll": 0.1})
        t += 0.1
events.append({"t": round(t, 3), "scroll": -0.1})
events.append({"t": round(t + 0.1, 3), "pointer": "move", "x": 355, "y": 414})
print(",".join(__import__("json").dumps(e) for e in events))
PY
)
session 0.2 "$roads tab h" "$clicks" >"$work/build.json"
shot "$work/build.json" 6.5 editor-build.png
session 0.2 "$roads f1" >"$work/help.json"
shot "$work/help.json" 4 editor-help.png
