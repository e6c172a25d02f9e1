#!/usr/bin/env bash
# Runs the commands of the guide's chapter "Your first game"
# (docs/first-game.md) one after another, as a reader would, in a scratch
# folder that sees the source tree's build/, scripts/, examples/ and tests/.
# Skipped: building (the test runs on a built tree) and the windowed run.
#   tests/starter/tutorial_test.sh SOURCE_DIR [BUILD_DIR]
# BUILD_DIR (default SOURCE_DIR/build) is the build the chapter's build/ means.
set -euo pipefail
src="$(cd "$1" && pwd)"
build="$(cd "${2:-$src/build}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ln -s "$build" "$work/build"
for dir in scripts examples tests; do ln -s "$src/$dir" "$work/$dir"; done
cd "$work"
# Without a display, like a test machine.
unset DISPLAY WAYLAND_DISPLAY
export XDG_DATA_HOME="$work/data" SDL_AUDIODRIVER=dummy

count=0
while IFS= read -r command; do
  case "$command" in
    "bash scripts/build.sh"*|"build/bin/vantrel mygame") continue ;;
  esac
  echo "+ $command"
  bash -euo pipefail -c "$command"
  count=$((count + 1))
done < <(sed -n -e 's/^    \(build\/bin\/[a-z-]* .*\)$/\1/p' \
  -e 's/^    \(\(bash\|cp\|sed\|rm\|mkdir\|test\|ls\) .*\)$/\1/p' "$src/docs/first-game.md")
# The chapter's commands, less the two skipped: a guard against losing them.
[ "$count" -ge 14 ] || { echo "only $count commands found in docs/first-game.md" >&2; exit 1; }
echo "tutorial: $count commands ran"
