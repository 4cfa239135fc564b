#!/usr/bin/env python3
"""What the browser downloads on a first visit to build-web/site/: each file's size as built and
as sent with gzip (level 6, what static hosts use), beside the whole site's total and the 6 MB
a first visit may take.

    python3 bench/web_size.py [SITE_DIR]"""
import gzip
import sys
from pathlib import Path

LIMIT = 6 * 1000 * 1000


def main():
    site = Path(sys.argv[1] if len(sys.argv) > 1 else "build-web/site")
    files = sorted(p for p in site.iterdir() if p.is_file())
    if not any(p.name == "runner.wasm" for p in files):
        sys.exit(f"web_size.py: {site} has no runner.wasm: build it with bash scripts/web.sh --build-only")
    total_raw = total_gz = 0
    print(f"{'file':<24}{'as built':>12}{'gzip':>12}")
    for p in files:
        data = p.read_bytes()
        packed = len(gzip.compress(data, 6))
        total_raw += len(data)
        total_gz += packed
        print(f"{p.name:<24}{len(data):>12,}{packed:>12,}")
    print(f"{'the site':<24}{total_raw:>12,}{total_gz:>12,}")
    print(f"first visit transfers {total_gz / 1e6:.2f} MB with gzip ({total_raw / 1e6:.2f} MB as built);"
          f" at most {LIMIT / 1e6:.0f} MB")


if __name__ == "__main__":
    main()
