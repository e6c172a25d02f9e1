#!/usr/bin/env bash
# Draws the demo game's pictures again (examples/demo/image/*.png) with the
# project's own generator, tools/vantrel-demo-art, and makes its movie layer
# (examples/demo/movie/fireflies.mja) from the generator's movie pictures
# with vantrel-mja. Every run writes the same bytes, so only a change to the
# generator changes the files; look at what changed before committing it.
#   scripts/make-demo-art.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh --target vantrel-demo-art --target vantrel-mja
build/bin/vantrel-demo-art examples/demo/image
frames="$(mktemp -d)"
trap 'rm -rf "$frames"' EXIT
build/bin/vantrel-demo-art -movie "$frames"
mkdir -p examples/demo/movie
build/bin/vantrel-mja "$frames" examples/demo/movie/fireflies.mja -fps 15 -quality 85
git status --short examples/demo/image examples/demo/movie 2>/dev/null || true
