#!/usr/bin/env bash
# Makes the demo game's music and sound effects again (examples/demo/sound/*.ogg)
# with the project's own generator, tools/vantrel-demo-music. Every run writes
# the same bytes, so only a change to the generator changes the files; listen
# to what changed before committing it.
#   scripts/make-demo-music.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh --target vantrel-demo-music
build/bin/vantrel-demo-music examples/demo/sound
git status --short examples/demo/sound 2>/dev/null || true
