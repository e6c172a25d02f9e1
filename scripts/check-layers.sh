#!/usr/bin/env bash
# Checks that no source file under src/ includes a folder above its own layer.
#   scripts/check-layers.sh [SRC_DIR]
# The layers run from the bottom (the log) to the top (the program). A file may
# include its own layer and any layer below it; an include that reaches up is
# printed as FILE:LINE and the check fails. Folders inside a layer that sit
# higher than their parent (graphics/stage draws message layers, so it sits
# above text) are listed with their own rank; the longest matching folder wins.
set -euo pipefail
src=${1:-"$(dirname "$0")/../src"}

layers=(
  "debug"
  "base"
  "file"
  "net"
  "debugserver"
  "updater"
  "script"
  "variable"
  "lua"
  "graphics graphics/tween graphics/image graphics/layer graphics/software graphics/gl graphics/video"
  "sound"
  "text text/layout text/message"
  "graphics/stage"
  "video"
  "save"
  "platform"
  "input"
  "widget"
  "engine engine/tags engine/lua engine/http engine/debug"
  "app"
)

# One pass over every include line: FILE:LINE:#include "TARGET".
table=$(for i in "${!layers[@]}"; do for folder in ${layers[$i]}; do echo "$folder $i"; done; done)
cd "$src"
find . \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -printf '%P\n' | sort |
  xargs grep -Hn -e '^#include "' /dev/null |
  awk -v table="$table" '
    BEGIN {
      n = split(table, rows, "\n")
      for (i = 1; i <= n; i++) { split(rows[i], f, " "); rank[f[1]] = f[2] }
    }
    # The rank of a path (its longest listed folder), or -1.
    function rank_of(path,   folder, best, best_len) {
      best = -1; best_len = 0
      for (folder in rank)
        if (index(path, folder "/") == 1 && length(folder) > best_len) {
          best = rank[folder]; best_len = length(folder)
        }
      return best
    }
    {
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2)
      line = rest; sub(/:.*/, "", line)
      target = rest; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
      if (!(file in own)) {
        own[file] = rank_of(file)
        if (own[file] < 0) {
          printf "check-layers: src/%s: its folder is in no layer (add it to scripts/check-layers.sh)\n", file > "/dev/stderr"
          bad = 1
        }
      }
      if (index(target, "/") == 0) next
      t = rank_of(target)
      if (own[file] >= 0 && t > own[file]) {
        printf "check-layers: src/%s:%s: includes \"%s\", a layer above its own\n", file, line, target > "/dev/stderr"
        bad = 1
      }
    }
    END {
      if (bad) {
        print "check-layers: upward includes found; see docs/architecture.md for the layers" > "/dev/stderr"
        exit 1
      }
    }'
