#!/usr/bin/env bash
# Installs what is needed, builds the engine and runs the demo game.
# Extra arguments go to the engine (for example -fsr or -frames 300).
# Without a display the game runs under Xvfb for 600 frames (10 seconds).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh --target vantrel

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/vantrel examples/demo "$@"
fi
echo "run-demo: no display found; running the demo under Xvfb for 600 frames."
exec xvfb-run -a -s "-screen 0 1280x800x24" build/bin/vantrel examples/demo -frames 600 "$@"
