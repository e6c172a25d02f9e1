#!/usr/bin/env bash
# Draws the demo game's pictures again (examples/demo/image/*.png) with the
# project's own generator, tools/vantrel-demo-art. Every run writes the same
# bytes, so only a change to the generator changes the files; look at what
# changed before committing it.
#   scripts/make-demo-art.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh --target vantrel-demo-art
build/bin/vantrel-demo-art examples/demo/image
git status --short examples/demo/image 2>/dev/null || true
