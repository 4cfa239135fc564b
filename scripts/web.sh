#!/usr/bin/env bash
# The game for the browser: installs what is missing (Debian's emscripten), builds the preset web
# into build-web/ and serves build-web/site/ on http://127.0.0.1:8080/.
#   bash scripts/web.sh                 build, then serve until Ctrl-C
#   bash scripts/web.sh --build-only    build only
#   bash scripts/web.sh --test          build, then run the wasm tests under node and compare every
#                                       shipped run's trace with the native table
#   bash scripts/web.sh --browser-test  build, then play the page in headless Chromium like a
#                                       phone (tests/web; installs Debian's chromium and the
#                                       test's npm packages first)
# build-web/site/ is the whole site: any static host serves it as it is.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode="serve"
case "${1:-}" in
  "") ;;
  --build-only) mode="build" ;;
  --test) mode="test" ;;
  --browser-test) mode="browser" ;;
  *) echo "web.sh: unknown option '$1' (use --build-only, --test or --browser-test)" >&2; exit 2 ;;
esac
# The web build reads Debian's header-only libraries and GoogleTest's sources, so the native list
# comes first; the browser test wants a browser and npm.
extra=(emscripten)
if [ "$mode" = browser ]; then
  extra+=(chromium)
  # A node that came with its own npm (as some images ship it) conflicts with Debian's npm package.
  command -v npm >/dev/null || extra+=(npm)
fi
bash "$root/scripts/setup.sh" "${extra[@]}"
cd "$root"
# emcc runs its JS optimiser on node, which finds Debian's node modules only when told where.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
# RUNNER_UNITY as in scripts/build.sh: batches of 8 sources, stated every time.
emcmake cmake --preset web -DCMAKE_UNITY_BUILD="${RUNNER_UNITY:-OFF}" -DCMAKE_UNITY_BUILD_BATCH_SIZE=8 \
  >/dev/null
cmake --build --preset web
case "$mode" in
  build) ;;
  test)
    ctest --preset web
    # With a native build beside it, a run that differs shows its first differing line.
    native=()
    if [ -x build/bin/runner ]; then native=(--native build/bin/runner); fi
    python3 tests/reliability/golden_runs.py --check "${native[@]}" node build-web/bin/runner.js
    ;;
  browser)
    # The lock file pins the driver; it brings no browser of its own (Debian's is used).
    if [ ! -d tests/web/node_modules/puppeteer-core ]; then
      (cd tests/web && npm ci --no-audit --no-fund)
    fi
    node --test --test-concurrency=1 tests/web/browser.test.mjs
    ;;
  serve)
    echo "web.sh: serving build-web/site/ on http://127.0.0.1:8080/ (Ctrl-C stops)"
    exec python3 -m http.server 8080 --bind 127.0.0.1 --directory build-web/site
    ;;
esac
