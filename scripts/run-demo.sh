#!/usr/bin/env bash
# Installs what is needed, builds the engine and its tools and runs the demo
# game. Extra arguments go to the engine (for example -fsr or -frames 300).
# Without a display the game runs under Xvfb for 600 frames (10 seconds) and
# the picture of its last frame is saved; the script prints where.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh --target vantrel --target vantrel-pack --target vantrel-script \
  --target vantrel-rft

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/vantrel examples/demo "$@"
fi
frames=600
shots="$PWD/build/demo-shot"
echo "run-demo: no display found; running the demo under Xvfb for $frames frames."
xvfb-run -a -s "-screen 0 1280x800x24" build/bin/vantrel examples/demo -frames "$frames" \
  -shot "$frames" -shotdir "$shots" "$@"
echo "run-demo: ran $frames frames; the last frame is $shots/frame-$(printf %06d "$frames").png"
