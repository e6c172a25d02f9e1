#!/usr/bin/env bash
# Writes the starter game's pictures and sounds (image/*.png, sound/*.ogg)
# into a copy of examples/starter, or into examples/starter itself: a part of
# the demo game's kit, drawn and composed by tools/vantrel-demo-art and
# tools/vantrel-demo-music. The files are not kept in the repository; every
# run writes the same bytes.
#   scripts/make-starter-assets.sh [GAME_FOLDER]    (default: examples/starter)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
game="$(realpath -m "${1:-$root/examples/starter}")"
cd "$root"
if [ ! -f "$game/main.iet" ]; then
  echo "make-starter-assets: $game is not a copy of the starter game (no main.iet)" >&2
  exit 2
fi
# The generators are built once; a build that has them already is used as it is.
if [ ! -x build/bin/vantrel-demo-art ] || [ ! -x build/bin/vantrel-demo-music ]; then
  bash scripts/build.sh --target vantrel-demo-art --target vantrel-demo-music >/dev/null
fi
build/bin/vantrel-demo-art "$game/image" bg_title bg_day bg_evening message_frame glyph rule_sweep \
  slider_track slider_knob
build/bin/vantrel-demo-music "$game/sound" title_a title_b scene click voice
