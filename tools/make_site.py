#!/usr/bin/env python3
"""The browser site around a web build: copies the page, draws the icons, writes the web app
manifest and the service worker, whose cache is named by a hash of every file it serves.

    python3 tools/make_site.py SITE_SOURCES SITE_DIR

SITE_DIR already holds the game (runner.js, runner.wasm, runner.data) from the link."""
import hashlib
import json
import math
import shutil
import struct
import sys
import zlib
from pathlib import Path

GAME_FILES = ["runner.js", "runner.wasm", "runner.data"]
ICON_SIZES = [192, 512]


def png(width, height, rows):
    """A PNG file's bytes from RGB rows (bytes objects of width * 3)."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def icon(size):
    """The game's icon: a road running to the horizon between lawns under a blue sky, with the
    runner, a yellow ball, on it."""
    horizon = 0.42
    sky_top, sky_low = (70, 150, 225), (170, 220, 250)
    grass_far, grass_near = (120, 190, 90), (60, 150, 60)
    road, edge = (120, 124, 132), (240, 240, 240)
    ball, ball_dark = (255, 208, 60), (220, 150, 30)
    rows = []
    for j in range(size):
        y = (j + 0.5) / size
        row = bytearray()
        for i in range(size):
            x = (i + 0.5) / size
            if y < horizon:
                c = mix(sky_top, sky_low, y / horizon)
            else:
                d = (y - horizon) / (1 - horizon)  # 0 at the horizon, 1 at the bottom
                half = 0.03 + 0.42 * d
                off = abs(x - 0.5)
                if off < half:
                    c = edge if off > half * 0.9 else road
                    # dashes down the middle, longer nearer
                    if off < 0.008 + 0.01 * d and math.sin(1 / (d + 0.08) * 6) > 0:
                        c = edge
                else:
                    c = mix(grass_far, grass_near, d)
            bx, by, r = 0.5, 0.72, 0.12
            dist = math.hypot(x - bx, y - by)
            if dist < r:
                c = mix(ball, ball_dark, max(0.0, (x - bx + y - by) / (2 * r) + 0.3))
            row += bytes(c)
        rows.append(bytes(row))
    return png(size, size, rows)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sources, site = Path(sys.argv[1]), Path(sys.argv[2])
    for name in GAME_FILES:
        if not (site / name).is_file():
            sys.exit(f"make_site.py: {site / name} is missing: link the game first")
    shutil.copyfile(sources / "index.html", site / "index.html")
    for size in ICON_SIZES:
        target = site / f"icon-{size}.png"
        if not target.exists():  # the same every build
            target.write_bytes(icon(size))
    manifest = {
        "name": "Runner",
        "short_name": "Runner",
        "start_url": "./index.html",
        "scope": "./",
        "display": "standalone",
        "orientation": "portrait",
        "background_color": "#10202c",
        "theme_color": "#7cc4f0",
        "icons": [{"src": f"icon-{s}.png", "sizes": f"{s}x{s}", "type": "image/png",
                   "purpose": "any"} for s in ICON_SIZES],
    }
    (site / "manifest.webmanifest").write_text(json.dumps(manifest, indent=2) + "\n")
    served = ["index.html", "manifest.webmanifest"] + [f"icon-{s}.png" for s in ICON_SIZES] + GAME_FILES
    digest = hashlib.sha256()
    for name in served:
        digest.update(name.encode() + b"\0" + (site / name).read_bytes())
    version = digest.hexdigest()[:16]
    worker = (sources / "sw.js").read_text()
    worker = worker.replace("@VERSION@", version).replace("@FILES@", json.dumps(["./"] + served))
    (site / "sw.js").write_text(worker)
    print(f"make_site.py: {site} build {version}")


if __name__ == "__main__":
    main()
